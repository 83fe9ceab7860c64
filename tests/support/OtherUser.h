#pragma once
// Another local user (uid and gid 65534) for the root user's tests: a child
// process that makes what it is told to in a folder it may write in, keeps
// it while it lives, and answers "ok" to every "front" request on its
// socket, counting them. Ended and reaped with the object.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vxtest {

constexpr uid_t OtherUid = 65534;

class OtherUser {
public:
    struct Plan {
        QString folder;   // made 0700 when set
        QString lockFile; // made and held with flock when set
        QString link;     // a symbolic link to the lock file, when set
        QString socket;   // listened on, open to everyone, when set
    };

    explicit OtherUser(const Plan& plan)
    {
        // Everything the child needs is ready before the fork: the parent
        // has threads, so the child makes system calls only.
        const QByteArray folder = QFile::encodeName(plan.folder);
        const QByteArray lockFile = QFile::encodeName(plan.lockFile);
        const QByteArray link = QFile::encodeName(plan.link);
        const QByteArray socket = QFile::encodeName(plan.socket);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(socket.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        if (::pipe2(m_fronts, O_CLOEXEC | O_NONBLOCK) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(m_fronts[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(OtherUid) != 0 || ::setuid(OtherUid) != 0)
                ::_exit(2);
            if (!folder.isEmpty() && ::mkdir(folder.constData(), 0700) != 0)
                ::_exit(3);
            if (!lockFile.isEmpty()) {
                const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT, 0644);
                if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                    ::_exit(4);
            }
            if (!link.isEmpty() && ::symlink(lockFile.constData(), link.constData()) != 0)
                ::_exit(5);
            int listener = -1;
            if (!socket.isEmpty()) {
                listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
                    || ::chmod(socket.constData(), 0777) != 0 || ::listen(listener, 8) != 0)
                    ::_exit(6);
            }
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(7);
            for (;;) {
                if (listener < 0) {
                    ::pause();
                    continue;
                }
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0)
                    continue;
                char request[64];
                const ssize_t got = ::read(fd, request, sizeof request);
                bool front = false;
                for (ssize_t i = 0; i + 5 <= got && !front; ++i)
                    front = std::memcmp(request + i, "front", 5) == 0;
                if (front) {
                    [[maybe_unused]] const ssize_t a = ::write(m_fronts[1], "f", 1);
                    [[maybe_unused]] const ssize_t b = ::write(fd, "ok\n", 3);
                }
                ::close(fd);
            }
        }
        ::close(ready[1]);
        ::close(m_fronts[1]);
        m_fronts[1] = -1;
        char c = 0;
        ssize_t got;
        do
            got = ::read(ready[0], &c, 1);
        while (got < 0 && errno == EINTR);
        ::close(ready[0]);
        m_ready = m_pid > 0 && got == 1;
    }

    ~OtherUser()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_fronts[0] >= 0)
            ::close(m_fronts[0]);
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    // Everything of the plan was made, and the child waits.
    bool ready() const { return m_ready; }

    // The "front" requests the child answered so far.
    int fronts()
    {
        char buf[64];
        ssize_t got;
        while ((got = ::read(m_fronts[0], buf, sizeof buf)) > 0)
            m_count += int(got);
        return m_count;
    }

private:
    pid_t m_pid = -1;
    int m_fronts[2] = {-1, -1};
    int m_count = 0;
    bool m_ready = false;
};

} // namespace vxtest
