#include "GridMouseFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vx;

namespace {

constexpr int Volume = 6, Town = 9, Saled = 12, Photo = 13;

// Towns kept as the site sends them, one as character references.
const char* const Moscow = "&#1052;&#1086;&#1089;&#1082;&#1074;&#1072;";

void seedTowns(vxtest::GridMouseFixture& f)
{
    f.folder.sql(QString("delete from s_town; insert into s_town (id, name) values (1, '%1'), (2, 'Омск'), (3, 'Тула');")
                     .arg(Moscow));
    // A in Moscow with photos, sold; B in Omsk; C nowhere.
    f.folder.sql(QString("update autobase set l_s_town = 1, photo = 'a.jpg', saled = '1' where id = %1;"
                         "update autobase set l_s_town = 2 where id = %2;")
                     .arg(f.ids[0], f.ids[1]));
    LoadSection(0);
}

QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Chooses an item of the open list with the keys, as the user does.
void choose(QComboBox* combo, int item)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < item; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

} // namespace

// Per kind of list filter: the items, the item shown for the column's current
// filter value, what choosing an item stores and which ads the grid then shows.
TEST(ColumnFilterEditor, ListFiltersPerKind)
{
    struct Case {
        const char* name;
        int column;
        QString current; // the column's FilterValues entry before the list opens
        QStringList items;
        int shown;  // the item selected on opening
        int choice; // the item chosen
        QString stored;
        QString order;
    } cases[] = {
        {"reference table", Town, "", {"любое", "Москва", "Омск", "Тула"}, 0, 1, Moscow, "A"},
        {"reference table, another name", Town, "", {"любое", "Москва", "Омск", "Тула"}, 0, 2, "Омск", "B"},
        {"reference table, current name kept as references", Town, Moscow, {"любое", "Москва", "Омск", "Тула"}, 1, 3,
            "Тула", ""},
        {"reference table, the any entry", Town, "Омск", {"любое", "Москва", "Омск", "Тула"}, 2, 0, "", "ABC"},
        {"NTCBArray", Saled, "", {"любое", "Продано", "Не продано"}, 0, 1, "1", "A"},
        {"NTCBArray, current value", Saled, "0", {"любое", "Продано", "Не продано"}, 2, 1, "1", "A"},
        {"NTCBArray, unsold", Saled, "", {"любое", "Продано", "Не продано"}, 0, 2, "0", "BC"},
        {"NTCBArray, the any entry", Saled, "1", {"любое", "Продано", "Не продано"}, 1, 0, "", "ABC"},
        {"YesNoArray", Photo, "", {"-", "Нет", "Есть"}, 0, 2, "Есть", "A"},
        {"YesNoArray, no photos", Photo, "есть", {"-", "Нет", "Есть"}, 2, 1, "Нет", "BC"},
        {"YesNoArray, the any entry", Photo, "Нет", {"-", "Нет", "Есть"}, 1, 0, "", "ABC"},
        {"unknown current value", Saled, "7", {"любое", "Продано", "Не продано"}, 0, 2, "0", "BC"},
    };
    vxtest::GridMouseFixture f;
    seedTowns(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFilterState();
        FilterValues[0][c.column] = c.current;
        f.clickMark(c.column);
        QComboBox* combo = f.filterCombo();
        ASSERT_TRUE(combo);
        EXPECT_EQ(itemsOf(combo), c.items);
        EXPECT_EQ(combo->currentIndex(), c.shown);
        choose(combo, c.choice);
        EXPECT_EQ(combo->currentIndex(), c.choice);
        EXPECT_EQ(FilterValues[0][c.column], c.stored);
        EXPECT_EQ(f.shownOrder(), c.order.isEmpty() ? "?" : c.order); // no ad: one blank row
        EXPECT_EQ(f.filterCombo(), combo); // choosing does not close the list
        CloseColumnFilter();
    }
}

// The items of a list filter and their stored values, without a window: the
// in-grid list and the extended search share them.
TEST(ColumnFilterEditor, Items)
{
    vxtest::SectionFixture f;
    f.folder.sql(QString("delete from s_town; insert into s_town (id, name) values (1, '%1'), (2, 'Омск');").arg(Moscow));
    const ColumnFilterList towns = ColumnFilterItems(0, Town);
    EXPECT_TRUE(towns.referenceTable);
    EXPECT_EQ(towns.shown, QStringList({"любое", "Москва", "Омск"}));
    EXPECT_EQ(FilterValueOfItem(towns, 1), Moscow);
    EXPECT_EQ(FilterValueOfItem(towns, 0), "");
    EXPECT_EQ(ItemOfFilterValue(towns, Moscow), 1);
    EXPECT_EQ(ItemOfFilterValue(towns, "Москва"), -1); // the table keeps the references
    EXPECT_EQ(ItemOfFilterValue(towns, "омск"), -1);   // names match exactly
    const ColumnFilterList saled = ColumnFilterItems(0, Saled);
    EXPECT_FALSE(saled.referenceTable);
    EXPECT_EQ(FilterValueOfItem(saled, 1), "1");
    EXPECT_EQ(FilterValueOfItem(saled, 2), "0");
    const ColumnFilterList pieces = ColumnFilterItems(8, 9); // "Шт."
    EXPECT_EQ(pieces.shown.value(1), "-");
    // Stored values are trimmed: the filter looks for "-", and a value kept
    // with its blanks still names the item.
    EXPECT_EQ(FilterValueOfItem(pieces, 1), "-");
    EXPECT_EQ(ItemOfFilterValue(pieces, " - "), 1);
    EXPECT_EQ(ItemOfFilterValue(pieces, "-"), 1);
    EXPECT_TRUE(ColumnFilterItems(0, Volume).shown.isEmpty()); // an edit column
    EXPECT_TRUE(ColumnFilterItems(0, 10).shown.isEmpty());     // no filter
    EXPECT_TRUE(ColumnFilterItems(0, 99).shown.isEmpty());
}

// The "-" of the completeness list finds the tyre ads stored with it, as the
// record operations store it (trimmed), and only those.
TEST(ColumnFilterEditor, DashFindsTheStoredDash)
{
    vxtest::SectionFixture f;
    const QString dash = f.addAd(8);
    const QString set = f.addAd(8);
    f.folder.sql(QString("update basetyre set compl = '-' where id = %1; update basetyre set compl = '1' where id = %2")
                     .arg(dash, set));
    const ColumnFilterList pieces = ColumnFilterItems(8, 9);
    vx::ResetFilterState();
    FilterValues[8][9] = FilterValueOfItem(pieces, 1);
    vx::CurrentSection = 8;
    vx::ApplyFilters();
    ASSERT_EQ(vx::SectionRows[8].size(), 1);
    EXPECT_EQ(vx::SectionRows[8][0].value(1), dash);
    vx::ResetFilterState();
}

// The text filter: typed text and Enter filter the ads; the edit shows the
// column's current value and keeps the focus while it is open.
TEST(ColumnFilterEditor, TextFilter)
{
    vxtest::GridMouseFixture f;
    f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.main.get()));
    FilterValues[0][Volume] = "2";
    f.clickMark(Volume);
    QLineEdit* edit = f.filterEdit();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), "2");
    EXPECT_EQ(f.shownOrder(), "ABC"); // the value is not applied before Enter
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 30000));
    edit->clear();
    QTest::keyClicks(edit, "16");
    EXPECT_EQ(FilterValues[0][Volume], "2");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(FilterValues[0][Volume], "16");
    EXPECT_EQ(f.shownOrder(), "AC");
    EXPECT_EQ(f.filterEdit(), edit);
    // The focus comes back to the open edit.
    f.grid()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 30000));
    // Closing gives the grid the focus; the filter stays.
    CloseColumnFilter();
    EXPECT_FALSE(f.filterEdit());
    EXPECT_TRUE(f.grid()->hasFocus());
    EXPECT_EQ(f.shownOrder(), "AC");
}

// The editors sit just below the header: the edit over its column, the list
// right-aligned with its column, at least 100 pixels wide.
TEST(ColumnFilterEditor, Placement)
{
    struct Case {
        int column, width;
        const char* editor;
        int editorWidth;
    } cases[] = {
        {Volume, 60, "PP", 60}, {Volume, 140, "PP", 140}, {Town, 60, "PP1", 100}, {Town, 140, "PP1", 140},
    };
    vxtest::GridMouseFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.column).arg(c.width).toStdString());
        f.grid()->setColumnWidth(c.column, c.width);
        f.clickMark(c.column);
        QWidget* e = f.grid()->findChild<QWidget*>(c.editor);
        ASSERT_TRUE(e);
        const QRect area = f.grid()->viewport()->geometry();
        const int right = area.left() + f.header()->cellRight(c.column);
        EXPECT_EQ(e->geometry().top(), area.top());
        EXPECT_EQ(e->width(), c.editorWidth);
        EXPECT_EQ(e->geometry().right() + 1, right);
        if (QString(c.editor) == "PP") {
            EXPECT_EQ(e->height(), 20);
        }
        EXPECT_EQ(e->font().family(), "Tahoma");
        EXPECT_EQ(e->font().pixelSize(), 12);
        CloseColumnFilter();
        f.grid()->setColumnWidth(c.column, 60);
    }
}

// The main window's close frees an open editor.
TEST(ColumnFilterEditor, ClosedWithTheWindow)
{
    vxtest::GridMouseFixture f;
    f.clickMark(Volume);
    ASSERT_TRUE(f.filterEdit());
    f.main->FormClose();
    EXPECT_FALSE(f.filterEdit());
    EXPECT_FALSE(FilterEditorOpen);
}

// Presses and releases outside the grids leave the open editor alone while the
// current section's last press in its grid was on the header, and the edit
// takes the focus back; once the current section's last grid press was on an
// ad, the next press anywhere closes it.
TEST(ColumnFilterEditor, PressesElsewhereCloseItOnlyAfterAPressOnAnAd)
{
    vxtest::GridMouseFixture f;
    f.main->SetupCategories();
    f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.main.get()));
    QPushButton* cars = f.main->SectionButtons[0];
    QPushButton* special = f.main->SectionButtons[1];
    // Section 1: a press on its (blank) row.
    QTest::mouseClick(special, Qt::LeftButton);
    ASSERT_EQ(CurrentSection, 1);
    f.main->grab(); // lays the page out
    QTest::mouseClick(f.grid(1)->viewport(), Qt::LeftButton, {}, f.grid(1)->cellRect(0, 2).center());
    ASSERT_EQ(Sorts[1].OldRowNo, 1);
    QTest::mouseClick(cars, Qt::LeftButton);
    ASSERT_EQ(CurrentSection, 0);
    f.main->grab();
    f.clickMark(Volume);
    const QPointer<QLineEdit> edit = f.filterEdit();
    ASSERT_TRUE(edit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 30000));

    const TFrmMain::SectionControls& cars0 = f.main->Sections[0];
    QWidget* elsewhere[] = {cars0.editFind, cars0.topPanel, cars0.countLabel, cars0.modeLabel, f.main->MainPanel,
        f.main->spSkinStatusPanel1, cars};
    for (QWidget* w : elsewhere) {
        SCOPED_TRACE(w->objectName().toStdString());
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        ASSERT_TRUE(edit);
        EXPECT_EQ(f.filterEdit(), edit);
        EXPECT_TRUE(FilterEditorOpen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 30000));
    }
    // The switch to section 1 happens on the release, after the editor was
    // spared; the next press goes by section 1's press on its row.
    QTest::mouseClick(special, Qt::LeftButton);
    ASSERT_EQ(CurrentSection, 1);
    EXPECT_EQ(f.filterEdit(), edit);
    QTest::mouseClick(f.main->Sections[1].editFind, Qt::LeftButton);
    EXPECT_FALSE(f.filterEdit());
    EXPECT_FALSE(FilterEditorOpen);
}
