#include "platform/DurableFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

namespace vx {

namespace {

// The system's words for an error number: under a Russian locale they are
// Russian, in the locale's encoding (UTF-8, which Qt sets at its start).
QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool writeAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t put = ::write(fd, data, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        data += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// Copies what the file at from holds into fd, a line end added when the
// content does not end with one. A missing file copies nothing.
bool copyOld(const QByteArray& from, int fd)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return errno == ENOENT;
    char buf[65536];
    char last = '\n';
    for (;;) {
        const ssize_t got = ::read(in, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int e = errno;
            ::close(in);
            errno = e;
            return false;
        }
        if (got == 0)
            break;
        if (!writeAll(fd, buf, static_cast<size_t>(got))) {
            const int e = errno;
            ::close(in);
            errno = e;
            return false;
        }
        last = buf[got - 1];
    }
    ::close(in);
    return last == '\n' || writeAll(fd, "\n", 1);
}

bool syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot flush a folder
    const int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

} // namespace

namespace {

bool replaceFile(const QString& path, const QByteArray& bytes, bool keepOld, bool flush, QString* why)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // A name of its own beside the file, made as a new file is (the umask
    // applies), never through a link.
    static std::atomic<unsigned> serial{0};
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(serial++);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    const auto fail = [&](const char* step) {
        const int e = errno;
        if (why)
            *why = QStringLiteral("%1: %2").arg(QString::fromUtf8(step), errnoText(e));
        return false;
    };
    if (fd < 0)
        return fail("временный файл не создается");
    // The file replaced keeps its mode.
    struct stat old {};
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    const char* step = nullptr;
    if (keepOld && !copyOld(target, fd))
        step = "прежнее содержимое не читается";
    else if (!writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size())))
        step = "запись не удалась";
    else if (flush && ::fsync(fd) != 0)
        step = "запись на диск не удалась";
    const int e = errno;
    if (::close(fd) != 0 && !step)
        step = "запись на диск не удалась";
    else
        errno = e;
    if (!step && ::rename(temp.constData(), target.constData()) != 0)
        step = "файл не заменяется";
    if (step) {
        const int saved = errno;
        ::unlink(temp.constData());
        errno = saved;
        return fail(step);
    }
    if (flush && !syncFolder(folder))
        return fail("папка не записывается на диск");
    return true;
}

} // namespace

bool ReplaceFileDurably(const QString& path, const QByteArray& bytes, bool keepOld, QString* why)
{
    return replaceFile(path, bytes, keepOld, true, why);
}

bool ReplaceFileWhole(const QString& path, const QByteArray& bytes, bool keepOld, QString* why)
{
    return replaceFile(path, bytes, keepOld, false, why);
}

bool RemoveFileDurably(const QString& path, QString* why)
{
    const QByteArray target = QFile::encodeName(path);
    if (::unlink(target.constData()) != 0) {
        if (errno == ENOENT)
            return true;
        if (why)
            *why = QStringLiteral("файл не удаляется: %1").arg(errnoText(errno));
        return false;
    }
    if (!syncFolder(QFile::encodeName(QFileInfo(path).absolutePath()))) {
        if (why)
            *why = QStringLiteral("папка не записывается на диск: %1").arg(errnoText(errno));
        return false;
    }
    return true;
}

namespace {

// The reason an open or a read failed, in the user's words.
QString openFailure(int error)
{
    switch (error) {
    case ELOOP: return QStringLiteral("на этом месте ссылка на другой файл, а не сам файл");
    case EACCES:
    case EPERM: return QStringLiteral("нет права на чтение этого файла");
    case EISDIR: return QStringLiteral("на этом месте папка, а не файл");
    default: return QStringLiteral("файл не открывается (%1)").arg(errnoText(error));
    }
}

// Opens without following a link and without waiting on a pipe or a device;
// only a regular file is kept open.
int openRegular(const QByteArray& name, int flags, qint64 maxBytes, QString* why)
{
    const int fd = ::open(name.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        if (why)
            *why = openFailure(errno);
        return -1;
    }
    struct stat st {};
    const char* refusal = nullptr;
    if (::fstat(fd, &st) != 0)
        refusal = "файл не читается";
    else if (!S_ISREG(st.st_mode))
        refusal = "на этом месте не обычный файл (канал, устройство или папка)";
    if (refusal || (maxBytes >= 0 && st.st_size > maxBytes)) {
        if (why)
            *why = refusal ? QString::fromUtf8(refusal)
                           : QStringLiteral("файл слишком велик: %1 байт, а такой файл не бывает больше %2 байт")
                                 .arg(qint64(st.st_size))
                                 .arg(maxBytes);
        ::close(fd);
        return -1;
    }
    // Reads and writes of a regular file never wait on the flag anyway.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

namespace {

// Reads a regular file (never through a link, never waiting on a pipe or a
// device) up to readLimit bytes; a file over maxBytes (unless -1) is refused.
bool readRegular(const QString& path, qint64 maxBytes, qint64 readLimit, QByteArray* bytes, bool* missing,
    QString* why)
{
    bytes->clear();
    if (missing)
        *missing = false;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 && errno == ENOENT) {
        if (missing)
            *missing = true;
        return true;
    }
    const int fd = openRegular(name, O_RDONLY, maxBytes, why);
    if (fd < 0)
        return false;
    char buf[65536];
    while (bytes->size() < readLimit) {
        const ssize_t got = ::read(fd, buf, size_t(std::min<qint64>(sizeof buf, readLimit - bytes->size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            if (why)
                *why = QStringLiteral("файл не читается (%1)").arg(errnoText(errno));
            ::close(fd);
            bytes->clear();
            return false;
        }
        if (got == 0)
            break;
        bytes->append(buf, got);
        // A file that grows while it is read is bounded too.
        if (maxBytes >= 0 && bytes->size() > maxBytes) {
            if (why)
                *why = QStringLiteral("файл слишком велик: больше %1 байт").arg(maxBytes);
            ::close(fd);
            bytes->clear();
            return false;
        }
    }
    ::close(fd);
    return true;
}

} // namespace

bool ReadSmallFile(const QString& path, qint64 maxBytes, QByteArray* bytes, bool* missing, QString* why)
{
    return readRegular(path, maxBytes, std::numeric_limits<qint64>::max(), bytes, missing, why);
}

bool ReadFileHead(const QString& path, qint64 count, QByteArray* head, bool* missing, QString* why)
{
    return readRegular(path, -1, count, head, missing, why);
}

bool MoveFileDurably(const QString& from, const QString& to, QString* why)
{
    const QByteArray source = QFile::encodeName(from);
    // The name itself is moved, whatever is there (a link stays a link).
    if (::rename(source.constData(), QFile::encodeName(to).constData()) != 0) {
        if (why)
            *why = QStringLiteral("файл не переименовывается: %1").arg(errnoText(errno));
        return false;
    }
    if (!syncFolder(QFile::encodeName(QFileInfo(to).absolutePath()))) {
        if (why)
            *why = QStringLiteral("папка не записывается на диск: %1").arg(errnoText(errno));
        return false;
    }
    return true;
}

bool SyncFile(const QString& path, QString* why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    const int e = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok && why)
        *why = QStringLiteral("запись на диск не удалась: %1").arg(errnoText(e));
    return ok;
}

} // namespace vx
