/*
 * Checks how ads travel from the SQLite section tables into the main window, and how choosing a
 * section, row, filter or display mode changes what is shown. A stored row is turned into
 * SectionRows by the column conversions, then the cell rules shape it for the grid, while the
 * count label, buttons and status panel follow. The query parts, column tables and CurrentSection
 * are globals, so a changed query text shows only after the next load and altered column tables
 * are put back. SetupCategories restores the stored section, so database changes meant for
 * start-up come before it.
 */
#include "mainwindow/SectionViews.h"
#include "mainwindow/Volumes.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"
#include "sections/Records.h"
#include "sections/SectionSql.h"
#include "support/ScriptedMessages.h"

#include "SectionFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include "mainwindow/SectionGrid.h"
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace vx;

// DestField is a small expression. The prefix picks the format (!c a price, !d a day, !x nothing
// shown), + joins parts, and text between two # signs is literal. For p2 the stored '1234,5'
// becomes 1 234,50, then a blank, then the currency with its character references decoded.
TEST(SectionViews, ColumnDisplayValue)
{
    vxtest::SectionFixture f;
    // One row carries every input, so each case differs only in its conversion. Days are stored as
    // numbers with a decimal comma: for 41716,75 only the day is shown, without the fraction, and
    // a text that is no number is read as day 0.
    const auto rows = f.dm.DB1.select(
        "select 0 as pricein, '1234,5' as p2, 1500 as p3, '&#1088;&#1091;&#1073;&#46;' as currency_type, "
        "'41716,75' as datein, 'abc' as baddate, '' as empty");
    Query q(rows);
    // The map reads field=value="text"=command. With the command replace, the whole cell becomes
    // the text, so the price case shows no currency after it. The map is tied to its field: p2 and
    // p3 keep their numbers although pricein is 0 in the same row.
    const QString priceMap = "pricein=0=\"#Торг#\"=replace";
    struct Case {
        const char* dest;
        QString replace;
        const char* shown;
    } cases[] = {
        {"!cpricein + \"# #\" + currency_type", priceMap, "Торг"},
        {"!cp2 + \"# #\" + currency_type", priceMap, "1 234,50 руб."},
        {"!cp3 + \"# #\" + currency_type", priceMap, "1 500 руб."},
        {"!ddatein+", "", "18.03.2014"},
        {"!dbaddate+", "", "30.12.1899"},
        {"!xp3+", "", ""},
        {"currency_type", "", "руб."},
        {"pricein", priceMap, "Торг"},
        {"pricein", "pricein=0=\"#Торг#\"", "0"}, // no command: no whole-cell replace
        {"p3", priceMap, "1500"},
        {"p3 + # + p3", "", "15001500"}, // a lone "#" is literal text too, not a column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dest);
        RConvert d;
        d.DestField = c.dest;
        d.Replace = c.replace;
        EXPECT_EQ(ColumnDisplayValue(d, q), QString(c.shown));
    }
    // An unknown column must throw and not give an empty text, because ReadSectionRows has to tell
    // a broken column list from an ad with nothing in that column.
    RConvert missing;
    missing.DestField = "nosuchcolumn";
    EXPECT_THROW(ColumnDisplayValue(missing, q), FieldNotFoundError);
}

// A price is read as a number and written again, which is why 0007 loses its zeros and 1e3 becomes
// 1 000. Text that is no number, and empty text, count as 0. Decimals appear only when there is a
// fraction, and then there are two: 1500,5 gives 1 500,50. The 15 and 16 digit cases check that
// long prices are neither rounded nor put in exponent form.
TEST(SectionViews, PricesShownWithBlanksBetweenThousands)
{
    vxtest::SectionFixture f;
    const char* const cases[][2] = {
        {"0", "0"}, {"7", "7"}, {"0007", "7"}, {"100", "100"}, {"1000", "1 000"}, {"1234567", "1 234 567"},
        {"999999999999999", "999 999 999 999 999"}, {"1000000000000000", "1 000 000 000 000 000"},
        {" 1500", "1 500"}, {"-1500", "-1 500"}, {"1500,5", "1 500,50"}, {"1e3", "1 000"}, {"abc", "0"}, {"", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        // The price is bound as a parameter and so reaches the conversion as the exact text of the
        // case, with its leading blank or decimal comma. Written into the SQL without quotes, 1500
        // would arrive as an integer instead.
        Query q(f.dm.DB1.select("select ? as price", {QString::fromUtf8(c[0])}));
        RConvert d;
        d.DestField = "!cprice+";
        EXPECT_EQ(ColumnDisplayValue(d, q), QString::fromUtf8(c[1]));
    }
}

// The rules depend on the pair of section and column, not on the value alone. A stored 1 reads as
// sold in column 12 of section 0 and in column 7 of section 4, but as an odd set in column 9 of
// section 8. Column 2 of section 0 has no rule, so its 0 stays 0.
TEST(SectionViews, CellRules)
{
    vxtest::SectionFixture f;
    struct Case {
        int section, column;
        const char* stored;
        const char* shown;
    } cases[] = {
        {0, 13, "", "Нет"},       {0, 13, "1.jpg", ""},
        {0, 12, "1", "Продано"},  {0, 12, "0", ""},     {0, 12, "|", ""}, {0, 12, "", ""},
        {0, 10, "0", "Торг"},     {0, 10, "500", "500"},
        {8, 9, "1", "Разнопарка"}, {8, 9, " - ", "-"},  {8, 8, "1", "Б/у"}, {8, 8, "0", "Новая"},
        {0, 2, "0", "0"},         {4, 7, "1", "Продано"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1/%2 '%3'").arg(c.section).arg(c.column).arg(c.stored).toStdString());
        EXPECT_EQ(CellDisplayText(c.section, c.column, c.stored), QString(c.shown));
    }
}

TEST(SectionViews, CountLabelAndStatusTexts)
{
    // The Russian noun form follows the last digit, except that 11 to 14 take the plural of five.
    // So 1 and 21 share a form and 2 and 22 share another, while 11, 111 and 112 go with 5. The
    // hundreds show that the last two digits decide and not the whole number.
    const std::pair<int, const char*> counts[] = {{0, "(0 объявлений)"}, {1, "(1 объявление)"},
        {2, "(2 объявления)"}, {3, "(3 объявления)"}, {5, "(5 объявлений)"}, {11, "(11 объявлений)"},
        {21, "(21 объявление)"}, {22, "(22 объявления)"}, {111, "(111 объявлений)"}, {112, "(112 объявлений)"}};
    for (const auto& [n, text] : counts)
        EXPECT_EQ(CountLabelText(n), QString(text)) << n;

    const char* placed = "Объявление размещено на сервере";
    // The text depends on the sending state and the site's number together. State 1 without a
    // number means the ad is placed but unconfirmed, whereas state 2 without one says nothing.
    // State 0 means not placed even if a number is present, and any unknown state gives an empty
    // text.
    struct Status {
        const char* lv;
        const char* id;
        const char* text;
    } statuses[] = {
        {"1", "77", placed}, {"2", "77", placed},
        {"1", "", "Объявление размещено на сервере, но не получено подтверждение"},
        {"0", "", "Объявление не размещено на сервере"}, {"0", "77", "Объявление не размещено на сервере"},
        {"2", "", ""}, {"", "", ""}, {"5", "77", ""},
    };
    for (const Status& s : statuses)
        EXPECT_EQ(ServerStatusText(s.lv, s.id), QString(s.text)) << s.lv << "/" << s.id;
}

// Tyres stored the way the ad dialogs store them (every value trimmed, so a
// size loses its final blank and a set of pieces is kept as "-"): the grid
// shows the set, and the category rule still tells light-truck tyres.
TEST(SectionViews, TyreCellsOfTrimmedValues)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    // The inputs keep the blanks a dialog would pass, while the expected texts are those after
    // trimming. "185/65/14 LT " is stored without its last blank and must still count as a
    // light-truck size. The mark is matched in either case, and the letter C at the end of a size
    // does not count as one.
    struct Case {
        const char* size;
        const char* compl_;
        const char* category;
        const char* pieces;
    } cases[] = {
        {"185/65/14 LT ", " - ", "грузовая", "-"},
        {"195/65/R15 lt", "1", "грузовая", "Разнопарка"},
        {"185/65/R14 C", "4", "легковая", "4"},
        {"185/65/14", "2", "легковая", "2"},
    };
    QStringList hashes;
    for (const Case& c : cases) {
        QString hash;
        // Field names and quoted values are two parallel lists separated by |, so the order of the
        // values must follow the order of the names. A refusal would be reported through message
        // boxes, and their texts are printed when the assertion fails.
        ASSERT_TRUE(CreateNotice(8, "id_user|local_param|local_value|saled|photo|id_s_typetyre|tr_size|compl",
            QString("\"D1U1\"|\"add\"|\"0\"|\"0\"|\"\"|\"1\"|\"%1\"|\"%2\"").arg(c.size, c.compl_), hash))
            << boxes.texts().join("; ").toStdString();
        hashes << hash;
    }
    LoadAllSections("1");
    TSectionGrid* grid = f.main->SectionGrids[8];
    ASSERT_EQ(grid->rowCount(), int(std::size(cases)));
    ASSERT_GE(ComplCols[8], 0);
    // The shipped columns show no category; a column list that does shows it by this rule.
    const int categoryColumn = 40;
    // The column tables are global. The shipped value is remembered here and put back at the end,
    // or later tests in the same process would apply the category rule to column 40.
    const int shippedCategory = CategCols[8];
    CategCols[8] = categoryColumn;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.size);
        // Each ad is looked up by the hash CreateNotice returned, and its grid row is then
        // searched by id. The check therefore does not depend on the order in which the grid lists
        // the ads.
        const QString id = f.folder.scalar(QString("select id from basetyre where hash = '%1'").arg(hashes[int(i)]));
        int row = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->text(r, IdCols[8]) == id)
                row = r;
        ASSERT_GE(row, 0);
        EXPECT_EQ(grid->text(row, ComplCols[8]), QString(c.pieces));
        // The category rule gets the size as the database holds it, not the text typed in the
        // case, since trimming on the way in is what could break the rule.
        const QString stored = f.folder.scalar(QString("select tr_size from basetyre where id = %1").arg(id));
        EXPECT_EQ(CellDisplayText(8, categoryColumn, stored), QString(c.category));
    }
    CategCols[8] = shippedCategory;
}

TEST(SectionViews, EverySectionShowsItsOwnAds)
{
    vxtest::SectionFixture f;
    // Section k gets k % 4 + 1 ads of its own, so neighbouring sections expect different counts:
    // sections 8, 9 and 10, which share one table, expect 1, 2 and 3. A row that leaks from one
    // section into another changes a count and is noticed.
    for (int k = 0; k < SectionCount; ++k) {
        for (int i = 0; i <= k % 4; ++i)
            f.addAd(k);
        f.addAd(k, "OTHER");                 // another identity
        f.addAd(k, "D1U1", "del", "0");      // deleted
    }
    LoadAllSections("1");
    EXPECT_TRUE(SectionsLoaded);
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        const int own = k % 4 + 1;
        EXPECT_EQ(SectionRows[k].size(), own);
        EXPECT_EQ(f.main->SectionGrids[k]->rowCount(), own);
        EXPECT_EQ(f.main->SectionGrids[k]->columnCount(), SectionColumnCounts[k]);
        EXPECT_EQ(f.main->Sections[k].countLabel->text(), CountLabelText(own));
        // Cell rules applied: no photo, not sold.
        EXPECT_EQ(f.main->SectionGrids[k]->text(0, PhotoCols[k]), "Нет");
        EXPECT_EQ(f.main->SectionGrids[k]->text(0, SaledCols[k]), "");
        // Right counts could still hide a swapped row, so each shown id is looked up in its table
        // and the owner compared.
        for (const QStringList& row : SectionRows[k])
            EXPECT_FALSE(f.folder.scalar(QString("select id_user from %1 where id = %2").arg(SectionTables[k], row[IdCols[k]])) != "D1U1");
    }
    // Loading one section after its last ad went: one empty row.
    f.folder.sql("update motobase set local_param = 'del'");
    // SectionRows is empty while the grid still has one row. Code that needs the number of ads
    // must take it from SectionRows, because the grid's row count cannot tell no ads from one ad.
    LoadSection(2);
    EXPECT_TRUE(SectionRows[2].isEmpty());
    EXPECT_EQ(f.main->SectionGrids[2]->rowCount(), 1);
    EXPECT_EQ(f.main->Sections[2].countLabel->text(), "(0 объявлений)");
}

TEST(SectionViews, SectionWithoutRowsShowsOneEmptyRowAndNoCommands)
{
    // The section is first filled and its row selected, and the assertions make sure that the
    // status text and the hint are there. Only then does their absence after the reload prove that
    // loading an empty section clears them, and not that they were never set.
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    f.addAd(0, "D1U1", "add", "0", "0");
    f.main->SetupCategories();
    LoadAllSections("1");
    ASSERT_EQ(CurrentSection, 0);
    f.main->SectionGrids[0]->setCurrentCell(0, 1);
    ASSERT_FALSE(f.main->spSkinStatusPanel1->text().isEmpty());
    ASSERT_FALSE(f.main->spSkinPanel2->isHidden());

    f.folder.sql("update autobase set local_param = 'del'");
    LoadSection(0);
    vx::TSectionGrid* grid = f.main->SectionGrids[0];
    EXPECT_EQ(grid->rowCount(), 1);
    for (int c = 0; c < grid->columnCount(); ++c)
        EXPECT_EQ(grid->text(0, c), "") << c;
    // Edit, sell and delete need a selected ad and go dead with the empty row. Adding needs none
    // and must stay possible, or an empty section could never get its first ad.
    for (QPushButton* b : {f.main->EditNoticeBtn, f.main->SeldNoticeBtn, f.main->DeleteNoticeBtn})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(f.main->AddNoticeBtn->isEnabled());
    EXPECT_TRUE(f.main->spSkinPanel2->isHidden());
    EXPECT_EQ(f.main->spSkinStatusPanel1->text(), "");
    EXPECT_EQ(f.main->Sections[0].countLabel->text(), "(0 объявлений)");
}

TEST(SectionViews, FailedSelectShowsTheSectionEmptyAndLogsIt)
{
    vxtest::SectionFixture f;
    // A first load that works proves the ad is visible, so the emptiness after the second load
    // comes from the failed SELECT alone.
    f.addAd(0);
    LoadSection(0);
    ASSERT_EQ(SectionRows[0].size(), 1);
    SearchWhere[0] = " and (origcode like \"%\"%\")"; // a typed double quote breaks the text
    // Old rows must not survive a failed SELECT, or the grid would show ads that do not match the
    // current condition. The load itself does not throw: the error goes to the log and the window
    // behaves as for an empty section.
    LoadSection(0);
    EXPECT_TRUE(SectionRows[0].isEmpty());
    EXPECT_EQ(f.main->SectionGrids[0]->rowCount(), 1);
    EXPECT_FALSE(f.main->EditNoticeBtn->isEnabled());
    EXPECT_TRUE(f.folder.exists("sq_log.txt"));
}

TEST(SectionViews, LoadedRowsShowWhatEachAdHolds)
{
    // Texts that repeat from ad to ad (and so are read once) next to texts
    // that differ, the same characters stored plainly and as references,
    // numbers and texts of the same digits, prices and days: every row of the
    // load must show what its own ad holds, as the row-by-row reading of the
    // same SELECT gives it. The car-audio grid shows a price and a day.
    vxtest::SectionFixture f;
    // k has to remain a compile-time constant: the lambda further down uses it without capturing
    // it, which C++ allows only for such constants.
    const int k = 11;
    // The remainders by 3, 4 and 2 mix the kinds of name, price and sold state independently, and
    // the limits at 200 and 300 switch from repeated to distinct days and photos. Price 1500 is
    // stored both as an integer and as text, so a cache that confuses values of different types,
    // or plain text with references, shows up as a wrong cell.
    f.folder.sql(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                         "INSERT INTO %1 (id_user, local_param, local_value, saled, photo, origcode, datein, pricein) "
                         "SELECT 'D1U1', 'add', '0', CAST(i % 2 AS TEXT), "
                         "CASE WHEN i < 300 THEN 'same.jpg' ELSE 'p' || i || '.jpg' END, "
                         "CASE i % 3 WHEN 0 THEN 'Лада' WHEN 1 THEN '&#1051;&#1072;&#1076;&#1072;' "
                         "ELSE 'Лада ' || i END, "
                         "CASE WHEN i < 200 THEN '41716,75' ELSE CAST(41000 + i AS TEXT) END, "
                         "CASE i % 4 WHEN 0 THEN '0' WHEN 1 THEN 1500 WHEN 2 THEN '1500' ELSE CAST(i AS TEXT) || ',5' END "
                         "FROM n").arg(SectionTables[k]));
    ASSERT_TRUE(ReadSectionRows(k));
    ASSERT_EQ(SectionRows[k].size(), 400);
    // The same SELECT is run again and converted one row at a time, which gives the reference
    // result. Both readings share SectionSelectSql, so row r of one can be compared directly with
    // row r of the other.
    Query q(f.dm.DB1.select(SectionSelectSql(k)));
    int r = 0;
    for (q.First(); !q.Eof(); q.Next(), ++r) {
        QStringList expected;
        for (const RConvert& d : ColumnConverts[k])
            expected << ColumnDisplayValue(d, q);
        ASSERT_EQ(SectionRows[k][r], expected) << "row " << r;
    }
    EXPECT_EQ(r, 400);
    // The texts themselves, for a few rows.
    auto column = [](const char* dest) {
        // Only the beginning of DestField is compared, because a joined column goes on with
        // further parts after the field name. The result is -1 when no column fits, so it is
        // asserted before it is used as an index.
        for (int c = 0; c < ColumnConverts[k].size(); ++c)
            if (ColumnConverts[k][c].DestField.startsWith(QLatin1String(dest)))
                return c;
        return -1;
    };
    const int code = column("origcode"), price = column("!cpricein"), day = column("!ddatein");
    ASSERT_GE(code, 0);
    ASSERT_GE(price, 0);
    ASSERT_GE(day, 0);
    // Row r holds the ad with i = r + 1. For row 398 that is i = 399: 399 % 3 = 0 gives the plain
    // name, 399 % 4 = 3 gives the text '399,5' and so 399,50, and the day is number 41399. Rows
    // 199 and 200 have neighbouring day numbers, 41200 and 41201.
    const struct {
        int row;
        const char* code;
        const char* price; // before the currency
        const char* day;
    } cases[] = {
        {0, "Лада", "1 500", "18.03.2014"}, // stored as references
        {1, "Лада 2", "1 500", "18.03.2014"},
        {2, "Лада", "3,50", "18.03.2014"},
        {3, "Лада", "Торг", "18.03.2014"},
        {199, "Лада 200", "Торг", "18.10.2012"},
        {200, "Лада", "1 500", "19.10.2012"},
        {397, "Лада 398", "1 500", "04.05.2013"},
        {398, "Лада", "399,50", "05.05.2013"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QStringList& row = SectionRows[k][c.row];
        EXPECT_EQ(row[code], QString(c.code));
        EXPECT_TRUE(row[price].startsWith(QString(c.price))) << row[price].toStdString();
        EXPECT_EQ(row[day], QString(c.day));
    }
}

TEST(SectionViews, ColumnTheSelectLacksEmptiesTheSectionAndIsLogged)
{
    vxtest::SectionFixture f;
    // ColumnConverts is global, so the entry is kept and put back below. The last read then also
    // shows that a failure leaves nothing behind: with the right column the two ads appear again.
    const RConvert kept = ColumnConverts[0][1];
    ColumnConverts[0][1].DestField = "no_such_column";
    // No ad: nothing asks for the column.
    EXPECT_TRUE(ReadSectionRows(0));
    EXPECT_TRUE(SectionRows[0].isEmpty());
    EXPECT_FALSE(f.folder.exists("sq_log.txt"));
    f.addAd(0);
    f.addAd(0);
    // Columns are looked up only when there is a row to convert, so the wrong name that passed
    // without ads now fails. No half-filled list may remain: the result is false and SectionRows
    // is empty.
    EXPECT_FALSE(ReadSectionRows(0));
    EXPECT_TRUE(SectionRows[0].isEmpty());
    EXPECT_TRUE(QString::fromUtf8(f.folder.readFile("sq_log.txt")).contains("Field 'no_such_column' not found"));
    // The same as part of a joined column.
    ColumnConverts[0][1].DestField = "!cno_such_price + \"# #\" + id";
    // In a joined column the name runs from behind the !c prefix to the + sign. It differs from
    // the first wrong name, so the earlier log entry cannot satisfy this check.
    EXPECT_FALSE(ReadSectionRows(0));
    EXPECT_TRUE(QString::fromUtf8(f.folder.readFile("sq_log.txt")).contains("Field 'no_such_price' not found"));
    ColumnConverts[0][1] = kept;
    EXPECT_TRUE(ReadSectionRows(0));
    EXPECT_EQ(SectionRows[0].size(), 2);
}

TEST(SectionViews, SelectedRowDrivesTheSoldButtonAndStatus)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    // The last arguments of addAd are the sending state, the sold flag and the site's number. The
    // three ads are one waiting, one sold and confirmed, and one sent in state 2 without a number.
    f.addAd(0, "D1U1", "add", "0", "0");
    f.addAd(0, "D1U1", "update", "1", "1", "555");
    f.addAd(0, "D1U1", "update", "2", "0");
    f.main->SetupCategories();
    LoadAllSections("1");
    ASSERT_EQ(CurrentSection, 0);
    vx::TSectionGrid* grid = f.main->SectionGrids[0];
    struct Case {
        int row;
        const char* button;
        bool hint;
        const char* status;
    } cases[] = {
        {0, "Продать", true, "Объявление не размещено на сервере"},
        {1, "Возврат", false, "Объявление размещено на сервере"},
        {2, "Продать", true, ""}, // "2" without a site number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        grid->setCurrentCell(c.row, 1);
        // RowSel counts rows from 1 while the grid counts from 0, so grid row 2 is kept as 3.
        EXPECT_EQ(RowSel[0].currRow, c.row + 1);
        EXPECT_EQ(f.main->SeldNoticeBtn->text(), QString(c.button));
        EXPECT_EQ(!f.main->spSkinPanel2->isHidden(), c.hint);
        EXPECT_EQ(f.main->spSkinStatusPanel1->text(), QString(c.status));
        // Row 1 is read whichever row is selected: choosing an ad changes the button and the
        // status, never the sold mark in the grid.
        EXPECT_EQ(grid->text(1, SaledCols[0]), "Продано");
    }
}

TEST(SectionViews, ButtonsAndSubChapterBoxSwitchSections)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    f.folder.sql("update def set value_ = '11' where name = 'active_vol'");
    f.main->SetupCategories();
    // The stored section is restored.
    EXPECT_EQ(CurrentSection, 11);
    EXPECT_EQ(f.main->PageControl->currentIndex(), 11);
    // The button pressed for a restored section is not found by reversing the click table below.
    // Section 11 presses button 4 at start, whereas a click on button 4 opens section 7 and button
    // 9 is the one that opens section 11.
    EXPECT_TRUE(f.main->SectionButtons[4]->isChecked());

    // Indexed by button position. Sections 4, 6, 9 and 10 are not in the list because a button
    // alone does not reach them; they are chosen through an item of MainBox.
    const int expected[10] = {0, 1, 2, 3, 7, 8, 5, 13, 12, 11};
    for (int b = 0; b < 10; ++b) {
        SCOPED_TRACE(SectionButtonNames[b]);
        f.main->SectionButtons[b]->click();
        EXPECT_TRUE(f.main->SectionButtons[b]->isChecked());
        EXPECT_EQ(CurrentSection, expected[b]);
        EXPECT_EQ(f.main->PageControl->currentIndex(), expected[b]);
        EXPECT_EQ(f.main->MainBox->isHidden(), b != 5); // only the tyres show their sub-chapters
    }
    // Tyres: the box lists the three tyre sections and switches between them.
    f.main->SectionButtons[5]->click();
    ASSERT_EQ(f.main->MainBox->count(), 3);
    // Item 0 is already current after the click on the button, so the order 1, 2, 0 makes each
    // step a real change. MainBoxCloseUp is called by hand because setting the index from code is
    // not a user's choice.
    for (int item : {1, 2, 0}) {
        f.main->MainBox->setCurrentIndex(item);
        f.main->MainBoxCloseUp();
        EXPECT_EQ(CurrentSection, 8 + item);
        EXPECT_EQ(f.main->PageControl->currentIndex(), 8 + item);
    }
    // Half-cuts and constructor sets show the transfer button instead.
    f.main->SectionButtons[0]->click();
    f.main->MainBox->setCurrentIndex(2);
    f.main->MainBoxCloseUp();
    EXPECT_EQ(CurrentSection, 4);
    EXPECT_TRUE(f.main->AddNoticeBtn->isHidden());
    EXPECT_FALSE(f.main->TransferDataBtn->isHidden());
    EXPECT_FALSE(f.main->TransferDataBtn->isEnabled()); // no half-cut ads
}

TEST(SectionViews, StartRestoresTheStoredSection)
{
    // A stored value that is no number or names no section falls back to section 0 with button 0,
    // and so does a missing row. The valid cases expect the button as well, since several sections
    // share one.
    struct Case {
        const char* setup;
        int section;
        int button;
    } cases[] = {
        {"update def set value_ = '11' where name = 'active_vol'", 11, 4},
        {"update def set value_ = '13' where name = 'active_vol'", 13, 2},
        {"update def set value_ = '9' where name = 'active_vol'", 9, 5},
        {"update def set value_ = 'abc' where name = 'active_vol'", 0, 0}, // no number
        {"update def set value_ = '99' where name = 'active_vol'", 0, 0},  // no such section
        {"delete from def where name = 'active_vol'", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        // The fixture is built anew in each round so that a case starts from a fresh database and
        // window. The setup statement must run before SetupCategories, which reads the stored
        // section.
        vxtest::SectionFixture f;
        vxtest::ScriptedMessages boxes;
        f.folder.sql(c.setup);
        f.main->SetupCategories();
        EXPECT_EQ(CurrentSection, c.section);
        EXPECT_EQ(f.main->PageControl->currentIndex(), c.section);
        EXPECT_EQ(f.main->PressedSectionButton(), c.button);
        // Exactly one row must exist afterwards, also in the case that deleted it: SetupCategories
        // puts the row back and does not add a second one to an existing one.
        EXPECT_EQ(f.folder.scalar("select count(*) from def where name = 'active_vol'"), "1");
    }
}

TEST(SectionViews, BlankConversionLevelAsksForAReferenceUpdate)
{
    // The text is compared in full, including the blank before the line break and the carriage
    // return, so a change of wording in the program has to be repeated here.
    const QString ask = "После загрузки программы, обновите справочники. \r\nЭто можно сделать через меню "
                        "Сервис -> Обновление справочников";
    struct Case {
        const char* level;
        bool firstTime;
    } cases[] = {{"   ", true}, {"", true}, {"2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        vxtest::SectionFixture f;
        vxtest::ScriptedMessages boxes;
        f.folder.sql(QString("update def set value_ = '%1' where name = 'hb_update'").arg(c.level));
        f.main->SetupCategories();
        EXPECT_EQ(f.main->IsFirstTime, c.firstTime);
        EXPECT_EQ(boxes.texts().contains(ask), c.firstTime);
        if (c.firstTime) {
            EXPECT_EQ(boxes.shown.last().type, ftInformation);
            // group_concat checks the value and the number of rows in one go: a second row would
            // give "0,0". Since the blank level becomes 0, the value is no longer blank at the
            // next start.
            EXPECT_EQ(f.folder.scalar("select group_concat(value_) from def where name = 'hb_update'"), "0");
        }
    }
}

TEST(SectionViews, SubChapterBoxIgnoresTyping)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    f.main->SetupCategories();
    f.main->SectionButtons[5]->click(); // tyres: the box is shown
    ASSERT_EQ(f.main->MainBox->count(), 3);
    ASSERT_EQ(f.main->MainBox->currentIndex(), 0);
    for (int key : {int(Qt::Key_Down), int(Qt::Key_End), int(Qt::Key_L)}) {
        // A plain combo box moves its choice with the arrow and End keys and jumps to an item by
        // its first letter. The letter case carries Cyrillic text, as a Russian keyboard would
        // send it. sendEvent delivers at once, so the event may live on the stack.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_L ? "л" : "");
        QCoreApplication::sendEvent(f.main->MainBox, &press);
    }
    EXPECT_EQ(f.main->MainBox->currentIndex(), 0);
    EXPECT_EQ(CurrentSection, 8);
}

TEST(SectionViews, MainLabelShowsTheWholeCaptionOfEveryButton)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    f.main->SetupCategories();
    // The blanks and the slash at the end of some captions are expected: the label shows the front
    // part of a longer volume name as it was cut, without trimming.
    const char* captions[10] = {"Автомобили", "Спецтехника ", "Мотоциклы ", "Водная техника", "Тюнинг ",
        "Резина /", "Автомобили на запчасти", "Мотоциклы / запчасти", "Спецтехника / запчасти", "Автозвук"};
    for (int b = 0; b < 10; ++b) {
        SCOPED_TRACE(SectionButtonNames[b]);
        f.main->SectionButtons[b]->click();
        QLabel* label = f.main->MainLabel;
        EXPECT_EQ(label->text(), QString(captions[b]));
        // A caption set after the volume's own one is not cut to the old width.
        EXPECT_GE(label->maximumWidth(), label->fontMetrics().horizontalAdvance(label->text()));
    }
}

TEST(SectionViews, HiddenSectionShowsItsTextInsteadOfTheGrid)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    // Outside the Russian interface the registration keeps the stored texts.
    f.folder.sql("update def set value_ = 'EN' where name = 'lang';"
                 "update s_debris set bshow = '0', adv = 'Раздел закрыт' where value_ in ('tyre2wheel', 'power2powerparts')");
    f.main->SetupCategories();
    // Both chapters get the same update but react differently. Section 9 hides its grid and shows
    // the stored text in its place, while section 12 keeps its grid and only has its controls
    // disabled.
    EXPECT_TRUE(f.main->Sections[9].grid->isHidden());
    EXPECT_FALSE(f.main->Sections[9].stdLabel->isHidden());
    EXPECT_EQ(f.main->Sections[9].stdLabel->text(), "Раздел закрыт");
    EXPECT_FALSE(f.main->Sections[9].topPanel->isEnabled());
    EXPECT_FALSE(f.main->Sections[12].grid->isHidden());

    // Its controls stay disabled when it is chosen.
    f.main->SectionButtons[8]->click(); // special-vehicle parts: chapter switched off
    EXPECT_EQ(CurrentSection, 12);
    EXPECT_FALSE(f.main->AddNoticeBtn->isEnabled());
    EXPECT_FALSE(f.main->Sections[12].filter->isEnabled());
}

// A value holds two digits for the grid, two for the column and then the width in hexadecimal:
// 0001000041 sets column 1 of grid 0 to 65. An absent key leaves its position at the given width
// plus 32, a present but unusable one leaves 50. In the last case key 1 is too short and gives 50,
// and the absent keys give 20 + 32 = 52 and 30 + 32 = 62.
TEST(SectionViews, GridColumnWidthsFromSettings)
{
    vxtest::SectionFixture f;
    // Grid 0 has 2 data columns, grid 1 has 1: keys 1, 2, 3.
    struct Case {
        const char* ini;
        QVector<QVector<int>> widths;
    } cases[] = {
        {"", {{10 + 32, 20 + 32}, {30 + 32}}},
        {"[Grid]\n1=0000000078\n2=0101000040\n3=0001000041\n", {{120, 65}, {50}}},
        {"[Grid]\n1=zz\n2=0005000040\n3=0900000040\n", {{50, 50}, {50}}}, // unreadable, no such column, no such grid
        {"[Grid]\n1=00000078\n", {{50, 52}, {62}}},                        // too short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        f.folder.writeFile("VxOffline.ini", c.ini);
        EXPECT_EQ(ColumnWidthsFromSettings({2, 1}, {{10, 20}, {30}}), c.widths);
    }
    // Written widths read back the same.
    f.folder.writeFile("VxOffline.ini", "");
    WriteColumnWidths({{70, 80}, {90}});
    EXPECT_EQ(ColumnWidthsFromSettings({2, 1}, {{10, 20}, {30}}), QVector<QVector<int>>({{70, 80}, {90}}));
}

TEST(SectionViews, GrabWithAds)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    // The three ads differ in what the window draws: the first waits to be sent, the second is
    // sold, and the third is placed with a number.
    for (int i = 0; i < 3; ++i)
        f.addAd(0, "D1U1", "add", i == 2 ? "1" : "0", i == 1 ? "1" : "0", i == 2 ? "4711" : "");
    f.folder.sql("update autobase set origcode = 'A-' || id, ayear = 2010 + id, pricein = 1000 * id, "
                 "l_s_firms = 1, photo = case when id = 1 then 'p.jpg' else '' end");
    f.main->SetupCategories();
    LoadAllSections("1");
    f.main->resize(1100, 500);
    f.main->SectionGrids[0]->setCurrentCell(1, 1);
    const QImage image = f.main->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The picture is for looking at. Only the grab itself is checked, so a folder that cannot be
    // written does not fail the test.
    image.save("/tmp/sections.png");
}

TEST(SectionViews, PagesGridsAndButtonsCarryTheirNames)
{
    vxtest::SectionFixture f;
    // The position in these lists is the section number used as an index everywhere else, so the
    // order of the pages is part of what is checked and not just their names.
    const char* const pages[SectionCount] = {"Auto", "Spec", "Moto", "Water", "Half", "Hlam", "constr", "tuning", "tyre",
        "wheel", "tyrewheel", "sound", "powerparts", "motoparts"};
    const char* const grids[SectionCount] = {"AutoGrid", "SpecGrid", "MotoGrid", "WaterGrid", "HalfGrid", "HlamGrid",
        "ConstrGrid", "TuningGrid", "TyreGrid", "WheelGrid", "TyreWheelGrid", "SoundGrid", "PowerPartsGrid",
        "MotoPartsGrid"};
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        const TFrmMain::SectionControls& c = f.main->Sections[k];
        EXPECT_EQ(f.main->PageControl->widget(k)->objectName(), pages[k]);
        EXPECT_EQ(f.main->PageControl->widget(k), c.page);
        EXPECT_EQ(f.main->SectionGrids[k], c.grid);
        EXPECT_EQ(c.grid->objectName(), grids[k]);
        // The control names are built from the section's prefix, which stands in front for most of
        // them but behind "EditFind" for the search box. Lookups by object name depend on this
        // exact spelling.
        const QString p = SectionPrefixes[k];
        EXPECT_EQ(c.countLabel->objectName(), p + "Label");
        EXPECT_EQ(c.modeLabel->objectName(), p + "Label2");
        EXPECT_EQ(c.modeLabel->text(), "Режим отображения");
        EXPECT_EQ(c.filter->objectName(), p + "Filter");
        EXPECT_EQ(c.editFind->objectName(), "EditFind" + p);
        EXPECT_EQ(c.find->objectName(), p + "Find");
        EXPECT_EQ(c.find->text(), "Найти");
        EXPECT_EQ(c.findEx->objectName(), p + "FindEx");
        EXPECT_EQ(c.findEx->text(), "Расширенный поиск");
        EXPECT_EQ(c.clearLbl->objectName(), p + "ClearLbl");
        EXPECT_EQ(c.clearLbl->text(), "Очистить");
        ASSERT_EQ(c.filter->count(), 2);
        EXPECT_EQ(c.filter->itemText(0), "Все");
        EXPECT_EQ(c.filter->itemText(1), "Не переданные");
    }
    // The ten section buttons: one group, the Tag is the position.
    ASSERT_EQ(f.main->SectionButtons.size(), SectionButtonCount);
    for (int b = 0; b < SectionButtonCount; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(f.main->SectionButtons[b]->objectName(), SectionButtonNames[b]);
        EXPECT_EQ(f.main->SectionButtons[b]->property("Tag").toInt(), b);
        EXPECT_FALSE(f.main->SectionButtons[b]->isChecked()); // none is down in the layout
    }
    f.main->SectionButtons[3]->click();
    f.main->SectionButtons[7]->click();
    // The buttons are counted as well as checked singly: were they not exclusive, button 3 would
    // stay down after button 7 is clicked and the count would be 2.
    int down = 0;
    for (QPushButton* b : f.main->SectionButtons)
        down += b->isChecked();
    EXPECT_EQ(down, 1);
    EXPECT_TRUE(f.main->SectionButtons[7]->isChecked());
}

TEST(SectionViews, DisplayModeComboShowsAllAdsOrThoseNotYetSent)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    // Two ads wait in state 0 and two have been sent in states 1 and 2, so the mode must cut four
    // rows to two. The sent ones also get a site number, as a placed ad would have.
    for (const char* lv : {"0", "1", "2", "0"})
        f.addAd(2, "D1U1", "update", lv, "0", QString(lv) == "0" ? "" : "77");
    f.addAd(0);
    f.main->SetupCategories();
    LoadAllSections("1");
    f.main->SectionButtons[2]->click(); // motorbikes
    ASSERT_EQ(CurrentSection, 2);
    QComboBox* mode = f.main->Sections[2].filter;
    ASSERT_EQ(SectionRows[2].size(), 4);

    // "Не переданные": only the waiting ads; the other sections keep their mode.
    mode->setCurrentIndex(1);
    // QComboBox emits activated only when the user chooses, not on setCurrentIndex, so the signal
    // is sent by hand to reach the handler that reloads the section.
    emit mode->activated(1);
    EXPECT_EQ(SectionRows[2].size(), 2);
    for (const QStringList& row : SectionRows[2])
        EXPECT_EQ(row[LocalValueCols[2]], "0");
    EXPECT_EQ(f.main->Sections[2].countLabel->text(), "(2 объявления)");
    // StateWhere is kept for each section. Section 0 still has the condition for all ads, with the
    // blank that separates it from the SQL text after it.
    EXPECT_EQ(StateWhere[0], StateWhereAll + ' ');

    // Keys never change the mode.
    for (int key : {int(Qt::Key_Up), int(Qt::Key_Home), int(Qt::Key_V)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_V ? "в" : "");
        QCoreApplication::sendEvent(mode, &press);
    }
    EXPECT_EQ(mode->currentIndex(), 1);
    EXPECT_EQ(SectionRows[2].size(), 2);

    // "Все" brings every state back.
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    EXPECT_EQ(SectionRows[2].size(), 4);
    EXPECT_EQ(f.main->Sections[2].countLabel->text(), "(4 объявления)");
}

// Two ads per section whose columns all differ: every reference column points
// at row 1 (ad A) or row 2 (ad B) of its table, every other column holds a text
// naming the ad and the column. A filter set to what the grid shows for ad A,
// in any filterable column of any section, must find ad A and leave ad B out:
// the condition names the very column the grid shows, never a column of a
// joined table that happens to carry the same name.
TEST(SectionViews, EveryColumnFilterFindsWhatTheGridShows)
{
    vxtest::SectionFixture f;
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        const std::array<QString, 2> ids = f.addDistinctAds(k);
        ResetFilterState();
        FilterWhere[k].clear();
        ASSERT_TRUE(ReadSectionRows(k));
        ASSERT_EQ(SectionRows[k].size(), 2);
        // The ads are told apart by id and not by position, since the order of the SELECT is not
        // what this test is about.
        const QStringList rowA = SectionRows[k][0][IdCols[k]] == ids[0] ? SectionRows[k][0] : SectionRows[k][1];
        const QStringList rowB = SectionRows[k][0][IdCols[k]] == ids[0] ? SectionRows[k][1] : SectionRows[k][0];

        // The last column is left out of the filter loop.
        for (int c = 0; c + 1 < ColumnConverts[k].size(); ++c) {
            const RConvert& d = ColumnConverts[k][c];
            if (d.TypeOfField == FilterKind::None)
                continue;
            SCOPED_TRACE(d.DestField.toStdString());
            const bool yesNo = d.SrcTable.compare("YesNoArray", Qt::CaseInsensitive) == 0;
            // A yes/no filter takes its value from the list of yes values and not from the cell,
            // because the cell shows a text made by the conversion.
            const QString value = yesNo ? YesNoValueLists[0][0].YesValues : rowA[c];
            ASSERT_FALSE(value.isEmpty()) << "ad A shows nothing in this column";
            // One filter at a time: the previous column's value is dropped first, as conditions
            // that add up could exclude ad B for the wrong reason. FilterWhere has to be built
            // again after the value is set, because the load reads only the finished condition.
            ResetFilterState();
            FilterValues[k][c] = value;
            FilterWhere[k] = BuildFilterWhere(k);
            ASSERT_TRUE(ReadSectionRows(k)) << SectionSelectSql(k).toStdString();
            QStringList found;
            for (const QStringList& row : SectionRows[k])
                found << row[IdCols[k]];
            EXPECT_TRUE(found.contains(ids[0])) << FilterWhere[k].toStdString();
            // Ad B may rightly match too. An Edit filter looks for part of a text, so B is excused
            // when its cell contains the value in any case; the other kinds need an equal text.
            // Yes/no columns of those other kinds are never excused, so there B must be left out.
            const bool bLooksAlike = d.TypeOfField == FilterKind::Edit
                ? rowB[c].toLower().contains(value.toLower())
                : rowB[c].compare(value, Qt::CaseInsensitive) == 0 && !yesNo;
            if (!bLooksAlike) {
                EXPECT_FALSE(found.contains(ids[1])) << FilterWhere[k].toStdString();
            }
        }
        ResetFilterState();
        FilterWhere[k].clear();

        // The quick search runs on the same list and finds ad A by its note, typed in capitals.
        SearchWhere[k] = BuildSearchWhere(k, "A_NOTE");
        ASSERT_TRUE(ReadSectionRows(k)) << SectionSelectSql(k).toStdString();
        QStringList found;
        for (const QStringList& row : SectionRows[k])
            found << row[IdCols[k]];
        EXPECT_EQ(found, QStringList{ids[0]}) << SearchWhere[k].toStdString();
        // SearchWhere is global and, left set, would narrow the first load of a later test on this
        // section.
        SearchWhere[k].clear();
    }
}

namespace {

// Ads of every kind in a section: a new one at a bargain price without
// photos, a sold one that the site has numbered, one sent without a number,
// and two the grid must not show (deleted, another identity's).
struct WalkAd {
    const char* owner;
    const char* localParam;
    const char* localValue;
    const char* saled;
    const char* idTnv; // "NULL" for none
    const char* photo;
    int price;
};
// The two hidden ads stand last, so the shown ones get three consecutive ids in each section,
// which the walk relies on when it computes the expected ids.
const WalkAd kWalkAds[] = {
    {"D1U1", "add", "0", "0", "NULL", "", 0},
    {"D1U1", "update", "1", "1", "7001", "a1.jpg;a2.jpg", 1500},
    {"D1U1", "add", "2", "0", "NULL", "b.jpg", 2300},
    {"D1U1", "del", "0", "0", "7002", "", 900},
    {"D2U2", "add", "0", "0", "NULL", "", 800},
};

// Fills every column of a section's ad table with a value of its kind.
void insertWalkAds(vxtest::TestFolder& folder, int section)
{
    const QString table = SectionTables[section];
    // The columns come from the table itself as name:type pairs, so one function serves the
    // different section tables. Splitting at commas requires that no declared type contains a
    // comma itself.
    const QStringList columns = folder.scalar(QString("select group_concat(name || ':' || type, ',') from "
                                                      "pragma_table_info('%1')").arg(table)).split(',');
    int n = 0;
    for (const WalkAd& ad : kWalkAds) {
        ++n;
        QStringList names, values;
        for (const QString& c : columns) {
            const QString name = c.section(':', 0, 0);
            const QString type = c.section(':', 1).toUpper();
            QString v;
            if (name == "id")
                continue;
            // The order of the branches matters: names with a meaning come first, and only the
            // rest is filled by declared type. For ad 1 this gives use_ 0, compl 1 % 5 + 1 = 2 and
            // year 2005, values the walk partly expects in the grid. In the tyre sections 8, 9 and
            // 10 the type is 1, 2 and 3, which keeps them apart in their common table.
            if (name == "id_user") v = ad.owner;
            else if (name == "local_param") v = ad.localParam;
            else if (name == "local_value") v = ad.localValue;
            else if (name == "saled") v = ad.saled;
            else if (name == "id_tnv") v = ad.idTnv;
            else if (name == "photo") v = ad.photo;
            else if (name.contains("price")) v = QString::number(ad.price);
            else if (name == "id_s_typetyre") v = QString::number(section >= 8 && section <= 10 ? section - 7 : 1);
            else if (name == "datein") v = QString("4560%1,5").arg(n);
            else if (name == "ayear" || name == "tr_year") v = QString::number(2004 + n);
            else if (name == "use_") v = n % 2 ? "0" : "1";
            else if (name == "compl") v = QString::number(n % 5 + 1);
            else if (name == "tr_size") v = n == 1 ? "185/65/14 lt " : "205/55/16";
            else if (name == "contact_company") v = "0";
            else if (type.contains("INT") || type.contains("REAL")) v = QString::number(n % 2 + 1);
            else v = QString("%1 %2").arg(name).arg(n);
            names << name;
            // NULL is written without quotes, or the column would hold the four-letter text and
            // the ad would seem to have a site number.
            values << (v == "NULL" ? v : "'" + v + "'");
        }
        folder.sql(QString("insert into %1 (%2) values (%3)").arg(table, names.join(','), values.join(',')));
    }
}

} // namespace

TEST(SectionViews, EverySectionThroughItsButtonsAndTheSubChapterBox)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    // The ads go in section by section, because the ids expected for the shared tyre table depend
    // on this order.
    for (int k = 0; k < SectionCount; ++k)
        insertWalkAds(f.folder, k);
    f.main->SetupCategories();
    LoadAllSections("1");
    f.main->resize(1200, 560);
    // With VX_SHOTS_DIR set, every section's view is saved there as PNG.
    const QString shots = qEnvironmentVariable("VX_SHOTS_DIR");
    // The section number is padded to two digits, so section 8 with "-new" gives section08-new.png
    // and the pictures sort in section order. Without the folder set, the call does nothing.
    auto shoot = [&](int k, const char* suffix) {
        if (!shots.isEmpty())
            f.main->grab().save(QString("%1/section%2%3.png").arg(shots).arg(k, 2, 10, QChar('0')).arg(suffix));
    };

    struct Step {
        int button;
        int item; // MainBox item chosen after the button, -1 for none
        int section;
        const char* caption; // MainLabel
    } steps[] = {
        {0, -1, 0, "Автомобили"}, {0, 1, 6, "Автомобили"}, {0, 2, 4, "Автомобили"}, {6, -1, 5, "Автомобили на запчасти"},
        {1, -1, 1, "Спецтехника "}, {8, -1, 12, "Спецтехника / запчасти"}, {2, -1, 2, "Мотоциклы "},
        {7, -1, 13, "Мотоциклы / запчасти"}, {3, -1, 3, "Водная техника"}, {4, -1, 7, "Тюнинг "}, {9, -1, 11, "Автозвук"},
        {5, 0, 8, "Резина /"}, {5, 1, 9, "Резина /"}, {5, 2, 10, "Резина /"},
    };
    const QString notSent = "Объявление не размещено на сервере";
    const QString placed = "Объявление размещено на сервере";
    for (const Step& s : steps) {
        SCOPED_TRACE(s.section);
        const int k = s.section;
        f.main->SectionButtons[s.button]->click();
        if (s.item >= 0) {
            f.main->MainBox->setCurrentIndex(s.item);
            // Setting the index does not emit activated, and without that signal the section would
            // stay at the button's first one.
            emit f.main->MainBox->activated(s.item);
        }
        ASSERT_EQ(CurrentSection, k);
        ASSERT_EQ(f.main->PageControl->currentIndex(), k);
        EXPECT_TRUE(f.main->SectionButtons[s.button]->isChecked());
        EXPECT_EQ(f.main->MainLabel->text(), QString(s.caption)); // the volume name is cut, not trimmed
        EXPECT_EQ(f.main->MainBox->isHidden(), k < 8 || k > 10);
        vx::TSectionGrid* grid = f.main->SectionGrids[k];
        ASSERT_EQ(SectionRows[k].size(), 3); // the deleted ad and the other identity's stay out
        EXPECT_EQ(grid->rowCount(), 3);
        EXPECT_EQ(f.main->Sections[k].countLabel->text(), "(3 объявления)");
        EXPECT_EQ(grid->columnWidth(grid->columnCount() - 1), 1); // the sending state is never shown

        // Cells: new ad at a bargain price without photos, the sold and
        // numbered one, the one sent without a number.
        auto cell = [&](int row, int column) { return grid->text(row, column); };
        for (int r = 0; r < 3; ++r) {
            // Each section inserts five ads and starts counting at 1, except in the common tyre
            // table: section 8 takes ids 1 to 5, section 9 takes 6 to 10 and section 10 takes 11
            // to 15.
            const int firstId = k == 9 ? 6 : k == 10 ? 11 : 1; // the tyre sections share one table
            EXPECT_EQ(cell(r, IdCols[k]), QString::number(firstId + r));
            EXPECT_EQ(cell(r, ServerIdCols[k]), r == 1 ? "7001" : "");
            EXPECT_EQ(cell(r, SaledCols[k]), r == 1 ? "Продано" : "");
            EXPECT_EQ(cell(r, PhotoCols[k]), r == 0 ? "Нет" : "");
        }
        // A negative index means the section has no such column, so the price, use and set checks
        // are skipped there. The price is compared in two pieces because the separator between the
        // thousands and the currency differ between sections.
        if (PriceCols[k] >= 0) {
            EXPECT_EQ(cell(0, PriceCols[k]), "Торг");
            EXPECT_TRUE(cell(2, PriceCols[k]).startsWith("2") && cell(2, PriceCols[k]).contains("300"))
                << cell(2, PriceCols[k]).toStdString();
        }
        if (UseCols[k] >= 0) {
            EXPECT_EQ(cell(0, UseCols[k]) + cell(1, UseCols[k]), "НоваяБ/у");
        }
        if (ComplCols[k] >= 0) {
            EXPECT_EQ(cell(0, ComplCols[k]), "2");
        }

        // The selected row drives the sold button, its hint and the status.
        const bool rowButtons = k != 4 && k != 6;
        EXPECT_EQ(f.main->AddNoticeBtn->isHidden(), !rowButtons);
        EXPECT_EQ(f.main->TransferDataBtn->isHidden(), rowButtons);
        struct Sel {
            int row;
            const char* button;
            bool hint;
            QString status;
        } sels[] = {{0, "Продать", true, notSent}, {1, "Возврат", false, placed}, {2, "Продать", true, ""}};
        for (const Sel& sel : sels) {
            SCOPED_TRACE(sel.row);
            grid->setCurrentCell(sel.row, 1);
            EXPECT_EQ(f.main->SeldNoticeBtn->text(), QString(sel.button));
            EXPECT_EQ(!f.main->spSkinPanel2->isHidden(), sel.hint && rowButtons);
            EXPECT_EQ(f.main->spSkinStatusPanel1->text(), sel.status);
            shoot(k, sel.row == 0 ? "-new" : sel.row == 1 ? "" : "-unconfirmed");
        }
        grid->setCurrentCell(1, 1);
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        shoot(k, "-right");
        grid->horizontalScrollBar()->setValue(0);
    }
}

// Closing stores the section on show; a first close ever (no row yet) stores "0".
TEST(SectionViews, CloseStoresTheShownSection)
{
    for (const bool rowExists : {true, false}) {
        SCOPED_TRACE(rowExists);
        vxtest::SectionFixture f;
        vxtest::ScriptedMessages boxes;
        f.main->SetupCategories();
        f.main->SectionButtons[5]->click();
        f.main->MainBox->setCurrentIndex(1);
        emit f.main->MainBox->activated(1);
        ASSERT_EQ(CurrentSection, 9);
        // The row is deleted after SetupCategories, which would otherwise have created it again,
        // and just before the close that has to cope without it.
        if (!rowExists)
            f.folder.sql("delete from def where name = 'active_vol'");
        f.main->FormClose();
        EXPECT_EQ(f.folder.scalar("select group_concat(value_) from def where name = 'active_vol'"),
            rowExists ? "9" : "0");
    }
}

TEST(SectionViews, PageFollowsOnlyTheSectionButtonsAndTheSubChapterBox)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    f.main->SetupCategories();
    f.main->SectionButtons[0]->click(); // cars
    ASSERT_EQ(CurrentSection, 0);
    const QString label = f.main->MainLabel->text();

    // The keys a tab widget turns its pages with, typed in the search box.
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier},
        {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier},
    };
    // The search box is found by its object name, "EditFind" plus the section's prefix, so
    // renaming the control breaks this lookup.
    QLineEdit* search = f.main->findChild<QLineEdit*>(QStringLiteral("EditFindAuto"));
    ASSERT_TRUE(search);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        search->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(search, k.key, k.modifiers);
        EXPECT_EQ(f.main->PageControl->currentIndex(), 0);
        EXPECT_EQ(CurrentSection, 0);
        EXPECT_TRUE(f.main->SectionButtons[0]->isChecked());
        EXPECT_EQ(f.main->MainLabel->text(), label);
    }
    // Even a page turned in code goes back to the current section's.
    f.main->PageControl->setCurrentIndex(2);
    EXPECT_EQ(f.main->PageControl->currentIndex(), 0);

    // A wheel turn over the sub-chapter box is a choice like a click: the
    // section, its page and the box agree.
    f.main->SectionButtons[5]->click(); // tyres: the box is shown
    ASSERT_EQ(f.main->MainBox->count(), 3);
    // One notch of a wheel is an angle of 120, and a negative angle moves to the next item. The
    // event goes straight to the box, with its centre as the position.
    const auto wheel = [&](int delta) {
        const QPointF at(f.main->MainBox->width() / 2.0, f.main->MainBox->height() / 2.0);
        QWheelEvent event(at, f.main->MainBox->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.main->MainBox, &event);
    };
    // The third turn down finds the box at its last item and must change nothing: the index goes
    // 0, 1, 2, 2 and then back to 1, which is section 9.
    const int deltas[] = {-120, -120, -120, 120};
    for (const int delta : deltas) {
        wheel(delta);
        EXPECT_EQ(CurrentSection, 8 + f.main->MainBox->currentIndex());
        EXPECT_EQ(f.main->PageControl->currentIndex(), CurrentSection);
    }
    EXPECT_EQ(CurrentSection, 9);

    // The display-mode box the same way: what it shows is what the grid holds.
    QComboBox* mode = f.main->Sections[CurrentSection].filter;
    const QPointF at(mode->width() / 2.0, mode->height() / 2.0);
    QWheelEvent down(at, mode->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(mode, &down);
    EXPECT_EQ(mode->currentIndex(), 1);
    // The condition itself is checked, not only the box: were the wheel to move the choice without
    // running the handler, the box would offer one mode while the query still asked for all ads.
    EXPECT_NE(StateWhere[CurrentSection], StateWhereAll + ' ');
}
