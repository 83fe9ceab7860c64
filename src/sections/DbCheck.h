#pragma once
// The look at the database file that comes before the program's connection
// uses it: is the file there, can it be read whole, and does no other
// program hold it. The look itself never writes to the file.
#include <QString>

namespace vx {

enum class DbFileState {
    Sound,   // readable, with the program's tables, and free to write
    Missing, // no file at the path
    InUse,   // another program holds a lock that keeps this one out
    Damaged, // not a database, cut short, a page that does not read, no table def
};

struct DbFileCheck {
    DbFileState state = DbFileState::Sound;
    QString detail; // the engine's own words for a refusal (for the log)
};

// Reads the whole file through a read-only connection (its schema and every
// page of every table and index, as SQLite's quick_check does) and then asks
// for the write lock without writing anything. Another program's lock is
// waited for up to lockWaitMs in all. A journal left by an interrupted write
// is rolled back first, as SQLite does for any connection that reads the file.
DbFileCheck CheckDatabaseFile(const QString& path, int lockWaitMs);

// What an error of the engine tells about the file: InUse for a lock held
// elsewhere (SQLITE_BUSY, SQLITE_LOCKED), Damaged for anything else.
DbFileState StateOfSqlError(int code);

// The message that ends the program for a file that cannot be used; empty
// for a sound one.
QString DatabaseProblemText(DbFileState state, const QString& path);

} // namespace vx
