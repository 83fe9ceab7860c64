/*
 * Fills a two-column table with the progress of a sending: captions on the left, "done / total"
 * counts on the right, and a status text in the last row. The setters store a value and then
 * refresh the table; a name or count goes through UpdateLayout, which recomputes the column widths
 * and ends in Repaint, while the status goes straight to Repaint. Repaint takes each text from
 * CellText and shortens it to the column's width, so widths must be set before it runs. With no
 * table the values are still stored and the drawing is skipped.
 */
#include "exchange/UnitSendSummary.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

namespace vx {

namespace {
constexpr int kRows = 7;
constexpr int kColumns = 2;
constexpr int kRowHeight = 17;
} // namespace

TSendSummary::TSendSummary(QTableWidget* grid, QObject* parent)
    : QObject(parent)
    , m_grid(grid)
{
    if (m_grid) {
        m_grid->setSelectionMode(QAbstractItemView::NoSelection);
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->setFocusPolicy(Qt::NoFocus);
        m_grid->horizontalHeader()->hide();
        m_grid->verticalHeader()->hide();
        // Rows of 17 pixels whatever the style's minimum says.
        m_grid->verticalHeader()->setMinimumSectionSize(1);
        m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
        m_grid->setShowGrid(false);
        m_grid->setWordWrap(false);
        m_grid->setTextElideMode(Qt::ElideRight);
        // Without scroll bars the viewport width that UpdateLayout shares out does not depend on
        // the contents.
        m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    UpdateLayout();
}

QTableWidget* TSendSummary::grid() const { return m_grid.data(); }

QString TSendSummary::FormatCount(int value)
{
    QLocale locale;
    // Clears options such as the C locale's omitted group separators, so that 12345 is shown
    // grouped there too.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(value);
}

// The index is not checked here, so callers must keep it within the array; the same goes for
// setTotal and setCurrent.
void TSendSummary::setName(int i, const QString& v)
{
    m_names[i] = v;
    UpdateLayout();
}

void TSendSummary::setTotal(int i, int v)
{
    m_total[i] = v;
    UpdateLayout();
}

void TSendSummary::setCurrent(int i, int v)
{
    m_current[i] = v;
    UpdateLayout();
}

void TSendSummary::setStatusStr(const QString& text)
{
    m_status = text;
    // The status plays no part in the column widths, so no new layout is needed.
    Repaint();
}

// Row 4 stays blank as a spacer, which is why rows 5 and 6 take names 4 and 5.
QString TSendSummary::CellText(int row, int column) const
{
    const QString slash = QStringLiteral(" / ");
    switch (row) {
    case 0: return column == 0 ? m_names[0] : FmtCurrentForAdd() + slash + FmtTotalForAdd();
    case 1: return column == 0 ? m_names[1] : FmtCurrentForEdit() + slash + FmtTotalForEdit();
    case 2: return column == 0 ? m_names[2] : FmtCurrentForDelete() + slash + FmtTotalForDelete();
    case 3: return column == 0 ? m_names[3] : FmtCurrentForAddPhoto() + slash + FmtTotalForAddPhoto();
    case 5: return column == 0 ? m_names[4] : FmtCurrentTotal() + slash + FmtTotal();
    default: break;
    }
    if (row == 6)
        return column == 0 ? m_names[5] : m_status;
    return QString();
}

QString TSendSummary::ElideAtWord(const QString& text, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    // Cut before a blank, from the longest piece down.
    for (qsizetype at = text.lastIndexOf(u' '); at > 0; at = text.lastIndexOf(u' ', at - 1)) {
        const QString piece = text.left(at).trimmed();
        if (!piece.isEmpty() && fm.horizontalAdvance(piece + ellipsis) <= width)
            return piece + ellipsis;
    }
    // No whole word fits, so the cut falls inside a word.
    return fm.elidedText(text, Qt::ElideRight, width);
}

void TSendSummary::UpdateLayout()
{
    if (!m_grid)
        return;
    m_grid->setRowCount(kRows);
    m_grid->setColumnCount(kColumns);
    for (int r = 0; r < kRows; ++r)
        m_grid->setRowHeight(r, kRowHeight);
    const QFontMetrics fm(m_grid->font());
    int valueWidth = 0;
    // Only the four count rows set the width; a longer total or status is elided.
    for (int r = 0; r < 4; ++r)
        valueWidth = std::max(valueWidth, fm.horizontalAdvance(CellText(r, 1)));
    const int column1 = valueWidth + 10;
    int widest = valueWidth;
    for (const QString& name : m_names)
        widest = std::max(widest, fm.horizontalAdvance(name));
    const int client = m_grid->viewport()->width();
    // The captions give way first: with values 50 and captions 120 wide, column1 is 60; a client
    // width of 180 leaves 118 for the captions, while 300 gives them 130 and the values the
    // remaining 168.
    int column0 = (client - 2 < widest + column1 + 10) ? client - column1 - 2 : widest + 10;
    int column1Final = column1;
    if (column0 + column1 < client - 2)
        column1Final = client - column0 - 2;
    // A very narrow viewport can make the computed width negative.
    m_grid->setColumnWidth(0, std::max(column0, 1));
    m_grid->setColumnWidth(1, std::max(column1Final, 1));
    Repaint();
}

void TSendSummary::Repaint()
{
    if (!m_grid)
        return;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            QTableWidgetItem* item = m_grid->item(r, c);
            // Items are created once, then owned by the table and reused.
            if (!item) {
                item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled);
                // Black on white even while the grid itself is disabled.
                item->setForeground(QColor(Qt::black));
                item->setBackground(QColor(Qt::white));
                m_grid->setItem(r, c, item);
            }
            // The item view keeps a margin on each side of the text.
            const int margin = 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1);
            const QString text = ElideAtWord(CellText(r, c), QFontMetrics(m_grid->font()), m_grid->columnWidth(c) - margin);
            // Unchanged cells are left alone, sparing the table needless updates.
            if (item->text() != text)
                item->setText(text);
        }
    }
}

} // namespace vx
