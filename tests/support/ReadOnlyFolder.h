#pragma once
// Makes a folder one in which no file can be created, for the life of the
// object: its write permissions go, and where that does not keep the user
// out (root), the folder is marked immutable. made() is false where neither
// can be done here.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxtest {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        struct stat st {};
        if (::stat(m_path.constData(), &st) != 0)
            return;
        m_mode = st.st_mode & 07777;
        ::chmod(m_path.constData(), m_mode & ~0222);
        if (::access(m_path.constData(), W_OK) == 0)
            setImmutable(true);
        m_made = ::access(m_path.constData(), W_OK) != 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            setImmutable(false);
        if (m_mode)
            ::chmod(m_path.constData(), m_mode);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool made() const { return m_made; }

private:
    void setImmutable(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
                m_immutable = on;
        }
        ::close(fd);
    }

    QByteArray m_path;
    mode_t m_mode = 0;
    bool m_immutable = false;
    bool m_made = false;
};

} // namespace vxtest
