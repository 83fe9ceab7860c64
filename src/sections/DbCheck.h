#pragma once
// The look at the database file that comes before the program's connection
// uses it: is the file there, can it be read, can it be written, and does no
// other program hold it. The look itself never writes to the file.
//
// After a run that ended cleanly (the program noted it beside the file, and
// the file is still as that run left it) the look reads only the file's
// header, its schema and the table def, whatever the file's size: pages of
// the tables and indexes that went bad on the disk since are not read then,
// and are found when a statement meets them. After any other run, or when
// that short look meets an error, the whole file is read; after a run that
// met damage, the whole file and every index against its table.
#include <QString>

#include <functional>

struct sqlite3;

namespace vx {

enum class DbFileState {
    Sound,      // readable, with the program's tables, and free to write
    Missing,    // no file at the path
    InUse,      // another program holds a lock that keeps this one out
    Damaged,    // not a database, cut short, a page that does not read, no table def
    Unfinished, // a change cut short is left to finish beside the file, and the
                // file or its folder cannot be written to finish it (or a
                // connection that may write did not finish it)
    ReadOnly,   // the file or its folder cannot be written
    NoAccess,   // the user may not read the file or enter its folder
    DiskFull,   // the file and its folder may be written, but the disk has no room
                // for what SQLite makes beside the file (its -shm index)
    IndexBlocked, // the -shm index beside the file is not a file, or another user's
    Unusable,   // any other failure of the system or the engine (the detail says which)
};

struct DbFileCheck {
    DbFileState state = DbFileState::Sound;
    QString detail; // the engine's own words for a refusal (for the log)
};

// Told how far a reading of the whole file has got, in percent (0 to 99,
// rising); never called for the short look.
using DbCheckProgress = std::function<void(int percent)>;

// The connection a look hands on to the program when the file is sound, so
// that the schema the look read is not read again: opened with openFlags
// (the program's own, reading and writing among them).
struct KeptConnection {
    int openFlags = 0;
    sqlite3* db = nullptr; // the caller's to take or close
};

// Looks at the file through read-only connections, reading the whole file
// (its schema and every page of every table and index, as SQLite's
// quick_check does) unless the last run ended cleanly, and then asks for the
// write lock without writing anything. Another program's lock is waited for
// up to lockWaitMs in all. A journal left by an interrupted write is rolled
// back first, as SQLite does for any connection that reads the file.
// With keep, a file this user may write is looked at through the connection
// that then asks for the write lock; it is left in keep->db when the file is
// sound (holding no lock), and nothing is left otherwise.
DbFileCheck CheckDatabaseFile(const QString& path, int lockWaitMs, const DbCheckProgress& progress = {},
    KeptConnection* keep = nullptr);

// Notes beside the file that the program closed it at the end of a run that
// went well: the next look may take the short way while the file stays as it
// is now. Written whole and to the disk, or not at all.
void NoteCleanClose(const QString& path);
// Forgets that note, at the start of a run that will work on the file: if
// this run does not end cleanly, the next look reads the whole file.
void ForgetCleanClose(const QString& path);

// Notes beside the file that a statement of this run found it damaged (the
// error's text kept for the log): the run leaves no clean-close note, and
// the next look reads the whole file and every index against its table. A
// look that then finds the file sound drops the note. Written whole and to
// the disk, or not at all; any thread.
void NoteDamageMet(const QString& path, const QString& detail);
bool DamageNoted(const QString& path);

// What an error of the engine tells about the file: InUse for a lock held
// elsewhere (SQLITE_BUSY, SQLITE_LOCKED), Damaged for a file the engine cannot
// make sense of, ReadOnly, NoAccess, and Unusable for the rest.
DbFileState StateOfSqlError(int code);

// The message for damage a statement met while the program runs.
QString DamageMetText(const QString& path);

// The message that ends the program for a file that cannot be used; empty
// for a sound one. The detail is named only where nothing more telling can be said.
QString DatabaseProblemText(DbFileState state, const QString& path, const QString& detail = QString());

} // namespace vx
