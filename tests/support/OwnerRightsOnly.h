#pragma once
// For the life of the object the calling thread is held to the permission
// bits of files and folders as any user is: the root user's rights to read,
// write and enter whatever it likes are set aside (on this thread only, and
// given back at the end). For any other user there is nothing to set aside.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vxtest {

class OwnerRightsOnly {
public:
    OwnerRightsOnly()
    {
        if (::geteuid() != 0)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        constexpr unsigned overriding = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
        lowered[0].effective &= ~overriding;
        m_lowered = ::syscall(SYS_capset, &header, lowered) == 0;
    }
    ~OwnerRightsOnly()
    {
        if (!m_lowered)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &header, m_saved);
    }
    OwnerRightsOnly(const OwnerRightsOnly&) = delete;
    OwnerRightsOnly& operator=(const OwnerRightsOnly&) = delete;

private:
    __user_cap_data_struct m_saved[2] {};
    bool m_lowered = false;
};

} // namespace vxtest
