#include "mainwindow/GridMouse.h"

#include "mainwindow/ColumnFilterEditor.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/GridState.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionHeader.h"
#include "mainwindow/SectionSearch.h"
#include "mainwindow/SectionViews.h"
#include "platform/HandOver.h"
#include "sections/ColumnDescriptors.h"
#include "sections/SectionModel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include <cstdlib>

namespace vx {

namespace {

// Column index above which an edge press records no column.
constexpr int LastRecordedEdgeColumn = 15;
constexpr int NoEdgeColumn = -50;

// The cell under a point, the header being row 0 and the ad of model row r
// row r + 1; -1 outside the cells.
struct Hit {
    int column = -1;
    int row = -1;
    int x = 0;      // in the viewports (the header's and the cells' agree)
    QPoint client;  // in the grid
};

Hit hitAt(TSectionGrid* grid, QWidget* target, const QPoint& pos)
{
    const QPoint global = target->mapToGlobal(pos);
    QHeaderView* header = grid->horizontalHeader();
    const QPoint hp = header->viewport()->mapFromGlobal(global);
    const QPoint vp = grid->viewport()->mapFromGlobal(global);
    Hit h;
    h.x = hp.x();
    h.client = grid->mapFromGlobal(global);
    if (header->isVisible() && hp.y() >= 0 && hp.y() < header->viewport()->height()) {
        h.row = 0;
        h.column = header->logicalIndexAt(hp.x());
    } else {
        const int r = vp.y() >= 0 ? grid->rowAt(vp.y()) : -1;
        h.row = r < 0 ? -1 : r + 1;
        h.column = grid->columnAt(vp.x());
    }
    return h;
}

TSectionHeader* headerOf(TSectionGrid* grid) { return qobject_cast<TSectionHeader*>(grid->horizontalHeader()); }

bool isFiller(TSectionGrid* grid, int column) { return column >= 0 && column == grid->columnCount() - 1; }

void press(int k, TSectionGrid* grid, const Hit& h)
{
    RSort& s = Sorts[k];
    s.Resize = false; // a press starts a new gesture
    s.OldRow = h.row;
    s.Xaxis = h.client.x();
    s.Yaxis = h.client.y();
    if (h.row > 0 && FilterEditorOpen)
        CloseColumnFilter();
    s.OldRowNo = h.row;
    TSectionHeader* header = headerOf(grid);
    if (h.row == 0 && header && h.column >= 0) {
        const HeaderZone zone = header->zoneAt(h.x);
        if (zone != HeaderZone::FilterMark) {
            if (zone == HeaderZone::Inside)
                s.OldColNo = h.column;
            else
                s.OldColNo = h.column > LastRecordedEdgeColumn ? NoEdgeColumn : -h.column - 1;
            s.Xpress = std::abs(h.x - header->cellLeft(h.column));
            return;
        }
        s.OldColNo = -h.column - 1;
        // A column cut off at the right comes into view.
        if (header->cellRight(h.column) > header->viewport()->width())
            grid->scrollTo(grid->model()->index(std::max(grid->currentRow(), 0), h.column),
                QAbstractItemView::EnsureVisible);
        header->setPressedColumn(h.column);
        OpenFilterOnRelease = s.OldCol == h.column ? !FilterEditorOpen : true;
        FilterMarkPressed = true;
        s.OldCol = h.column;
        return;
    }
    s.OldColNo = h.row == 0 ? NoEdgeColumn : -h.column - 1;
    s.OldCol = h.column;
}

void release(int k, TSectionGrid* grid, const Hit& h, Qt::KeyboardModifiers modifiers)
{
    RSort& s = Sorts[k];
    s.Xaxis = h.client.x();
    TSectionHeader* header = headerOf(grid);
    if (header)
        header->setPressedColumn(-1);
    const bool markPressed = FilterMarkPressed;
    FilterMarkPressed = false;
    if (h.row != 0 || !header)
        return;
    // The end of a column's sizing, or a release beside the columns.
    if (s.Resize || h.column < 0 || isFiller(grid, h.column))
        return;
    if (s.OldColNo == h.column && SortsAt(h.x, header->cellRight(h.column)))
        SortSection(k, h.column, modifiers & Qt::ShiftModifier);
    // A press on a filter mark (or a border) released on the header: the
    // column's editor opens when the press asked for it, else the open one closes.
    if (s.OldRowNo == 0 && s.OldColNo < 0 && header->cellRight(h.column) < header->viewport()->width()) {
        const int pressed = s.OldColNo == NoEdgeColumn ? -1 : -s.OldColNo - 1;
        if (markPressed && pressed == h.column && OpenFilterOnRelease) {
            FilterEditorKind = h.column < ColumnConverts[k].size() ? ColumnConverts[k][h.column].TypeOfField
                                                                   : FilterKind::None;
            OpenColumnFilter(k, h.column);
            OpenFilterOnRelease = false;
            LastFilterColumn = h.column;
        } else {
            CloseColumnFilter();
        }
    }
}

void move(int k, const Hit& h, Qt::MouseButtons buttons)
{
    RSort& s = Sorts[k];
    s.OldRow = h.row;
    if (buttons == Qt::NoButton)
        s.Resize = false;
    else if (buttons == Qt::LeftButton)
        s.Resize = true;
}

// Routes the mouse of one grid's cells and header.
class GridMouseFilter : public QObject {
public:
    GridMouseFilter(TSectionGrid* grid)
        : QObject(grid)
        , m_section(grid->section())
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return GridMouseMessage(m_section, watched, event);
    }

private:
    int m_section;
};

// Every left press and release of the application: one anywhere but on the
// open filter editor (or its list) closes the editor while the main window
// is active and the last press in the current section's grid was not on its
// header. An editor opened from a header mark so stays open until a press on
// an ad, a release on a header mark or the window's close.
class FilterCloser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every event of the application passes here, those the sending
        // thread posts too.
        HandOverTaken(event);
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
            return false;
        if (!FilterEditorOpen || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !watched->isWidgetType())
            return false;
        if (IsFilterEditorWidget(static_cast<QWidget*>(watched)) || !FrmMain || QApplication::activeWindow() != FrmMain)
            return false;
        if (CurrentSection >= 0 && CurrentSection < SectionCount && Sorts[CurrentSection].OldRowNo != 0)
            CloseColumnFilter();
        return false;
    }
};

} // namespace

void InstallGridMouse(TSectionGrid* grid)
{
    auto* header = new TSectionHeader(grid->section(), grid);
    grid->setHorizontalHeader(header);
    auto* filter = new GridMouseFilter(grid);
    grid->viewport()->installEventFilter(filter);
    header->viewport()->installEventFilter(filter);
    grid->viewport()->setMouseTracking(true);
    static QPointer<FilterCloser> closer;
    if (!closer && qApp) {
        closer = new FilterCloser(qApp);
        qApp->installEventFilter(closer);
    }
}

bool GridMouseMessage(int k, QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
        break;
    default:
        return false;
    }
    if (k < 0 || k >= SectionCount || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    TSectionGrid* grid = nullptr;
    for (QWidget* w = target; w && !grid; w = w->parentWidget())
        grid = qobject_cast<TSectionGrid*>(w);
    if (!grid)
        return false;
    const bool onHeader = target == grid->horizontalHeader()->viewport();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)
            return false;
        // A right press acts as a left one; the popup menu follows as usual.
        const Hit h = hitAt(grid, target, e->position().toPoint());
        press(k, grid, h);
        // The filler never becomes the current cell.
        return !onHeader && isFiller(grid, h.column);
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)
            return false;
        release(k, grid, hitAt(grid, target, e->position().toPoint()), e->modifiers());
        return false;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        move(k, hitAt(grid, target, e->position().toPoint()), e->buttons());
        return false;
    }
    case QEvent::MouseButtonDblClick:
        // A double click on a header border would fit the column to its
        // texts, past the caption's minimum.
        return onHeader;
    default:
        return false;
    }
}

} // namespace vx
