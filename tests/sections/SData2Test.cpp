/*
 * Exercises the shared helper functions by feeding them small inputs and comparing the results:
 * text decoding and SQL quoting, lookups and inserts in a database, control lookups, and checking
 * and copying photos. The text tests loop over case tables and trace the input, so a failure names
 * its case. The database tests share a fixture that opens a scratch database and registers it
 * globally before the helpers run, because the helpers take no connection argument. Stored results
 * are mostly read back through the test folder's own SQL and file helpers, so a helper is not
 * checked by itself.
 */
#include "platform/Jpeg.h"
#include "sections/DM.h"
#include "sections/SData2.h"
#include "support/TestFolder.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace vx;

TEST(UnicodeToStr, DecodesCharacterReferences)
{
    // Decoding is all or nothing: one unusable piece returns the input unchanged. 65601 is 65536 +
    // 65, so its low 16 bits give "A", while 65536 leaves 0 and is refused. 4294967361 is 2^32 +
    // 65 and would also pass for "A" if the number silently wrapped at 32 bits.
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"&#1055;&#1088;&#1080;", QStringLiteral("При")},
        {"&#72;&#105; &#74;", "HiJ"},          // the blank is dropped
        {"Hello", "Hello"},
        {"x&#72;", "x&#72;"},                   // must start with "&#"
        {"&#", ""},
        {"&#(72);", "H"},
        {"&#$41;", ")"},                        // "$" removed, 41 read as decimal
        {"&#65601;", "A"},                      // low 16 bits
        {"&#72;abc", "&#72;abc"},               // a broken piece leaves the text as it is
        {"&#1077;&#x41;", "&#1077;&#x41;"},
        {"&#0001040;&#65;", QStringLiteral("АA")},  // leading zeros
        {"&#65;&#66", "AB"},                    // the last ";" missing
        {"&#65536;", "&#65536;"},               // no reference stands for U+0000
        {"&#4294967361;", "&#4294967361;"},     // beyond a whole number
        {"&#;&#65;", "A"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(UnicodeToStr(c.in), c.out);
    }
}

TEST(QuoteSql, DoublesDoubleQuotesOnly)
{
    EXPECT_EQ(QuoteSql("a\"b"), "a\"\"b");
    // Each of the two quotes is doubled, giving four, and the apostrophe stays single. SqlLiteral
    // is the counterpart: it doubles the apostrophe and adds the outer ones itself.
    EXPECT_EQ(QuoteSql("O'Neil \"\""), "O'Neil \"\"\"\"");
    EXPECT_EQ(SqlLiteral("O'Neil"), "'O''Neil'");
}

TEST(PrepareInsertValues, RewritesQuotedValuesAsLiterals)
{
    struct Case {
        QString in;
        QChar delim;
        QString out;
    } cases[] = {
        {"\"a b\"|\" c \"|\"O'Neil\"", '|', "'a b'|'c'|'O''Neil'"},
        {"", '|', ""},
        {"\"say \"\"hi\"\"\",\"1500\"", ',', "'say \"hi\"','1500'"},
        {"12,\"x\"", ',', "'12','x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        QString values = c.in;
        // The last argument is rewritten in place, hence the copy of the const case. The column
        // list stays "a|b|c" although the cases carry three, no or two values.
        PrepareInsertValues(0, c.delim, c.delim, "a|b|c", values);
        EXPECT_EQ(values, c.out);
    }
}

TEST(TFieldInfo, ReadsThePragmaElements)
{
    struct Case {
        QString info;
        QString name;
        bool notNull;
        QString defaultValue;
        bool key;
    } cases[] = {
        {"id|INTEGER|0||1", "id", false, "", true},
        {"pricein|TEXT|1|'0'|0", "pricein", true, "'0'", false},
        {"note|TEXT|0|NULL|0", "note", false, "NULL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info.toStdString());
        const TFieldInfo f(c.info);
        EXPECT_EQ(f.f_name, c.name);
        EXPECT_EQ(f.f_type, ftUnknown); // never taken from the declared type
        EXPECT_EQ(f.f_not_null, c.notNull);
        EXPECT_EQ(f.f_defaut_value, c.defaultValue);
        EXPECT_EQ(f.f_primary_key, c.key);
    }
}

namespace {
class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes the framework skip the test body, so no lookup runs against a
        // database that did not open.
        ASSERT_TRUE(dm.DB1.open(folder.dbPath()));
        setDtModMain(&dm);
        // Rows 5 and 9 both read as the same name, but row 5 stores it as character references and
        // row 9 as plain text. The tests use this to tell a comparison of stored text from one of
        // decoded text.
        folder.sql("CREATE TABLE s_test (id INTEGER PRIMARY KEY, name TEXT, kind TEXT);"
                   "INSERT INTO s_test (id, name, kind) VALUES (5, '&#1051;&#1072;&#1076;&#1072;', 'a'),"
                   " (7, 'Say \"hi\"', 'b'), (9, 'Лада', 'b');");
    }
    // dm dies with the fixture, so the global pointer must be cleared first or it would dangle
    // into the next test.
    void TearDown() override { setDtModMain(nullptr); }
    // Declared before dm, so that the database object is destroyed before the folder holding its
    // file.
    vxtest::TestFolder folder;
    TDtModMain dm;
};
} // namespace

TEST_F(LookupTest, FindIdAndGetFieldById)
{
    // The search compares stored text: row 5 would match only after decoding, so 9 is found.
    // Limiting the search to kind "a" leaves just row 5, and the result is 0.
    EXPECT_EQ(FindId("Лада", "s_test", "name", ""), 9);
    EXPECT_EQ(FindId("Лада", "s_test", "name", "kind=\"a\""), 0);
    EXPECT_EQ(FindId("Say \"hi\"", "s_test", "name", ""), 7); // a typed quote stays inside the literal
    EXPECT_EQ(FindId("nothing", "s_test", "name", ""), 0);

    // Starts with a leftover text to show that each outcome overwrites it: the decoded name for a
    // hit, an empty text for no row, "-1" for a statement that fails.
    QString value = "old";
    GetFieldById("5", "s_test", "name", "", value);
    EXPECT_EQ(value, QStringLiteral("Лада"));
    GetFieldById("55", "s_test", "name", "", value);
    EXPECT_EQ(value, "");
    GetFieldById("5", "s_test", "no_column", "", value);
    EXPECT_EQ(value, "-1");
    // Here the first argument is a whole statement instead of an id, with table and column left
    // empty.
    GetFieldById("select kind from s_test where id = 7", "", "", "x", value);
    EXPECT_EQ(value, "b");
}

TEST_F(LookupTest, InsertRowQuotesValues)
{
    InsertRow("s_test", {"name=Он сказал \"да\"", "kind=c"});
    EXPECT_EQ(folder.scalar("select name from s_test where kind = 'c'"), "Он сказал \"да\"");
    // Pairs may also be joined by "|"; the first separator ends the name.
    InsertRow("s_test", {"name|a=b", "kind=d|e"});
    EXPECT_EQ(folder.scalar("select name from s_test where kind = 'd|e'"), "a=b");
}

// A row the database refuses is dropped without an exception; the table
// keeps what it had, and a later row goes in.
TEST_F(LookupTest, InsertRowThatIsRefusedStoresNothing)
{
    folder.sql("CREATE TRIGGER no_x BEFORE INSERT ON s_test WHEN NEW.kind = 'x' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    struct Case {
        const char* name;
        QString table;
        QStringList lines;
    } cases[] = {
        {"refused by the table", "s_test", {"name=a", "kind=x"}},
        {"a column the table lacks", "s_test", {"name=a", "colour=red"}},
        {"a table that is not there", "s_none", {"name=a"}},
        {"a duplicate key", "s_test", {"id=5", "name=a"}},
    };
    // One string holds id, name and kind of the fixture's rows, so replacing row 5 in the
    // duplicate key case would show.
    const QString before = folder.scalar("select group_concat(id || name || kind) from s_test");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(InsertRow(c.table, c.lines));
        EXPECT_EQ(folder.scalar("select group_concat(id || name || kind) from s_test"), before);
    }
    InsertRow("s_test", {"name=b", "kind=y"});
    EXPECT_EQ(folder.scalar("select count(*) from s_test where kind = 'y'"), "1");
    // Without a database nothing is tried.
    setDtModMain(nullptr);
    EXPECT_NO_THROW(InsertRow("s_test", {"name=c", "kind=z"}));
}

TEST(Controls, ComboAndRadioLookups)
{
    QComboBox combo;
    combo.addItem("none");
    combo.addItem("Лада", QVariant::fromValue(TDataEnum{42, "Лада", ""}));
    EXPECT_EQ(ComboSelectedId(&combo), 0);
    combo.setCurrentIndex(1);
    EXPECT_EQ(ComboSelectedId(&combo), 42);
    combo.setCurrentIndex(-1);
    EXPECT_EQ(ComboSelectedId(&combo), 0);

    QWidget parent;
    auto* r1 = new QRadioButton(&parent);
    auto* r2 = new QRadioButton(&parent);
    auto* r5 = new QRadioButton(&parent);
    r1->setProperty("Tag", 1);
    r2->setProperty("Tag", 2);
    r5->setProperty("Tag", 5);
    // Must be declared after parent: it is then destroyed first and leaves the parent's child
    // list, whereas the parent would otherwise delete an object on the stack. As a plain widget it
    // also shows that the lookups skip what is not a radio button.
    QWidget other(&parent);
    const QList<QWidget*> list = {&other, r1, r2, r5};
    EXPECT_EQ(GetRadioTag(list), 1); // none checked
    SetRadioByTag(list, "2");
    EXPECT_TRUE(r2->isChecked());
    EXPECT_EQ(GetRadioTag(list), 2);
    // Buttons of one parent exclude each other, so checking r5 unchecks r2. That is why the next
    // lookup falls back to 1 and not to 2.
    SetRadioByTag(list, "5");
    EXPECT_EQ(GetRadioTag(list), 1); // tag outside 1..3
    SetRadioByTag(list, "x");         // no tag 0: nothing changes
    EXPECT_TRUE(r5->isChecked());
}

TEST(PhotoFiles, CheckAndCopy)
{
    vxtest::TestFolder folder(false);
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    folder.writeFile("src/a.jpg", jpeg::encode(img));
    folder.writeFile("src/b.JPG", jpeg::encode(img));
    folder.writeFile("src/text.jpg", "not a picture");
    // The first 100 bytes begin like a real picture but end too early, so a check of the opening
    // bytes alone would accept them.
    folder.writeFile("src/cut.jpg", jpeg::encode(img).left(100));
    folder.writeFile("src/c.png", "png");

    // Three results are told apart: 1 for a readable picture, 0 for no file, -1 for a file that
    // does not decode.
    EXPECT_EQ(CheckJpegFile(folder.file("src/a.jpg")), 1);
    EXPECT_EQ(CheckJpegFile(folder.file("src/missing.jpg")), 0);
    EXPECT_EQ(CheckJpegFile(folder.file("src/text.jpg")), -1);
    EXPECT_EQ(CheckJpegFile(folder.file("src/cut.jpg")), -1);

    // Into a folder that does not exist: nothing copied, nothing raised.
    EXPECT_NO_THROW(CopyJpegFolder(folder.file("src/"), folder.file("none/")));
    EXPECT_FALSE(QDir(folder.file("none")).exists());

    QDir().mkpath(folder.file("dst"));
    // Files are chosen by extension in either case, not by content: the two files that failed the
    // check are copied, the .png is not.
    CopyJpegFolder(folder.file("src/"), folder.file("dst/"));
    EXPECT_EQ(QDir(folder.file("dst")).entryList(QDir::Files, QDir::Name),
        QStringList({"a.jpg", "b.JPG", "cut.jpg", "text.jpg"}));
    EXPECT_EQ(folder.readFile("dst/a.jpg"), folder.readFile("src/a.jpg"));

    EXPECT_THROW(CopyOneFile(folder.file("src/missing.jpg"), folder.file("dst/x.jpg")), std::runtime_error);
}

TEST(PhotoFiles, CopyOntoItselfLosesNothing)
{
    vxtest::TestFolder folder(false);
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QByteArray bytes = jpeg::encode(img);
    folder.writeFile("photo/auto/a.jpg", bytes);
    folder.writeFile("photo/auto/b.jpg", "second");
    // Longer than "second", so a tail left over from the old content would be noticed.
    folder.writeFile("other/old.jpg", "an older, longer file");

    // The same file under another spelling of its path.
    CopyOneFile(folder.file("photo/auto/a.jpg"), folder.file("photo/auto/../auto/a.jpg"));
    EXPECT_EQ(folder.readFile("photo/auto/a.jpg"), bytes);
    // The two folder texts differ although the folder is the same, so comparing the strings would
    // not be enough to spot it. Opening the target for writing first would empty the source.
    CopyJpegFolder(folder.file("photo/auto/"), folder.file("photo/./auto/"));
    EXPECT_EQ(folder.readFile("photo/auto/a.jpg"), bytes);
    EXPECT_EQ(folder.readFile("photo/auto/b.jpg"), "second");

    // A different existing file is overwritten whole.
    CopyOneFile(folder.file("photo/auto/b.jpg"), folder.file("other/old.jpg"));
    EXPECT_EQ(folder.readFile("other/old.jpg"), "second");
}
