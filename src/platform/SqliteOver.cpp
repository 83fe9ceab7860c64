/*
 * Lays one SQLite file handle over another. OpenBelow allocates and opens the lower handle, the
 * table from MethodsPassedOn sends the calls SQLite makes on to that handle's own methods, and
 * CloseBelow closes and frees it. The lower handle is the only state, kept in the FileOver behind
 * f, so the other calls need an OpenBelow that returned SQLITE_OK and must end with CloseBelow.
 */
#include "platform/SqliteOver.h"

#include <cstring>

namespace vx {

namespace {

const sqlite3_io_methods* below(sqlite3_file* f) { return Below(f)->pMethods; }

int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return below(f)->xRead(Below(f), b, n, o); }
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return below(f)->xWrite(Below(f), b, n, o); }
int xTruncate(sqlite3_file* f, sqlite3_int64 n) { return below(f)->xTruncate(Below(f), n); }
int xSync(sqlite3_file* f, int flags) { return below(f)->xSync(Below(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* n) { return below(f)->xFileSize(Below(f), n); }
int xLock(sqlite3_file* f, int l) { return below(f)->xLock(Below(f), l); }
int xUnlock(sqlite3_file* f, int l) { return below(f)->xUnlock(Below(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return below(f)->xCheckReservedLock(Below(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return below(f)->xFileControl(Below(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return below(f)->xSectorSize(Below(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return below(f)->xDeviceCharacteristics(Below(f)); }
int xShmMap(sqlite3_file* f, int i, int size, int extend, void volatile** p)
{
    // The table given to SQLite says version 3, so shared-memory calls can arrive even when the
    // lower file's methods are version 1, where these members may not be read.
    return below(f)->iVersion >= 2 ? below(f)->xShmMap(Below(f), i, size, extend, p) : SQLITE_IOERR;
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return below(f)->iVersion >= 2 ? below(f)->xShmLock(Below(f), offset, n, flags) : SQLITE_IOERR;
}
void xShmBarrier(sqlite3_file* f)
{
    if (below(f)->iVersion >= 2)
        below(f)->xShmBarrier(Below(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return below(f)->iVersion >= 2 ? below(f)->xShmUnmap(Below(f), deleteFlag) : SQLITE_OK;
}
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    *p = nullptr;
    // A null pointer with SQLITE_OK tells SQLite that nothing is mapped, and it reads through
    // xRead instead.
    return below(f)->iVersion >= 3 ? below(f)->xFetch(Below(f), o, n, p) : SQLITE_OK;
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return below(f)->iVersion >= 3 ? below(f)->xUnfetch(Below(f), o, p) : SQLITE_OK;
}

} // namespace

int OpenBelow(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<FileOver*>(f);
    // SQLite calls xClose even after a failed xOpen if the methods are set; null keeps CloseBelow
    // away from a handle already freed.
    file->base.pMethods = nullptr;
    file->below = static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile));
    if (!file->below)
        return SQLITE_NOMEM;
    std::memset(file->below, 0, size_t(vfs->szOsFile));
    const int rc = vfs->xOpen(vfs, name, file->below, flags, outFlags);
    // A failed xOpen may still have set methods, and then the handle must be closed before it is
    // freed. The zeroed memory makes this test reliable when xOpen set nothing.
    if (rc != SQLITE_OK || !file->below->pMethods) {
        if (file->below->pMethods)
            file->below->pMethods->xClose(file->below);
        sqlite3_free(file->below);
        file->below = nullptr;
        return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    return SQLITE_OK;
}

int CloseBelow(sqlite3_file* f)
{
    sqlite3_file* b = Below(f);
    const int rc = b->pMethods ? b->pMethods->xClose(b) : SQLITE_OK;
    sqlite3_free(b);
    return rc;
}

sqlite3_io_methods MethodsPassedOn()
{
    return {3, CloseBelow, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock,
        xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch,
        xUnfetch};
}

} // namespace vx
