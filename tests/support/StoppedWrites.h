#pragma once
// The database as a stop of the program or the machine in the middle of its
// work leaves it: the file and the file beside it that holds the unfinished
// work, as they were at that moment, written into a folder (the same one or
// another). The source folder's database is left as it was before.
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vxtest {

inline void leaveAsAStopWould(const TestFolder& from, const TestFolder& into, const char* sql, const char* beside)
{
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(from.dbPath().toUtf8().constData(), &c), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(c, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
    const QByteArray file = from.readFile(QStringLiteral("db/data.vdb"));
    const QByteArray unfinished = from.readFile(QStringLiteral("db/data.vdb") + QLatin1String(beside));
    sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(c);
    ASSERT_FALSE(unfinished.isEmpty());
    into.writeFile(QStringLiteral("db/data.vdb"), file);
    into.writeFile(QStringLiteral("db/data.vdb") + QLatin1String(beside), unfinished);
}

// A write cut short: changed pages in the file (a cache of a few pages sends
// them there), the old ones in its rollback journal.
inline void leaveWriteCutShort(const TestFolder& from, const TestFolder& into)
{
    leaveAsAStopWould(from, into,
        "PRAGMA cache_size = 2; BEGIN; UPDATE s_town SET name = 'x' || name;"
        "UPDATE s_marks SET name = 'x' || name; UPDATE s_firms SET name = 'x' || name;",
        "-journal");
}

// Write-ahead-log mode: a committed change in the log, not yet in the file.
inline void leaveLogToApply(const TestFolder& from, const TestFolder& into)
{
    leaveAsAStopWould(from, into,
        "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; UPDATE s_town SET name = 'x' || name;", "-wal");
}

} // namespace vxtest
