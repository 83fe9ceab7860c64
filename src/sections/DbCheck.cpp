#include "sections/DbCheck.h"

#include "platform/SqliteOver.h"
#include "sections/DM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

// One deadline for every lock the look waits for.
struct LockWait {
    Clock::time_point until;
};

int waitForLock(void* data, int)
{
    if (Clock::now() >= static_cast<LockWait*>(data)->until)
        return 0;
    sqlite3_sleep(10);
    return 1;
}

// --- Counting what a whole reading has read --------------------------------
//
// The engine reads the file in one step of its own for most of quick_check,
// so its progress callback is silent there: the look counts the bytes read
// from the database file itself instead, through a thin file system that
// passes everything on to the engine's own.

struct ReadCount {
    qint64 expected = 1; // bytes a whole reading takes, about
    qint64 read = 0;
    int shown = -1;
    const DbCheckProgress* progress = nullptr;
};

thread_local ReadCount* currentCount = nullptr;

constexpr const char* CountingVfsName = "vx-check-counting";

struct CountingFile {
    FileOver over;
    bool main; // the database file itself
};

sqlite3_vfs* realVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int cfRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset)
{
    sqlite3_file* r = Below(f);
    const int rc = r->pMethods->xRead(r, buf, amount, offset);
    ReadCount* count = currentCount;
    if (count && reinterpret_cast<CountingFile*>(f)->main) {
        count->read += amount;
        const int percent = int(qMin<qint64>(99, count->read * 100 / qMax<qint64>(1, count->expected)));
        if (percent > count->shown) {
            count->shown = percent;
            if (*count->progress)
                (*count->progress)(percent);
        }
    }
    return rc;
}

int cfFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    // Pages are always read, never mapped, so that every one is counted.
    *p = nullptr;
    (void)f, (void)o, (void)n;
    return SQLITE_OK;
}
int cfUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods* countingMethods()
{
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods m = MethodsPassedOn();
        m.xRead = cfRead;
        m.xFetch = cfFetch;
        m.xUnfetch = cfUnfetch;
        return m;
    }();
    return &methods;
}

int cvOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    reinterpret_cast<CountingFile*>(f)->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = OpenBelow(realVfs(vfs), name, f, flags, outFlags);
    if (rc == SQLITE_OK)
        f->pMethods = countingMethods();
    return rc;
}

int cvDelete(sqlite3_vfs* v, const char* n, int s) { return realVfs(v)->xDelete(realVfs(v), n, s); }
int cvAccess(sqlite3_vfs* v, const char* n, int f, int* out) { return realVfs(v)->xAccess(realVfs(v), n, f, out); }
int cvFullPathname(sqlite3_vfs* v, const char* n, int size, char* out)
{
    return realVfs(v)->xFullPathname(realVfs(v), n, size, out);
}
void* cvDlOpen(sqlite3_vfs* v, const char* n) { return realVfs(v)->xDlOpen(realVfs(v), n); }
void cvDlError(sqlite3_vfs* v, int n, char* out) { realVfs(v)->xDlError(realVfs(v), n, out); }
void (*cvDlSym(sqlite3_vfs* v, void* h, const char* n))(void) { return realVfs(v)->xDlSym(realVfs(v), h, n); }
void cvDlClose(sqlite3_vfs* v, void* h) { realVfs(v)->xDlClose(realVfs(v), h); }
int cvRandomness(sqlite3_vfs* v, int n, char* out) { return realVfs(v)->xRandomness(realVfs(v), n, out); }
int cvSleep(sqlite3_vfs* v, int us) { return realVfs(v)->xSleep(realVfs(v), us); }
int cvCurrentTime(sqlite3_vfs* v, double* t) { return realVfs(v)->xCurrentTime(realVfs(v), t); }
int cvGetLastError(sqlite3_vfs* v, int n, char* out) { return realVfs(v)->xGetLastError(realVfs(v), n, out); }
int cvCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* t) { return realVfs(v)->xCurrentTimeInt64(realVfs(v), t); }

// The counting file system's name, registered once over the engine's default.
const char* countingVfs()
{
    static sqlite3_vfs vfs;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        vfs.iVersion = 2;
        vfs.szOsFile = int(sizeof(CountingFile));
        vfs.mxPathname = base->mxPathname;
        vfs.zName = CountingVfsName;
        vfs.pAppData = base;
        vfs.xOpen = cvOpen;
        vfs.xDelete = cvDelete;
        vfs.xAccess = cvAccess;
        vfs.xFullPathname = cvFullPathname;
        vfs.xDlOpen = cvDlOpen;
        vfs.xDlError = cvDlError;
        vfs.xDlSym = cvDlSym;
        vfs.xDlClose = cvDlClose;
        vfs.xRandomness = cvRandomness;
        vfs.xSleep = cvSleep;
        vfs.xCurrentTime = cvCurrentTime;
        vfs.xGetLastError = cvGetLastError;
        vfs.xCurrentTimeInt64 = cvCurrentTimeInt64;
        sqlite3_vfs_register(&vfs, 0);
    });
    return CountingVfsName;
}

// Counts what is read on this thread for the life of the object.
class Counting {
public:
    Counting(qint64 expected, const DbCheckProgress& progress)
    {
        m_count.expected = qMax<qint64>(1, expected);
        m_count.progress = &progress;
        m_previous = currentCount;
        currentCount = &m_count;
    }
    ~Counting() { currentCount = m_previous; }
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;

private:
    ReadCount m_count;
    ReadCount* m_previous = nullptr;
};

// --- Connections ------------------------------------------------------------

class Connection {
public:
    Connection(const QString& path, int flags, LockWait* wait, const char* vfs = nullptr)
    {
        // No mutex unless asked for: the look is one thread's.
        if (!(flags & SQLITE_OPEN_FULLMUTEX))
            flags |= SQLITE_OPEN_NOMUTEX;
        m_rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, vfs);
        m_errno = m_db ? sqlite3_system_errno(m_db) : 0;
        if (m_db) {
            sqlite3_extended_result_codes(m_db, 1);
            sqlite3_busy_handler(m_db, waitForLock, wait);
        }
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int openCode() const { return m_rc; }
    sqlite3* handle() const { return m_db; }
    // The connection, given up to the caller; it no longer waits on this
    // look's deadline (the caller sets up the rest, Database::adopt).
    sqlite3* release()
    {
        sqlite3* db = m_db;
        m_db = nullptr;
        if (db)
            sqlite3_busy_handler(db, nullptr, nullptr);
        return db;
    }
    // The system's error number behind the last failure.
    int systemError() const { return m_errno; }
    QString message() const
    {
        if (!m_failure.isEmpty())
            return m_failure;
        return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_rc));
    }

    // Runs the text as every statement of the program is run; its rows go
    // to onRow (the first column as text). SQLITE_OK, or the failure's code.
    template <typename OnRow>
    int run(const char* sql, OnRow onRow)
    {
        try {
            const auto rows = SelectOn(m_db, QString::fromUtf8(sql));
            for (const QVector<QVariant>& row : rows->data)
                onRow(row.isEmpty() ? QString() : row.first().toString());
            return SQLITE_OK;
        } catch (const SqlError& e) {
            m_failure = QString::fromUtf8(e.what());
            m_errno = sqlite3_system_errno(m_db);
            return e.code();
        }
    }
    int run(const char* sql)
    {
        return run(sql, [](const QString&) {});
    }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_OK;
    int m_errno = 0;
    QString m_failure; // of the last statement that failed
};

bool deniedError(int error) { return error == EACCES || error == EPERM; }

DbFileCheck refusal(int code, const QString& detail, int systemError = 0)
{
    DbFileState state = StateOfSqlError(code);
    // A file that cannot be opened for want of rights is no fault of the
    // system's: the user may not have it.
    if (((code & 0xff) == SQLITE_CANTOPEN || (code & 0xff) == SQLITE_IOERR) && deniedError(systemError))
        state = DbFileState::NoAccess;
    return {state, detail};
}

DbFileCheck refusalOf(const Connection& c, int code)
{
    return refusal(code, c.message(), c.systemError());
}

// --- The file beside the database -----------------------------------------

QByteArray local(const QString& path) { return QFile::encodeName(path); }

// May this user write it (the effective rights, a read-only medium counted)?
bool mayWrite(const QString& path) { return ::faccessat(AT_FDCWD, local(path).constData(), W_OK, AT_EACCESS) == 0; }

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// A change cut short waits beside the file: a rollback journal with its
// header in place (a zeroed header marks one already finished), or a
// write-ahead log with frames in it.
bool changeLeftUnfinished(const QString& path)
{
    static const unsigned char journalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    QFile journal(path + QStringLiteral("-journal"));
    if (journal.open(QIODevice::ReadOnly)) {
        const QByteArray head = journal.read(8);
        if (head.size() == 8 && std::memcmp(head.constData(), journalMagic, 8) == 0)
            return true;
    }
    constexpr qint64 WalHeaderSize = 32;
    return QFileInfo(path + QStringLiteral("-wal")).size() > WalHeaderSize;
}

QString cleanClosePath(const QString& path) { return path + QStringLiteral(".closed"); }
QString damageNotePath(const QString& path) { return path + QStringLiteral(".damage"); }

// What tells the file as it is now from any other state of it: a different
// file, another size, any change of its contents or rights since, and any
// transaction the engine committed to it (its header counts them).
QByteArray fileIdentity(const QString& path)
{
    struct stat st{};
    if (::stat(local(path).constData(), &st) != 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(100);
    return QByteArrayLiteral("closed cleanly ") + header.toHex() + ' '
        + QByteArray::number(qulonglong(st.st_dev)) + ' ' + QByteArray::number(qulonglong(st.st_ino)) + ' '
        + QByteArray::number(qlonglong(st.st_size)) + ' ' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qlonglong(st.st_ctim.tv_sec))
        + '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec)) + '\n';
}

// The last run closed the file cleanly, and it is as that run left it.
bool closedCleanly(const QString& path)
{
    QFile note(cleanClosePath(path));
    if (!note.open(QIODevice::ReadOnly))
        return false;
    const QByteArray identity = fileIdentity(path);
    return !identity.isEmpty() && note.read(identity.size() + 1) == identity && !changeLeftUnfinished(path);
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(local(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// --- The short look ----------------------------------------------------------

quint32 bigEndian32(const QByteArray& bytes, int at)
{
    return (quint32(uchar(bytes[at])) << 24) | (quint32(uchar(bytes[at + 1])) << 16)
        | (quint32(uchar(bytes[at + 2])) << 8) | quint32(uchar(bytes[at + 3]));
}

// The header is a database's, and the size it gives is the file's.
bool headerFits(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = f.read(100);
    if (header.size() != 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return false;
    qint64 pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return false;
    const bool countValid = bigEndian32(header, 92) == bigEndian32(header, 24);
    const qint64 pages = bigEndian32(header, 28);
    return !countValid || pages * pageSize == f.size();
}

// Reads the header, the schema and the table def through a connection
// opened with the flags. True when all read well; a lock held elsewhere comes
// back as the refusal, anything else only as false. With keep, the
// connection that read well goes there.
bool shortLookPasses(const QString& path, int flags, LockWait& wait, DbFileCheck* inUse,
    std::unique_ptr<Connection>* keep = nullptr)
{
    if (!headerFits(path))
        return false;
    auto c = std::make_unique<Connection>(path, flags, &wait);
    if (c->openCode() != SQLITE_OK)
        return false;
    int rc = c->run("SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master");
    if (rc == SQLITE_OK)
        rc = c->run("SELECT * FROM def");
    if (StateOfSqlError(rc) == DbFileState::InUse)
        *inUse = refusalOf(*c, rc);
    if (rc == SQLITE_OK && keep)
        *keep = std::move(c);
    return rc == SQLITE_OK;
}

// --- The whole reading --------------------------------------------------------

// The read-only part; SQLITE_READONLY (a journal to roll back) comes back
// as such for the caller to handle.
DbFileCheck readWhole(const QString& path, LockWait& wait, int* readOnlyCode, bool indexes)
{
    *readOnlyCode = SQLITE_OK;
    Connection c(path, SQLITE_OPEN_READONLY, &wait, countingVfs());
    if (c.openCode() != SQLITE_OK)
        return refusalOf(c, c.openCode());
    QStringList problems;
    int rc = c.run(indexes ? "PRAGMA integrity_check" : "PRAGMA quick_check", [&](const QString& row) { problems << row; });
    if ((rc & 0xff) == SQLITE_READONLY) {
        *readOnlyCode = rc;
        return {};
    }
    if (rc != SQLITE_OK)
        return refusalOf(c, rc);
    if (problems != QStringList{QStringLiteral("ok")})
        return {DbFileState::Damaged, problems.join(QLatin1Char('\n'))};
    return {};
}

DbFileCheck readWholeAndRollBack(const QString& path, LockWait& wait, const DbCheckProgress& progress, bool indexes)
{
    // quick_check reads every page, then the pages of every table again
    // (integrity_check those of every index a third time, about).
    const Counting counting((indexes ? 3 : 2) * QFileInfo(path).size(), progress);
    int readOnly = SQLITE_OK;
    DbFileCheck check = readWhole(path, wait, &readOnly, indexes);
    if (readOnly != SQLITE_OK) {
        // A write cut short left its journal: a connection that may write
        // puts the file back as it was before that write, then it is read.
        Connection recover(path, SQLITE_OPEN_READWRITE, &wait);
        if (recover.openCode() != SQLITE_OK)
            return refusalOf(recover, recover.openCode());
        const int rc = recover.run("SELECT count(*) FROM sqlite_master");
        if (rc != SQLITE_OK)
            return refusalOf(recover, rc);
        check = readWhole(path, wait, &readOnly, indexes);
        if (readOnly != SQLITE_OK)
            return {DbFileState::Unfinished, QStringLiteral("a change cut short was left unfinished by a connection "
                                                            "that may write")};
    }
    if (check.state != DbFileState::Sound)
        return check;
    // An empty file reads as a database without tables.
    Connection c(path, SQLITE_OPEN_READONLY, &wait);
    if (c.openCode() != SQLITE_OK)
        return refusalOf(c, c.openCode());
    int tables = 0;
    const int rc = c.run("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'def' COLLATE NOCASE",
        [&](const QString& n) { tables = n.toInt(); });
    if (rc != SQLITE_OK)
        return refusalOf(c, rc);
    if (tables == 0)
        return {DbFileState::Damaged, QStringLiteral("no table def")};
    return {};
}

// The -shm index beside the file, when it is what keeps a file this user may
// write from being used: not a file, or another user's that this one may not
// write. Filled in *owner then (empty for a thing that is not a file).
bool indexBlocked(const QString& path, QString* owner)
{
    struct stat st{};
    const QByteArray index = local(path + QStringLiteral("-shm"));
    if (::lstat(index.constData(), &st) != 0)
        return false;
    owner->clear();
    if (!S_ISREG(st.st_mode))
        return true;
    if (st.st_uid == ::geteuid() || ::faccessat(AT_FDCWD, index.constData(), R_OK | W_OK, AT_EACCESS) == 0)
        return false;
    char buf[1024];
    passwd entry{};
    passwd* found = nullptr;
    *owner = ::getpwuid_r(st.st_uid, &entry, buf, sizeof buf, &found) == 0 && found && found->pw_name
        ? QFile::decodeName(found->pw_name)
        : QString::number(st.st_uid);
    return true;
}

// No room left on the disk of the file's folder for the index (32 KiB) and
// a page of the log.
bool diskFull(const QString& path)
{
    struct statvfs fs{};
    if (::statvfs(local(folderOf(path)).constData(), &fs) != 0)
        return false;
    return qulonglong(fs.f_bavail) * qulonglong(fs.f_frsize) < 64 * 1024;
}

// A refusal of a file the user may write tells what stands in the way when
// it is the index beside it or the disk's room.
DbFileCheck whatStandsInTheWay(const QString& path, const DbFileCheck& check)
{
    if (check.state != DbFileState::ReadOnly && check.state != DbFileState::NoAccess
        && check.state != DbFileState::Unusable)
        return check;
    QString owner;
    if (indexBlocked(path, &owner))
        return {DbFileState::IndexBlocked, check.detail};
    if (diskFull(path))
        return {DbFileState::DiskFull, check.detail};
    return check;
}

} // namespace

DbFileState StateOfSqlError(int code)
{
    switch (code & 0xff) {
    case SQLITE_OK:
        return DbFileState::Sound;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbFileState::InUse;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR: // a schema this engine cannot read
        return DbFileState::Damaged;
    case SQLITE_READONLY:
        return DbFileState::ReadOnly;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return DbFileState::NoAccess;
    default:
        return DbFileState::Unusable;
    }
}

namespace {
DbFileCheck lookAt(const QString& path, int lockWaitMs, const DbCheckProgress& progress, KeptConnection* keep);
} // namespace

DbFileCheck CheckDatabaseFile(const QString& path, int lockWaitMs, const DbCheckProgress& progress,
    KeptConnection* keep)
{
    const DbFileCheck check = lookAt(path, lockWaitMs, progress, keep);
    // Only where the file and its folder may be written is anything else to blame.
    if (check.state == DbFileState::Sound || !mayWrite(path) || !mayWrite(folderOf(path)))
        return check;
    return whatStandsInTheWay(path, check);
}

namespace {
DbFileCheck lookAt(const QString& path, int lockWaitMs, const DbCheckProgress& progress, KeptConnection* keep)
{
    if (keep)
        keep->db = nullptr;
    struct stat st{};
    if (::stat(local(path).constData(), &st) != 0) {
        if (deniedError(errno))
            return {DbFileState::NoAccess, QString::fromLocal8Bit(std::strerror(errno))};
        return {DbFileState::Missing, QString()};
    }
    if (!S_ISREG(st.st_mode))
        return {DbFileState::Missing, QString()};
    if (::faccessat(AT_FDCWD, local(path).constData(), R_OK, AT_EACCESS) != 0 && deniedError(errno))
        return {DbFileState::NoAccess, QString::fromLocal8Bit(std::strerror(errno))};
    const bool writable = mayWrite(path) && mayWrite(folderOf(path));
    // Finishing a change cut short writes the file and removes its journal
    // or log: where that cannot be done, the file is not read at all.
    if (!writable && changeLeftUnfinished(path))
        return {DbFileState::Unfinished, QStringLiteral("a change cut short cannot be finished without writing")};

    // A file in write-ahead-log mode gets its log and the log's index made
    // beside it by any read; on a file the program may not write, nothing of
    // the look is to stay.
    const bool logBefore = QFileInfo::exists(path + QStringLiteral("-wal"));
    const bool indexBefore = QFileInfo::exists(path + QStringLiteral("-shm"));
    const auto dropMadeBeside = [&] {
        if (!logBefore && QFileInfo(path + QStringLiteral("-wal")).size() == 0) {
            QFile::remove(path + QStringLiteral("-wal"));
            if (!indexBefore)
                QFile::remove(path + QStringLiteral("-shm"));
        }
    };
    LockWait wait {Clock::now() + std::chrono::milliseconds(lockWaitMs)};
    DbFileCheck check;
    bool quick = false;
    // The short look's connection, when it is the one that goes on to ask
    // for the write lock and to the caller. No change is left unfinished
    // beside a cleanly closed file, so one that may write reads it as a
    // read-only one does.
    std::unique_ptr<Connection> looked;
    const bool damageNoted = DamageNoted(path);
    if (!damageNoted && closedCleanly(path)) {
        DbFileCheck inUse;
        const bool keepLook = keep && writable;
        quick = shortLookPasses(path, keepLook ? keep->openFlags : SQLITE_OPEN_READONLY, wait, &inUse,
            keepLook ? &looked : nullptr);
        if (inUse.state != DbFileState::Sound)
            return inUse;
    }
    if (!quick)
        check = readWholeAndRollBack(path, wait, progress, damageNoted);
    if (check.state == DbFileState::Damaged || check.state == DbFileState::InUse)
        return check;
    // Read whole and found sound: what the last run met is not there (a
    // copy was put in its place, or the file was mended).
    if (damageNoted && check.state == DbFileState::Sound && writable)
        ::unlink(local(damageNotePath(path)).constData());
    if (!writable) {
        dropMadeBeside();
        return {DbFileState::ReadOnly, check.detail};
    }
    if (check.state != DbFileState::Sound)
        return check;
    // Another program that is writing holds the write lock: every change of
    // this one would wait for it. Taking the lock writes nothing.
    wait.until = std::max(wait.until, Clock::now() + std::chrono::milliseconds(std::min(lockWaitMs, 500)));
    if (!looked)
        looked = std::make_unique<Connection>(path, keep ? keep->openFlags : SQLITE_OPEN_READWRITE, &wait);
    Connection& probe = *looked;
    if (probe.openCode() != SQLITE_OK)
        return refusalOf(probe, probe.openCode());
    if (sqlite3_db_readonly(probe.handle(), "main") == 1)
        return {DbFileState::ReadOnly, QStringLiteral("the file opens for reading only")};
    const int rc = probe.run("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK)
        probe.run("ROLLBACK");
    else
        return refusalOf(probe, rc);
    // Handed on only out of any transaction: no lock stays held.
    if (keep && sqlite3_get_autocommit(probe.handle()))
        keep->db = probe.release();
    return {};
}
} // namespace

namespace {

// A note beside the database, written whole and to the disk, or not at all.
void writeNote(const QString& path, const QString& note, const QByteArray& text)
{
    const QByteArray temporary = local(note + QStringLiteral(".new"));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), local(note).constData()) != 0) {
        ::unlink(temporary.constData());
        return;
    }
    syncFolder(folderOf(path));
}

} // namespace

void NoteCleanClose(const QString& path)
{
    const QByteArray identity = fileIdentity(path);
    if (identity.isEmpty())
        return;
    writeNote(path, cleanClosePath(path), identity);
}

void NoteDamageMet(const QString& path, const QString& detail)
{
    ForgetCleanClose(path);
    writeNote(path, damageNotePath(path), detail.toUtf8() + '\n');
}

bool DamageNoted(const QString& path)
{
    struct stat st{};
    return ::lstat(local(damageNotePath(path)).constData(), &st) == 0;
}

void ForgetCleanClose(const QString& path)
{
    if (::unlink(local(cleanClosePath(path)).constData()) == 0)
        syncFolder(folderOf(path));
}

QString DamageMetText(const QString& path)
{
    return QStringLiteral("База данных %1 повреждена: часть ее не читается, и не все объявления могут быть показаны.\r\n"
                          "Закройте программу и запустите ее снова: при запуске она проверит файл "
                          "и предложит восстановить его из резервной копии.")
        .arg(QDir::toNativeSeparators(path));
}

QString DatabaseProblemText(DbFileState state, const QString& path, const QString& detail)
{
    const QString file = QDir::toNativeSeparators(path);
    const QString folder = QDir::toNativeSeparators(folderOf(path));
    switch (state) {
    case DbFileState::Sound:
        return QString();
    case DbFileState::Missing:
        return QStringLiteral("Не найдена база данных. Программа будет закрыта");
    case DbFileState::InUse:
        return QStringLiteral("База данных используется другой программой.\r\n"
                              "Закройте ту программу и запустите Vx Offline снова. Программа будет закрыта");
    case DbFileState::Damaged:
        return QStringLiteral("База данных повреждена и не может быть прочитана.\r\n"
                              "Восстановите файл %1 из резервной копии. Программа будет закрыта")
            .arg(file);
    case DbFileState::Unfinished: {
        // Named is what must change: the file, its folder, or both.
        const bool fileShut = !mayWrite(path);
        const bool folderShut = !mayWrite(folderOf(path));
        if (!fileShut && !folderShut)
            return QStringLiteral("Последнее изменение базы данных %1 было прервано, и завершить его не удалось.\r\n"
                                  "Запустите Vx Offline снова; если это сообщение повторится, восстановите файл %1 "
                                  "из резервной копии. Программа будет закрыта")
                .arg(file);
        const QString where = fileShut && !folderShut ? QStringLiteral("в файл %1").arg(file)
            : fileShut                                 ? QStringLiteral("в файл %1 и в папку %2").arg(file, folder)
                                                       : QStringLiteral("в папку %1").arg(folder);
        return QStringLiteral("Последнее изменение базы данных %1 было прервано и не завершено.\r\n"
                              "Завершить его можно только с правом записи %2: "
                              "разрешите запись и запустите Vx Offline снова. Программа будет закрыта")
            .arg(file, where);
    }
    case DbFileState::ReadOnly:
        return QStringLiteral("База данных %1 доступна только для чтения.\r\n"
                              "Программе нужно право записи в этот файл и в папку %2. "
                              "Разрешите запись и запустите Vx Offline снова. Программа будет закрыта")
            .arg(file, folder);
    case DbFileState::NoAccess:
        return QStringLiteral("Нет доступа к базе данных %1: нет прав на чтение файла или его папки.\r\n"
                              "Разрешите доступ и запустите Vx Offline снова. Программа будет закрыта")
            .arg(file);
    case DbFileState::DiskFull:
        return QStringLiteral("На диске с базой данных %1 не осталось свободного места: "
                              "программе негде создать рядом с ней служебный файл %2.\r\n"
                              "Освободите место на диске и запустите Vx Offline снова. Программа будет закрыта")
            .arg(file, QDir::toNativeSeparators(path + QStringLiteral("-shm")));
    case DbFileState::IndexBlocked: {
        const QString index = QDir::toNativeSeparators(path + QStringLiteral("-shm"));
        QString owner;
        indexBlocked(path, &owner);
        if (owner.isEmpty())
            return QStringLiteral("Рядом с базой данных %1 на месте ее служебного файла %2 стоит папка или ссылка.\r\n"
                                  "Удалите ее и запустите Vx Offline снова. Программа будет закрыта")
                .arg(file, index);
        return QStringLiteral("Служебный файл базы данных %1 принадлежит пользователю %2, "
                              "и программа не может в него записывать.\r\n"
                              "Удалите этот файл или передайте его себе и запустите Vx Offline снова. "
                              "Программа будет закрыта")
            .arg(index, owner);
    }
    case DbFileState::Unusable:
        return QStringLiteral("Не удалось открыть базу данных %1 (%2).\r\nПрограмма будет закрыта")
            .arg(file, detail);
    }
    return QString();
}

} // namespace vx
