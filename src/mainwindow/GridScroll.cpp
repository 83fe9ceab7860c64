/*
 * Puts a separate pair of scroll bars beside each section grid and keeps both sides in step; the
 * grid's own bars are never drawn but still hold the real position. BuildGridScrollBars creates
 * the pair and a TGridScroll that listens to both sides. A user's move sets ScrollBarHeld and
 * passes through barMoved to the grid's own bar, whose change runs scrolled. In the other
 * direction, setPosition copies the grid's position to the separate bars under m_settingBars, so
 * it is not mistaken for a user's move. Until a section's bars are built, the functions that take
 * its number do nothing or return null or 0.
 */
#include "mainwindow/GridScroll.h"

#include "mainwindow/GridState.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionViews.h"
#include "sections/Catalogue.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>

#include <array>

namespace vx {

namespace {

// What a section does once its grid has scrolled.
struct ScrollRule {
    bool refresh;       // the section view's refresh
    bool keepColumn;    // the current column stays in view
    bool stretch;       // the last data column fills the grid
    bool barsWhileHeld; // the bars are set even while the user works them
};

// Section 3 has every flag off: scrolling it just repositions the bars, and not even that while
// the user holds one. Only section 1 writes positions back during a user's move.
ScrollRule scrollRule(int k)
{
    switch (k) {
    case 0: case 12: case 13: return {true, true, true, false};
    case 6: return {true, true, false, false};
    case 1: return {true, false, false, true};
    case 3: return {false, false, false, false};
    default: return {true, false, false, false};
    }
}

int clientWidth(const TSectionGrid* g) { return g->viewport()->width(); }
int clientHeight(const TSectionGrid* g) { return g->viewport()->height(); }
// The grid's own bar counts whole rows, because BuildGridScrollBars selects ScrollPerItem; with
// pixel scrolling this value would be no row number. The same holds for leftCol.
int topRow(const TSectionGrid* g) { return g->verticalScrollBar()->value(); }
int leftCol(const TSectionGrid* g) { return g->horizontalScrollBar()->value(); }

// One section's grid and its two bars.
class TGridScroll : public QObject {
public:
    TGridScroll(int section, TSectionGrid* grid, QScrollBar* vbar, QScrollBar* hbar, QGridLayout* layout);

    int section;
    // The guarded pointers turn null when a widget is deleted first, so the methods test grid
    // before using it.
    QPointer<TSectionGrid> grid;
    QPointer<QScrollBar> vbar;
    QPointer<QScrollBar> hbar;
    QPointer<QGridLayout> layout;
    // The window was resized while the grid was not on screen: its sync runs
    // when it is shown.
    bool syncPending = false;

    void sync();
    void updateBars();
    void updateVerticalRange();
    void scrolled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void barMoved(QScrollBar* bar, int value);
    void setPosition(QScrollBar* bar, int value);
    void setMaximum(QScrollBar* bar, int maximum);
    void setShown(QScrollBar* bar, bool shown);

    bool m_settingBars = false; // the program sets a position
    bool m_updating = false;
    bool m_scrolling = false;
    // These three are only compared with the watched object in eventFilter and never dereferenced.
    const QObject* m_gridObject;
    const QObject* m_viewport;
    const QObject* m_headerViewport;
    bool m_headerPressed = false; // a press on the header, until its release
    bool m_columnSized = false;   // a column was sized during that press
};

std::array<QPointer<TGridScroll>, SectionCount> scrolls;

TGridScroll* scrollOf(int k) { return k >= 0 && k < SectionCount ? scrolls[k].data() : nullptr; }

// The grid is the parent, so this object dies with it at the latest. The filter and the
// sectionResized connection bind to the header present now: a call that replaces the header, such
// as InstallGridMouse, has to come before this.
TGridScroll::TGridScroll(int k, TSectionGrid* g, QScrollBar* v, QScrollBar* h, QGridLayout* l)
    : QObject(g)
    , section(k)
    , grid(g)
    , vbar(v)
    , hbar(h)
    , layout(l)
    , m_gridObject(g)
    , m_viewport(g->viewport())
    , m_headerViewport(g->horizontalHeader()->viewport())
{
    for (QScrollBar* bar : {v, h}) {
        // Only what the user does to a bar moves the grid: a click, a key,
        // the wheel or the slider dragged.
        connect(bar, &QAbstractSlider::actionTriggered, this, [bar](int) {
            // At this signal the slider position is already new while the value is still old. If
            // they are equal, as for a click at the end of the range, no valueChanged follows to
            // clear the flag in barMoved, so it is not set.
            if (bar->sliderPosition() != bar->value())
                ScrollBarHeld = true;
        });
        connect(bar, &QAbstractSlider::sliderPressed, this, [] { ScrollBarHeld = true; });
        connect(bar, &QAbstractSlider::sliderReleased, this, [] { ScrollBarHeld = false; });
        connect(bar, &QAbstractSlider::valueChanged, this, [this, bar](int value) { barMoved(bar, value); });
    }
    connect(g->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { scrolled(); });
    connect(g->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { scrolled(); });
    connect(g->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (m_headerPressed)
            m_columnSized = true;
    });
    g->installEventFilter(this);
    g->viewport()->installEventFilter(this);
    g->horizontalHeader()->viewport()->installEventFilter(this);
}

void TGridScroll::barMoved(QScrollBar* bar, int value)
{
    // Changes made by the program stop here; without this test, a position copied from the grid
    // would be sent back to it.
    if (m_settingBars || !ScrollBarHeld || !grid)
        return;
    if (bar == vbar)
        grid->verticalScrollBar()->setValue(value);
    else
        grid->horizontalScrollBar()->setValue(value);
    // The grid's setValue above has already run scrolled with the flag still set. A click, key or
    // wheel step ends here, while a dragged slider keeps the flag until sliderReleased.
    if (!bar->isSliderDown())
        ScrollBarHeld = false;
}

void TGridScroll::setPosition(QScrollBar* bar, int value)
{
    if (!bar)
        return;
    // The former state is restored instead of plain false, so a nested call cannot lift the guard
    // of an outer one.
    const bool was = m_settingBars;
    m_settingBars = true;
    bar->setValue(value);
    m_settingBars = was;
}

void TGridScroll::setMaximum(QScrollBar* bar, int maximum)
{
    // A smaller range may pull the position back: that is no user's move.
    const bool was = m_settingBars;
    m_settingBars = true;
    bar->setPageStep(1);
    bar->setMaximum(std::max(maximum, 0));
    m_settingBars = was;
}

void TGridScroll::setShown(QScrollBar* bar, bool shown)
{
    // Returns when the bar is already in the wanted state, which avoids a needless layout pass.
    if (!bar || bar->isHidden() != shown)
        return;
    bar->setVisible(shown);
    // The grid takes or gives back the bar's room at once.
    if (layout)
        layout->activate();
}

void TGridScroll::updateBars()
{
    if (!grid || m_updating || grid->columnCount() == 0)
        return;
    // Showing or hiding a bar activates the layout, which can resize the viewport and call this
    // method again through eventFilter; the flag drops that inner call.
    m_updating = true;
    if (grid->isHidden()) {
        setShown(vbar, false);
        setShown(hbar, false);
        m_updating = false;
        return;
    }
    const int rows = grid->rowCount();
    const int visibleRows = VisibleRowCount(grid);
    // The vertical bar is settled first because it takes width from the grid, and the column
    // counts below must be measured with that width already gone.
    if (visibleRows < rows) {
        const int maximum = rows - visibleRows;
        setMaximum(vbar, maximum);
        setShown(vbar, maximum > 0);
        if (maximum > 0)
            setPosition(vbar, topRow(grid));
    } else {
        setShown(vbar, false);
    }
    const int columns = grid->columnCount();
    if (VisibleColCount(grid) < columns) {
        // Lets the last columns come fully into view. With 10 columns of 100 pixels in a width of
        // 300, TailColumnCount gives 4, so the maximum is 7, and columns 7 to 9 then fill the grid
        // exactly.
        const int maximum = columns - TailColumnCount(section) + 1;
        setMaximum(hbar, maximum);
        setShown(hbar, maximum > 0);
        if (maximum > 0)
            setPosition(hbar, leftCol(grid));
    } else {
        setShown(hbar, false);
    }
    m_updating = false;
}

// Adjusts the range and visibility after a change in the number of rows, without copying the
// grid's position or moving the grid as sync does.
void TGridScroll::updateVerticalRange()
{
    if (!grid || grid->columnCount() == 0)
        return;
    const int maximum = grid->rowCount() - VisibleRowCount(grid);
    setMaximum(vbar, maximum);
    setShown(vbar, maximum > 0 && !grid->isHidden());
    hbar->setPageStep(1);
}

void TGridScroll::sync()
{
    if (!grid || grid->columnCount() == 0)
        return;
    // The sizes of a grid that is not on screen may not be final, so the work waits for its Show
    // event.
    if (!grid->isVisible()) {
        syncPending = true;
        return;
    }
    syncPending = false;
    grid->layoutPendingRows(); // the grid's own range follows its rows now
    // When not all rows fit, the current row is asked for as the top row; near the end, the grid's
    // own range limits how far this goes. No current row counts as row 0.
    if (VisibleRowCount(grid) < grid->rowCount())
        grid->verticalScrollBar()->setValue(std::max(grid->currentRow(), 0));
    updateBars();
}

void TGridScroll::scrolled()
{
    if (!grid || m_scrolling)
        return;
    // The refresh, the new current cell and the new column width can each scroll the grid again;
    // the flag keeps those from re-entering.
    m_scrolling = true;
    const ScrollRule rule = scrollRule(section);
    if (rule.refresh)
        RefreshSectionView(section);
    const int columns = grid->columnCount();
    if (rule.keepColumn && columns > 1) {
        const int col = grid->currentColumn();
        const int left = leftCol(grid);
        int wanted = col;
        if (wanted < left)
            wanted = left;
        // The column just past the wholly visible ones is still accepted, as it may be partly in
        // view. With left 3 and 5 visible columns, column 8 stays current, while column 9 is
        // replaced by 7.
        if (left + VisibleColCount(grid) < wanted)
            wanted = left + VisibleColCount(grid) - 1;
        wanted = std::min(wanted, columns - 2); // never the filler
        // A grid without a current cell gets none here.
        if (col >= 0 && wanted >= 0 && wanted != col)
            grid->setCurrentCell(std::max(grid->currentRow(), 0), wanted);
    }
    // Applies once the last column, the filler, is wholly in view. The total covers all columns,
    // including those scrolled off, so the data column before the filler grows only if everything
    // together is narrower than the grid: a total of 700 in a width of 760 adds 60 to it.
    if (rule.stretch && columns > 1 && leftCol(grid) + VisibleColCount(grid) == columns) {
        int total = 0;
        for (int c = 0; c < columns; ++c)
            total += grid->columnWidth(c);
        const int width = clientWidth(grid);
        if (width > total)
            grid->setColumnWidth(columns - 2, grid->columnWidth(columns - 2) + width - total);
    }
    // While the user works a bar, writing the grid's position back could pull the slider from
    // under the mouse, so most sections leave both bars alone until the move is over.
    if (!ScrollBarHeld || rule.barsWhileHeld) {
        setPosition(vbar, topRow(grid));
        setPosition(hbar, leftCol(grid));
    }
    m_scrolling = false;
}

// Only observes: the result is false for every event, so the grid, its header and other filters
// still receive it.
bool TGridScroll::eventFilter(QObject* watched, QEvent* event)
{
    // Only these events are looked at: none of them comes while the grid
    // and its parts are being destroyed.
    switch (event->type()) {
    case QEvent::Show:
        if (watched == m_gridObject) {
            if (syncPending)
                sync();
            else
                updateBars();
        }
        break;
    case QEvent::Resize:
        if (watched == m_viewport && grid && grid->isVisible())
            updateBars();
        break;
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it has to open a header gesture as
    // well.
    case QEvent::MouseButtonDblClick:
        if (watched == m_headerViewport) {
            m_headerPressed = true;
            m_columnSized = false;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_headerViewport) {
            // A column sized by the user: the bars follow the new widths.
            const bool sized = m_headerPressed && m_columnSized;
            // Cleared before the next press, so that widths changed by the program outside a
            // gesture are not counted as the user's sizing.
            m_headerPressed = false;
            m_columnSized = false;
            if (sized)
                SyncScrollBars();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace

QString VerticalBarName(int k)
{
    if (k < 0 || k >= SectionCount)
        return QString();
    // The two spellings differ in case, and Qt compares object names with case, so a search by
    // name needs the exact form for its section.
    return SectionPrefixes[k] + (k < 7 ? QStringLiteral("VsBar") : QStringLiteral("VSBar"));
}

QString HorizontalBarName(int k)
{
    if (k < 0 || k >= SectionCount)
        return QString();
    return SectionPrefixes[k] + QStringLiteral("HSBar");
}

// Both bars start hidden with an empty range; a later sync, Show or Resize sets them. The bars
// belong to page, whereas the returned layout has no parent yet and the caller has to install it.
// An out-of-range k still gets the widgets, but nothing links them to the grid.
QGridLayout* BuildGridScrollBars(int k, TSectionGrid* grid, QWidget* page)
{
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    auto* vbar = new QScrollBar(Qt::Vertical, page);
    vbar->setObjectName(VerticalBarName(k));
    auto* hbar = new QScrollBar(Qt::Horizontal, page);
    hbar->setObjectName(HorizontalBarName(k));
    for (QScrollBar* bar : {vbar, hbar}) {
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->hide();
    }
    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid, 0, 0);
    layout->addWidget(vbar, 0, 1);
    layout->addWidget(hbar, 1, 0);
    if (k >= 0 && k < SectionCount)
        scrolls[k] = new TGridScroll(k, grid, vbar, hbar, layout);
    return layout;
}

QScrollBar* VerticalBar(int k)
{
    TGridScroll* s = scrollOf(k);
    return s ? s->vbar.data() : nullptr;
}

QScrollBar* HorizontalBar(int k)
{
    TGridScroll* s = scrollOf(k);
    return s ? s->hbar.data() : nullptr;
}

namespace {
// How many rows or columns from `first` on are wholly inside `room` pixels.
template <class Size>
int fullyShown(int first, int count, int room, Size size)
{
    int shown = 0;
    for (int i = first, used = 0; i < count; ++i) {
        used += size(i);
        if (used > room)
            break;
        ++shown;
    }
    return shown;
}
} // namespace

int VisibleRowCount(const TSectionGrid* g)
{
    return fullyShown(topRow(g), g->rowCount(), clientHeight(g), [g](int r) { return g->rowHeight(r); });
}

int VisibleColCount(const TSectionGrid* g)
{
    return fullyShown(leftCol(g), g->columnCount(), clientWidth(g), [g](int c) { return g->columnWidth(c); });
}

// Counts columns from the right end, including the one that reaches or crosses the left edge.
// Widths of 120 in 300 pixels give sums of 0, 120 and 240 before each step, so the count is 3
// although only two fit whole; updateBars adds 1 to make up for it.
int TailColumnCount(int k)
{
    TGridScroll* s = scrollOf(k);
    if (!s || !s->grid)
        return 0;
    const TSectionGrid* g = s->grid;
    const int width = clientWidth(g);
    int sum = 0;
    int count = 0;
    for (int c = g->columnCount() - 1; c >= 0; --c)
        if (width >= sum) {
            ++count;
            sum += g->columnWidth(c);
        }
    return count;
}

// Grids that are not visible are only marked here and catch up when shown.
void SyncScrollBars()
{
    for (int k = 0; k < SectionCount; ++k)
        if (TGridScroll* s = scrollOf(k))
            s->sync();
}

void SyncScrollBar(int k)
{
    if (TGridScroll* s = scrollOf(k))
        s->sync();
}

void UpdateVerticalBarRange(int k)
{
    if (TGridScroll* s = scrollOf(k))
        s->updateVerticalRange();
}

// Runs the after-scroll work on request, for when the grid's own bars have not changed value and
// so sent no signal.
void GridScrolled(int k)
{
    if (TGridScroll* s = scrollOf(k))
        s->scrolled();
}

// Section 0 is left out. With a maximum of 0 the position drops to 0 as well, but the grid does
// not follow unless ScrollBarHeld is set, since barMoved ignores the change.
void ResetHorizontalBars()
{
    for (int k = 1; k < SectionCount; ++k)
        if (QScrollBar* bar = HorizontalBar(k)) {
            bar->setPageStep(1);
            bar->setSingleStep(1);
            bar->setMaximum(0);
        }
}

// Deleting the object also removes its event filters and connections, so the grids can be taken
// down afterwards without calling back into this code. Entries already null are harmless, and a
// second call does nothing.
void ReleaseGridScroll()
{
    for (QPointer<TGridScroll>& s : scrolls) {
        delete s.data();
        s = nullptr;
    }
}

} // namespace vx
