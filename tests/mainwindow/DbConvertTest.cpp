/*
 * Checks the conversion that rewrites the Windows-1251 text of an old database as UTF-8, inside
 * the database itself. BuildConvertBatch writes one UPDATE per table around the SQL function
 * CONVERT, and ConvertOldDatabase runs them, so RegisterSqlConvert has to come first on the opened
 * database. The hb_update row of def carries the state between starts: 1 before the conversion, 2
 * after it, 0 when it is missing or unreadable. The fixture builds a small old database by hand,
 * while the plain tests work on the shipped schema.
 */
#include "mainwindow/DbConvert.h"
#include "platform/Codec.h"
#include "sections/DM.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vx;

namespace {

// An old database: Windows-1251 bytes stored in text columns, a table the
// conversion lists but this database lacks (news), and one column missing
// from a table it has (autobase without contact_icq).
class DbConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SQLite takes a zero-length file as an empty database, so the CREATE TABLE statements
        // below meet no existing tables.
        folder.writeFile("db/data.vdb", QByteArray());
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(folder.dbPath().toUtf8().constData(), &raw), SQLITE_OK);
        const char* schema =
            "CREATE TABLE def (id INTEGER PRIMARY KEY, name TEXT, value_ TEXT);"
            "INSERT INTO def (name, value_) VALUES ('hb_update', '1');"
            "CREATE TABLE autobase (id INTEGER PRIMARY KEY, note TEXT, contact TEXT, maincontact TEXT, "
            " contact_email TEXT, contact_web TEXT, contact_phone TEXT, contact_skype TEXT, price INTEGER);"
            "CREATE TABLE s_town (id INTEGER PRIMARY KEY, name TEXT, name_en TEXT, name_ru TEXT, name_jp TEXT);";
        ASSERT_EQ(sqlite3_exec(raw, schema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "INSERT INTO autobase (note, contact, maincontact, price) VALUES (?, ?, NULL, 1500)", -1, &st, nullptr);
        // One byte per character: 27 bytes here, where UTF-8 would need 51. sqlite3_bind_text does
        // not check the encoding, so the old bytes reach the TEXT column as they are.
        const QByteArray note = codec::toCp1251(QStringLiteral("Машина в отличном состоянии"));
        // ASCII has the same bytes in both encodings, so this value must come through the
        // conversion unchanged.
        const QByteArray contact = QByteArray("Ivan");
        sqlite3_bind_text(st, 1, note.constData(), note.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, contact.constData(), contact.size(), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
        // One row holds a Windows-1251 name next to a name_ru that is already UTF-8, so the
        // conversion has to decide value by value, not by row or table.
        sqlite3_prepare_v2(raw, "INSERT INTO s_town (name, name_ru) VALUES (?, ?)", -1, &st, nullptr);
        const QByteArray town = codec::toCp1251(QStringLiteral("Владивосток"));
        const QByteArray already = QStringLiteral("Москва").toUtf8();
        sqlite3_bind_text(st, 1, town.constData(), town.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, already.constData(), already.size(), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
        // Both statements are finalized by now; with one still open sqlite3_close would refuse and
        // keep the file in use.
        sqlite3_close(raw);
        ASSERT_TRUE(db.open(folder.dbPath()));
        // SQLite keeps user functions per connection, so CONVERT can only be registered once the
        // database is open.
        ASSERT_TRUE(RegisterSqlConvert(db));
    }

    vxtest::TestFolder folder{false};
    Database db;
};

} // namespace

TEST_F(DbConvertTest, ConvertsOnceAndLeavesAConvertedDatabaseAlone)
{
    EXPECT_EQ(HbUpdateLevel(db), 1);
    QString error;
    ASSERT_TRUE(ConvertOldDatabase(db, &error)) << error.toStdString();
    EXPECT_EQ(folder.scalar("select note from autobase"), QStringLiteral("Машина в отличном состоянии"));
    EXPECT_EQ(folder.scalar("select contact from autobase"), "Ivan");
    // In SQL, joining NULL to a text gives NULL, so this prefix appears only if the column holds a
    // real empty text.
    EXPECT_EQ(folder.scalar("select typeof(maincontact) || ':' || maincontact from autobase"), "text:"); // NULL becomes empty
    EXPECT_EQ(folder.scalar("select price from autobase"), "1500");
    EXPECT_EQ(folder.scalar("select name || '/' || name_ru from s_town"), QStringLiteral("Владивосток/Москва"));
    EXPECT_EQ(HbUpdateLevel(db), 2);

    // A lost "hb_update" makes the next start convert again: nothing changes.
    db.exec("DELETE FROM def WHERE name = 'hb_update'");
    // The batch stores the new level with an UPDATE, which would match nothing without a row; the
    // row must exist before converting again.
    EnsureHbUpdateRow(db);
    EXPECT_EQ(HbUpdateLevel(db), 0);
    // The texts are UTF-8 by now. Taking them for Windows-1251 again would turn each Cyrillic
    // letter into two wrong characters.
    ASSERT_TRUE(ConvertOldDatabase(db, &error)) << error.toStdString();
    EXPECT_EQ(folder.scalar("select note from autobase"), QStringLiteral("Машина в отличном состоянии"));
    EXPECT_EQ(folder.scalar("select name from s_town"), QStringLiteral("Владивосток"));
}

TEST_F(DbConvertTest, AnErrorLeavesTheDatabaseUnchanged)
{
    // The batch reaches autobase before s_town, so the failure comes when one table is already
    // rewritten. RAISE(ABORT) undoes only its own statement; getting autobase back takes a
    // rollback of the whole batch.
    db.exec("CREATE TRIGGER fail_town BEFORE UPDATE ON s_town BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;");
    // Compared as hex because the stored bytes are not valid UTF-8 and could be altered on the way
    // into a QString.
    const QString before = folder.scalar("select hex(note) from autobase");
    QString error;
    EXPECT_FALSE(ConvertOldDatabase(db, &error));
    EXPECT_TRUE(error.contains("disk trouble")) << error.toStdString();
    EXPECT_EQ(folder.scalar("select hex(note) from autobase"), before); // the earlier UPDATE was rolled back
    EXPECT_EQ(HbUpdateLevel(db), 1);
}

TEST_F(DbConvertTest, BatchSkipsMissingTablesAndColumns)
{
    const QString batch = BuildConvertBatch(db);
    EXPECT_TRUE(batch.startsWith("Update autobase Set note=CONVERT(note),contact=CONVERT(contact),"
                                 "maincontact=CONVERT(maincontact),contact_email=CONVERT(contact_email),"
                                 "contact_web=CONVERT(contact_web),contact_phone=CONVERT(contact_phone),"
                                 "contact_skype=CONVERT(contact_skype);"))
        << batch.toStdString();
    EXPECT_FALSE(batch.contains("news"));
    EXPECT_FALSE(batch.contains("contact_icq"));
    // The level is written last, so a batch that stops early cannot mark the database as
    // converted. SQLite reads the double-quoted words as strings, since def has no columns of
    // those names.
    EXPECT_TRUE(batch.endsWith("Update def Set value_=\"2\" Where name=\"hb_update\";"));
}

TEST(DbConvert, TheFullListHasSeventyStatementsOnTheShippedSchema)
{
    vxtest::TestFolder folder;
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    int tables = 0;
    for (const ConvertStep& s : ConvertSteps())
        tables += s.tables.size();
    EXPECT_EQ(tables, 70);
    // One statement for each of the 70 tables, plus the final one that stores the level in def.
    EXPECT_EQ(BuildConvertBatch(db).count("Update "), 71);
    // The shipped schema has every listed table with every listed column, so
    // no statement of an old database's repair is cut short on it.
    QString full;
    // Rebuilds the batch from the list alone, without asking the schema. If the shipped schema
    // lost a listed table or column, BuildConvertBatch would leave it out and the two texts would
    // differ.
    for (const ConvertStep& s : ConvertSteps())
        for (const QString& table : s.tables) {
            QStringList sets;
            for (const QString& c : s.columns)
                sets << c + "=CONVERT(" + c + ")";
            full += "Update " + table + " Set " + sets.join(',') + ";";
        }
    EXPECT_EQ(BuildConvertBatch(db), full + "Update def Set value_=\"2\" Where name=\"hb_update\";");
    ASSERT_TRUE(RegisterSqlConvert(db));
    QString error;
    EXPECT_TRUE(ConvertOldDatabase(db, &error)) << error.toStdString();
}

TEST(DbConvert, HbUpdateLevels)
{
    vxtest::TestFolder folder;
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    struct Case {
        const char* stored; // nullptr: no row
        int level;
    } cases[] = {{"2", 2}, {"3", 3}, {"1", 1}, {"abc", 0}, {"  ", 0}, {nullptr, 0}};
    // The stored number is returned as it is, even above 2; text that is no number, blanks and a
    // missing row all count as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        db.exec("DELETE FROM def WHERE name = 'hb_update'");
        if (c.stored)
            db.exec("INSERT INTO def (name, value_) VALUES ('hb_update', ?)", {QString::fromLatin1(c.stored)});
        EXPECT_EQ(HbUpdateLevel(db), c.level);
    }
    // A blank row is recreated as 0.
    db.exec("UPDATE def SET value_ = '  ' WHERE name = 'hb_update'");
    EnsureHbUpdateRow(db);
    EXPECT_EQ(folder.scalar("select count(*) || ':' || value_ from def where name = 'hb_update'"), "1:0");
    // A def that cannot be read gives no level at all, and is not made.
    db.exec("DROP TABLE def");
    // A missing row means level 0, but a missing table is an error: a failed read must not pass
    // for an unconverted database.
    EXPECT_THROW(HbUpdateLevel(db), SqlError);
    EXPECT_THROW(EnsureHbUpdateRow(db), SqlError);
    EXPECT_EQ(folder.scalar("select count(*) from sqlite_master where name = 'def'"), "0");
}

TEST(DbConvert, SqlConvertValues)
{
    EXPECT_EQ(SqlConvert(QVariant()).toByteArray(), QByteArray(""));
    EXPECT_EQ(SqlConvert(QVariant(qlonglong(42))).toByteArray(), QByteArray("42"));
    // These bytes cannot be UTF-8: 0xCF opens a two-byte sequence and 0xF0 cannot continue it.
    EXPECT_EQ(SqlConvert(QVariant(QByteArray("\xCF\xF0\xE8"))).toByteArray(), QStringLiteral("При").toUtf8());
    // Valid UTF-8 comes back byte for byte, which is what makes a repeated conversion harmless.
    EXPECT_EQ(SqlConvert(QVariant(QStringLiteral("При").toUtf8())).toByteArray(), QStringLiteral("При").toUtf8());

    // Numbers keep the text SQLite gives them: the program's decimal comma
    // must not creep into a converted column.
    vxtest::TestFolder folder;
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    ASSERT_TRUE(RegisterSqlConvert(db));
    struct Case {
        const char* argument;
        const char* text;
    } cases[] = {{"2.5", "2.5"}, {"1.0", "1.0"}, {"-7", "-7"}, {"1e20", "1.0e+20"}, {"NULL", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // The argument is pasted into the statement, not bound, so that SQLite itself gives it its
        // type: 2.5 is a real, -7 an integer, NULL a null.
        const auto rows = db.select(QStringLiteral("SELECT CONVERT(%1)").arg(QString::fromLatin1(c.argument)));
        EXPECT_EQ(Field(rows->data.first().first()).asString(), QString::fromLatin1(c.text));
    }
}
