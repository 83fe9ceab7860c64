#include "sections/DbCheck.h"
#include "support/QtPrinters.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vx;

// A write cut short (the program or the machine stopped in the middle of a
// transaction) leaves pages of the write in the file and the old pages in
// its journal. That file is sound once the journal is rolled back, as
// SQLite does for any connection that may write; it is not damaged.
TEST(DbCheck, AWriteCutShortIsRolledBackNotCalledDamage)
{
    vxtest::TestFolder source;
    vxtest::TestFolder crashed(false);
    // A file of an older program, in rollback-journal mode.
    source.sql("PRAGMA journal_mode = DELETE");
    const QString towns = source.scalar("select group_concat(name, '|') from s_town");
    ASSERT_FALSE(towns.isEmpty());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(source.dbPath().toUtf8().constData(), &db), SQLITE_OK);
    // A cache of a few pages sends the changed pages to the file itself.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA cache_size = 2; BEGIN; UPDATE s_town SET name = 'x' || name;"
                               "UPDATE s_marks SET name = 'x' || name; UPDATE s_firms SET name = 'x' || name;",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The files as the stop left them.
    ASSERT_TRUE(QFile::copy(source.dbPath(), crashed.dbPath()));
    ASSERT_TRUE(QFile::copy(source.dbPath() + "-journal", crashed.dbPath() + "-journal"));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    const DbFileCheck check = CheckDatabaseFile(crashed.dbPath(), 2000);
    EXPECT_EQ(check.state, DbFileState::Sound) << check.detail.toStdString();
    EXPECT_EQ(crashed.scalar("select group_concat(name, '|') from s_town"), towns);
    EXPECT_FALSE(crashed.exists("db/data.vdb-journal"));
}

// The same stop on a file in write-ahead logging leaves the committed
// changes and the pages of the cut write in the log beside it: the check
// finds the file sound, with every committed change and nothing of the cut
// one.
TEST(DbCheck, AWriteCutShortInTheLogKeepsWhatWasCommitted)
{
    vxtest::TestFolder source;
    vxtest::TestFolder crashed(false);
    const QString marks = source.scalar("select group_concat(name, '|') from s_marks");
    ASSERT_EQ(source.scalar("PRAGMA journal_mode"), "wal");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(source.dbPath().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; UPDATE s_town SET name = 'y' || name;"
                               "PRAGMA cache_size = 2; BEGIN; UPDATE s_marks SET name = 'x' || name;"
                               "UPDATE s_firms SET name = 'x' || name;",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The files as the stop left them; the log's index lived in memory.
    ASSERT_TRUE(QFile::copy(source.dbPath(), crashed.dbPath()));
    ASSERT_TRUE(QFile::copy(source.dbPath() + "-wal", crashed.dbPath() + "-wal"));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    const DbFileCheck check = CheckDatabaseFile(crashed.dbPath(), 2000);
    EXPECT_EQ(check.state, DbFileState::Sound) << check.detail.toStdString();
    EXPECT_EQ(crashed.scalar("select count(*) from s_town where name not like 'y%'"), "0");
    EXPECT_EQ(crashed.scalar("select group_concat(name, '|') from s_marks"), marks);
}
