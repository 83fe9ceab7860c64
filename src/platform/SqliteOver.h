#pragma once
// A file of an SQLite file system laid over another one: the engine's handle
// with the handle of the file below after it. Such a file system opens the
// file below with OpenBelow, and takes MethodsPassedOn (every call passed on
// to the file below) with its own in place of the few it changes.
#include <sqlite3.h>

namespace vx {

struct FileOver {
    sqlite3_file base;
    sqlite3_file* below; // allocated for the file system below
};

inline sqlite3_file* Below(sqlite3_file* f) { return reinterpret_cast<FileOver*>(f)->below; }

// Opens the file below for f, a FileOver (or a struct that starts with one),
// leaving f's methods unset: the caller sets them on SQLITE_OK. On an error
// nothing stays open.
int OpenBelow(sqlite3_vfs* below, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags);
// Closes the file below and frees its handle (the xClose of a FileOver).
int CloseBelow(sqlite3_file* f);
sqlite3_io_methods MethodsPassedOn();

} // namespace vx
