// The database maker the build runs to stage the program folder's database.
#include "support/TestFolder.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Waits for the maker to end and returns its exit code; the output path goes last, after the
// scripts. A maker that cannot be started or crashes gives a negative number, so 0 means it ran to
// a successful end.
int makeDb(const QStringList& scripts, const QString& out)
{
    return QProcess::execute(QStringLiteral(VX_MAKEDB), QStringList(scripts) << out);
}

const QString kSchema = QStringLiteral(VX_RESOURCES_DIR "/db/schema.sql");
const QString kSeed = QStringLiteral(VX_RESOURCES_DIR "/db/seed.sql");

} // namespace

TEST(MakeDb, AnExistingDatabaseIsNeverReplaced)
{
    vxtest::TestFolder folder;
    folder.sql("INSERT INTO users (login, pass) VALUES ('own', 'data')");
    const QByteArray before = folder.readFile("db/data.vdb");
    // Finding a database already there counts as success, so the exit code is 0 although the file
    // must stay the same byte for byte.
    EXPECT_EQ(makeDb({kSchema, kSeed}, folder.dbPath()), 0);
    EXPECT_EQ(folder.readFile("db/data.vdb"), before);
    EXPECT_EQ(folder.scalar("select login from users"), "own");
}

TEST(MakeDb, ANewDatabaseHoldsSchemaAndSeed)
{
    vxtest::TestFolder folder(false);
    ASSERT_EQ(makeDb({kSchema, kSeed}, folder.dbPath()), 0);
    EXPECT_EQ(folder.scalar("select value_ from def where name = 'hb_update'"), "2");
    EXPECT_EQ(folder.scalar("select count(*) from s_debris where key_ = 'db_type'"), "14");
    EXPECT_FALSE(folder.exists("db/data.vdb.part"));
    // Made in write-ahead logging, which the file keeps, and whole: nothing
    // of it is left in a log beside it.
    EXPECT_EQ(folder.scalar("PRAGMA journal_mode"), "wal");
    EXPECT_FALSE(folder.exists("db/data.vdb.part-wal"));
}

TEST(MakeDb, AFailingScriptLeavesNoDatabase)
{
    vxtest::TestFolder folder(false);
    // The first statement is valid and the second names a missing table, so the failure comes
    // after work has begun.
    folder.writeFile("broken.sql", "CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO nowhere VALUES (1);");
    EXPECT_NE(makeDb({kSchema, folder.file("broken.sql")}, folder.dbPath()), 0);
    EXPECT_FALSE(folder.exists("db/data.vdb"));
    EXPECT_FALSE(folder.exists("db/data.vdb.part"));
    // This run reuses the same output path, which works only because the failed run left no
    // database: an existing one would give 0.
    EXPECT_NE(makeDb({folder.file("missing.sql")}, folder.dbPath()), 0);
    EXPECT_FALSE(folder.exists("db/data.vdb"));
}
