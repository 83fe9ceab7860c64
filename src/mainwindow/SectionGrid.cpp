/*
 * Shows a section's rows in a table view by reading SectionRows on demand. TSectionModel keeps
 * just the captions and the row count last announced to the view, so whoever changes SectionRows
 * must call reload or rowsChanged afterwards. TSectionGrid owns the model, sets up the view and
 * turns Qt's index signals into row and column numbers. Its reloadRows wraps the model's reload to
 * carry the current cell across the reset.
 */
#include "mainwindow/SectionGrid.h"

#include "mainwindow/SectionGridPaint.h"
#include "mainwindow/GridMouse.h"
#include "mainwindow/SectionViews.h"
#include "sections/SectionModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>

namespace vx {

namespace {
const SectionRowList& rowsOf(int k)
{
    // An unknown section reads as one without rows; the static list keeps the returned reference
    // valid.
    static const SectionRowList none;
    return k >= 0 && k < SectionCount ? SectionRows[k] : none;
}
} // namespace

TSectionModel::TSectionModel(int section, QObject* parent)
    : QAbstractTableModel(parent)
    , m_section(section)
{
}

// Cells have no children, so a valid parent has no rows; columnCount follows the same rule.
int TSectionModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TSectionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_captions.size());
}

QString TSectionModel::text(int row, int column) const
{
    const SectionRowList& rows = rowsOf(m_section);
    // The blank row of an empty section fails the rows.size() test and shows nothing. The m_rows
    // test hides rows the view has not been told of, and the last bound leaves out the filler
    // column.
    if (row < 0 || row >= rows.size() || row >= m_rows || column < 0 || column >= m_captions.size() - 1)
        return QString();
    return CellDisplayText(m_section, column, rows.cell(row, column));
}

QVariant TSectionModel::data(const QModelIndex& index, int role) const
{
    // Colours, fonts and alignment are not supplied here; the cell delegate decides on them.
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    return text(index.row(), index.column());
}

QVariant TSectionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_captions.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TSectionModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The filler column can never become the current cell: the keys that
    // move the current cell pass over a disabled column.
    if (index.column() == m_captions.size() - 1)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TSectionModel::setColumns(const QStringList& captions)
{
    beginResetModel();
    m_captions = captions;
    // A section without ads still counts one row, while a grid without captions has neither rows
    // nor columns.
    m_rows = captions.isEmpty() ? 0 : std::max<int>(int(rowsOf(m_section).size()), 1);
    endResetModel();
}

void TSectionModel::reload()
{
    // A reset drops the view's current cell and selection, so the grid goes through reloadRows,
    // which restores them.
    beginResetModel();
    m_rows = m_captions.isEmpty() ? 0 : std::max<int>(int(rowsOf(m_section).size()), 1);
    endResetModel();
}

void TSectionModel::rowsChanged(int from, int to)
{
    if (m_captions.isEmpty())
        return;
    // SectionRows must already hold the new rows. The difference in count is applied at the end of
    // the table: growing from 3 to 5 inserts rows 3 and 4, and emptying a table of 5 removes 1 to
    // 4. After a change in the middle, from..to must therefore cover the shifted rows too. Unlike
    // a reset, this lets the view keep its current cell where that row survives.
    const int count = std::max<int>(int(rowsOf(m_section).size()), 1);
    if (count > m_rows) {
        beginInsertRows({}, m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    } else if (count < m_rows) {
        beginRemoveRows({}, count, m_rows - 1);
        m_rows = count;
        endRemoveRows();
    }
    // The first ad of an empty section replaces the blank row without changing the count, so this
    // signal alone brings it into view. A range wholly outside the rows reports nothing.
    from = std::max(from, 0);
    to = std::min(to, m_rows - 1);
    if (from <= to)
        emit dataChanged(index(from, 0), index(to, int(m_captions.size()) - 1), {Qt::DisplayRole});
}

TSectionGrid::TSectionGrid(int section, QWidget* parent)
    : QTableView(parent)
    , m_section(section)
    , m_model(new TSectionModel(section, this))
{
    // Must come before the connection to selectionModel() below, since setModel gives the view a
    // new selection model.
    setModel(m_model);
    InstallGridMouse(this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // Tab and Shift+Tab go to the next and the previous control; the arrows
    // move the current cell.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(22);
    // The last column is one pixel wide; the style's minimum would make it a
    // visible empty column.
    horizontalHeader()->setMinimumSectionSize(1);
    // Listeners get -1 for both numbers when there is no current cell, before or after the change.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& now, const QModelIndex& before) {
            emit currentCellChanged(now.isValid() ? now.row() : -1, now.isValid() ? now.column() : -1,
                before.isValid() ? before.row() : -1, before.isValid() ? before.column() : -1);
        });
    connect(this, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& i) { emit cellDoubleClicked(i.row(), i.column()); });
    InstallSectionPainting(this);
}

int TSectionGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int TSectionGrid::currentColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void TSectionGrid::setCurrentCell(int row, int column)
{
    // The filler column is disabled, so the view does not accept it as current.
    setCurrentIndex(m_model->index(row, column));
}

QRect TSectionGrid::cellRect(int row, int column) const
{
    // The row's bottom pixel row holds the line under it.
    QRect r = visualRect(m_model->index(row, column));
    // A 20-pixel row starting at 0 has its bottom at 19 and is returned with 18.
    if (!r.isEmpty())
        r.setBottom(r.bottom() - 1);
    return r;
}

void TSectionGrid::reloadRows()
{
    // Both are read before the reload, because the reset loses them.
    const int row = currentRow();
    const int column = currentColumn();
    // Holds until the method returns, covering the reset as well as the restored cell, so
    // currentCellChanged is not emitted.
    const QSignalBlocker block(selectionModel());
    m_model->reload();
    // Like the selected ad (RowSel), the grid always has a current row: the
    // first one until the user picks another.
    if (m_model->rowCount() > 0 && m_model->columnCount() > 1) {
        // The last usable column is columnCount - 2, just before the filler; the test above keeps
        // that from being negative. Row 9 of a table cut to 5 rows becomes row 4, and -1, no
        // current cell, becomes 0.
        const int c = std::clamp(column, 0, m_model->columnCount() - 2);
        const QModelIndex i = m_model->index(std::clamp(row, 0, m_model->rowCount() - 1), c);
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

} // namespace vx
