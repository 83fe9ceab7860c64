/*
 * Maps an x position in a header cell to a zone, picks the marks drawn over a cell, and puts both
 * to work in QHeaderView's painting and mouse handling. The free functions do the arithmetic on
 * plain numbers and section data; the class supplies cell edges in viewport coordinates. A left
 * press records in m_sizing whether it began near a border, holdMinimum widens too narrow columns
 * while that flag is set, and the release clears it.
 */
#include "mainwindow/SectionHeader.h"

#include "mainwindow/GridMarks.h"
#include "mainwindow/GridState.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"
#include "sections/SectionModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace vx {

HeaderZone HeaderZoneAt(int x, int left, int right)
{
    // Tested before the edges, so in a very narrow cell the filter mark wins over the left border.
    // For a cell from 100 to 200, x 184 to 195 is the mark, 196 and up the right edge, and up to
    // 105 the left edge.
    if (x >= right - 16 && x <= right - 5)
        return HeaderZone::FilterMark;
    if (x > right - 5)
        return HeaderZone::RightEdge;
    if (x <= left + 5)
        return HeaderZone::LeftEdge;
    return HeaderZone::Inside;
}

bool SortsAt(int x, int right) { return x <= right - 18; }

HeaderCellMarks HeaderMarks(int section, int column, int pressedColumn)
{
    HeaderCellMarks marks;
    if (section < 0 || section >= SectionCount || column < 0)
        return marks;
    // The grid's own section decides: sections differ in their columns.
    const QVector<RConvert>& cols = ColumnConverts[section];
    if (column < cols.size() && cols[column].TypeOfField != FilterKind::None)
        marks.filter = column == pressedColumn ? MarkFilterPressed : MarkFilter;
    if (!SectionRows[section].isEmpty())
        for (const QString& entry : SortOrderLists[section]) {
            int c = 0, direction = 0, count = 0;
            // An entry that does not unpack, or whose direction is neither 0 nor 1, adds no mark.
            if (UnpackHexTriple(entry, c, direction, count) && c == column && (direction == 0 || direction == 1))
                marks.sort << (direction == 0 ? MarkSortAscending : MarkSortDescending);
        }
    return marks;
}

int MinimumColumnWidth(const QFontMetrics& metrics, const QString& caption)
{
    return metrics.horizontalAdvance(caption.left(8)) + 16;
}

TSectionHeader::TSectionHeader(int section, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_section(section)
{
    // Sorting is the section's SELECT: the header never sorts or selects by itself.
    setSectionsClickable(false);
    setSortIndicatorShown(false);
    setSectionsMovable(false);
    // Moves without a button held must arrive too, for mouseMoveEvent to reset the cursor where
    // sizing is barred.
    viewport()->setMouseTracking(true);
    connect(this, &QHeaderView::sectionResized, this, &TSectionHeader::holdMinimum);
}

int TSectionHeader::cellLeft(int column) const { return sectionViewportPosition(column); }

int TSectionHeader::cellRight(int column) const { return sectionViewportPosition(column) + sectionSize(column); }

HeaderZone TSectionHeader::zoneAt(int x, int* column) const
{
    const int c = logicalIndexAt(x);
    if (column)
        *column = c;
    if (c < 0)
        return HeaderZone::Inside;
    return HeaderZoneAt(x, cellLeft(c), cellRight(c));
}

void TSectionHeader::setPressedColumn(int column)
{
    if (column == m_pressed)
        return;
    // The old and the new column are both repainted, since the mark changes in each; -1 has no
    // cell to repaint.
    const int before = m_pressed;
    m_pressed = column;
    if (before >= 0)
        updateSection(before);
    if (column >= 0)
        updateSection(column);
}

bool TSectionHeader::sizingAllowedAt(int x) const
{
    if (FilterEdit || FilterCombo)
        return false;
    const int last = count() - 2; // the last data column; the filler follows it
    return last >= 0 && x < cellRight(last);
}

void TSectionHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (!SectionsLoaded || logicalIndex >= count() - 1)
        return;
    const HeaderCellMarks marks = HeaderMarks(m_section, logicalIndex, m_pressed);
    painter->save();
    // QRect::right() is the last pixel inside the cell, so 1 is added to get the edge the zones
    // count from.
    if (marks.filter >= 0)
        painter->drawPixmap(rect.right() + 1 - 15, rect.top() + 1, ImageList1(marks.filter));
    // Sort marks share one spot: with several entries for a column, the last one drawn lies on
    // top.
    for (int mark : marks.sort)
        painter->drawPixmap(rect.left() + 2, rect.top() + 1, ImageList1(mark));
    painter->restore();
}

void TSectionHeader::mousePressEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (event->button() == Qt::LeftButton && !sizingAllowedAt(x)) {
        // Nothing else happens on a press here: the header neither sorts nor
        // selects by itself.
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const HeaderZone zone = zoneAt(x);
        m_sizing = zone == HeaderZone::LeftEdge || zone == HeaderZone::RightEdge;
    }
    QHeaderView::mousePressEvent(event);
}

void TSectionHeader::mouseMoveEvent(QMouseEvent* event)
{
    // Only hovering is cut off here; a drag under way may pass the last data column and still
    // reach the base class.
    if (event->buttons() == Qt::NoButton && !sizingAllowedAt(event->position().toPoint().x())) {
        viewport()->unsetCursor();
        event->accept();
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void TSectionHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class ends its drag first, while m_sizing still holds the minimum.
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_sizing = false;
}

void TSectionHeader::holdMinimum(int column, int, int newSize)
{
    // Widths set by code outside a drag, such as the filler's, are left as they are.
    if (!m_sizing || column < 0 || column >= count() - 1)
        return;
    const QWidget* grid = parentWidget() ? parentWidget() : this;
    const QString caption = model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
    const int minimum = MinimumColumnWidth(grid->fontMetrics(), caption);
    // This emits sectionResized again, but the new size then equals the minimum, so the nested
    // call stops.
    if (newSize < minimum)
        resizeSection(column, minimum);
}

} // namespace vx
