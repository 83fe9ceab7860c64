// The section grids' separate scroll bars: their names and places, their
// ranges, what a grid does when it scrolls, and who may move a grid.
#include "mainwindow/GridScroll.h"
#include "mainwindow/GridState.h"
#include "sections/ColumnDescriptors.h"

#include "ShownSections.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace vx;
using vxtest::ShownSections;

namespace {

int topRow(const TSectionGrid* g) { return g->verticalScrollBar()->value(); }
int leftCol(const TSectionGrid* g) { return g->horizontalScrollBar()->value(); }

void setDataColumnWidths(TSectionGrid* g, int width)
{
    for (int c = 0; c + 1 < g->columnCount(); ++c)
        g->setColumnWidth(c, width);
}

int totalWidth(const TSectionGrid* g)
{
    int sum = 0;
    for (int c = 0; c < g->columnCount(); ++c)
        sum += g->columnWidth(c);
    return sum;
}

} // namespace

TEST(GridScroll, EveryGridHasItsTwoNamedBarsBesideAndBelowIt)
{
    const char* const bars[SectionCount][2] = {{"AutoVsBar", "AutoHSBar"}, {"SpecVsBar", "SpecHSBar"},
        {"MotoVsBar", "MotoHSBar"}, {"WaterVsBar", "WaterHSBar"}, {"HalfVsBar", "HalfHSBar"},
        {"HlamVsBar", "HlamHSBar"}, {"ConstrVsBar", "ConstrHSBar"}, {"TuningVSBar", "TuningHSBar"},
        {"TyreVSBar", "TyreHSBar"}, {"WheelVSBar", "WheelHSBar"}, {"TyreWheelVSBar", "TyreWheelHSBar"},
        {"SoundVSBar", "SoundHSBar"}, {"PowerPartsVSBar", "PowerPartsHSBar"}, {"MotoPartsVSBar", "MotoPartsHSBar"}};
    ShownSections f;
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        f.addAds(k, 40);
    }
    LoadAllSections("1");
    for (int k = 0; k < SectionCount; ++k)
        setDataColumnWidths(f.grid(k), 200);
    SyncScrollBars();
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        f.openSection(k);
        ASSERT_EQ(f.main->PageControl->currentIndex(), k);
        TSectionGrid* g = f.grid(k);
        QWidget* page = f.main->Sections[k].page;
        auto* v = page->findChild<QScrollBar*>(bars[k][0]);
        auto* h = page->findChild<QScrollBar*>(bars[k][1]);
        ASSERT_TRUE(v && h);
        EXPECT_EQ(v, VerticalBar(k));
        EXPECT_EQ(h, HorizontalBar(k));
        EXPECT_EQ(v->orientation(), Qt::Vertical);
        EXPECT_EQ(h->orientation(), Qt::Horizontal);
        // The grid shows no bar of its own.
        EXPECT_EQ(g->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(g->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // 40 rows and wide columns: both bars on screen, beside and below the grid.
        ASSERT_TRUE(v->isVisible());
        ASSERT_TRUE(h->isVisible());
        EXPECT_EQ(v->geometry().left(), g->geometry().right() + 1);
        EXPECT_EQ(v->geometry().top(), g->geometry().top());
        EXPECT_EQ(h->geometry().top(), g->geometry().bottom() + 1);
        EXPECT_EQ(h->geometry().left(), g->geometry().left());
        EXPECT_EQ(h->width(), g->width()); // the corner under the vertical bar stays free
        EXPECT_EQ(v->pageStep(), 1);
        EXPECT_EQ(h->pageStep(), 1);
    }
}

// The columns that fit from the right, the one crossing the left edge
// included.
TEST(GridScroll, TailColumnCount)
{
    ShownSections f;
    TSectionGrid* g = f.grid(0);
    const int columns = g->columnCount();
    const int width = g->viewport()->width();
    ASSERT_GT(columns, 6);
    struct Case {
        const char* what;
        QVector<int> fromRight; // widths of the data columns from the last one on; the rest 10 px
        int expected;
    } cases[] = {
        {"every column fits", {}, columns},
        {"filler and two columns fill the grid exactly, the third crosses", {width / 2, width - 1 - width / 2}, 4},
        {"the last data column alone is wider than the grid", {width + 5}, 2},
        {"the last data column fills what the filler leaves", {width - 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setDataColumnWidths(g, 10);
        for (int i = 0; i < c.fromRight.size(); ++i)
            g->setColumnWidth(columns - 2 - i, c.fromRight[i]);
        EXPECT_EQ(TailColumnCount(0), c.expected);
    }
}

TEST(GridScroll, BarRangesAndVisibility)
{
    struct Case {
        const char* what;
        int ads;
        int columnWidth;
        bool vertical;
        bool horizontal;
    } cases[] = {
        {"no ads, narrow columns", 0, 20, false, false},
        {"rows that fit", 5, 20, false, false},
        {"more rows than fit", 60, 20, true, false},
        {"columns wider than the grid", 5, 200, false, true},
        {"both", 60, 200, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownSections f;
        if (c.ads)
            f.addAds(0, c.ads);
        LoadAllSections("1");
        TSectionGrid* g = f.grid(0);
        setDataColumnWidths(g, c.columnWidth);
        SyncScrollBars();
        QScrollBar* v = VerticalBar(0);
        QScrollBar* h = HorizontalBar(0);
        EXPECT_EQ(v->isVisible(), c.vertical);
        EXPECT_EQ(h->isVisible(), c.horizontal);
        if (c.vertical) {
            // At the bar's end the last row is in view at the bottom of a full grid.
            QTest::keyClick(v, Qt::Key_End);
            EXPECT_EQ(topRow(g), v->maximum());
            const QRect last = g->cellRect(g->rowCount() - 1, 0);
            EXPECT_LE(last.bottom(), g->viewport()->height());
            EXPECT_GT(last.bottom() + g->rowHeight(0), g->viewport()->height());
        }
        if (c.horizontal) {
            QTest::keyClick(h, Qt::Key_End);
            EXPECT_EQ(leftCol(g), h->maximum());
            const QRect last = g->cellRect(0, g->columnCount() - 2);
            EXPECT_FALSE(last.isEmpty());
            EXPECT_LE(last.right(), g->viewport()->width());
        }
    }
}

// A load of a section sets its vertical bar: shown with a range exactly when
// the grid has more rows than it shows, never beside a switched-off grid.
TEST(GridScroll, LoadedRowsSetTheVerticalBar)
{
    struct Case {
        const char* what;
        int section;
        int ads;
        bool switchedOff;
        bool shown;
    } cases[] = {
        {"rows that fit", 0, 5, false, false},
        {"more rows than fit", 0, 60, false, true},
        {"more rows than fit, another section", 12, 60, false, true},
        {"a switched-off chapter", 9, 60, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownSections f;
        if (c.switchedOff) {
            f.folder.sql("update s_debris set bshow = '0' where value_ = 'tyre2wheel'");
            f.main->SetupCategories();
        }
        f.openSection(c.section);
        ASSERT_EQ(f.main->PageControl->currentIndex(), c.section);
        QScrollBar* v = VerticalBar(c.section);
        ASSERT_TRUE(v->isHidden());
        f.addAds(c.section, c.ads);
        LoadSection(c.section);
        EXPECT_EQ(v->isVisible(), c.shown);
        if (c.switchedOff) {
            EXPECT_TRUE(HorizontalBar(c.section)->isHidden());
        }
        if (c.shown) {
            const TSectionGrid* g = f.grid(c.section);
            EXPECT_EQ(v->maximum(), g->rowCount() - g->viewport()->height() / g->rowHeight(0));
            // The ads gone, the bar goes too.
            f.folder.sql(QString("delete from %1").arg(SectionTables[c.section]));
            LoadSection(c.section);
            EXPECT_TRUE(v->isHidden());
        }
    }
}

// A bar the program sets leaves the grid where it is; what the user does to
// a bar moves the grid with it.
TEST(GridScroll, OnlyTheUserMovesAGridThroughItsBars)
{
    ShownSections f;
    f.addAds(0, 60);
    LoadAllSections("1");
    TSectionGrid* g = f.grid(0);
    setDataColumnWidths(g, 200);
    SyncScrollBars();
    QScrollBar* v = VerticalBar(0);
    QScrollBar* h = HorizontalBar(0);
    ASSERT_TRUE(v->isVisible() && h->isVisible());

    v->setValue(6);
    h->setValue(2);
    EXPECT_EQ(topRow(g), 0);
    EXPECT_EQ(leftCol(g), 0);
    EXPECT_FALSE(ScrollBarHeld);

    struct Case {
        const char* what;
        QScrollBar* bar;
        std::function<void()> act;
    } cases[] = {
        {"click on the vertical bar's lower arrow", v,
            [&] { QTest::mouseClick(v, Qt::LeftButton, {}, vxtest::scrollBarPoint(v, QStyle::SC_ScrollBarAddLine)); }},
        {"click in the vertical bar's groove below the slider", v,
            [&] {
                const QPoint slider = vxtest::scrollBarPoint(v, QStyle::SC_ScrollBarSlider);
                const QPoint arrow = vxtest::scrollBarPoint(v, QStyle::SC_ScrollBarAddLine);
                QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(slider.x(), (slider.y() + arrow.y()) / 2));
            }},
        {"the vertical slider dragged down", v,
            [&] {
                const QPoint from = vxtest::scrollBarPoint(v, QStyle::SC_ScrollBarSlider);
                QTest::mousePress(v, Qt::LeftButton, {}, from);
                QTest::mouseMove(v, from + QPoint(0, 60));
                QTest::mouseRelease(v, Qt::LeftButton, {}, from + QPoint(0, 60));
            }},
        {"the wheel over the vertical bar", v,
            [&] {
                const QPointF at = vxtest::scrollBarPoint(v, QStyle::SC_ScrollBarSlider);
                QWheelEvent wheel(at, v->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
                QApplication::sendEvent(v, &wheel);
            }},
        {"click on the horizontal bar's right arrow", h,
            [&] { QTest::mouseClick(h, Qt::LeftButton, {}, vxtest::scrollBarPoint(h, QStyle::SC_ScrollBarAddLine)); }},
        {"the End key on the horizontal bar", h, [&] { QTest::keyClick(h, Qt::Key_End); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = c.bar->value();
        c.act();
        EXPECT_GT(c.bar->value(), before);
        EXPECT_EQ(c.bar == v ? topRow(g) : leftCol(g), c.bar->value());
        EXPECT_FALSE(ScrollBarHeld) << "the user's move is over";
        // Positions the program sets afterwards still leave the grid alone.
        const int grid = c.bar == v ? topRow(g) : leftCol(g);
        c.bar->setValue(c.bar->value() + 1);
        EXPECT_EQ(c.bar == v ? topRow(g) : leftCol(g), grid);
    }
}

// The grid scrolled by the wheel or the keys: its bars follow it.
TEST(GridScroll, BarsFollowTheGridScrolledByWheelAndKeys)
{
    ShownSections f;
    f.addAds(0, 60);
    LoadAllSections("1");
    TSectionGrid* g = f.grid(0);
    setDataColumnWidths(g, 200);
    SyncScrollBars();
    g->setCurrentCell(0, 1);
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"wheel down over the rows",
            [&] {
                const QPointF at(20, 20);
                QWheelEvent wheel(at, g->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(g->viewport(), &wheel);
            }},
        {"the current cell moved down past the view",
            [&] {
                for (int i = 0; i < 30; ++i)
                    QTest::keyClick(g, Qt::Key_Down);
            }},
        {"the current cell moved right past the view",
            [&] {
                for (int i = 0; i < 8; ++i)
                    QTest::keyClick(g, Qt::Key_Right);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int top = topRow(g), left = leftCol(g);
        c.act();
        EXPECT_TRUE(topRow(g) != top || leftCol(g) != left) << "the grid scrolled";
        EXPECT_EQ(VerticalBar(0)->value(), topRow(g));
        EXPECT_EQ(HorizontalBar(0)->value(), leftCol(g));
    }
}

// What each section does once its grid has scrolled: the view's refresh, the
// current column kept in view, the bars set (also while the user works them,
// for section 1 only).
TEST(GridScroll, EachSectionsRuleWhenItsGridScrolls)
{
    struct Rule {
        bool refresh;
        bool keepColumn;
        bool barsWhileHeld;
    };
    const Rule rules[SectionCount] = {
        {true, true, false},   // 0
        {true, false, true},   // 1
        {true, false, false},  // 2
        {false, false, false}, // 3: no refresh
        {true, false, false},  // 4
        {true, false, false},  // 5
        {true, true, false},   // 6
        {true, false, false},  // 7
        {true, false, false},  // 8
        {true, false, false},  // 9
        {true, false, false},  // 10
        {true, false, false},  // 11
        {true, true, false},   // 12
        {true, true, false},   // 13
    };
    ShownSections f;
    for (int k = 0; k < SectionCount; ++k)
        f.addAds(k, 40);
    LoadAllSections("1");
    for (int k = 0; k < SectionCount; ++k)
        setDataColumnWidths(f.grid(k), 200);
    SyncScrollBars();
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        const Rule r = rules[k];
        TSectionGrid* g = f.grid(k);
        f.openSection(k);
        ASSERT_EQ(f.main->PageControl->currentIndex(), k);
        g->setCurrentCell(0, 0);
        QLabel* count = f.main->Sections[k].countLabel;
        count->setText("x");

        ScrollBarHeld = false;
        g->horizontalScrollBar()->setValue(2);
        g->verticalScrollBar()->setValue(5);
        EXPECT_EQ(count->text(), r.refresh ? "(40 объявлений)" : "x");
        EXPECT_EQ(g->currentColumn(), r.keepColumn ? 2 : 0);
        EXPECT_EQ(VerticalBar(k)->value(), 5);
        EXPECT_EQ(HorizontalBar(k)->value(), 2);
        // Every other section's bars stay where they are.
        for (int j = 0; j < SectionCount; ++j)
            if (j != k) {
                EXPECT_EQ(VerticalBar(j)->value(), 0) << j;
                EXPECT_EQ(HorizontalBar(j)->value(), 0) << j;
            }

        // While the user works a bar, only section 1 sets its bars.
        ScrollBarHeld = true;
        g->verticalScrollBar()->setValue(7);
        ScrollBarHeld = false;
        EXPECT_EQ(VerticalBar(k)->value(), r.barsWhileHeld ? 7 : 5);

        g->verticalScrollBar()->setValue(0);
        g->horizontalScrollBar()->setValue(0);
        EXPECT_EQ(VerticalBar(k)->value(), 0);
        EXPECT_EQ(HorizontalBar(k)->value(), 0);
    }
}

// With every column in view and room to spare, a scroll of sections 0, 12
// and 13 widens the last data column to the grid's edge.
TEST(GridScroll, LastDataColumnFillsTheGridInSections0And12And13)
{
    const struct {
        int section;
        bool stretched;
    } cases[] = {{0, true}, {12, true}, {13, true}, {1, false}, {2, false}, {3, false}, {6, false}, {11, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        ShownSections f;
        f.addAds(c.section, 60);
        LoadAllSections("1");
        f.openSection(c.section);
        TSectionGrid* g = f.grid(c.section);
        setDataColumnWidths(g, 20);
        const int before = totalWidth(g);
        const int width = g->viewport()->width();
        ASSERT_LT(before, width);
        g->verticalScrollBar()->setValue(3);
        EXPECT_EQ(totalWidth(g), c.stretched ? width : before);
        EXPECT_EQ(g->columnWidth(g->columnCount() - 1), 1);
    }
}

// A resize of the main window brings each grid's current row to its top when
// the grid has more rows than it shows; a grid not on screen does so when it
// is shown.
TEST(GridScroll, ResizeMakesTheCurrentRowTheTopRow)
{
    ShownSections f;
    f.addAds(0, 60);
    f.addAds(7, 60);
    f.addAds(2, 4);
    LoadAllSections("1");
    f.grid(0)->setCurrentCell(30, 1);
    f.grid(7)->setCurrentCell(25, 1);
    f.grid(2)->setCurrentCell(3, 1);
    ASSERT_LT(topRow(f.grid(0)), 30);
    f.main->resize(1100, 700);
    EXPECT_EQ(topRow(f.grid(0)), 30);
    EXPECT_EQ(VerticalBar(0)->value(), 30);

    f.openSection(7);
    EXPECT_EQ(topRow(f.grid(7)), 25);
    EXPECT_EQ(VerticalBar(7)->value(), 25);

    f.openSection(2); // all of its rows in view: nothing scrolls
    EXPECT_EQ(topRow(f.grid(2)), 0);
    EXPECT_TRUE(VerticalBar(2)->isHidden());
}

// A column sized with the mouse on the header sets the bars anew.
TEST(GridScroll, ColumnSizedOnTheHeaderSetsTheBars)
{
    ShownSections f;
    f.addAds(0, 3);
    LoadAllSections("1");
    TSectionGrid* g = f.grid(0);
    setDataColumnWidths(g, 20);
    SyncScrollBars();
    ASSERT_TRUE(HorizontalBar(0)->isHidden());

    QHeaderView* header = g->horizontalHeader();
    const QPoint border(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(header->viewport(), border + QPoint(2 * g->viewport()->width(), 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, border + QPoint(2 * g->viewport()->width(), 0));
    ASSERT_GT(g->columnWidth(0), g->viewport()->width());
    EXPECT_TRUE(HorizontalBar(0)->isVisible());
}

// When the window is first shown the horizontal bars of sections 1 to 13
// start with steps of one and no range, and the display-mode combos of
// sections 0 to 6 show every ad.
TEST(GridScroll, FirstShowSetsTheHorizontalBarsAndTheDisplayModes)
{
    vxtest::SectionFixture f;
    for (int k = 0; k < SectionCount; ++k) {
        HorizontalBar(k)->setRange(0, 9);
        HorizontalBar(k)->setSingleStep(3);
        HorizontalBar(k)->setPageStep(4);
        f.main->Sections[k].filter->setCurrentIndex(1);
    }
    f.main->FormShow();
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        if (k > 0) {
            EXPECT_EQ(HorizontalBar(k)->maximum(), 0);
            EXPECT_EQ(HorizontalBar(k)->singleStep(), 1);
            EXPECT_EQ(HorizontalBar(k)->pageStep(), 1);
        }
        EXPECT_EQ(f.main->Sections[k].filter->currentText(), k <= 6 ? "Все" : "Не переданные");
    }
}

TEST(GridScroll, ShotOfASectionWithItsBars)
{
    ShownSections f({900, 560});
    f.addAds(0, 40);
    f.folder.sql("update autobase set origcode = 'A-' || id, ayear = 2000 + id % 20, pricein = 1000 * id");
    LoadAllSections("1");
    f.grid(0)->setCurrentCell(2, 1);
    SyncScrollBars();
    ASSERT_TRUE(VerticalBar(0)->isVisible());
    ASSERT_TRUE(HorizontalBar(0)->isVisible());
    const QImage image = f.main->grab().toImage();
    EXPECT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("VX_SHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(QDir(dir).filePath("section_with_bars.png"));
    }
}
