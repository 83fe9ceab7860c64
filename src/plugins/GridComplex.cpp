/*
 * Draws the history grid and turns mouse, wheel and key input into calls on its TGridExt, which
 * holds the rows, the columns and the current cell. The view keeps the scroll position, the row
 * height and the state of a press, a sizing or a drag. Model signals come back to it as repaints
 * and as modelChanged, which clamps the scroll position and updates the bars. The panel joins the
 * view and its two scroll bars, and position changes run both ways between them, with the bar's
 * signals blocked on the way back. The factory at the end configures a grid for a section before
 * giving it the skin, and lists it so that it can be freed at quit.
 */
#include "plugins/GridComplex.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/GridMarks.h"
#include "mainwindow/MyDialogs.h"
#include "platform/Skin.h"
#include "plugins/HistoryGridApi.h"

#include <QApplication>
#include <QBitmap>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <exception>

namespace vx {

namespace {

// How far from a column's right border a header press still sizes it.
constexpr int SizingZone = 3;
// The narrowest a column may be sized to by the mouse.
constexpr int MinSizedWidth = 4;

// A value outside the enum ends up left-aligned too, because the default sits after the switch.
Qt::Alignment horizontal(TVXAlign align)
{
    switch (align) {
    case caRight:
        return Qt::AlignRight;
    case caCenter:
        return Qt::AlignHCenter;
    case caLeft:
        break;
    }
    return Qt::AlignLeft;
}

// One text of a cell: single line, vertically centred, cut with an ellipsis,
// the given left margin (no right margin).
void drawCellText(QPainter& painter, const QRect& rect, const QString& text, TVXAlign align, int leftMargin)
{
    // The margin may use up the whole cell: a cell 5 pixels wide with margin 5 leaves width 0, and
    // nothing is drawn.
    const QRect r = rect.adjusted(leftMargin, 0, 0, 0);
    if (r.width() <= 0 || text.isEmpty())
        return;
    QString line = text;
    // The text is flattened before it is measured, so the ellipsis is placed by what is really
    // drawn. A line break "\r\n" becomes one space, a tab five.
    line.replace(QLatin1Char('\t'), QString(5, QLatin1Char(' ')));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.remove(QLatin1Char('\r'));
    const QString shown = painter.fontMetrics().elidedText(line, Qt::ElideRight, r.width());
    painter.drawText(r, int(horizontal(align) | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

// Reads a colour from the "Colors" section of the skin. The default is used without a loaded skin
// and also when the entry does not parse as a colour.
QColor skinColor(const SkinData* skin, const char* key, const QColor& def)
{
    if (!skin || !skin->isLoaded())
        return def;
    const QColor c(skin->value(QStringLiteral("Colors"), QString::fromLatin1(key)));
    return c.isValid() ? c : def;
}

} // namespace

// The pictures are made on the first call and kept, since pixmaps can't be created before the
// application object exists. An index other than 0 or 1 gives an empty pixmap; it is static as
// well, so the returned reference stays valid.
const QPixmap& HistorySortArrow(int index)
{
    static const std::array<QPixmap, 2> arrows = [] {
        std::array<QPixmap, 2> a;
        for (int i = 0; i < 2; ++i) {
            QPixmap p = ImageList1(i == 0 ? MarkSortAscending : MarkSortDescending);
            // Drawn transparent: the white of the picture lets the header through.
            if (!p.isNull())
                p.setMask(p.createMaskFromColor(Qt::white, Qt::MaskInColor));
            a[size_t(i)] = p;
        }
        return a;
    }();
    static const QPixmap none;
    return index == 0 || index == 1 ? arrows[size_t(index)] : none;
}

// ---------------------------------------------------------------- the grid

TGridExtView::TGridExtView(TGridComplex* owner)
    : QWidget(owner)
    , m_owner(owner)
    , m_model(&owner->Grid())
{
    setObjectName(QStringLiteral("Grid"));
    setFocusPolicy(Qt::StrongFocus);
    // Move events are needed without a pressed button, so that the cursor can change over a column
    // border.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill the exposed area itself before
    // it draws cells.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // With a font height of 15 a row is 2 * 15 + 6 = 36 pixels; with 8 the sum is 22 and the
    // minimum of 24 holds.
    const QFontMetrics fm(font());
    // Room for a value and its second text under it.
    m_rowHeight = std::max(24, 2 * fm.height() + 6);
    connect(m_model, &TGridExt::rowsChanged, this, &TGridExtView::modelChanged);
    connect(m_model, &TGridExt::columnsChanged, this, &TGridExtView::modelChanged);
    connect(m_model, &TGridExt::headerChanged, this, [this] { update(0, 0, width(), HeaderHeight); });
    // Both rows are repainted because the selection colours the whole row, not just the current
    // cell. RepaintRow ignores a row number that is out of range.
    connect(m_model, &TGridExt::currentChanged, this, [this](int newRow, int oldRow) {
        RepaintRow(newRow);
        RepaintRow(oldRow);
    });
}

// The panel's m_grid is destroyed before Qt deletes the panel's child widgets, so m_model is
// already dangling here and must not be used in this destructor.
TGridExtView::~TGridExtView() = default;

// An invalid colour is allowed: drawing then takes the matching palette colour. The row height is
// computed again as the skin may have changed the font. The scroll bars are not touched here; the
// panel calls ResizeGrid afterwards.
void TGridExtView::setSkinColors(const QColor& header, const QColor& border, const QColor& font, const QColor& back)
{
    m_headerBack = header;
    m_border = border;
    m_font = font;
    m_back = back;
    const QFontMetrics fm(this->font());
    m_rowHeight = std::max(24, 2 * fm.height() + 6);
    update();
}

QColor TGridExtView::fontColor() const { return m_font.isValid() ? m_font : palette().color(QPalette::Text); }

int TGridExtView::gridColumnCount() const { return m_model->ColCount(); }

// The header counts as a row, so the result is at least 1 even when the model reports nothing.
int TGridExtView::gridRowCount() const { return std::max(1, m_model->RowCount()); }

int TGridExtView::columnWidth(int p) const { return std::max(0, m_model->GridColumnWidth(p)); }

int TGridExtView::currentColumn() const { return m_model->CurrentCol(); }

int TGridExtView::currentRow() const { return m_model->CurrentRow(); }

// Position relative to the left column, which sits at x = 0; columns scrolled out on the left get
// negative values. With widths 50, 80, 60 and m_leftCol 1, column 2 starts at 80 and column 0 at
// -50.
int TGridExtView::columnLeft(int p) const
{
    int x = 0;
    if (p >= m_leftCol) {
        for (int q = m_leftCol; q < p; ++q)
            x += columnWidth(q);
    } else {
        for (int q = p; q < m_leftCol; ++q)
            x -= columnWidth(q);
    }
    return x;
}

// Row 0 stays at the top whatever m_topRow is. With a row height of 24 and m_topRow 3, row 4
// starts at 17 + 1 * 24 = 41. A cell that is partly visible still gets its full, uncut rectangle.
QRect TGridExtView::cellRect(int p, int r) const
{
    if (p < m_leftCol || p >= gridColumnCount() || r < 0 || r >= gridRowCount())
        return QRect();
    if (r > 0 && r < m_topRow)
        return QRect();
    const int x = columnLeft(p);
    if (x >= width())
        return QRect();
    const int y = r == 0 ? 0 : HeaderHeight + (r - m_topRow) * m_rowHeight;
    if (y >= height())
        return QRect();
    return QRect(x, y, columnWidth(p), r == 0 ? HeaderHeight : m_rowHeight);
}

// Walks from the left column and adds up widths. A right edge belongs to the next column: with
// widths 50 and 80, x = 50 hits the second. A column of width 0 can't be hit.
int TGridExtView::columnAt(int x) const
{
    if (x < 0)
        return -1;
    int left = 0;
    for (int p = m_leftCol; p < gridColumnCount(); ++p) {
        const int w = columnWidth(p);
        if (x < left + w)
            return p;
        left += w;
    }
    return -1;
}

// The header height is taken off before dividing: with height 24 and m_topRow 1, y = 41 gives 1 +
// 24 / 24 = row 2. Space below the last row gives -1.
int TGridExtView::rowAt(int y) const
{
    if (y < 0)
        return -1;
    if (y < HeaderHeight)
        return 0;
    const int r = m_topRow + (y - HeaderHeight) / m_rowHeight;
    return r < gridRowCount() ? r : -1;
}

int TGridExtView::fullyVisibleColumns() const
{
    int n = 0;
    int right = 0;
    for (int p = m_leftCol; p < gridColumnCount(); ++p) {
        right += columnWidth(p);
        if (right > width())
            break;
        ++n;
    }
    return n;
}

// The upper bound is the number of rows from the top row to the end, so empty space under a short
// list is not counted. A widget lower than its header gives 0.
int TGridExtView::visibleRowCount() const
{
    const int rows = (height() - HeaderHeight) / m_rowHeight;
    return std::clamp(rows, 0, std::max(0, gridRowCount() - m_topRow));
}

// Adds widths from the last column backwards and stops at the first one that no longer fits whole.
// Widths 100, 100, 100 and a filler of 1 in a widget of 250 give 3, as 1 + 100 + 100 fits and 301
// does not. updateScrollBars derives the horizontal range from it.
int TGridExtView::RightFitCount() const
{
    int n = 0;
    int used = 0;
    for (int p = gridColumnCount() - 1; p >= 0; --p) {
        used += columnWidth(p);
        if (used > width())
            break;
        ++n;
    }
    return n;
}

// Common path for scrolling sideways, from the bar as well as from code; the early return ends the
// round trip when the bar is the caller.
void TGridExtView::setLeftColumn(int p)
{
    p = std::clamp(p, 0, std::max(0, gridColumnCount() - 1));
    if (p == m_leftCol)
        return;
    m_leftCol = p;
    if (QScrollBar* bar = m_owner->horizontalBar()) {
        // The bar cuts the value to its own range. Without the block that cut value would come
        // back through valueChanged and move the view off the column just set.
        const QSignalBlocker block(bar);
        bar->setValue(p);
    }
    update();
}

void TGridExtView::setTopRow(int r)
{
    r = std::clamp(r, 1, std::max(1, gridRowCount() - 1));
    if (r == m_topRow)
        return;
    m_topRow = r;
    if (QScrollBar* bar = m_owner->verticalBar()) {
        const QSignalBlocker block(bar);
        // Rows scroll from 1 because 0 is the header, while the bar counts from 0; the panel's
        // connection adds the 1 back.
        bar->setValue(r - 1);
    }
    update();
}

// Scrolls by the least amount that shows the cell. A negative p or an r below 1 leaves that
// direction alone.
void TGridExtView::ensureVisible(int p, int r)
{
    if (r >= 1) {
        if (r < m_topRow)
            setTopRow(r);
        else {
            // Counts wholly visible rows, at least one. With room for 10 and m_topRow 1, row 11 is
            // the first outside and makes row 2 the top row.
            const int fit = std::max(1, (height() - HeaderHeight) / m_rowHeight);
            if (r >= m_topRow + fit)
                setTopRow(r - fit + 1);
        }
    }
    if (p >= 0 && p < gridColumnCount()) {
        if (p < m_leftCol)
            setLeftColumn(p);
        else
            while (m_leftCol < p && columnLeft(p) + columnWidth(p) > width())
                setLeftColumn(m_leftCol + 1);
    }
}

void TGridExtView::updateScrollBars()
{
    QScrollBar* h = m_owner->horizontalBar();
    QScrollBar* v = m_owner->verticalBar();
    if (!h || !v || !isVisible())
        return;
    const int cols = gridColumnCount();
    const bool hShown = fullyVisibleColumns() < cols;
    // These ranges are set with signals on: when a shorter range cuts a bar's value, valueChanged
    // takes the view along. Four columns of which RightFitCount finds 3 give a maximum of 4 - 3 +
    // 1 = 2.
    h->setRange(0, std::max(0, cols - RightFitCount() + 1));
    h->setVisible(hShown);
    const int rows = gridRowCount();
    const int fit = (height() - HeaderHeight) / m_rowHeight;
    // With 101 rows including the header and room for 10, the maximum is 90; the top row is then
    // 91 and the last page shows rows 91 to 100.
    v->setRange(0, std::max(0, rows - fit - 1));
    v->setVisible(fit + 1 < rows);
    {
        // Writing the view's own position into the bars must not scroll the view again.
        const QSignalBlocker bh(h), bv(v);
        h->setValue(m_leftCol);
        v->setValue(m_topRow - 1);
    }
}

// Rows or columns may have gone, so the scroll position is brought back into range before the bars
// and the repaint rely on it.
void TGridExtView::modelChanged()
{
    m_leftCol = std::clamp(m_leftCol, 0, std::max(0, gridColumnCount() - 1));
    m_topRow = std::clamp(m_topRow, 1, std::max(1, gridRowCount() - 1));
    updateScrollBars();
    update();
}

// The model has the last word: when SetCurrent refuses, nothing scrolls. The repaint comes through
// the model's currentChanged signal.
bool TGridExtView::selectCell(int p, int r)
{
    if (!m_model->SetCurrent(p, r))
        return false;
    ensureVisible(p, r);
    return true;
}

void TGridExtView::RepaintRow(int row)
{
    if (row < 1 || row >= gridRowCount())
        return;
    const int y = HeaderHeight + (row - m_topRow) * m_rowHeight;
    if (row >= m_topRow && y < height())
        update(0, y, width(), m_rowHeight);
}

// ---------------------------------------------------------------- drawing

void TGridExtView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QColor back = m_back.isValid() ? m_back : palette().color(QPalette::AlternateBase);
    painter.fillRect(event->rect(), back);
    const int cols = gridColumnCount();
    // One row more than fits whole, so that a row cut off at the bottom edge is drawn too.
    const int lastRow = std::min(gridRowCount() - 1, m_topRow + (height() - HeaderHeight) / m_rowHeight);
    for (int p = m_leftCol; p < cols; ++p) {
        for (int r = 0; r <= lastRow; ++r) {
            if (r > 0 && r < m_topRow)
                continue;
            const QRect rect = cellRect(p, r);
            if (rect.isEmpty() || !rect.intersects(event->rect()))
                continue;
            // PaintCell changes pen and font and may widen its rectangle beyond the cell. The clip
            // keeps that out of the neighbours, and restore gives the next cell a fresh painter.
            painter.save();
            painter.setClipRect(rect);
            PaintCell(painter, p, r, r == currentRow() && p == currentColumn(), rect);
            painter.restore();
        }
    }
    if (m_sizingCol >= 0) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawLine(m_sizingX, 0, m_sizingX, height());
    }
    // The mark is left out over the dragged column itself, the filler and the node column, and
    // while the model reports no destination.
    if (m_model->Dragging() && !m_model->NoDestination() && m_dragDest >= 0 && m_dragDest != m_model->DragOrigin()
        && !m_model->IsFiller(m_dragDest) && !m_model->IsNodeColumn(m_dragDest)) {
        // Where the dragged column would go: before the target when moving
        // left, after it when moving right.
        const QRect target = cellRect(m_dragDest, 0);
        if (!target.isEmpty()) {
            const int x = m_dragDest < m_model->DragOrigin() ? target.left() : target.right();
            painter.fillRect(QRect(x - 1, 0, 3, height()), Qt::black);
        }
    }
}

// Draws back to front: background, then node glyph, then one or two texts. The filler and a column
// the model doesn't know are left with the background paintEvent has filled in. selectedState only
// decides about bold type; the row colour depends on r alone.
void TGridExtView::PaintCell(QPainter& painter, int p, int r, bool selectedState, QRect rect)
{
    if (m_model->IsFiller(p))
        return;
    const TVColumn* column = m_model->Column(m_model->ColumnAt(p));
    if (!column)
        return;
    // The content is laid out for the column's full width even if the cell is narrower; the clip
    // set by the caller cuts the rest.
    if (rect.width() < column->Width)
        rect.setWidth(column->Width);
    QFont plain = font();
    plain.setBold(false);

    if (r == 0) {
        painter.fillRect(rect, m_headerBack.isValid() ? m_headerBack : palette().color(QPalette::Button));
        painter.setPen(m_border.isValid() ? m_border : palette().color(QPalette::Mid));
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        if (!m_model->NoDestination() && (column->BaseColumn || column->Kind == ckDest))
            painter.fillRect(QRect(rect.left() + 1, rect.top() + 2, rect.width() - 1, rect.height() - 3), HistoryDragBack);
        painter.setFont(plain);
        painter.setPen(fontColor());
        QRect caption = rect;
        if (column->SortDirection != csNone) {
            const QPixmap& arrow = HistorySortArrow(column->SortDirection == csDesc ? 1 : 0);
            painter.drawPixmap(rect.left() + 5, rect.top() + 2, arrow);
            caption.setLeft(rect.left() + arrow.width() + 2);
        }
        drawCellText(painter, caption, column->HeaderName, column->HeaderAlign, 0);
        return;
    }

    const TVRow* row = m_model->Row(r);
    if (!row)
        return;
    const bool selected = r == currentRow();
    const bool node = m_model->NodeFieldEnabled() && m_model->IsNodeColumn(p);
    if (selected) {
        painter.fillRect(rect, HistorySelectedBack);
        // Placeholder rows take the selection colour but show no text.
        if (row->RowType == rtSilent)
            return;
        QFont f = plain;
        f.setBold(selectedState);
        painter.setFont(f);
        painter.setPen(Qt::black);
    } else {
        if (row->RowType == rtSilent)
            return;
        // Master rows get their own background; history rows keep the grid's, which tells the two
        // apart.
        if (row->RowType == rtCasual)
            painter.fillRect(rect, HistoryMasterBack);
        painter.setFont(plain);
        painter.setPen(fontColor());
    }
    if (node && row->RowType == rtCasual) {
        // The glyph in the grid's own font.
        const QFont current = painter.font();
        painter.setFont(plain);
        painter.drawText(rect, int(Qt::AlignCenter | Qt::TextSingleLine), m_model->NodeGlyph(r));
        painter.setFont(current);
    }
    if (!m_model->HasAdditional(p, r)) {
        drawCellText(painter, rect, m_model->Cells(p, r), column->ColumnAlign, 5);
        return;
    }
    const int half = rect.height() / 2;
    const QRect upper(QPoint(rect.left(), rect.top() + 2), QPoint(rect.right(), rect.bottom() - (half + 1)));
    const QRect lower(QPoint(rect.left(), rect.bottom() - (half + 3)), rect.bottomRight());
    drawCellText(painter, upper, m_model->Cells(p, r), column->ColumnAlign, 5);
    drawCellText(painter, lower, m_model->SubCells(p, r), column->ColumnAlign, 5);
}

// ---------------------------------------------------------------- mouse

void TGridExtView::runModel(const std::function<void()>& work)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    try {
        work();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    QGuiApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        SkinMessageDlg(error, ftError, {bOK});
}

// Finds the column whose right border lies within SizingZone: for a border at 50, x from 47 to 53
// counts. Where two zones overlap the left column wins. The search ends at the first border too
// far right, since later ones can't be nearer.
int TGridExtView::sizingBorderAt(const QPoint& pos) const
{
    if (pos.y() < 0 || pos.y() >= HeaderHeight)
        return -1;
    for (int p = m_leftCol; p < gridColumnCount(); ++p) {
        const int right = columnLeft(p) + columnWidth(p);
        if (right > width() + SizingZone)
            break;
        if (std::abs(pos.x() - right) <= SizingZone)
            return p;
    }
    return -1;
}

void TGridExtView::platformPress(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int p = columnAt(pos.x());
    const int r = rowAt(pos.y());
    if (r == 0) {
        // Borders are tested before the column itself, otherwise a press near an edge would start
        // a column drag. Sizing only records its start here; the width changes on release.
        const int border = sizingBorderAt(pos);
        if (border >= 0) {
            m_sizingCol = border;
            m_sizingLeft = columnLeft(border);
            m_sizingX = pos.x();
            update();
            return;
        }
        if (p >= 0) {
            // The pressed column is the first drop place, so a release that never reached another
            // column ends where it began.
            m_dragDest = p;
            m_model->BeginColumnDrag(p);
            update(0, 0, width(), HeaderHeight);
        }
        return;
    }
    if (p >= 0 && r > 0)
        selectCell(p, r);
}

void TGridExtView::platformRelease(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_sizingCol >= 0) {
        const int p = m_sizingCol;
        // Measured from the left edge noted at the press: with the edge at 100, a release at 102
        // would give 2 and is raised to 4.
        const int width = std::max(MinSizedWidth, pos.x() - m_sizingLeft);
        m_sizingCol = -1;
        ColWidthsChanged(p, width);
        return;
    }
    if (m_model->Dragging()) {
        const int under = columnAt(pos.x());
        // A release beside the columns drops at the last column the mouse passed over.
        const int dest = under >= 0 ? under : m_dragDest;
        m_dragDest = -1;
        m_model->EndColumnDrag(dest);
        update();
    }
}

void TGridExtView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_model->Busy())
        return;
    m_pressPoint = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    const int p = columnAt(m_pressPoint.x());
    const int r = rowAt(m_pressPoint.y());
    // Remembered for the release, which counts as a click only if it meets the same header or the
    // same row of the first column.
    m_pressedHeaderCol = r == 0 ? p : -1;
    m_pressedNodeRow = p == 0 ? r : -1;
    platformPress(event);
}

// Qt sends this in place of the second press, so sizing, dragging and selecting have to start from
// here too. Clearing m_pressedHeaderCol keeps the following release from sorting a second time;
// m_pressedNodeRow still holds the row of the first press.
void TGridExtView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_model->Busy())
        return;
    m_pressPoint = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    m_model->ClearDragMarks();
    m_pressedHeaderCol = -1;
    platformPress(event);
}

void TGridExtView::mouseReleaseEvent(QMouseEvent* event)
{
    m_releasePoint = event->position().toPoint();
    // Looked up before platformRelease, which may resize or reorder columns and so change what
    // lies under the point.
    const int p = columnAt(m_releasePoint.x());
    const int r = rowAt(m_releasePoint.y());
    if (event->button() == Qt::RightButton) {
        if (r == 0)
            popupColumnMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || m_model->Busy())
        return;
    platformRelease(event);
    m_releasedRow = r;
    if (p < 0 || m_model->IsFiller(p))
        return;
    // Only an unchanged x makes it a click on the header; a shift by one pixel counts as a drag.
    // The node column has no sorting.
    if (r == 0 && !m_model->IsNodeColumn(p) && m_releasePoint.x() == m_pressPoint.x()) {
        m_releasedHeaderCol = p;
        if (m_releasedHeaderCol == m_pressedHeaderCol) {
            const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
            runModel([&] { m_model->ClickHeader(p, ctrl); });
        } else {
            m_model->SetSorted(false);
        }
    } else if (r == 0 && m_releasePoint.x() != m_pressPoint.x() && m_pressedHeaderCol >= 0 && p != m_pressedHeaderCol) {
        // Pressed on one header and released on another.
        m_model->SetSorted(false);
    }
    // Opening or closing a node needs press and release in the same row of column 0, and that row
    // must be a master row.
    if (p == 0 && m_model->NodeFieldEnabled() && r >= 1 && m_pressedNodeRow == r) {
        const TVRow* row = m_model->Row(r);
        if (row && row->RowType == rtCasual)
            runModel([&] { m_model->ToggleNode(r); });
    }
}

void TGridExtView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_model->Busy())
        return;
    const QPoint pos = event->position().toPoint();
    if (m_sizingCol >= 0) {
        // Just the dotted line follows the mouse, held at the minimum width; the column keeps its
        // size until the release.
        m_sizingX = std::max(m_sizingLeft + MinSizedWidth, pos.x());
        update();
        return;
    }
    if (m_model->Dragging()) {
        const int p = columnAt(pos.x());
        // Outside the columns the last drop place stays in force, and platformRelease falls back
        // on it.
        if (p >= 0) {
            m_model->DragOver(p);
            m_dragDest = p;
            update();
        }
        return;
    }
    setCursor(sizingBorderAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TGridExtView::ColWidthsChanged(int p, int width)
{
    // The model takes the new width first, because the bars are computed from the widths it
    // reports.
    m_model->ColumnSized(p, width);
    updateScrollBars();
    update();
}

// ---------------------------------------------------------------- column menu

void TGridExtView::createColumnMenu()
{
    if (m_menu)
        return;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("ColumnMenu"));
}

void TGridExtView::popupColumnMenu(const QPoint& globalPos)
{
    if (!m_menu)
        return;
    // Rebuilt at each opening, so captions, ticks and enabled states match the model at that
    // moment.
    m_menu->clear();
    for (const TGridMenuItem& item : m_model->ColumnMenuItems()) {
        QAction* action = m_menu->addAction(item.Caption);
        action->setCheckable(true);
        action->setChecked(item.Checked);
        action->setEnabled(item.Enabled);
        action->setData(item.Column);
        // Copied because popup returns at once and the item is gone by the time the action is
        // triggered.
        const int column = item.Column;
        connect(action, &QAction::triggered, this, [this, column](bool checked) {
            runModel([&] { m_model->SetColumnVisible(column, checked); });
        });
    }
    m_menu->popup(globalPos);
}

// ---------------------------------------------------------------- keys

void TGridExtView::keyPressEvent(QKeyEvent* event)
{
    const int rows = gridRowCount();
    const int cols = gridColumnCount();
    int p = currentColumn();
    int r = currentRow();
    // Whole rows that fit, at least one, so that the page keys still move in a very low widget.
    const int page = std::max(1, (height() - HeaderHeight) / m_rowHeight);
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // The first and last columns that may take the selection.
    auto firstSelectable = [&] {
        for (int q = 0; q < cols; ++q)
            if (!m_model->IsFiller(q) && !m_model->IsNodeColumn(q))
                return q;
        return p;
    };
    auto lastSelectable = [&] {
        for (int q = cols - 1; q >= 0; --q)
            if (!m_model->IsFiller(q) && !m_model->IsNodeColumn(q))
                return q;
        return p;
    };
    switch (event->key()) {
    case Qt::Key_Up:
        --r;
        break;
    case Qt::Key_Down:
        ++r;
        break;
    case Qt::Key_PageUp:
        r -= page;
        break;
    case Qt::Key_PageDown:
        r += page;
        break;
    case Qt::Key_Left:
        --p;
        break;
    case Qt::Key_Right:
        ++p;
        break;
    case Qt::Key_Home:
        if (ctrl)
            r = 1;
        else
            p = firstSelectable();
        break;
    case Qt::Key_End:
        if (ctrl)
            r = rows - 1;
        else
            p = lastSelectable();
        break;
    default:
        // Keys the grid has no use for go to the base class, which lets a parent widget see them.
        QWidget::keyPressEvent(event);
        return;
    }
    // Rows stop at the first and last, so Page Down near the end selects the last row. Columns are
    // not clamped: Left from column 0 does nothing. Fewer than 2 rows means there is only the
    // header.
    r = std::clamp(r, 1, std::max(1, rows - 1));
    if (p < 0 || p >= cols || rows < 2)
        return;
    selectCell(p, r);
}

void TGridExtView::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for one notch of a usual wheel, and a notch moves three rows: -240 gives -2
    // steps and a top row 6 further down. A smaller delta rounds to 0.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        setTopRow(m_topRow - 3 * steps);
    event->accept();
}

void TGridExtView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateScrollBars();
}

// ---------------------------------------------------------------- the panel

TGridComplex::TGridComplex(QWidget* parent)
    : QWidget(parent)
{
    // The view takes the address of m_grid, which as a member already exists when this body runs.
    m_view = new TGridExtView(this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_vbar->setObjectName(QStringLiteral("VScrollBar"));
    m_vbar->setProperty(SkinElementProperty, QStringLiteral("vx_vscrollbar"));
    m_vbar->setFixedWidth(20);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->setObjectName(QStringLiteral("HScrollBar"));
    m_hbar->setProperty(SkinElementProperty, QStringLiteral("bothhscrollbar"));
    m_hbar->setFixedHeight(20);
    // The bars start hidden with an empty range; updateScrollBars shows one when its direction
    // doesn't fit.
    for (QScrollBar* bar : {m_vbar, m_hbar}) {
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->hide();
    }
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 0, 0);
    layout->addWidget(m_vbar, 0, 1);
    layout->addWidget(m_hbar, 1, 0);
    connect(m_hbar, &QScrollBar::valueChanged, m_view, [this](int value) { m_view->setLeftColumn(value); });
    connect(m_vbar, &QScrollBar::valueChanged, m_view, [this](int value) { m_view->setTopRow(value + 1); });
    m_table = NewHistoryGridTable(this);
}

TGridComplex::~TGridComplex() = default;

// The order matters. The skin is applied first, since the palette read next supplies the fallback
// colours; ResizeGrid comes last, as the new font may have changed the row height. A null skin is
// allowed and leaves the palette colours.
void TGridComplex::SetSkinData(const SkinData* skin)
{
    if (skin && skin->isLoaded())
        skin->applyTo(*this);
    const QPalette pal = palette();
    m_view->setSkinColors(skinColor(skin, "Header", pal.color(QPalette::Button)),
        skinColor(skin, "Border", pal.color(QPalette::Mid)), skinColor(skin, "FontColor", pal.color(QPalette::Text)),
        skinColor(skin, "AlternateBase", pal.color(QPalette::AlternateBase)));
    m_view->createColumnMenu();
    ResizeGrid();
}

void TGridComplex::ResizeGrid() { m_view->modelChanged(); }

void TGridComplex::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ResizeGrid();
}

// ---------------------------------------------------------------- the factory

namespace {

// The pointers turn null when a grid is deleted elsewhere, for example with its window, so
// FreeHistoryGrids can't delete it twice.
QList<QPointer<TGridComplex>>& historyGrids()
{
    static QList<QPointer<TGridComplex>> grids;
    return grids;
}

} // namespace

// Without a main window or its skin data the grid is created with no skin.
TGridComplex* CreateHistoryGrid(int section)
{
    return CreateHistoryGrid(section, FrmMain && FrmMain->spSkinData1 ? FrmMain->spSkinData1.get() : nullptr);
}

// The grid itself stays reachable through its table and the list of grids, so its pointer may be
// dropped here.
VxHistoryGrid* CreateHistoryGridTable(int section) { return CreateHistoryGrid(section)->table(); }

TGridComplex* CreateHistoryGrid(int section, const SkinData* skin)
{
    auto* complex = new TGridComplex(nullptr);
    // Connected once for all grids. Widgets must not outlive the application object, so they are
    // freed on aboutToQuit and not by static destruction.
    static bool freedAtQuit = false;
    if (!freedAtQuit && QCoreApplication::instance()) {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { FreeHistoryGrids(); });
        freedAtQuit = true;
    }
    historyGrids() << complex;
    // The columns are configured first, so the ResizeGrid at the end of SetSkinData already works
    // with them.
    ConfigureHistoryGrid(complex->Grid(), section);
    complex->SetSkinData(skin);
    return complex;
}

void FreeHistoryGrids()
{
    QList<QPointer<TGridComplex>> grids;
    // The shared list is emptied before the deleting starts, so a second call finds nothing to do.
    // Entries already null are harmless to delete.
    grids.swap(historyGrids());
    for (const QPointer<TGridComplex>& g : grids)
        delete g.data();
}

} // namespace vx
