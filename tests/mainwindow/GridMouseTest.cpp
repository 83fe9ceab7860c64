#include "mainwindow/GridMarks.h"
#include "mainwindow/GridMouse.h"

#include "GridMouseFixture.h"

#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <vector>

using namespace vx;

namespace {

// Section 0: column 5 "Тип двигателя", 6 "Объем" and 8 "Год" have filters,
// 9 is the town list, 10 the price without a filter; 16 is the filler.
constexpr int Engine = 5, Volume = 6, Year = 8, Town = 9, Price = 10;

enum class Where {
    Inside,        // press and release well inside the cell
    Last18,        // press and release in the cell's last 18 pixels, left of the mark
    ReleaseBeside, // press inside, release inside the column two to the right
    LeftEdge,      // press and release at the cell's left border
    Filler,        // on the filler column
};
struct Click {
    int column;
    Where where = Where::Inside;
    bool shift = false;
};

void click(vxtest::GridMouseFixture& f, const Click& c)
{
    TSectionHeader* h = f.header();
    const Qt::KeyboardModifiers mods = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
    const int y = f.middle();
    QPoint at = f.sortPoint(c.column);
    QPoint to = at;
    switch (c.where) {
    case Where::Inside:
        break;
    case Where::Last18:
        at = to = {h->cellRight(c.column) - 17, y};
        break;
    case Where::ReleaseBeside:
        to = f.sortPoint(c.column + 2);
        break;
    case Where::LeftEdge:
        at = to = {h->cellLeft(c.column) + 3, y};
        break;
    case Where::Filler:
        at = to = {h->cellLeft(f.grid()->columnCount() - 1), y};
        break;
    }
    QTest::mousePress(f.headerArea(), Qt::LeftButton, mods, at);
    QTest::mouseRelease(f.headerArea(), Qt::LeftButton, mods, to);
}

} // namespace

// Clicks on the header cells as the user makes them: what the section's sort
// entries and ORDER BY text become and the order the grid then shows.
TEST(GridMouse, HeaderClicksSortTheSection)
{
    const QString asc6 = PackHexTriple(Volume, 0, 0), desc6 = PackHexTriple(Volume, 1, 1);
    const QString asc8 = PackHexTriple(Year, 0, 0), desc8 = PackHexTriple(Year, 1, 1);
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        QStringList entries;
        QString field;
        QString order; // A: 16/2005, B: 20/2001, C: 16/2010
    } cases[] = {
        {"one click", {{Volume}}, {asc6}, "volume Asc, bs.id Asc", "ACB"},
        {"second click", {{Volume}, {Volume}}, {desc6}, "volume Desc, bs.id Asc", "BAC"},
        {"third click", {{Volume}, {Volume}, {Volume}}, {}, "bs.id Asc", "ABC"},
        {"shift, shift", {{Volume, Where::Inside, true}, {Year, Where::Inside, true}}, {asc6, asc8},
            "volume Asc ,ayear Asc, bs.id Asc", "ACB"},
        {"plain click after shift clicks", {{Volume, Where::Inside, true}, {Year, Where::Inside, true}, {Year}},
            {desc8}, "ayear Desc, bs.id Asc", "CAB"},
        {"shift click flips its own column",
            {{Volume, Where::Inside, true}, {Year, Where::Inside, true}, {Volume, Where::Inside, true}},
            {desc6, asc8}, "volume Desc ,ayear Asc, bs.id Asc", "BAC"},
        {"shift adds after a plain click", {{Year}, {Volume, Where::Inside, true}}, {asc8, asc6},
            "ayear Asc ,volume Asc, bs.id Asc", "BAC"},
        {"last 18 pixels", {{Volume, Where::Last18}}, {}, "bs.id Asc", "ABC"},
        {"last 18 pixels keep a sort", {{Year}, {Volume, Where::Last18}}, {asc8}, "ayear Asc, bs.id Asc", "BAC"},
        {"released in another column", {{Volume, Where::ReleaseBeside}}, {}, "bs.id Asc", "ABC"},
        {"left border", {{Volume, Where::LeftEdge}}, {}, "bs.id Asc", "ABC"},
        {"filler", {{Volume, Where::Filler}}, {}, "bs.id Asc", "ABC"},
        {"filter mark", {}, {}, "bs.id Asc", "ABC"},
    };
    vxtest::GridMouseFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SortOrderLists[0].clear();
        Sorts[0].field = "bs.id Asc";
        LoadSection(0);
        ASSERT_EQ(f.shownOrder(), "ABC");
        for (const Click& k : c.clicks)
            click(f, k);
        if (c.clicks.empty()) { // the mark opens the editor and never sorts
            f.clickMark(Volume);
            f.clickMark(Volume);
        }
        EXPECT_EQ(SortOrderLists[0], c.entries);
        EXPECT_EQ(Sorts[0].field, c.field);
        EXPECT_EQ(f.shownOrder(), c.order);
        EXPECT_FALSE(FilterEditorOpen);
    }
}

// The marks of a header cell come from the grid's own section, whichever
// section is shown, also for a column the shown section does not have.
TEST(GridMouse, HeaderMarksFollowTheGridsOwnSection)
{
    vxtest::SectionFixture f; // the sections' descriptors
    CurrentSection = 0;
    struct Case {
        int section, column, pressed;
        QStringList sorts;
        bool rows;
        int filter;
        QVector<int> sort;
    } cases[] = {
        {0, 1, -1, {}, true, MarkFilter, {}},
        {12, 1, -1, {}, true, -1, {}}, // "№" of section 12 has no filter, that of section 0 has
        {12, 2, -1, {}, true, -1, {}},
        {12, 3, -1, {}, true, MarkFilter, {}},
        {4, 12, -1, {}, true, -1, {}}, // past the end of section 4's columns
        {0, Price, -1, {}, true, -1, {}},
        {0, Volume, Volume, {}, true, MarkFilterPressed, {}},
        {0, Volume, Year, {}, true, MarkFilter, {}},
        {0, Volume, -1, {PackHexTriple(Volume, 1, 1)}, true, MarkFilter, {MarkSortDescending}},
        {0, Volume, -1, {PackHexTriple(Volume, 0, 0)}, true, MarkFilter, {MarkSortAscending}},
        {0, Volume, -1, {PackHexTriple(Volume, 0, 0)}, false, MarkFilter, {}}, // no rows, no sort marks
        {0, Year, -1, {PackHexTriple(Volume, 0, 0), PackHexTriple(Year, 1, 1)}, true, MarkFilter, {MarkSortDescending}},
        {0, Town, -1, {PackHexTriple(Volume, 0, 0)}, true, MarkFilter, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("section %1 column %2").arg(c.section).arg(c.column).toStdString());
        SortOrderLists[c.section] = c.sorts;
        SectionRows[c.section].clear();
        if (c.rows)
            SectionRows[c.section] << QStringList(ColumnConverts[c.section].size(), "1");
        const HeaderCellMarks m = HeaderMarks(c.section, c.column, c.pressed);
        EXPECT_EQ(m.filter, c.filter);
        EXPECT_EQ(m.sort, c.sort);
        SortOrderLists[c.section].clear();
        SectionRows[c.section].clear();
    }
}

// The zones of a header cell from 100 to 160.
TEST(GridMouse, HeaderZones)
{
    const std::pair<int, HeaderZone> cases[] = {
        {100, HeaderZone::LeftEdge}, {105, HeaderZone::LeftEdge}, {106, HeaderZone::Inside},
        {143, HeaderZone::Inside}, {144, HeaderZone::FilterMark}, {155, HeaderZone::FilterMark},
        {156, HeaderZone::RightEdge}, {159, HeaderZone::RightEdge},
    };
    for (const auto& [x, zone] : cases)
        EXPECT_EQ(HeaderZoneAt(x, 100, 160), zone) << x;
    EXPECT_TRUE(SortsAt(142, 160));
    EXPECT_FALSE(SortsAt(143, 160));
}

// Press and release sequences on the header marks and elsewhere: which editor
// is open afterwards and over which column.
TEST(GridMouse, FilterMarksOpenAndCloseTheEditor)
{
    enum Act { Mark, Sort, Row, OnEditor, Elsewhere, MarkToBeside, Edge };
    struct Step {
        Act act;
        int column = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* editor; // "PP", "PP1" or "" for none
        int column;
    } cases[] = {
        {"edit column", {{Mark, Volume}}, "PP", Volume},
        {"list column", {{Mark, Town}}, "PP1", Town},
        {"same mark twice", {{Mark, Volume}, {Mark, Volume}}, "", 0},
        {"same mark three times", {{Mark, Volume}, {Mark, Volume}, {Mark, Volume}}, "PP", Volume},
        {"another column's mark", {{Mark, Volume}, {Mark, Town}}, "PP1", Town},
        {"back to the first", {{Mark, Volume}, {Mark, Town}, {Mark, Volume}}, "PP", Volume},
        {"press on an ad", {{Mark, Volume}, {Row}}, "", 0},
        {"press on an ad, then the mark", {{Mark, Volume}, {Row}, {Mark, Volume}}, "PP", Volume},
        {"press elsewhere in the window keeps it", {{Mark, Town}, {Elsewhere}}, "PP1", Town},
        {"press on the edit", {{Mark, Volume}, {OnEditor}}, "PP", Volume},
        {"press on the combo", {{Mark, Town}, {OnEditor}}, "PP1", Town},
        {"sorting keeps it", {{Mark, Volume}, {Sort, Year}}, "PP", Volume},
        {"mark released in another column", {{Mark, Volume}, {MarkToBeside, Volume}}, "", 0},
        {"mark released in another column opens nothing", {{MarkToBeside, Volume}}, "", 0},
        {"a border click closes", {{Mark, Volume}, {Edge, Year}}, "", 0},
        {"a border click opens nothing", {{Edge, Volume}}, "", 0},
        {"a border click after a mark released beside opens nothing", {{MarkToBeside, Volume}, {Edge, Volume}}, "", 0},
        {"column without a filter", {{Mark, Price}}, "", 0},
    };
    vxtest::GridMouseFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGridState();
        Sorts[0] = {};
        for (const Step& s : c.steps) {
            switch (s.act) {
            case Mark:
                f.clickMark(s.column);
                break;
            case Sort:
                f.clickHeader(f.sortPoint(s.column));
                break;
            case Row:
                QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, f.grid()->cellRect(1, 2).center());
                break;
            case OnEditor: {
                QWidget* e = f.filterEdit() ? static_cast<QWidget*>(f.filterEdit()) : f.filterCombo();
                ASSERT_TRUE(e);
                QTest::mousePress(e, Qt::LeftButton, {}, QPoint(5, 5));
                QTest::mouseRelease(e, Qt::LeftButton, {}, QPoint(5, 5));
                if (f.filterCombo() && f.filterCombo()->view()->isVisible())
                    f.filterCombo()->hidePopup();
                break;
            }
            case Elsewhere:
                QTest::mouseClick(f.main->Sections[0].modeLabel, Qt::LeftButton);
                break;
            case MarkToBeside:
                QTest::mousePress(f.headerArea(), Qt::LeftButton, {}, f.markPoint(s.column));
                QTest::mouseRelease(f.headerArea(), Qt::LeftButton, {}, f.markPoint(s.column + 2));
                break;
            case Edge:
                f.clickHeader({f.header()->cellLeft(s.column) + 2, f.middle()});
                break;
            }
        }
        const QString editor = c.editor;
        EXPECT_EQ(f.filterEdit() != nullptr, editor == "PP");
        EXPECT_EQ(f.filterCombo() != nullptr, editor == "PP1");
        EXPECT_EQ(FilterEditorOpen, !editor.isEmpty());
        if (!editor.isEmpty()) {
            EXPECT_EQ(FilterColumn, c.column);
        }
        EXPECT_EQ(f.header()->pressedColumn(), -1); // every release shows the mark released
        CloseColumnFilter();
    }
}

// A column is sized by dragging its border, never narrower than the first 8
// characters of its caption plus 16 pixels; not while a filter editor is open
// and not from the filler.
TEST(GridMouse, ColumnSizingByDrag)
{
    enum From { RightBorder, NextLeftBorder, Filler };
    struct Case {
        const char* name;
        int column;
        From from;
        int dx;
        bool editorOpen;
        int width; // -1: the caption's minimum
    } cases[] = {
        {"wider", Year, RightBorder, 30, false, 130},
        {"narrower", Year, RightBorder, -5, false, 95},
        {"stops at the caption", Volume, RightBorder, -200, false, -1},
        {"long caption stops at 8 characters", Engine, RightBorder, -200, false, -1},
        {"from the next column's left border", Volume, NextLeftBorder, -200, false, -1},
        {"from the next column's left border, wider", Volume, NextLeftBorder, 25, false, 125},
        {"editor open", Volume, RightBorder, 30, true, 100},
        {"editor open, narrower", Volume, RightBorder, -30, true, 100},
        {"over the filler", 15, Filler, 30, false, 100},
        {"over the filler, narrower", 15, Filler, -30, false, 100},
    };
    vxtest::GridMouseFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.grid()->setColumnWidth(c.column, 100);
        if (c.editorOpen)
            f.clickMark(Town);
        ASSERT_EQ(FilterEditorOpen, c.editorOpen);
        TSectionHeader* h = f.header();
        QPoint at(h->cellRight(c.column) - 1, f.middle());
        if (c.from == NextLeftBorder)
            at.rx() = h->cellLeft(c.column + 1) + 1;
        if (c.from == Filler)
            at.rx() = h->cellRight(c.column);
        const QPoint to = at + QPoint(c.dx, 0);
        QTest::mousePress(f.headerArea(), Qt::LeftButton, {}, at);
        QTest::mouseMove(f.headerArea(), at + QPoint(c.dx / 2, 0));
        QTest::mouseMove(f.headerArea(), to);
        QTest::mouseRelease(f.headerArea(), Qt::LeftButton, {}, to);
        const int minimum = MinimumColumnWidth(f.grid()->fontMetrics(), ColumnCaptions[0][c.column]);
        EXPECT_EQ(f.grid()->columnWidth(c.column), c.width < 0 ? minimum : c.width);
        EXPECT_EQ(f.grid()->columnWidth(f.grid()->columnCount() - 1), 1);
        EXPECT_TRUE(SortOrderLists[0].isEmpty()); // sizing never sorts
        CloseColumnFilter();
        f.grid()->setColumnWidth(c.column, 60);
    }
    // The minimum is the start of the caption: "Тип двиг" plus 16.
    EXPECT_EQ(MinimumColumnWidth(f.grid()->fontMetrics(), "Тип двигателя"),
        f.grid()->fontMetrics().horizontalAdvance("Тип двиг") + 16);
}

// A double click on a header border leaves the column as it is: a column is
// sized only by dragging, never fitted to its texts.
TEST(GridMouse, HeaderDoubleClickKeepsTheWidth)
{
    vxtest::GridMouseFixture f;
    const int widths[] = {200, 70};
    for (int w : widths) {
        f.grid()->setColumnWidth(Volume, w);
        QTest::mouseDClick(f.headerArea(), Qt::LeftButton, {}, {f.header()->cellRight(Volume) - 1, f.middle()});
        EXPECT_EQ(f.grid()->columnWidth(Volume), w);
        EXPECT_TRUE(SortOrderLists[0].isEmpty());
    }
}

// A left or right press on an ad selects its cell, except on the filler,
// which never becomes the current cell; a right press on an ad closes an
// open filter editor as a left one does.
TEST(GridMouse, PressesSelectCellsButNeverTheFiller)
{
    struct Case {
        Qt::MouseButton button;
        int row, column;
        int currentRow, currentColumn;
    } cases[] = {
        {Qt::LeftButton, 1, 3, 1, 3},
        {Qt::RightButton, 2, 4, 2, 4},
        {Qt::LeftButton, 2, 16, 0, 2},
        {Qt::RightButton, 1, 16, 0, 2},
    };
    vxtest::GridMouseFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2/%3").arg(c.button).arg(c.row).arg(c.column).toStdString());
        f.grid()->setCurrentCell(0, 2);
        f.clickMark(Volume);
        ASSERT_TRUE(FilterEditorOpen);
        // The filler is one pixel wide: its cell rectangle, less the grid line, is empty.
        const QPoint at(f.header()->cellLeft(c.column), f.grid()->cellRect(c.row, 0).center().y());
        QTest::mouseClick(f.grid()->viewport(), c.button, {}, at);
        EXPECT_EQ(f.grid()->currentRow(), c.currentRow);
        EXPECT_EQ(f.grid()->currentColumn(), c.currentColumn);
        EXPECT_FALSE(FilterEditorOpen);
        EXPECT_EQ(Sorts[0].OldRowNo, c.row + 1);
        CloseColumnFilter();
    }
}

// The keys that move the current cell stop at the last data column.
TEST(GridMouse, KeysNeverReachTheFiller)
{
    const std::pair<int, Qt::Key> cases[] = {{15, Qt::Key_Right}, {3, Qt::Key_End}, {14, Qt::Key_Tab}};
    vxtest::GridMouseFixture f;
    f.grid()->setFocus();
    for (const auto& [from, key] : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(from).arg(key).toStdString());
        f.grid()->setCurrentCell(1, from);
        QTest::keyClick(f.grid(), key);
        QTest::keyClick(f.grid(), key);
        EXPECT_LE(f.grid()->currentColumn(), 15);
        EXPECT_NE(f.grid()->currentColumn(), -1);
    }
}

// The header, its marks and the open editors, written to VX_SHOT_DIR.
TEST(GridMouse, Screenshots)
{
    vxtest::GridMouseFixture f;
    click(f, {Volume});
    click(f, {Year, Where::Inside, true});
    click(f, {Year, Where::Inside, true});
    QTest::mousePress(f.headerArea(), Qt::LeftButton, {}, f.markPoint(Town));
    EXPECT_EQ(f.header()->pressedColumn(), Town);
    f.shoot("grid_header_marks.png");
    QTest::mouseRelease(f.headerArea(), Qt::LeftButton, {}, f.markPoint(Town));
    ASSERT_TRUE(f.filterCombo());
    f.shoot("grid_filter_combo.png");
    f.clickMark(Volume);
    ASSERT_TRUE(f.filterEdit());
    QTest::keyClicks(f.filterEdit(), "16");
    f.shoot("grid_filter_edit.png");
}

namespace {

// Whether the header picture shows the mark with its top left corner at a
// point: every opaque pixel of the mark is there.
bool showsMark(const QImage& header, QPoint at, int mark)
{
    const QImage m = ImageList1(mark).toImage().convertToFormat(QImage::Format_ARGB32);
    if (m.isNull())
        return false;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (qAlpha(m.pixel(x, y)) == 255 && header.pixel(at + QPoint(x, y)) != m.pixel(x, y))
                return false;
    return true;
}

} // namespace

// The header paints the filter mark at the cell's right - 15 and the sort
// marks at its left + 2, one pixel below the top, from the grid's own section
// whichever section is current.
TEST(GridMouse, HeaderPaintsItsSectionsMarks)
{
    struct Case {
        int column;
        bool filter;
        int sort; // -1: none
    } cases[] = {
        {Volume, true, MarkSortDescending}, {Year, true, MarkSortAscending},
        {Price, false, -1}, // section 12's column 10 has a filter
        {1, true, -1},      // section 12's columns 1 and 2 have none
        {2, true, -1},
    };
    vxtest::GridMouseFixture f;
    SortOrderLists[0] = {PackHexTriple(Volume, 1, 1), PackHexTriple(Year, 0, 0)};
    CurrentSection = 12;
    const QImage image = f.header()->grab().toImage();
    CurrentSection = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        TSectionHeader* h = f.header();
        EXPECT_EQ(showsMark(image, {h->cellRight(c.column) - 15, 1}, MarkFilter), c.filter);
        EXPECT_EQ(showsMark(image, {h->cellLeft(c.column) + 2, 1}, MarkSortAscending), c.sort == MarkSortAscending);
        EXPECT_EQ(showsMark(image, {h->cellLeft(c.column) + 2, 1}, MarkSortDescending), c.sort == MarkSortDescending);
    }
    // Pressed, the mark is the lighter one.
    QTest::mousePress(f.headerArea(), Qt::LeftButton, {}, f.markPoint(Volume));
    const QImage pressed = f.header()->grab().toImage();
    EXPECT_TRUE(showsMark(pressed, {f.header()->cellRight(Volume) - 15, 1}, MarkFilterPressed));
    EXPECT_TRUE(showsMark(pressed, {f.header()->cellRight(Year) - 15, 1}, MarkFilter));
    QTest::mouseRelease(f.headerArea(), Qt::LeftButton, {}, f.markPoint(Volume));
    EXPECT_TRUE(showsMark(f.header()->grab().toImage(), {f.header()->cellRight(Volume) - 15, 1}, MarkFilter));
}
