/*
 * Lays an SQLite file system over the default one and keeps an undo record of what the files under
 * one folder would lose if the power went. cvOpen ties each such file to the living object;
 * cfWrite and cfTruncate save the old bytes before passing the change on, and syncPoint drops the
 * records that have become durable. powerCut then plays the remaining records backwards over the
 * real files. Everything shares one State behind its mutex, and watched() decides at each call
 * whether a handle still takes part.
 */
#include "support/CutVfs.h"

#include "platform/SqliteOver.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include <unistd.h>

namespace vxtest {

namespace {

using vx::Below;

// A file's writes since its last sync: the bytes each one wrote over, in
// order, and the size the disk holds.
struct Unsynced {
    // Taken when the record is made, which has to be before the first change after a sync; a file
    // made during the run starts with 0.
    sqlite3_int64 syncedSize = 0;
    std::vector<std::pair<sqlite3_int64, QByteArray>> old;
};

// A file made or deleted since the folder's last sync point.
struct Entry {
    QByteArray path;
    bool made = false;
    QByteArray held; // a deleted file: its content on the disk
};

struct State {
    std::mutex mutex;
    // Atomic because cvOpen reads it after letting go of the mutex for files it does not watch.
    std::atomic<sqlite3_vfs*> real{nullptr}; // the file system this one passes on to
    sqlite3_vfs* previous = nullptr;         // the default before this one
    bool on = false;
    // Goes up with each CutVfs, so a handle left from an earlier object no longer matches. The
    // first object gets 1, which leaves 0 free for files passed straight through.
    quint64 object = 0; // which object's run a file was opened in
    QByteArray folder;  // ends with '/'
    int syncs = 0;
    int writes = 0;
    // Zero means not armed: sync points are counted up before the comparison, so the first one is
    // already 1. failOnly works the same way with writes.
    int cutAt = 0;
    CutVfs::When when = CutVfs::BeforeSync;
    bool cut = false;
    std::function<void()> onCut; // told when the cut comes
    int failOnly = 0;
    int failFrom = 0;
    std::map<QByteArray, Unsynced> unsynced;
    std::vector<Entry> entries;
    std::map<QByteArray, int> open; // handles per file
};

State& state()
{
    static State s;
    return s;
}

// The caller holds the mutex. The open handles are kept, since they belong to files and not to a
// run; the folder and the object's number also stay.
void startRun(State& s)
{
    s.syncs = s.writes = s.cutAt = s.failOnly = s.failFrom = 0;
    s.cut = false;
    s.onCut = nullptr;
    s.unsynced.clear();
    s.entries.clear();
}

// The folder ends with '/', so "/tmp/a/" does not match "/tmp/ab/x". A null path, as for the
// engine's temporary files, is not under it.
bool under(const State& s, const char* path)
{
    return path && std::strncmp(path, s.folder.constData(), size_t(s.folder.size())) == 0;
}

bool readFile(const char* path, QByteArray* bytes)
{
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return true;
}

void writeFile(const char* path, const QByteArray& bytes)
{
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "the power cut could not put back " << path;
}

// A file's content as the disk holds it, from its content now.
QByteArray onDisk(QByteArray bytes, const Unsynced& u)
{
    // Newest first, so that where writes overlap the oldest saved bytes win. Take "AAAA" as
    // synced: "BB" at 1 saves "AA", then "CCC" at 3 saves "A" and leaves "ABBCCC". Undoing gives
    // "ABBACC", then "AAAACC", and the cut to the synced size 4 gives "AAAA".
    for (auto it = u.old.rbegin(); it != u.old.rend(); ++it) {
        const qsizetype end = qsizetype(it->first) + it->second.size();
        // After a truncation the saved bytes can lie beyond the present end, so the buffer is
        // grown before they are copied in.
        if (bytes.size() < end)
            bytes.append(QByteArray(end - bytes.size(), '\0'));
        std::memcpy(bytes.data() + it->first, it->second.constData(), size_t(it->second.size()));
    }
    if (bytes.size() > u.syncedSize)
        bytes.truncate(qsizetype(u.syncedSize));
    else
        bytes.append(QByteArray(qsizetype(u.syncedSize) - bytes.size(), '\0'));
    return bytes;
}

// A sync point: the file's content (when it is a file's) and the folder's
// entries are on the disk, unless the power went.
void syncPoint(State& s, const char* file)
{
    // Called with the mutex held. The number goes up even after the cut, but nothing is made
    // durable any more.
    const int n = ++s.syncs;
    if (n == s.cutAt && s.when == CutVfs::BeforeSync) {
        s.cut = true;
        // Runs under the mutex, which is not recursive: a callback that called syncCount() or
        // another locking method of CutVfs would deadlock.
        if (s.onCut)
            s.onCut();
    }
    if (s.cut)
        return;
    // Only this file's content becomes durable, while the entries of the whole folder do. A new
    // file that was not itself synced therefore survives the cut, but empty.
    if (file)
        s.unsynced.erase(file);
    s.entries.clear();
    if (n == s.cutAt) {
        s.cut = true;
        if (s.onCut)
            s.onCut();
    }
}

// --- Files ----------------------------------------------------------------

struct CutFile {
    // Has to stay first: the engine's sqlite3_file pointer is reinterpreted as a pointer to this
    // struct.
    vx::FileOver over;
    const char* path; // the engine keeps it until the file is closed
    quint64 object;   // 0: a file passed straight through
};

CutFile* cutFile(sqlite3_file* f) { return reinterpret_cast<CutFile*>(f); }

// The state, locked, when the file is one of this run's; else null, nothing locked.
State* watched(sqlite3_file* f, std::unique_lock<std::mutex>& lock)
{
    // The lock is handed to the caller through the parameter and lasts as long as the caller's
    // variable. Saving the old bytes and passing the write on thus happen as one step for other
    // threads.
    if (!cutFile(f)->object)
        return nullptr;
    State& s = state();
    lock = std::unique_lock<std::mutex>(s.mutex);
    if (s.on && cutFile(f)->object == s.object)
        return &s;
    lock.unlock();
    return nullptr;
}

Unsynced& unsyncedOf(State& s, sqlite3_file* f)
{
    // Only the first touch after a sync asks for the size; later ones find the record and must not
    // overwrite it.
    auto [it, added] = s.unsynced.try_emplace(cutFile(f)->path);
    if (added)
        Below(f)->pMethods->xFileSize(Below(f), &it->second.syncedSize);
    return it->second;
}

// Keeps the bytes from `at` on (length bytes at most) before they are written over.
void keepOld(State& s, sqlite3_file* f, sqlite3_int64 at, sqlite3_int64 length)
{
    Unsynced& u = unsyncedOf(s, f);
    sqlite3_int64 size = 0;
    Below(f)->pMethods->xFileSize(Below(f), &size);
    // Only bytes that exist can be saved: 100 bytes written at 50 into a file of 120 save 70. A
    // write at the end saves none, but the record with the old size has been made by then, so the
    // growth can still be undone.
    const sqlite3_int64 n = std::min(length, size - at);
    if (n <= 0)
        return;
    QByteArray old(qsizetype(n), '\0');
    Below(f)->pMethods->xRead(Below(f), old.data(), int(n), at);
    u.old.emplace_back(at, std::move(old));
}

int cfClose(sqlite3_file* f)
{
    {
        std::unique_lock<std::mutex> lock;
        if (State* s = watched(f, lock)) {
            const auto it = s->open.find(cutFile(f)->path);
            if (it != s->open.end() && --it->second == 0)
                s->open.erase(it);
        }
    }
    return vx::CloseBelow(f);
}

int cfWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at)
{
    std::unique_lock<std::mutex> lock;
    if (State* s = watched(f, lock)) {
        const int number = ++s->writes;
        // A refused write is counted but returns before anything is saved or changed. failFrom
        // needs its own test for zero, because every number is at least 0.
        if (number == s->failOnly || (s->failFrom && number >= s->failFrom))
            return SQLITE_FULL;
        keepOld(*s, f, at, n);
    }
    return Below(f)->pMethods->xWrite(Below(f), buf, n, at);
}

int cfTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    std::unique_lock<std::mutex> lock;
    // With the largest possible length, keepOld takes everything from the new size to the present
    // end, which is what the truncation drops.
    if (State* s = watched(f, lock))
        keepOld(*s, f, size, std::numeric_limits<sqlite3_int64>::max());
    return Below(f)->pMethods->xTruncate(Below(f), size);
}

int cfSync(sqlite3_file* f, int flags)
{
    std::unique_lock<std::mutex> lock;
    State* s = watched(f, lock);
    if (!s)
        return Below(f)->pMethods->xSync(Below(f), flags);
    syncPoint(*s, cutFile(f)->path);
    // Success is reported after the cut as well, so the program carries on without noticing it.
    return SQLITE_OK;
}

int cfFileControl(sqlite3_file* f, int op, void* arg)
{
    // A size hint may grow the file below without a write.
    if (op == SQLITE_FCNTL_SIZE_HINT) {
        std::unique_lock<std::mutex> lock;
        // The size has to be recorded before the hint goes down, or the file's growth would count
        // as its synced size.
        if (State* s = watched(f, lock))
            unsyncedOf(*s, f);
    }
    return Below(f)->pMethods->xFileControl(Below(f), op, arg);
}

const sqlite3_io_methods* cutMethods()
{
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods m = vx::MethodsPassedOn();
        m.xClose = cfClose;
        m.xWrite = cfWrite;
        m.xTruncate = cfTruncate;
        m.xSync = cfSync;
        m.xFileControl = cfFileControl;
        return m;
    }();
    return &methods;
}

// --- The file system ------------------------------------------------------

int cvOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    State& s = state();
    CutFile* file = cutFile(f);
    file->path = name;
    file->object = 0;
    std::unique_lock<std::mutex> lock(s.mutex);
    const bool watch = s.on && under(s, name);
    if (!watch)
        lock.unlock();
    // Asked before the open, because the open itself may create the file.
    const bool existed = watch && ::access(name, F_OK) == 0;
    const int rc = vx::OpenBelow(s.real, name, f, flags, outFlags);
    if (rc != SQLITE_OK)
        return rc;
    if (watch) {
        file->object = s.object;
        ++s.open[name];
        if (!existed) {
            s.entries.push_back({name, true, {}});
            s.unsynced[name] = Unsynced();
        }
    }
    // Files passed straight through get these methods too; their object number 0 makes watched()
    // let them by.
    f->pMethods = cutMethods();
    return SQLITE_OK;
}

int cvDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    State& s = state();
    sqlite3_vfs* below = s.real;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.on || !under(s, name)) {
        lock.unlock();
        return below->xDelete(below, name, syncDir);
    }
    QByteArray held;
    const bool existed = readFile(name, &held);
    // The folder sync is not asked of the file system below, since it is only modelled, by
    // syncPoint at the end.
    const int rc = below->xDelete(below, name, 0);
    if (rc != SQLITE_OK)
        return rc;
    if (existed) {
        const auto it = s.unsynced.find(name);
        if (it != s.unsynced.end()) {
            // What has to come back is the synced content, not the content at deletion. The record
            // then goes, so that a new file of the same name starts with its own.
            held = onDisk(held, it->second);
            s.unsynced.erase(it);
        }
        s.entries.push_back({name, false, held});
    }
    if (syncDir)
        syncPoint(s, nullptr);
    return SQLITE_OK;
}

// The engine's own file system with this one's open and delete: its other
// calls use nothing of the object they are given but what is copied here.
sqlite3_vfs cutVfs;

} // namespace

CutVfs::CutVfs(const QString& folder)
{
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.on)
            qFatal("CutVfs: one at a time");
        const QFileInfo info(folder);
        // under() compares text, so the folder is kept with its links resolved. The canonical path
        // is empty for a folder that does not exist, and the absolute one is used then.
        const QString path = info.canonicalFilePath();
        s.folder = QFile::encodeName(path.isEmpty() ? info.absoluteFilePath() : path) + '/';
        // Looked up before the registration below, which makes this file system the default.
        s.previous = sqlite3_vfs_find(nullptr);
        s.real = s.previous;
        ++s.object;
        s.on = true;
        startRun(s);
        cutVfs = *s.previous;
        cutVfs.pNext = nullptr;
        // The engine allocates this many bytes for each file it opens, so the size has to cover
        // the whole CutFile.
        cutVfs.szOsFile = int(sizeof(CutFile));
        cutVfs.zName = name();
        cutVfs.xOpen = cvOpen;
        cutVfs.xDelete = cvDelete;
    }
    sqlite3_vfs_register(&cutVfs, 1);
}

CutVfs::~CutVfs()
{
    sqlite3_vfs_unregister(&cutVfs);
    State& s = state();
    sqlite3_vfs* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.on = false;
        previous = s.previous;
    }
    // The 1 makes the earlier file system the default again. Handles still open keep working,
    // because watched() passes them through once the state is off.
    sqlite3_vfs_register(previous, 1);
}

const char* CutVfs::name() { return "vxcut"; }

int CutVfs::syncCount() const
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.syncs;
}

int CutVfs::writeCount() const
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.writes;
}

// The number counts from the start of the run and is compared for equality, so it has to be above
// syncCount(): after 5 sync points, 6 is the next one that can be cut.
void CutVfs::armCutAtSync(int n, When when)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cutAt = n;
    s.when = when;
}

// Starting a new run clears the callback, so it has to be given again after each powerCut().
void CutVfs::onCut(std::function<void()> told)
{
    State& s = state();
    const std::lock_guard lock(s.mutex);
    s.onCut = std::move(told);
}

bool CutVfs::cutHappened() const
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.cut;
}

void CutVfs::powerCut()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const auto& [path, handles] : s.open)
        ADD_FAILURE() << path.constData() << " is still open (" << handles << ") at the power cut";
    // Contents go before entries. For a file deleted and made again, the record belongs to the new
    // file; applied last, it would empty the old content just put back.
    for (const auto& [path, u] : s.unsynced) {
        QByteArray bytes;
        if (readFile(path.constData(), &bytes))
            writeFile(path.constData(), onDisk(bytes, u));
    }
    // Newest first for the same case: the new file is removed, and then the deleted one is written
    // back under its name.
    for (auto it = s.entries.rbegin(); it != s.entries.rend(); ++it) {
        if (!it->made)
            writeFile(it->path.constData(), it->held);
        else if (::unlink(it->path.constData()) != 0)
            ADD_FAILURE() << "the power cut could not remove " << it->path.constData();
    }
    startRun(s);
}

// Counts from the start of the run, including writes already made, so a number not above
// writeCount() has no effect.
void CutVfs::failWrite(int n)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failOnly = n;
}

void CutVfs::failWritesFrom(int n)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failFrom = n;
}

} // namespace vxtest
