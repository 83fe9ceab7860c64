#pragma once
// How the data cells of the section grids are painted: one delegate for all
// 14 grids, the look of a cell worked out without any widget, and the
// repaint of the previous and the new selected row.
//
// Rows here count from 1 as RowSel does: grid row r shows
// SectionRows[k][r - 1]; row 0 is the header.
#include <QColor>
#include <QRect>
#include <QStyledItemDelegate>

namespace vx {

class TSectionGrid;

// Backgrounds of the data cells.
inline const QColor CellWhite{0xFF, 0xFF, 0xFF};        // neither selected nor sold
inline const QColor CellSold{0xDD, 0xEE, 0xFB};         // a sold row, not selected
inline const QColor CellSelected{0xF0, 0xF0, 0xF0};     // the selected row
inline const QColor CellSelectedAlt{0xF5, 0xF5, 0xF5};  // ... its other shade

// The sold state of a row: its sold column holds exactly "1" or "0";
// anything else is neither.
enum class SoldState { Sold, Unsold, Other };
SoldState RowSoldState(int section, int row);
// The row's photo column is not empty.
bool RowHasPhotos(int section, int row);

// What is painted over one data cell.
struct CellLook {
    bool paint = false; // false: the cell keeps what the grid itself draws
    QColor background;
    QRect fill;         // the cell's rectangle, shrunk as the row's state asks
    bool text = false;  // the cell text, centred in fill (from its left edge when wider)
    bool focusFont = false; // in the focus font colour (the selected row), else the font colour
    int mark = -1;      // ImageList1 index centred in fill, -1 none
};

// The look of data cell (row, column) of a section whose grid has its
// current cell at (currentRow, currentColumn), in a rectangle of the grid.
// Nothing of ours before the first load of all sections, in the filler
// column (columnCount - 1) or outside the data columns.
CellLook SectionCellLook(int section, int row, int column, int columnCount, int currentRow, int currentColumn,
    const QRect& rect);

// The text colours of the grids: [Colors] FontColor and FocusFontColor of
// the main window's skin; def when the skin has none.
QColor GridFontColor(const QColor& def);
QColor GridFocusFontColor(const QColor& def);

// The one painter of every section grid's data cells.
class TSectionCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TSectionCellDelegate(int section, QObject* parent = nullptr);
    int section() const { return m_section; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Paints one data cell as SectionCellLook says, over the grid's own
    // painting of the cell without its text; a cell we leave alone gets the
    // grid's own painting only.
    void DrawSectionCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    int m_section;
};

// The selected row of section k moved to row N: the row painted as
// selected before and row N are painted anew, and N is kept in
// RowSel[k].oldRow. Nothing while an in-grid filter editor is open.
void PaintRowSelection(int section, int row);

// Gives a new grid its cell painter, the selection repaint on every change
// of its current row and its popup menu.
void InstallSectionPainting(TSectionGrid* grid);

} // namespace vx
