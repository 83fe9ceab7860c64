/*
 * Follows an ad through its life: creating, saving, reading and writing single fields, marking it
 * sold or unsold, deleting, counting, and moving ads in bulk from one table to another. The tests
 * mostly put rows into the fixture's database, point the globals RowSel and SectionRows at an ad,
 * call one function, and read back tables, message boxes and grid rows. The pair
 * local_param/local_value holds the sending state of an ad. Creating, saving, marking and deleting
 * also leave a copy of the ad in the section's _res table, so many tests check both tables.
 */
#include "sections/Records.h"

#include "RecordsFixture.h"
#include "sections/Catalogue.h"
#include "sections/ColumnDescriptors.h"
#include "sections/SectionSql.h"

#include <QDir>
#include <QRegularExpression>

using namespace vx;
using vxtest::RecordsFixture;

namespace {

// Compared letter for letter with the box that SaveNotice shows, so the spelling here has to match
// that message exactly.
const QString kSaveFailed = QStringLiteral("Неудалось обновить запись.");

// Adds nothing to the fixture; it gives these tests a suite of their own and serves as the base of
// TransferTest.
class RecordsTest : public RecordsFixture {};

} // namespace

// The number counts days from 30 December 1899, with the time of day as a fraction after the
// comma. So 31 December 1899 at 06:00 is one day and a quarter, "1,25", and a midnight has neither
// fraction nor comma. The fraction ,6593711458 of the first case is about 15:49:29.667.
TEST_F(RecordsTest, DayNumberTextIsDaysSince1899WithCommaAndNoTrailingZeros)
{
    const struct {
        QDateTime at;
        const char* text;
    } cases[] = {
        {vxtest::FixedNow(), "41718,6593711458"},
        {QDateTime(QDate(2014, 3, 20), QTime(0, 0)), "41718"},
        {QDateTime(QDate(2014, 3, 20), QTime(12, 0)), "41718,5"},
        {QDateTime(QDate(1899, 12, 31), QTime(6, 0)), "1,25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // NowDayNumberText takes its time from this clock, so setting it fixes the result for the
        // case.
        clockNow.at = c.at;
        EXPECT_EQ(NowDayNumberText(), QString::fromLatin1(c.text));
    }
}

TEST_F(RecordsTest, NewHashesAre32UpperHexDigitsAndDiffer)
{
    // Anchored at both ends, so a 33rd digit or a lower-case letter makes the match fail.
    const QRegularExpression form("^[0-9A-F]{32}$");
    const QString a = NewNoticeHash(), b = NewNoticeHash();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(form.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
}

// Names and values are two lists of the same shape, split by "|"; one part may join several
// columns with commas, as "note,contact" does. CreateNotice itself adds hash, datein and l_vxuser,
// and then copies the new row to autobase_res.
TEST_F(RecordsTest, CreateNoticeStoresTheTypedValuesAndStampsTheRow)
{
    CurrentSection = 3; // the copy follows the section given, not the one shown
    QString hash = "old";
    // Typed: a pair of double quotes, a single quote, and a word that is a column name.
    const QString names = "model|note,contact|saled|local_param|local_value|id_user";
    // Inside a quoted value each quote is written twice, so the four quotes before b are stored as
    // two. The value "model" is the risky one: SQLite reads a double-quoted word as an identifier
    // when a column has that name, and the contact would then become "Corolla".
    const QString values = "\"Corolla\"|\"a \"\"\"\"b\"\"\"\" O'Brien\",\"model\"|\"0\"|\"add\"|\"0\"|\"DISK1USER1\"";
    ASSERT_TRUE(CreateNotice(0, names, values, hash));

    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(hash).hasMatch()) << hash.toStdString();
    ASSERT_EQ(Count("autobase"), 1);
    // Read back rather than assumed, because the copy must point to this id through par_id.
    const QString id = Value("SELECT id FROM autobase");
    EXPECT_EQ(Value("SELECT hash FROM autobase"), hash);
    EXPECT_EQ(Value("SELECT datein FROM autobase"), vxtest::FixedNowText);
    EXPECT_EQ(Value("SELECT l_vxuser FROM autobase"), "3");
    EXPECT_EQ(Value("SELECT model FROM autobase"), "Corolla");
    EXPECT_EQ(Value("SELECT note FROM autobase"), "a \"\"b\"\" O'Brien");
    EXPECT_EQ(Value("SELECT contact FROM autobase"), "model");
    EXPECT_EQ(Value("SELECT local_param || '/' || local_value FROM autobase"), "add/0");

    ASSERT_EQ(Count("autobase_res"), 1);
    EXPECT_EQ(Value("SELECT par_id FROM autobase_res"), id);
    EXPECT_EQ(Value("SELECT pr FROM autobase_res"), "add");
    EXPECT_EQ(Value("SELECT hash FROM autobase_res"), hash);
    // The same column name means different things in the two tables: the ad was given DISK1USER1
    // as id_user, while the copy holds 3, the value that the ad has in l_vxuser.
    EXPECT_EQ(Value("SELECT id_user FROM autobase_res"), "3");
    EXPECT_EQ(Value("SELECT dateres FROM autobase_res"), vxtest::FixedNowText);
    EXPECT_EQ(Value("SELECT note FROM autobase_res"), "a \"\"b\"\" O'Brien");
    EXPECT_EQ(Count("waterbase_res"), 0);
    EXPECT_TRUE(boxes.shown.isEmpty());

    QString second;
    ASSERT_TRUE(CreateNotice(0, names, values, second));
    // Same input, different hash: two ads with equal contents can still be told apart.
    EXPECT_NE(second, hash);
}

TEST_F(RecordsTest, CreateNoticeWithoutTheRightStoresNothing)
{
    LogIn("7");
    // These two rights do not cover adding, so a check of the wrong right would let the call
    // through and fail the test.
    Grant({"adv_edit", "adv_del"});
    QString hash = "untouched";
    EXPECT_FALSE(CreateNotice(0, "model", "\"Corolla\"", hash));
    // A refusal leaves the caller's variable alone. A failed insert, in the next test, empties it
    // instead.
    EXPECT_EQ(hash, "untouched");
    EXPECT_EQ(Count("autobase"), 0);
    EXPECT_EQ(Count("autobase_res"), 0);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "Вы не имеете прав на совершение операции: \"Добавление объявлений\"");
}

// SQLite rejects an INSERT that names an unknown column. The caller must then find an empty hash,
// since the old one would look like the hash of a stored ad, and the box must carry the database's
// reason, recognisable by the column name.
TEST_F(RecordsTest, CreateNoticeThatFailsToInsertGivesNoHashAndNoCopy)
{
    QString hash = "old";
    EXPECT_FALSE(CreateNotice(0, "model|no_such_column", "\"Corolla\"|\"1\"", hash));
    EXPECT_TRUE(hash.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].type, ftError);
    EXPECT_TRUE(boxes.shown[0].text.contains("no_such_column")) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(Count("autobase"), 0);
    EXPECT_EQ(Count("autobase_res"), 0);
}

// SaveNotice works on the selected ad. The names here have a space after each "|", and the values
// must reach the columns note and contact all the same. Besides the typed columns, a save renews
// datein and l_vxuser.
TEST_F(RecordsTest, SaveNoticeStoresEveryValueAsTypedAndCopiesTheRow)
{
    InsertCar(5, "add", "0");
    Select(0, "5");
    // The pair of double quotes sits in a later value on purpose.
    ASSERT_TRUE(SaveNotice(0, "model| note| contact", "\"Camry\"|\"a \"\"\"\"b\"\"\"\" O'Brien\"|\"model\""));
    EXPECT_EQ(Car(5, "model"), "Camry");
    EXPECT_EQ(Car(5, "note"), "a \"\"b\"\" O'Brien");
    EXPECT_EQ(Car(5, "contact"), "model");
    EXPECT_EQ(Car(5, "datein"), vxtest::FixedNowText);
    EXPECT_EQ(Car(5, "l_vxuser"), "3");
    // A save changes the contents but not the identity of the ad, so the hash stays as inserted.
    EXPECT_EQ(Car(5, "hash"), "H5");
    ASSERT_EQ(Count("autobase_res"), 1);
    // The copy already has Camry, which shows that it is taken after the update and not before it.
    EXPECT_EQ(Value("SELECT par_id || '/' || pr || '/' || model FROM autobase_res"), "5/edit/Camry");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// An UPDATE that matches no row is no error for SQLite, so SaveNotice has to notice by other means
// that ad 99 is gone. It must return false, show one message and make no copy.
TEST_F(RecordsTest, SaveNoticeOfAVanishedAdSaysSo)
{
    Select(0, "99");
    EXPECT_FALSE(SaveNotice(0, "model", "\"Camry\""));
    EXPECT_EQ(boxes.texts(), QStringList({kSaveFailed}));
    EXPECT_EQ(Count("autobase_res"), 0);
}

// GetCurrentRowField has three outcomes: with an empty grid it leaves the variable as it was, for
// a stored ad it sets the field's value, and for a row or ad that is not there it sets "|".
// SetCurrentRowField reports failure through its result.
TEST_F(RecordsTest, GetAndSetCurrentRowField)
{
    InsertCar(5, "add", "0");
    folder.sql("UPDATE autobase SET note = '&#1044;&#1072;' WHERE id = 5;");
    QString v = "kept";
    GetCurrentRowField(0, "model", v); // no rows in the grid
    EXPECT_EQ(v, "kept");

    Select(0, "5");
    GetCurrentRowField(0, "note", v);
    // Character references in the stored text are decoded on reading: &#1044; gives Д and &#1072;
    // gives а.
    EXPECT_EQ(v, "Да");
    // The value is passed as plain text here, without the surrounding and doubled quotes that
    // CreateNotice and SaveNotice expect.
    EXPECT_TRUE(SetCurrentRowField(0, "note", "say \"x\" model"));
    EXPECT_EQ(Car(5, "note"), "say \"x\" model");
    // A value that is a column name stays a text.
    EXPECT_TRUE(SetCurrentRowField(0, "contact", "model"));
    EXPECT_EQ(Car(5, "contact"), "model");
    EXPECT_FALSE(SetCurrentRowField(0, "no_such_column", "1"));

    Select(0, "99");
    GetCurrentRowField(0, "model", v);
    EXPECT_EQ(v, "|");
    EXPECT_FALSE(SetCurrentRowField(0, "note", "x"));
    // currRow counts from 1 and the grid has one row, so 2 points past its end.
    RowSel[0].currRow = 2; // below the last row
    // Emptied first, or the "|" left by the call for ad 99 could pass for the new result.
    v.clear();
    GetCurrentRowField(0, "model", v);
    EXPECT_EQ(v, "|");
}

// The table holds these rules. Marking sold or unsold keeps the sending state while local_value is
// 0; with 1 or 2 it becomes update/0, so add/1 turns into update/0. Deleting add/0 gives del/1,
// and deleting from the other listed states gives del/0. A sale and a deletion renew datein, while
// taking the sold mark off keeps the old date.
TEST_F(RecordsTest, SoldUnsoldAndDeleteMoveTheSendingState)
{
    // The values are used as indexes into modes and actions, so the three must stay in the same
    // order.
    enum Op { Sold, Unsold, Delete };
    struct Case {
        Op op;
        const char* lp;
        const char* lv;
        const char* expected; // local_param/local_value/saled after
        bool dateChanged;
    };
    const Case cases[] = {
        {Sold, "add", "0", "add/0/1", true},
        {Sold, "update", "0", "update/0/1", true},
        {Sold, "update_photo", "0", "update_photo/0/1", true},
        {Sold, "add", "1", "update/0/1", true},
        {Sold, "update_p", "2", "update/0/1", true},
        {Unsold, "add", "0", "add/0/0", false},
        {Unsold, "update", "0", "update/0/0", false},
        {Unsold, "update", "1", "update/0/0", false},
        {Unsold, "add", "2", "update/0/0", false},
        {Delete, "add", "0", "del/1/0", true},
        {Delete, "add", "1", "del/0/0", true},
        {Delete, "add", "2", "del/0/0", true},
        {Delete, "update", "0", "del/0/0", true},
        {Delete, "update_photo", "1", "del/0/0", true},
    };
    const char* const modes[] = {"seld", "unseld", "delete"};
    const char* const actions[] = {"saled", "unsaled", "delete"};
    int id = 10;
    for (const Case& c : cases) {
        // A fresh id for each case keeps the copies made by earlier cases out of the query on
        // par_id below.
        ++id;
        SCOPED_TRACE(QStringLiteral("%1 from %2/%3").arg(modes[c.op], c.lp, c.lv).toStdString());
        // An ad that is to lose the mark starts out sold, otherwise the change of saled could not
        // be seen.
        InsertCar(id, c.lp, c.lv, c.op == Unsold ? "1" : "0");
        Select(0, QString::number(id));
        // The list keeps growing from case to case, and the check for exactly one question needs
        // it empty.
        boxes.questions.clear();
        switch (c.op) {
        case Sold: MarkSold(0); break;
        case Unsold: MarkUnsold(0); break;
        case Delete: EXPECT_TRUE(NoticeDelete(0)); break;
        }
        ASSERT_EQ(boxes.questions.size(), 1);
        EXPECT_EQ(boxes.questions[0].first, modes[c.op]);
        EXPECT_EQ(boxes.questions[0].second, QString::number(id));
        EXPECT_EQ(Car(id, "local_param || '/' || local_value || '/' || saled"), c.expected);
        EXPECT_EQ(Car(id, "datein"), c.dateChanged ? vxtest::FixedNowText : QString("40000"));
        // With one copy group_concat returns just that copy's text; a second copy would add a
        // comma and fail the comparison. The copy must show the state after the change, so section
        // cuts the expected "add/0/1" to "add/0".
        EXPECT_EQ(Value(QStringLiteral("SELECT group_concat(pr || '/' || local_param || '/' || local_value) "
                                       "FROM autobase_res WHERE par_id = %1").arg(id)),
            QString(actions[c.op]) + "/" + QString(c.expected).section('/', 0, 1));
        if (c.op == Delete) {
            // Select left one row in the grid, and a deletion has to take it out along with
            // marking the stored ad.
            EXPECT_TRUE(SectionRows[0].isEmpty());
        }
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A refused question must stop each operation before the update, the copy and the removal from the
// grid. One ad serves all three rounds, since none of them may change it.
TEST_F(RecordsTest, AnswerNoChangesNothing)
{
    InsertCar(5, "update", "1");
    for (int op = 0; op < 3; ++op) {
        SCOPED_TRACE(op);
        Select(0, "5");
        boxes.answers = {7};
        if (op == 0)
            MarkSold(0);
        else if (op == 1)
            MarkUnsold(0);
        else
            EXPECT_FALSE(NoticeDelete(0));
        EXPECT_EQ(Car(5, "local_param || '/' || local_value || '/' || saled || '/' || datein"), "update/1/0/40000");
        EXPECT_EQ(Count("autobase_res"), 0);
        if (op == 2) {
            EXPECT_EQ(SectionRows[0].size(), 1);
        }
    }
}

// SeldNotice chooses its question by the stored saled value, not by anything in the grid: "0"
// leads to the sold question, "1" and an empty text to the unsold one. For an ad that no longer
// exists it asks nothing and copies nothing.
TEST_F(RecordsTest, SoldCommandFollowsTheStoredMark)
{
    struct Case {
        const char* saled; // nullptr: the ad is gone
        const char* mode;  // question asked; nullptr: none
        const char* after;
    };
    const Case cases[] = {
        {"0", "seld", "1"},
        {"1", "unseld", "0"},
        {"", "unseld", "0"},
        {nullptr, nullptr, nullptr},
    };
    int id = 20;
    for (const Case& c : cases) {
        ++id;
        // The null of the last case has no text to print, so the trace gets a word instead.
        SCOPED_TRACE(c.saled ? c.saled : "gone");
        if (c.saled)
            InsertCar(id, "update", "1", c.saled);
        // In the case without an insert this selects an id that the table does not have.
        Select(0, QString::number(id));
        boxes.questions.clear();
        SeldNotice(0);
        if (c.mode) {
            ASSERT_EQ(boxes.questions.size(), 1);
            EXPECT_EQ(boxes.questions[0].first, c.mode);
            EXPECT_EQ(Car(id, "saled"), c.after);
        } else {
            EXPECT_TRUE(boxes.questions.isEmpty());
            EXPECT_EQ(Count("autobase_res", QStringLiteral("par_id = %1").arg(id)), 0);
        }
    }
}

// User 7 has no rule here, so both commands end at the check of rights. That gives one box for
// each, and no question, because the right is checked before the user is asked.
TEST_F(RecordsTest, MarksAndDeleteNeedTheirRights)
{
    InsertCar(5, "update", "1");
    Select(0, "5");
    LogIn("7");
    SeldNotice(0);
    EXPECT_FALSE(NoticeDelete(0));
    EXPECT_TRUE(boxes.questions.isEmpty());
    EXPECT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(Car(5, "local_param || '/' || local_value || '/' || saled"), "update/1/0");
}

TEST_F(RecordsTest, DeleteTakesOnlyTheSelectedRowOut)
{
    for (int id : {1, 2, 3})
        InsertCar(id, "update", "1");
    // The second cell of each row holds the ad's id. The last row is selected on purpose: after
    // its removal currRow must drop from 3 to 2, or it would point past the end.
    SectionRows[0] = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    RowSel[0].currRow = 3;
    ASSERT_TRUE(NoticeDelete(0));
    ASSERT_EQ(SectionRows[0].size(), 2);
    EXPECT_EQ(SectionRows[0][1][1], "2");
    EXPECT_EQ(RowSel[0].currRow, 2);
    EXPECT_EQ(Car(3, "local_param"), "del");
    EXPECT_EQ(Car(2, "local_param"), "update");
}

// Several sections share basetyre and differ by id_s_typetyre. Section 9 owns kind 2, so of the
// three rows only the second may get the new contacts.
TEST_F(RecordsTest, UpdateSectionContactsKeepsToTheTyreKind)
{
    folder.sql("INSERT INTO basetyre (id, id_s_typetyre, maincontact, local_param, local_value) VALUES "
               "(1, 1, 'old', 'add', '0'), (2, 2, 'old', 'del', '1'), (3, 3, 'old', 'update', '1');"
               "INSERT INTO autobase (id, maincontact, id_user) VALUES (1, 'old', 'someone else');");
    // After the section, the arguments go in order to maincontact, contact, contact_company,
    // contact_phone, contact_email, contact_web, contact_icq and contact_skype, which gives
    // "c1pewis" below. The name is raw text with both kinds of quotes and must be stored
    // unchanged.
    ASSERT_TRUE(UpdateSectionContacts(9, "Ivan \"Big\" O'Neil", "c", "1", "p", "e", "w", "i", "s"));
    EXPECT_EQ(Value("SELECT group_concat(id || ':' || maincontact, ';') FROM basetyre"),
        "1:old;2:Ivan \"Big\" O'Neil;3:old");
    EXPECT_EQ(Value("SELECT contact || contact_company || contact_phone || contact_email || contact_web || "
                    "contact_icq || contact_skype FROM basetyre WHERE id = 2"),
        "c1pewis");
    // The sending state is the caller's affair.
    EXPECT_EQ(Value("SELECT local_param || local_value FROM basetyre WHERE id = 2"), "del1");

    ASSERT_TRUE(UpdateSectionContacts(0, "new", "", "0", "", "", "", "", ""));
    // The row has another id_user and is changed all the same: the update does not filter by
    // owner.
    EXPECT_EQ(Value("SELECT maincontact FROM autobase"), "new");
}

// An own deleted ad and somebody else's ad leave the result at 0. Adding two own ads, add/0 and
// update/1, raises it to 1 and not to 2, so the sending state matters beyond leaving out deleted
// ads.
TEST_F(RecordsTest, CountOwnNotices)
{
    EXPECT_EQ(CountOwnNotices("halfbase"), 0);
    folder.sql("INSERT INTO halfbase (id_user, local_param, local_value) VALUES "
               "('DISK1USER1', 'del', '0'), ('OTHER', 'add', '0');");
    EXPECT_EQ(CountOwnNotices("halfbase"), 0);
    folder.sql("INSERT INTO halfbase (id_user, local_param, local_value) VALUES "
               "('DISK1USER1', 'add', '0'), ('DISK1USER1', 'update', '1');");
    EXPECT_EQ(CountOwnNotices("halfbase"), 1);
    // A query that fails gives -1, which callers can tell from 0 for a table without matching ads.
    EXPECT_EQ(CountOwnNotices("no_such_table"), -1);
}

// With the section model, the SQL and the views set up, the grid rows come from the database, and
// their cells are found through IdCols, PriceCols and the like. The test checks that creating,
// saving and marking keep those rows in step with the table.
TEST_F(RecordsTest, TheGridRowsFollowTheStoredAd)
{
    InitSectionModel();
    InitTransParams();
    InitSectionSql();
    InitSectionViews();
    const QString names = "model|pricein|saled|local_param|local_value|id_user";
    const QString values = "\"Corolla\"|\"0\"|\"0\"|\"add\"|\"0\"|\"DISK1USER1\"";

    // An empty table: the new ad is the grid's only row.
    QString hash;
    ASSERT_TRUE(CreateNotice(0, names, values, hash));
    const QString first = Value("SELECT id FROM autobase");
    ASSERT_EQ(SectionRows[0].size(), 1);
    // A grid row has one cell for each column descriptor, which is what makes the column indexes
    // below valid.
    EXPECT_EQ(SectionRows[0][0].size(), ColumnConverts[0].size());
    EXPECT_EQ(SectionRows[0][0][IdCols[0]], first);
    EXPECT_EQ(SectionRows[0][0][LocalValueCols[0]], "0");

    // A second one comes after it.
    ASSERT_TRUE(CreateNotice(0, names, values, hash));
    ASSERT_EQ(SectionRows[0].size(), 2);
    EXPECT_EQ(SectionRows[0][0][IdCols[0]], first);
    EXPECT_EQ(SectionRows[0][1][IdCols[0]], Value("SELECT max(id) FROM autobase"));

    // A save and a sale show in the selected row.
    RowSel[0].currRow = 1;
    // currRow 1 is the first ad, found at index 0 of SectionRows.
    ASSERT_TRUE(SaveNotice(0, "pricein", "\"1500\""));
    EXPECT_EQ(SectionRows[0][0][PriceCols[0]], "1500");
    MarkSold(0);
    EXPECT_EQ(SectionRows[0][0][SaledCols[0]], "1");
    // The second ad is otherwise alike, so this shows that the mark went to the selected ad alone.
    EXPECT_EQ(SectionRows[0][1][SaledCols[0]], "0");
    EXPECT_TRUE(boxes.shown.isEmpty());

    // These lists are globals that outlive the test, so what the setup put into them is taken out
    // again here.
    for (int k = 0; k < SectionCount; ++k) {
        SelectLists[k].clear();
        WhereLists[k].clear();
    }
}

namespace {

// Fills constrbase and halfbase with the same five ads. Rows 1 to 3 are own ads in the states
// add/0, update/1 and update/0, row 4 is an own ad already deleted, and row 5 belongs to another
// user. A transfer must take the first three and leave the last two alone.
class TransferTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        for (const char* table : {"constrbase", "halfbase"})
            folder.sql(QStringLiteral(
                "INSERT INTO %1 (id, id_user, l_vxuser, hash, datein, ayear, body, engine, photo, note, contact, "
                "l_s_town, l_s_firms, l_s_marks, transtype, l_firms, saled, maincontact, origcode, video_url, use_, "
                "id_s_presence, id_tnv, contact_email, local_param, local_value) VALUES "
                "(1, 'DISK1USER1', 3, 'HA', '40000,5', 2001, 'AE86', '4A-GE', '1.jpg;2.jpg', 'n1', 'c1', 5, 1, 2, 1, 0, "
                "'0', 'mc', 'oc', 'v', '1', 2, NULL, 'x@y', 'add', '0'),"
                "(2, 'DISK1USER1', 3, 'HB', '40001', 2002, 'B2', 'E2', '', 'n2', 'c2', 5, 1, 2, 2, 0, '1', 'mc', "
                "'oc', '', '1', 1, 777, 'x@y', 'update', '1'),"
                "(3, 'DISK1USER1', 3, 'HC', '40002', 2003, 'B3', 'E3', '', 'n3', 'c3', 5, 1, 2, 1, 0, '0', 'mc', "
                "'oc', '', '0', 1, 778, 'x@y', 'update', '0'),"
                "(4, 'DISK1USER1', 3, 'HD', '40003', 2004, 'B4', 'E4', '', 'n4', 'c4', 5, 1, 2, 1, 0, '0', 'mc', "
                "'oc', '', '0', 1, NULL, 'x@y', 'del', '0'),"
                "(5, 'OTHER', 3, 'HE', '40004', 2005, 'B5', 'E5', '', 'n5', 'c5', 5, 1, 2, 1, 0, '0', 'mc', "
                "'oc', '', '0', 1, NULL, 'x@y', 'add', '0');")
                           .arg(table));
    }
    // Joins one text per row, in the order of id, into a single string to compare. A column that
    // may be NULL needs ifnull in the expression: in SQLite NULL || x is NULL, and group_concat
    // skips NULLs, so the whole row would silently drop out.
    QString Rows(const QString& table, const QString& columns) const
    {
        // The two-string form of arg fills both places in one pass, so nothing inside columns is
        // taken for a place mark.
        return Value(QStringLiteral("SELECT group_concat(r, ';') FROM (SELECT %2 AS r FROM %1 ORDER BY id)")
                         .arg(table, columns));
    }
};

} // namespace

// The body of the set becomes the model of the car, while hash, date, owner and photos are carried
// over. Whatever state the source had, the new car starts as add/0. The source rows stay in
// constrbase and are marked deleted.
TEST_F(TransferTest, ConstructorSetsBecomeCarsAndEveryCopiedRowIsMarked)
{
    ASSERT_TRUE(TransferConstrToAuto());
    EXPECT_EQ(Rows("autobase", "hash || '|' || model || '|' || local_param || '|' || local_value || '|' || "
                               "datein || '|' || ifnull(id_tnv, '') || '|' || id_user || '|' || photo || '|' || saled"),
        "HA|AE86|add|0|40000,5||DISK1USER1|1.jpg;2.jpg|0;"
        "HB|B2|add|0|40001|777|DISK1USER1||1;"
        "HC|B3|add|0|40002|778|DISK1USER1||0");
    // The zeros, the ones and the 2 are fixed values, equal for all three cars. The rest comes
    // from the source: 4A-GE2001n1c1512310mcoc reads as 4A-GE, 2001, n1, c1, town 5, firm 1, mark
    // 2, user 3, transtype 1, l_firms 0, mc, oc.
    EXPECT_EQ(Rows("autobase", "pricein || priceout || run || status || volume || amonth || pts_record || '|' || "
                               "enginetype || helmtype || l_s_type || l_autobase_driving_gear || l_autobase_color || "
                               "id_s_typecurrency || '|' || run_by_russia || '|' || engine || ayear || note || contact || "
                               "l_s_town || l_s_firms || l_s_marks || l_vxuser || transtype || l_firms || maincontact || origcode"),
        "0000000|111111|2|4A-GE2001n1c1512310mcoc;"
        "0000000|111111|2|E22002n2c2512320mcoc;"
        "0000000|111111|2|E32003n3c3512310mcoc");
    // Never sent: nothing to tell the site; the others wait to be deleted there.
    EXPECT_EQ(Rows("constrbase", "local_param || '/' || local_value"), "del/1;del/0;del/0;del/0;add/0");

    // Nothing is copied twice.
    ASSERT_TRUE(TransferConstrToAuto());
    // The first run left its sources in the state del, and deleted rows are not taken, so the
    // second run finds nothing to copy.
    EXPECT_EQ(Count("autobase"), 3);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Unlike the constructor sets, the half-cuts keep their sending state: add/0, update/1 and
// update/0 arrive unchanged. Their source rows are deleted outright instead of being marked.
TEST_F(TransferTest, HalfCutsBecomeCarsForPartsAndLeaveTheirTable)
{
    ASSERT_TRUE(TransferHalfToHlam());
    EXPECT_EQ(Rows("hlambase", "hash || '|' || body || '|' || local_param || '/' || local_value || '|' || datein || '|' || "
                               "ifnull(id_tnv, '') || '|' || id_user || '|' || photo || '|' || saled || '|' || video_url || '|' || "
                               "use_ || id_s_presence || engine || ayear || note || contact || l_s_town || l_s_firms || "
                               "l_s_marks || transtype || l_firms || l_vxuser || maincontact || origcode"),
        "HA|AE86|add/0|40000,5||DISK1USER1|1.jpg;2.jpg|0|v|124A-GE2001n1c151210" "3mcoc;"
        "HB|B2|update/1|40001|777|DISK1USER1||1||11E22002n2c251220" "3mcoc;"
        "HC|B3|update/0|40002|778|DISK1USER1||0||01E32003n3c351210" "3mcoc");
    // These columns get fixed values, the same for each row. contact_email ends up empty although
    // the source rows have x@y.
    EXPECT_EQ(Rows("hlambase", "pricein || priceout || id_s_typecurrency || '|' || contact_email || '|' || "
                               "id_s_name_engine || id_s_name_helm || id_s_driving_gear || id_s_color || id_s_pos_FR || "
                               "half || '|' || whole || volume"),
        "004||111111|00;004||111111|00;004||111111|00");
    // What remains is the own ad that was already deleted and the other user's ad.
    EXPECT_EQ(Rows("halfbase", "id || local_param"), "4del;5add");
}

// A move is a copy followed by marking or deleting the source, and half of it would leave ads
// doubled or lost. Triggers make one step fail each time, and both tables must then look as
// before, which requires the earlier steps to be undone too.
TEST_F(TransferTest, AFailureHalfwayLeavesBothTablesAsTheyWere)
{
    struct Case {
        const char* name;
        const char* trigger;
        bool (*transfer)();
    };
    const Case cases[] = {
        {"constructor sets, marking fails",
            "CREATE TRIGGER no_mark BEFORE UPDATE ON constrbase BEGIN SELECT RAISE(ABORT, 'no'); END;",
            &TransferConstrToAuto},
        {"half-cuts, delete fails",
            "CREATE TRIGGER no_delete BEFORE DELETE ON halfbase BEGIN SELECT RAISE(ABORT, 'no'); END;",
            &TransferHalfToHlam},
        {"half-cuts, copy fails halfway",
            "CREATE TRIGGER no_third AFTER INSERT ON hlambase WHEN new.hash = 'HC' BEGIN SELECT RAISE(ABORT, 'no'); END;",
            &TransferHalfToHlam},
    };
    // Taken once before the loop: since each failed transfer has to restore this state, it holds
    // for all cases.
    const QString before = Rows("constrbase", "id || local_param || local_value") + "#"
        + Rows("halfbase", "id || local_param || local_value");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.sql(c.trigger);
        EXPECT_FALSE(c.transfer());
        EXPECT_EQ(Rows("constrbase", "id || local_param || local_value") + "#"
                + Rows("halfbase", "id || local_param || local_value"),
            before);
        EXPECT_EQ(Count("autobase"), 0);
        EXPECT_EQ(Count("hlambase"), 0);
        // The trigger's name is the third word of its CREATE statement, for example no_mark. It
        // has to go before the next case, whose failure should come from its own trigger.
        folder.sql(QStringLiteral("DROP TRIGGER %1;").arg(QString::fromLatin1(c.trigger).section(' ', 2, 2)));
    }
    // Once the failure is gone the move works.
    EXPECT_TRUE(TransferHalfToHlam());
    EXPECT_EQ(Count("hlambase"), 3);
}

// A transfer adds ads to one table and removes them from another, so either right alone is
// refused, with one box for each call.
TEST_F(TransferTest, TransfersNeedTheRightsToAddAndDelete)
{
    LogIn("7");
    for (const QStringList& rights : {QStringList {"adv_add"}, QStringList {"adv_del"}}) {
        SCOPED_TRACE(rights.join(",").toStdString());
        // Clears the rule of the previous round, otherwise the second round would hold both
        // rights.
        folder.sql("DELETE FROM users_rule;");
        Grant(rights);
        boxes.shown.clear();
        EXPECT_FALSE(TransferConstrToAuto());
        EXPECT_FALSE(TransferHalfToHlam());
        EXPECT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(Count("autobase") + Count("hlambase"), 0);
        // Untouched sources: row 4 is still the only deleted one in constrbase, and halfbase has
        // all five rows.
        EXPECT_EQ(Count("constrbase", "local_param = 'del'") + Count("halfbase"), 1 + 5);
    }
    Grant({"adv_add", "adv_del"});
    EXPECT_TRUE(TransferConstrToAuto());
}

// Row 1 lists its photos as "1.jpg;2.jpg". In photo/half the test writes only the second one, so a
// file missing earlier in the list must not keep a later one from being copied. The contents "c"
// and "h" show which folder a file came from.
TEST_F(TransferTest, PhotosAreCopiedIntoTheTargetFolder)
{
    QDir(folder.path()).mkpath("photo/auto");
    QDir(folder.path()).mkpath("photo/hlam");
    folder.writeFile("photo/constr/1.jpg", "c");
    folder.writeFile("photo/half/2.jpg", "h");
    TransferConstrToAuto();
    TransferHalfToHlam();
    EXPECT_EQ(folder.readFile("photo/auto/1.jpg"), "c");
    EXPECT_EQ(folder.readFile("photo/hlam/2.jpg"), "h");
}
