#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vx {

namespace {

// Where the private folder may be, in order: the session's runtime folder,
// then "runtime-<user>" in the temporary folder (as Qt names it).
QStringList placeCandidates()
{
    QStringList candidates;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        candidates << QDir::cleanPath(runtime);
    QString user = QString::number(::geteuid());
    char buf[1024];
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buf, sizeof buf, &found) == 0 && found && found->pw_name && *found->pw_name)
        user = QFile::decodeName(found->pw_name);
    candidates << QDir::tempPath() + QStringLiteral("/runtime-") + user;
    return candidates;
}

// The folder at the path opened, when it is a folder of this user's own that
// no one else may enter (made so when missing, narrowed when found wider);
// -1 with the refusal otherwise.
int openOwnFolder(const QString& path, PlaceRefusal* refusal)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST) {
        *refusal = {path, PlaceRefusal::Unusable, errno};
        return -1;
    }
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        *refusal = {path, error == ELOOP || error == ENOTDIR ? PlaceRefusal::NotAFolder : PlaceRefusal::Unusable, error};
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        *refusal = {path, PlaceRefusal::Unusable, error};
        return -1;
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        *refusal = {path, PlaceRefusal::OtherOwner, 0};
        return -1;
    }
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        const int error = errno;
        ::close(fd);
        *refusal = {path, PlaceRefusal::Unusable, error};
        return -1;
    }
    return fd;
}

// The lock file in the private folder, opened: a regular file of this user's
// own. Anything else at its name (a link, another user's file) has no
// business in the folder and is replaced. -1 with errno set when none.
int openLockFile(int folder, const QByteArray& name)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat st{};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
                return fd;
            ::close(fd);
        } else if (errno != ELOOP && errno != EACCES && errno != EPERM) {
            return -1;
        }
        if (::unlinkat(folder, name.constData(), 0) != 0)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The address of a socket path; false when the path does not fit.
bool socketAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray bytes = QFile::encodeName(path);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

// A request comes in a few bytes; more is not read.
constexpr qsizetype RequestLimit = 256;

// How long the listener rests after a failure that the next accept would meet
// again at once.
constexpr int AcceptPauseMs = 250;

// A listening socket at the path that only this user can reach; -1 when none
// can be made. It is bound in a folder of its own that nobody else may enter,
// narrowed to 0600 there, and only then moved to the path (replacing a stale
// socket of a crashed run): whatever the umask, it is never reachable by
// others, not even for a moment.
int privateListener(const QString& path)
{
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return -1;
    QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.vx-XXXXXX"));
    if (!::mkdtemp(folder.data())) // made 0700, whatever the umask
        return -1;
    const QByteArray inside = folder + "/s";
    // The folder goes, with the socket when it was not moved.
    const auto removeFolder = qScopeGuard([&] {
        ::unlink(inside.constData());
        ::rmdir(folder.constData());
    });
    sockaddr_un hidden;
    if (!socketAddress(QFile::decodeName(inside), &hidden))
        return -1;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return -1;
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&hidden), sizeof hidden) != 0
        || ::chmod(hidden.sun_path, 0600) != 0 || ::listen(listener, 8) != 0
        || ::rename(hidden.sun_path, address.sun_path) != 0) {
        ::close(listener);
        return -1;
    }
    return listener;
}

// Whether the other end of a connection runs as this user.
bool peerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer
        && peer.uid == ::geteuid();
}

} // namespace

InstanceLock::InstanceLock(QString name, QString dataFolder, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_dataFolder(std::move(dataFolder))
{
}

InstanceLock::~InstanceLock() { release(); }

int InstanceLock::openPlace(QString* folder, QList<PlaceRefusal>* refusals) const
{
    for (const QString& candidate : placeCandidates()) {
        PlaceRefusal refusal;
        const int fd = openOwnFolder(candidate, &refusal);
        if (fd >= 0) {
            *folder = candidate;
            return fd;
        }
        if (refusals)
            refusals->append(refusal);
    }
    folder->clear();
    return -1;
}

QString InstanceLock::placePath() const
{
    QString folder;
    const int fd = openPlace(&folder, nullptr);
    if (fd >= 0)
        ::close(fd);
    return folder;
}

QString InstanceLock::lockFilePath() const
{
    const QString folder = placePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + serverName() + QStringLiteral(".lock");
}

QString InstanceLock::serverName() const
{
    return m_name + QStringLiteral("-%1").arg(::geteuid());
}

QString InstanceLock::socketPath() const
{
    const QString folder = placePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + serverName();
}

int InstanceLock::lockDataFolder()
{
    m_holderSocket.clear();
    if (m_dataFolder.isEmpty())
        return -1;
    const QByteArray path = QFile::encodeName(m_dataFolder);
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        m_refusals.append({m_dataFolder, PlaceRefusal::NoLockFile, errno});
        return -1;
    }
    const int fd = openLockFile(folder, QFile::encodeName(QLatin1Char('.') + serverName() + QStringLiteral(".lock")));
    const int openError = errno;
    ::close(folder);
    if (fd < 0) {
        m_refusals.append({m_dataFolder, PlaceRefusal::NoLockFile, openError});
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            // Where the holder answers: a path of a few hundred bytes at most.
            char buf[512];
            const ssize_t got = ::pread(fd, buf, sizeof buf, 0);
            if (got > 0)
                m_holderSocket = QFile::decodeName(QByteArray(buf, int(got)).split('\n').first());
        }
        ::close(fd);
        if (error == EWOULDBLOCK)
            return 0;
        m_refusals.append({m_dataFolder, PlaceRefusal::NoLockFile, error});
        return -1;
    }
    m_dataFd = fd;
    return 1;
}

bool InstanceLock::tryLock()
{
    if (isLocked() || m_unguarded)
        return true;
    m_refusals.clear();
    const int inData = lockDataFolder();
    if (inData == 0)
        return false;
    // Without a private place nothing tells a second start, but this one is
    // not refused for it: another user must not be able to keep this one out.
    QString folder;
    const int place = openPlace(&folder, &m_refusals);
    if (place < 0) {
        m_unguarded = inData < 0;
        return true;
    }
    const int fd = openLockFile(place, QFile::encodeName(serverName() + QStringLiteral(".lock")));
    const int openError = errno;
    ::close(place);
    if (fd < 0) {
        m_refusals.append({folder, PlaceRefusal::NoLockFile, openError});
        m_unguarded = inData < 0;
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            release();
            return false;
        }
        m_refusals.append({folder, PlaceRefusal::NoLockFile, error});
        m_unguarded = inData < 0;
        return true;
    }
    m_fd = fd;

    // The lock is what counts: without the socket a second start only cannot
    // bring this one to the front.
    const QString socket = folder + QLatin1Char('/') + serverName();
    const int listener = privateListener(socket);
    if (listener < 0)
        return true;
    m_listener = listener;
    m_socket = socket;
    // A second start that meets only the data folder's lock finds it there.
    if (m_dataFd >= 0) {
        const QByteArray line = QFile::encodeName(socket) + '\n';
        if (::ftruncate(m_dataFd, 0) != 0
            || ::pwrite(m_dataFd, line.constData(), size_t(line.size()), 0) != ssize_t(line.size())) {
            [[maybe_unused]] const int cut = ::ftruncate(m_dataFd, 0);
        }
    }
    m_answering = new QObject(this);
    m_listening = new QSocketNotifier(listener, QSocketNotifier::Read, m_answering);
    connect(m_listening, &QSocketNotifier::activated, this, [this] { accept(); });
    return true;
}

void InstanceLock::accept()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // None waiting: the notifier calls again. Anything else (no
            // descriptor or memory left) would fail again at once, and the
            // notifier would call at once: rest first.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                pauseAccepting();
            return;
        }
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* connection = new QSocketNotifier(fd, QSocketNotifier::Read, m_answering);
        // The socket closes with its notifier: after an answer, or with the lock.
        connect(connection, &QObject::destroyed, [fd] { ::close(fd); });
        auto request = std::make_shared<QByteArray>();
        connect(connection, &QSocketNotifier::activated, this, [this, connection, fd, request] {
            bool ended = false;
            for (;;) {
                char buf[64];
                const ssize_t got = ::read(fd, buf, sizeof buf);
                if (got > 0) {
                    request->append(buf, got);
                    if (request->size() > RequestLimit)
                        break;
                    continue;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
            const bool front = request->contains("front");
            if (front) {
                emit frontRequested();
                static const char ok[] = "ok\n";
                [[maybe_unused]] const ssize_t n = ::send(fd, ok, sizeof ok - 1, MSG_NOSIGNAL);
            }
            if (front || ended || request->size() > RequestLimit) {
                connection->setEnabled(false);
                connection->deleteLater();
            }
        });
    }
}

void InstanceLock::pauseAccepting()
{
    QSocketNotifier* listening = m_listening;
    listening->setEnabled(false);
    // The timer goes with the notifier, and so with the lock.
    QTimer::singleShot(AcceptPauseMs, listening, [listening] { listening->setEnabled(true); });
}

void InstanceLock::release()
{
    delete m_answering; // its notifiers first, then the sockets they watched
    m_answering = nullptr;
    m_listening = nullptr;
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
        sockaddr_un address;
        if (socketAddress(m_socket, &address))
            ::unlink(address.sun_path);
        m_socket.clear();
    }
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_dataFd >= 0) {
        [[maybe_unused]] const int cut = ::ftruncate(m_dataFd, 0);
        ::flock(m_dataFd, LOCK_UN);
        ::close(m_dataFd);
        m_dataFd = -1;
    }
}

bool InstanceLock::askHolderToFront(int timeoutMs) const
{
    sockaddr_un address;
    if (!socketAddress(m_holderSocket.isEmpty() ? socketPath() : m_holderSocket, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto closeIt = qScopeGuard([fd] { ::close(fd); });
    // A local connect is taken or refused at once. The request goes only to
    // a program of this user: whatever else answers there is not this one.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !peerIsThisUser(fd))
        return false;
    static const char front[] = "front\n";
    if (::send(fd, front, sizeof front - 1, MSG_NOSIGNAL) != ssize_t(sizeof front - 1))
        return false;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QByteArray answer;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buf[16];
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return answer.startsWith("ok");
        answer.append(buf, got);
        if (answer.size() >= 2)
            return answer.startsWith("ok");
    }
}

} // namespace vx
