// The history grid on screen: its drawing, the mouse rules of the header and
// the node column, column dragging, sizing and the column menu, the keys, the
// C table a plug-in drives it with, and the factory for every section.
#include "plugins/GridComplex.h"
#include "plugins/HistoryGridApi.h"

#include "platform/Skin.h"
#include "sections/ColumnTemplates.h"
#include "sections/DM.h"
#include "sections/SectionSql.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

using vx::TGridComplex;
using vx::TGridExt;
using vx::TGridExtView;

QString shotsDir()
{
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    return QStringLiteral("/tmp/shots");
}

// Section 0 with three ads: 12 with two copies, 40 with one, 41 with none.
// The grid is the factory's, with the shipped skin, shown offscreen.
class GridViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dm.DB1.open(folder.dbPath()));
        vx::setDtModMain(&dm);
        for (int k = 0; k < vx::SectionCount; ++k) {
            vx::SetSectionSql(k);
            vx::FillSectionTemplates(k);
        }
        folder.sql("INSERT INTO autobase (id, origcode, volume, datein, local_param) VALUES "
                   "(12, 'K-12', '1500', '41718,5', 'add'), (40, 'K-40', '2000', '41719,25', 'edt'), "
                   "(41, 'K-41', '1800', '41720,75', 'add');"
                   "INSERT INTO autobase_res (id, par_id, pr, dateres, origcode, volume) VALUES "
                   "(100, 12, 'add', '41718,5', 'K-12', '1400'), (101, 12, 'edt', '41718,6', 'K-12b', '1500'), "
                   "(102, 40, 'add', '41719,25', 'K-40', '2000');");
        ASSERT_TRUE(skin.loadFromFile(folder.file("Skins/first/skin.ini")));
        complex = vx::CreateHistoryGrid(0, &skin);
        complex->resize(900, 300);
        complex->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(complex));
        grid().SetConnection(dm.DB1.handle());
        grid().SetActive(true);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        vx::FreeHistoryGrids();
        vx::setDtModMain(nullptr);
    }

    TGridExt& grid() { return complex->Grid(); }
    TGridExtView* view() { return complex->view(); }

    // The grid column that shows the column with this header caption; -1 when hidden.
    int gridColumnOf(const QString& caption)
    {
        for (int i = 0; i < grid().RealcolCount(); ++i)
            if (grid().Column(i)->HeaderName == caption)
                return grid().GridColumnOf(i);
        return -1;
    }
    int columnOf(const QString& caption)
    {
        for (int i = 0; i < grid().RealcolCount(); ++i)
            if (grid().Column(i)->HeaderName == caption)
                return i;
        return -1;
    }
    // A point inside cell (p, r), dx pixels from the cell's left edge.
    QPoint at(int p, int r, int dx = -1)
    {
        const QRect rect = view()->cellRect(p, r);
        EXPECT_FALSE(rect.isEmpty()) << p << "," << r;
        return QPoint(dx < 0 ? rect.center().x() : rect.left() + dx, rect.center().y());
    }
    void click(const QPoint& pos, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(view(), Qt::LeftButton, mods, pos);
        QTest::mouseRelease(view(), Qt::LeftButton, mods, pos);
    }
    // A left press, moves through the points and a release at the last.
    void drag(const QPoint& from, const QList<QPoint>& through)
    {
        QTest::mousePress(view(), Qt::LeftButton, {}, from);
        for (const QPoint& p : through)
            QTest::mouseMove(view(), p);
        QTest::mouseRelease(view(), Qt::LeftButton, {}, through.isEmpty() ? from : through.last());
    }
    // The ids of the rows as shown.
    QList<int> rowIds()
    {
        QList<int> ids;
        for (int r = 1; r < grid().RowCount(); ++r)
            ids << grid().Row(r)->SelfIdent;
        return ids;
    }
    QStringList headers()
    {
        QStringList h;
        for (const QString& f : grid().VisibleFields())
            h << grid().Column(f.toInt())->HeaderName;
        return h;
    }

    vxtest::TestFolder folder;
    vx::TDtModMain dm;
    vx::SkinData skin;
    vxtest::ScriptedMessages boxes;
    TGridComplex* complex = nullptr;
};

// One suite per group of rules, each a process of its own.
class GridViewDrag : public GridViewFixture {};
class GridViewHeader : public GridViewFixture {};
class GridViewKeys : public GridViewFixture {};
class GridViewMenu : public GridViewFixture {};
class GridViewNodes : public GridViewFixture {};
class GridViewPaint : public GridViewFixture {};
class GridViewSizing : public GridViewFixture {};
class GridViewTable : public GridViewFixture {};

// ---------------------------------------------------------------- factory

TEST(GridViewFactory, EverySectionGetsItsConfiguredSkinnedGrid)
{
    vxtest::TestFolder folder;
    vx::TDtModMain dm;
    ASSERT_TRUE(dm.DB1.open(folder.dbPath()));
    vx::setDtModMain(&dm);
    vx::SkinData skin;
    ASSERT_TRUE(skin.loadFromFile(folder.file("Skins/first/skin.ini")));
    for (int k = 0; k < vx::SectionCount; ++k) {
        vx::SetSectionSql(k);
        vx::FillSectionTemplates(k);
    }
    for (int k = 0; k < vx::SectionCount; ++k) {
        SCOPED_TRACE(k);
        TGridComplex* c = vx::CreateHistoryGrid(k, &skin);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->parent(), nullptr); // the application's, not a window's
        TGridExt& g = c->Grid();
        // The node column in front, then one column per template.
        EXPECT_EQ(g.RealcolCount(), vx::SectionTemplates[k].size() + 1);
        EXPECT_TRUE(g.NodeFieldEnabled());
        EXPECT_TRUE(g.IsNodeColumn(0));
        EXPECT_EQ(g.GridColumnWidth(0), 20);
        EXPECT_EQ(g.NodeFieldWidth, 40);
        EXPECT_EQ(g.GridColumnWidth(g.ColCount() - 1), 1); // the filler
        EXPECT_FALSE(g.Active());
        EXPECT_EQ(g.Connection(), nullptr);
        // The skin and the bars' skin elements.
        EXPECT_EQ(c->styleSheet(), skin.styleSheet());
        EXPECT_EQ(c->verticalBar()->property(vx::SkinElementProperty).toString(), "vx_vscrollbar");
        EXPECT_EQ(c->horizontalBar()->property(vx::SkinElementProperty).toString(), "bothhscrollbar");
        EXPECT_TRUE(c->view()->columnMenu());
        ASSERT_TRUE(c->table());
        EXPECT_EQ(c->table()->widget, static_cast<QWidget*>(c));
        // Every section's queries run on the shipped schema: an empty
        // section gives the placeholder row.
        g.SetConnection(dm.DB1.handle());
        ASSERT_NO_THROW(g.SetActive(true));
        ASSERT_EQ(g.RowCount(), 2);
        EXPECT_EQ(g.Row(1)->RowType, vx::rtSilent);
    }
    // Sections 12 and 13 have only the node column.
    EXPECT_TRUE(vx::SectionTemplates[12].isEmpty());
    vx::FreeHistoryGrids();
    vx::setDtModMain(nullptr);
}

// ---------------------------------------------------------------- header clicks

TEST_F(GridViewHeader, HeaderClicksCycleTheSortAndCtrlKeepsTheOthers)
{
    const QString code = QStringLiteral("     Код заказа");
    const QString volume = QStringLiteral("Объем");
    ASSERT_GT(gridColumnOf(code), 0);
    ASSERT_GT(gridColumnOf(volume), 0);
    auto dir = [&](const QString& caption) { return grid().Column(columnOf(caption))->SortDirection; };
    EXPECT_EQ(rowIds(), (QList<int> {12, 40, 41}));

    click(at(gridColumnOf(code), 0));
    EXPECT_EQ(dir(code), vx::csDesc);
    EXPECT_EQ(rowIds(), (QList<int> {41, 40, 12}));
    click(at(gridColumnOf(code), 0));
    EXPECT_EQ(dir(code), vx::csAsc);
    EXPECT_EQ(rowIds(), (QList<int> {12, 40, 41}));

    // Ctrl adds the second column after the first.
    click(at(gridColumnOf(volume), 0), Qt::ControlModifier);
    EXPECT_EQ(dir(code), vx::csAsc);
    EXPECT_EQ(dir(volume), vx::csDesc);
    EXPECT_EQ(grid().SortList(), (QList<int> {columnOf(code), columnOf(volume)}));

    // A plain click starts over with the clicked column alone, going on
    // from its own direction.
    click(at(gridColumnOf(volume), 0));
    EXPECT_EQ(dir(code), vx::csNone);
    EXPECT_EQ(dir(volume), vx::csAsc);
    EXPECT_EQ(grid().SortList(), (QList<int> {columnOf(volume)}));
    EXPECT_EQ(rowIds(), (QList<int> {12, 41, 40}));
}

TEST_F(GridViewHeader, ASortClickNeedsTheSameHeaderAndTheSameX)
{
    const int code = gridColumnOf(QStringLiteral("     Код заказа"));
    const int volume = gridColumnOf(QStringLiteral("Объем"));
    struct Case {
        const char* what;
        QPoint press, release;
        bool sorts;
        bool sortedCleared;
    };
    const QPoint p = at(code, 0, 30);
    const QList<Case> cases = {
        {"same place", p, p, true, false},
        {"moved down only", p, p + QPoint(0, 5), true, false},
        {"moved one pixel aside", p, p + QPoint(1, 0), false, false},
        {"released on another header", p, at(volume, 0, 30), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid().SetActive(true); // sets the sorted flag again
        const vx::TColumnSort before = grid().Column(grid().ColumnAt(code))->SortDirection;
        QTest::mousePress(view(), Qt::LeftButton, {}, c.press);
        QTest::mouseRelease(view(), Qt::LeftButton, {}, c.release);
        const bool sorted = grid().Column(grid().ColumnAt(code))->SortDirection != before;
        EXPECT_EQ(sorted, c.sorts);
        if (c.sortedCleared) {
            EXPECT_FALSE(grid().Sorted());
        }
    }
}

TEST_F(GridViewNodes, ThePressedNodeGlyphOpensAndClosesTheCopies)
{
    auto rowOf = [&](int id) { return int(rowIds().indexOf(id)) + 1; };
    ASSERT_EQ(grid().RowCount(), 4);
    click(at(2, 3));
    ASSERT_EQ(view()->currentColumn(), 2);
    click(at(0, rowOf(12)));
    EXPECT_EQ(grid().Row(rowOf(12))->NodeState, vx::nsExpanded);
    EXPECT_EQ(rowIds(), (QList<int> {12, 100, 101, 40, 41}));
    EXPECT_EQ(grid().Row(2)->RowType, vx::rtNode);

    // A master row without copies stays closed and shows the zero glyph.
    click(at(0, rowOf(41)));
    EXPECT_EQ(grid().Row(rowOf(41))->NodeState, vx::nsCollapsed);
    EXPECT_EQ(grid().NodeGlyph(rowOf(41)), "o");

    // A press on one row and a release on another does nothing; nor does a
    // click on a history row.
    QTest::mousePress(view(), Qt::LeftButton, {}, at(0, rowOf(40)));
    QTest::mouseRelease(view(), Qt::LeftButton, {}, at(0, rowOf(41)));
    EXPECT_EQ(grid().Row(rowOf(40))->NodeState, vx::nsCollapsed);
    click(at(0, 2));
    EXPECT_EQ(grid().RowCount(), 6);

    click(at(0, rowOf(12)));
    EXPECT_EQ(rowIds(), (QList<int> {12, 40, 41}));
    // The node column never takes the selection.
    EXPECT_EQ(view()->currentColumn(), 2);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(GridViewNodes, MouseWorkIsIgnoredWhileTheGridLoads)
{
    const int code = gridColumnOf(QStringLiteral("     Код заказа"));
    const QPoint header = at(code, 0);
    const QPoint next = at(code + 1, 0);
    const QPoint glyph = at(0, 1);
    // While the load runs (its progress is reported), clicks on a header
    // and on a node glyph, double clicks and drags do nothing.
    bool clicked = false;
    grid().OnProgress = [&](int, int) {
        if (clicked)
            return;
        clicked = true;
        EXPECT_TRUE(grid().Busy());
        click(header);
        click(glyph);
        QTest::mouseDClick(view(), Qt::LeftButton, {}, header);
        QTest::mousePress(view(), Qt::LeftButton, {}, header);
        QTest::mouseMove(view(), next);
        QTest::mouseRelease(view(), Qt::LeftButton, {}, next);
    };
    grid().SetActive(false);
    grid().SetActive(true);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(grid().Column(grid().ColumnAt(code))->SortDirection, vx::csNone);
    EXPECT_EQ(grid().Row(1)->NodeState, vx::nsCollapsed);
    EXPECT_FALSE(grid().Dragging());
}

// ---------------------------------------------------------------- dragging

TEST_F(GridViewDrag, ADragMovesTheDraggedColumnAlsoWithAHiddenColumn)
{
    // A hidden column before the dragged one: the dragged column's place
    // among the shown columns differs from its place in Fields.
    const QString hidden = headers().at(1);
    grid().SetColumnVisible(columnOf(hidden), false);
    ASSERT_EQ(gridColumnOf(hidden), -1);
    const QStringList before = headers();
    const QString dragged = before.at(1);
    const QString target = before.at(3);
    const int from = 1;
    const int to = 3;
    drag(at(from, 0), {at(from, 0, 10), at(2, 0), at(to, 0)});
    QStringList expected = before;
    expected.move(from, to);
    EXPECT_EQ(headers(), expected);
    // The dragged column's own Fields entry went next to the target's, so
    // showing the hidden column again puts it where it was among the others.
    const QStringList fields = grid().Fields();
    const int draggedAt = fields.indexOf(QString::number(columnOf(dragged)));
    const int targetAt = fields.indexOf(QString::number(columnOf(target)));
    EXPECT_EQ(std::abs(draggedAt - targetAt), 1);
    grid().SetColumnVisible(columnOf(hidden), true);
    EXPECT_EQ(gridColumnOf(hidden), 1);
    // No marks are left behind.
    for (int i = 0; i < grid().RealcolCount(); ++i) {
        EXPECT_FALSE(grid().Column(i)->BaseColumn);
        EXPECT_NE(grid().Column(i)->Kind, vx::ckDest);
    }
}

TEST_F(GridViewDrag, RefusedDrops)
{
    const int last = grid().ColCount() - 2;
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const QList<Case> cases = {
        {"onto the node column", [&] { drag(at(2, 0), {at(1, 0), at(0, 0)}); }},
        {"onto the filler", [&] {
             view()->setLeftColumn(last - 2);
             const QRect filler = view()->cellRect(last + 1, 0);
             drag(at(last - 1, 0), {at(last, 0), QPoint(filler.left(), filler.center().y())});
         }},
        {"without passing another column since the load", [&] {
             // Press and release on one column with the mouse moved only down:
             // the drop has no other column passed, the sorted flag stays.
             QTest::mousePress(view(), Qt::LeftButton, {}, at(2, 0));
             QTest::mouseRelease(view(), Qt::LeftButton, {}, at(3, 0));
         }},
        {"dragging the node column", [&] { drag(at(0, 0), {at(1, 0), at(2, 0)}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid().SetActive(true);
        view()->setLeftColumn(0);
        const QStringList fields = grid().Fields();
        const QStringList visible = grid().VisibleFields();
        c.act();
        EXPECT_EQ(grid().Fields(), fields);
        EXPECT_EQ(grid().VisibleFields(), visible);
        EXPECT_FALSE(grid().Dragging());
    }
}

TEST_F(GridViewDrag, ADoubleClickDropsTheDragMarks)
{
    // Marks left over from a drag whose release never came.
    ASSERT_TRUE(grid().BeginColumnDrag(2));
    grid().DragOver(3);
    ASSERT_TRUE(grid().Column(grid().ColumnAt(2))->BaseColumn);
    ASSERT_EQ(grid().Column(grid().ColumnAt(3))->Kind, vx::ckDest);
    const QPoint pos = at(5, 1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, view()->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(view(), &dbl);
    for (int p = 0; p < grid().ColCount() - 1; ++p) {
        EXPECT_FALSE(grid().Column(grid().ColumnAt(p))->BaseColumn) << p;
        EXPECT_NE(grid().Column(grid().ColumnAt(p))->Kind, vx::ckDest) << p;
    }
    EXPECT_EQ(view()->pressedHeaderColumn(), -1);
}

// ---------------------------------------------------------------- sizing

TEST_F(GridViewSizing, SizingAColumnAtItsBorder)
{
    const QRect cell = view()->cellRect(2, 0);
    const int column = grid().ColumnAt(2);
    const int width = grid().Column(column)->Width;
    const QPoint border(cell.right() + 1, cell.center().y());
    drag(border, {border + QPoint(15, 0), border + QPoint(30, 0)});
    EXPECT_EQ(grid().Column(column)->Width, width + 30);
    EXPECT_EQ(grid().GridColumnWidth(2), width + 30);
    // The node column springs back to the node width (40 in the history grid).
    const QRect node = view()->cellRect(0, 0);
    const QPoint nodeBorder(node.right() + 1, node.center().y());
    drag(nodeBorder, {nodeBorder + QPoint(25, 0)});
    EXPECT_EQ(grid().GridColumnWidth(0), 40);
    EXPECT_EQ(grid().GridColumnWidth(grid().ColCount() - 1), 1);
    EXPECT_EQ(grid().Column(column)->Width, width + 30);
    // A column pushed past its left edge keeps a border that can be taken
    // again.
    const QRect sized = view()->cellRect(2, 0);
    const QPoint b2(sized.right() + 1, sized.center().y());
    drag(b2, {QPoint(sized.left() - 50, b2.y())});
    const QRect thin = view()->cellRect(2, 0);
    ASSERT_GE(thin.width(), 1);
    const QPoint b3(thin.right() + 1, thin.center().y());
    drag(b3, {QPoint(thin.left() + 60, b3.y())});
    EXPECT_EQ(grid().Column(column)->Width, 60);
}

TEST_F(GridViewSizing, TheNodeColumnHasItsWidthFromTheFirstLoad)
{
    // Loaded once: the node column is already as wide as sizing keeps it, so
    // the data columns stay where they are when another column is sized.
    ASSERT_EQ(grid().GridColumnWidth(0), 40);
    const int dataLeft = view()->cellRect(1, 0).left();
    EXPECT_EQ(dataLeft, view()->cellRect(0, 0).left() + 40);
    const QRect cell = view()->cellRect(3, 0);
    const QPoint border(cell.right() + 1, cell.center().y());
    drag(border, {border + QPoint(10, 0)});
    EXPECT_EQ(grid().GridColumnWidth(0), 40);
    EXPECT_EQ(view()->cellRect(1, 0).left(), dataLeft);
}

// ---------------------------------------------------------------- column menu

TEST_F(GridViewMenu, TheColumnMenuHidesAndShowsColumns)
{
    const QPoint header = at(3, 0);
    QTest::mouseClick(view(), Qt::RightButton, {}, header);
    QMenu* menu = view()->columnMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    const QList<QAction*> actions = menu->actions();
    // One item per column but the node column, in the order of Fields.
    ASSERT_EQ(actions.size(), grid().RealcolCount() - 1);
    QStringList expected;
    for (const QString& f : grid().Fields())
        if (grid().Column(f.toInt())->Kind != vx::ckNode)
            expected << grid().Column(f.toInt())->HeaderName;
    QStringList captions;
    for (QAction* a : actions) {
        captions << a->text();
        EXPECT_TRUE(a->isChecked());
        EXPECT_TRUE(a->isEnabled());
    }
    EXPECT_EQ(captions, expected);
    const QString gone = headers().at(3);
    actions.at(captions.indexOf(gone))->trigger();
    menu->hide();
    EXPECT_EQ(gridColumnOf(gone), -1);
    EXPECT_FALSE(headers().contains(gone));

    // Hiding every data column leaves the node column, whose header still
    // opens the menu that brings them back.
    for (int i = 1; i < grid().RealcolCount(); ++i)
        grid().SetColumnVisible(i, false);
    ASSERT_EQ(grid().VisibleFields().size(), 1);
    QTest::mouseClick(view(), Qt::RightButton, {}, at(0, 0));
    ASSERT_TRUE(menu->isVisible());
    for (QAction* a : menu->actions())
        EXPECT_FALSE(a->isChecked());
    menu->actions().at(captions.indexOf(gone))->trigger();
    menu->hide();
    EXPECT_EQ(headers(), (QStringList {QString(), gone}));
    // A right click on a row opens no menu.
    QTest::mouseClick(view(), Qt::RightButton, {}, at(1, 1));
    EXPECT_FALSE(menu->isVisible());
}

// ---------------------------------------------------------------- keys and drawing

TEST_F(GridViewKeys, KeysMoveTheSelectionButNeverOntoTheNodeColumn)
{
    click(at(2, 1));
    ASSERT_EQ(view()->currentRow(), 1);
    ASSERT_EQ(view()->currentColumn(), 2);
    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(view()->currentRow(), 2);
    QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view()->currentRow(), 3);
    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(view()->currentRow(), 3);
    QTest::keyClick(view(), Qt::Key_Left);
    EXPECT_EQ(view()->currentColumn(), 1);
    QTest::keyClick(view(), Qt::Key_Left);
    EXPECT_EQ(view()->currentColumn(), 1);
    QTest::keyClick(view(), Qt::Key_End);
    EXPECT_EQ(view()->currentColumn(), grid().ColCount() - 2);
    EXPECT_FALSE(view()->cellRect(grid().ColCount() - 2, 3).isEmpty()); // scrolled into view
    QTest::keyClick(view(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view()->currentRow(), 1);
}

TEST_F(GridViewPaint, RowsAreDrawnInTheirLooks)
{
    click(at(0, 1)); // ad 12 opens: rows 12, 100, 101, 40, 41
    const int ident = gridColumnOf(QStringLiteral("     Код заказа"));
    click(at(ident, 0)); // sorted descending: 41, 40, 12, 100, 101
    ASSERT_EQ(rowIds(), (QList<int> {41, 40, 12, 100, 101}));
    click(at(2, 2)); // ad 40 selected
    ASSERT_EQ(view()->currentRow(), 2);
    const QImage image = view()->grab().toImage();
    auto colourAt = [&](int p, int r) {
        const QRect rect = view()->cellRect(p, r);
        return image.pixelColor(rect.left() + 2, rect.top() + 2);
    };
    EXPECT_EQ(colourAt(3, 2), vx::HistorySelectedBack);
    EXPECT_EQ(colourAt(3, 1), vx::HistoryMasterBack);
    const QColor history = colourAt(3, 4);
    EXPECT_NE(history, vx::HistoryMasterBack);
    EXPECT_NE(history, vx::HistorySelectedBack);
    complex->grab().save(shotsDir() + "/grid-expanded-selected.png");
    // The sort arrow sits 5 pixels in from the header's left edge.
    const QRect head = view()->cellRect(ident, 0);
    bool arrow = false;
    for (int x = head.left() + 5; x < head.left() + 20; ++x)
        for (int y = head.top() + 2; y < head.bottom(); ++y)
            arrow = arrow || image.pixelColor(x, y).lightness() < 150;
    EXPECT_TRUE(arrow);
    // Both arrows: a second column ascending with Ctrl.
    const int volume = gridColumnOf(QStringLiteral("Объем"));
    click(at(volume, 0), Qt::ControlModifier);
    click(at(volume, 0), Qt::ControlModifier);
    ASSERT_EQ(grid().Column(grid().ColumnAt(volume))->SortDirection, vx::csAsc);
    const QPixmap header = view()->grab(QRect(0, 0, view()->width(), 60));
    header.scaled(header.size() * 2).save(shotsDir() + "/grid-sort-arrows.png");

    // Drag marks: the dragged column's and the target's header.
    QTest::mousePress(view(), Qt::LeftButton, {}, at(2, 0));
    QTest::mouseMove(view(), at(4, 0));
    const QImage marks = view()->grab().toImage();
    auto head2 = [&](int p) {
        const QRect rect = view()->cellRect(p, 0);
        return marks.pixelColor(rect.left() + 3, rect.top() + 4);
    };
    EXPECT_EQ(head2(2), vx::HistoryDragBack);
    EXPECT_EQ(head2(4), vx::HistoryDragBack);
    EXPECT_NE(head2(3), vx::HistoryDragBack);
    complex->grab().save(shotsDir() + "/grid-drag-marks.png");
    QTest::mouseRelease(view(), Qt::LeftButton, {}, at(4, 0));
}

TEST_F(GridViewKeys, TheBarsFollowTheRowsAndColumns)
{
    complex->resize(500, 17 + 20 + 3 * view()->rowHeight() + 5);
    QCoreApplication::processEvents();
    QScrollBar* v = complex->verticalBar();
    QScrollBar* h = complex->horizontalBar();
    // Three rows fit: no vertical bar; the columns do not fit.
    EXPECT_FALSE(v->isVisible());
    ASSERT_TRUE(h->isVisible());
    EXPECT_EQ(h->maximum(), grid().ColCount() - view()->RightFitCount() + 1);
    click(at(0, 1)); // five rows now
    ASSERT_TRUE(v->isVisible());
    EXPECT_EQ(v->maximum(), grid().RowCount() - 3 - 1);
    v->setValue(2);
    EXPECT_EQ(view()->topRow(), 3);
    EXPECT_EQ(view()->rowAt(17 + 1), 3);
    h->setValue(4);
    EXPECT_EQ(view()->leftColumn(), 4);
    EXPECT_EQ(view()->columnAt(1), 4);
    // Keys scroll the grid, and the bars follow.
    click(at(5, 3));
    QTest::keyClick(view(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view()->topRow(), 1);
    EXPECT_EQ(v->value(), 0);
    QTest::keyClick(view(), Qt::Key_End);
    EXPECT_EQ(h->value(), view()->leftColumn());
    EXPECT_GT(view()->leftColumn(), 4);
}

TEST_F(GridViewNodes, AFailedExpandReachesTheUserAndLeavesTheGridReady)
{
    folder.sql("DROP TABLE autobase_res;");
    click(at(0, 1));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.at(0).type, vx::ftError);
    EXPECT_FALSE(grid().Busy());
    EXPECT_EQ(grid().Row(1)->NodeState, vx::nsCollapsed);
    // The grid still answers the mouse.
    const int code = gridColumnOf(QStringLiteral("     Код заказа"));
    click(at(code, 0));
    EXPECT_EQ(grid().Column(grid().ColumnAt(code))->SortDirection, vx::csDesc);
}

TEST_F(GridViewPaint, ThePlaceholderRowOfAnEmptySectionGetsOnlyTheBackground)
{
    TGridComplex* empty = vx::CreateHistoryGrid(12, &skin);
    empty->resize(300, 150);
    empty->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(empty));
    empty->Grid().SetConnection(dm.DB1.handle());
    empty->Grid().SetActive(true);
    ASSERT_EQ(empty->Grid().RowCount(), 2);
    ASSERT_EQ(empty->Grid().Row(1)->RowType, vx::rtSilent);
    TGridExtView* v = empty->view();
    const QRect cell = v->cellRect(0, 1);
    const QImage image = v->grab().toImage();
    // Selected (the current row) but without a glyph: every pixel of the
    // node cell has the selection's colour.
    ASSERT_EQ(v->currentRow(), 1);
    for (int x = cell.left(); x <= cell.right(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            ASSERT_EQ(image.pixelColor(x, y), vx::HistorySelectedBack) << x << "," << y;
}

// ---------------------------------------------------------------- the C table

TEST_F(GridViewTable, TheCTableDrivesTheGridAndOutlivesIt)
{
    VxHistoryGrid* t = complex->table();
    ASSERT_EQ(t->size, sizeof(VxHistoryGrid));
    EXPECT_EQ(t->active(t), 1);
    EXPECT_EQ(t->row_count(t), 4);
    EXPECT_EQ(t->column_count(t), int(grid().VisibleFields().size()));

    VxGridRow row {};
    ASSERT_EQ(t->get_row(t, 1, &row), 1);
    EXPECT_EQ(row.RowType, VX_ROW_CASUAL);
    EXPECT_EQ(row.NodeCount, 2);
    EXPECT_EQ(row.SelfIdent, 12);
    EXPECT_EQ(t->get_row(t, 0, &row), 0); // the header has no row object

    EXPECT_EQ(t->expand(t, 1), 1);
    EXPECT_EQ(t->expand(t, 1), 0); // already open
    EXPECT_EQ(t->row_count(t), 6);
    ASSERT_EQ(t->get_row(t, 2, &row), 1);
    EXPECT_EQ(row.RowType, VX_ROW_NODE);
    EXPECT_EQ(row.NodeIdent, 12);
    EXPECT_EQ(row.SelfIdent, 100);

    const int code = gridColumnOf(QStringLiteral("     Код заказа"));
    char buf[64];
    EXPECT_EQ(t->cell_text(t, code, 3, 0, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "K-12b");
    // A short buffer gets a terminated beginning, the full length returned.
    char small[3];
    EXPECT_EQ(t->cell_text(t, code, 3, 0, small, sizeof small), 5);
    EXPECT_STREQ(small, "K-");
    EXPECT_EQ(t->cell_text(t, 999, 1, 0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");

    // The cursor event reaches the plug-in with its context.
    struct Seen {
        int newRow = -1, oldRow = -1, calls = 0;
    } seen;
    t->set_on_cursor_pos_change(t, [](VxHistoryGrid*, void* ctx, int32_t n, int32_t o) {
        auto* s = static_cast<Seen*>(ctx);
        s->newRow = n;
        s->oldRow = o;
        ++s->calls;
    }, &seen);
    click(at(2, 4));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.newRow, 4);
    EXPECT_EQ(t->selected_row(t), 4);

    EXPECT_EQ(t->collapse(t, 1), 1);
    EXPECT_EQ(t->collapse(t, 1), 0);

    // The layout text, read and applied.
    const int32_t length = t->save_info(t, nullptr, 0);
    ASSERT_GT(length, 0);
    QByteArray layout(length + 1, '\0');
    EXPECT_EQ(t->save_info(t, layout.data(), length + 1), length);
    EXPECT_EQ(QString::fromUtf8(layout.constData()), grid().SaveInfo());
    EXPECT_EQ(t->set_save_info(t, layout.constData()), 1);
    EXPECT_EQ(t->set_save_info(t, ""), 0);

    // A failing query: 0 and the reason.
    EXPECT_EQ(t->set_main_where(t, "no_such_column = 1"), 0);
    t->row_count(t); // reads keep the reason
    EXPECT_GT(t->last_error(t, buf, sizeof buf), 0);
    EXPECT_NE(std::string(buf).find("no_such_column"), std::string::npos) << buf;
    // The next operation that works clears it.
    EXPECT_EQ(t->set_main_where(t, ""), 1);
    EXPECT_EQ(t->last_error(t, buf, sizeof buf), 0);
    EXPECT_EQ(t->row_count(t), 4);

    // Once the widget is gone every function does nothing.
    delete complex;
    complex = nullptr;
    EXPECT_EQ(t->widget, nullptr);
    EXPECT_EQ(t->row_count(t), 0);
    EXPECT_EQ(t->active(t), 0);
    EXPECT_EQ(t->set_active(t, 1), 0);
    EXPECT_EQ(t->expand(t, 1), 0);
    EXPECT_EQ(t->get_row(t, 1, &row), 0);
    EXPECT_EQ(t->save_info(t, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(t->set_connection(t, dm.DB1.handle()), 0);
    EXPECT_EQ(t->load_info_from_table(t), 0);
    EXPECT_EQ(t->last_error(t, buf, sizeof buf), 0);
    t->set_on_activate(t, nullptr, nullptr);
    t->set_on_progress(t, nullptr, nullptr);
    EXPECT_EQ(vx::HistoryGridOf(t), nullptr);
}

TEST_F(GridViewTable, TheLayoutAUserMadeComesBackInTheNextGrid)
{
    // Drag, hide and size with the mouse, then store through the table.
    drag(at(1, 0), {at(1, 0, 10), at(2, 0), at(3, 0)});
    QTest::mouseClick(view(), Qt::RightButton, {}, at(2, 0));
    const QString gone = headers().at(4);
    for (QAction* a : view()->columnMenu()->actions())
        if (a->text() == gone)
            a->trigger();
    view()->columnMenu()->hide();
    const QRect cell = view()->cellRect(2, 0);
    const QPoint border(cell.right() + 1, cell.center().y());
    drag(border, {border + QPoint(33, 0)});
    const QStringList shown = headers();
    QList<int> widths;
    for (int p = 0; p < grid().ColCount(); ++p)
        widths << grid().GridColumnWidth(p);
    ASSERT_FALSE(shown.contains(gone));
    ASSERT_EQ(complex->table()->save_info_to_table(complex->table()), 1);

    // A new grid of the same section, as at the plug-in's next start.
    TGridComplex* next = vx::CreateHistoryGrid(0, &skin);
    VxHistoryGrid* t = next->table();
    ASSERT_EQ(t->set_connection(t, dm.DB1.handle()), 1);
    ASSERT_EQ(t->load_info_from_table(t), 1);
    ASSERT_EQ(t->set_active(t, 1), 1);
    QStringList nextShown;
    QList<int> nextWidths;
    for (const QString& f : next->Grid().VisibleFields())
        nextShown << next->Grid().Column(f.toInt())->HeaderName;
    for (int p = 0; p < next->Grid().ColCount(); ++p)
        nextWidths << next->Grid().GridColumnWidth(p);
    EXPECT_EQ(nextShown, shown);
    EXPECT_EQ(nextWidths, widths);
}

TEST_F(GridViewMenu, ScreenshotOfTheColumnMenu)
{
    QTest::mouseClick(view(), Qt::RightButton, {}, at(2, 0));
    QMenu* menu = view()->columnMenu();
    ASSERT_TRUE(menu && menu->isVisible());
    menu->grab().save(shotsDir() + "/grid-column-menu.png");
    menu->hide();
}

} // namespace
