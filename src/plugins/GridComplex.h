#pragma once
// The history grid on screen: TGridComplex, the panel that holds the drawn
// grid with its two scroll bars, and the grid widget itself, which paints the
// rows of its TGridExt and turns mouse and keys into the model's operations.
//
// Grid columns are counted as the model shows them: column p shows the
// column VisibleFields[p]; the last grid column is the 1-pixel filler. Grid
// row 0 is the header (it stays put while the rows scroll), rows 1 and on
// the master, history and placeholder rows.
#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

#include "plugins/GridExt.h"

class QMenu;
class QScrollBar;
class QPainter;

struct VxHistoryGrid;

namespace vx {

class SkinData;
class TGridComplex;

// Colours of the history grid's own drawing.
inline const QColor HistorySelectedBack{193, 180, 137}; // the selected row, black text
inline const QColor HistoryMasterBack{255, 255, 255};   // master rows
inline const QColor HistoryDragBack{245, 245, 245};     // headers of the dragged column and of the drop target

// The two sort arrows of the headers: image 0 ascending, image 1 descending,
// as the main window's image list holds them, with their white made clear.
const QPixmap& HistorySortArrow(int index);

class TGridExtView : public QWidget {
    Q_OBJECT
public:
    explicit TGridExtView(TGridComplex* owner);
    ~TGridExtView() override;

    TGridExt& model() { return *m_model; }
    const TGridExt& model() const { return *m_model; }

    // Geometry, in the widget's coordinates.
    static constexpr int HeaderHeight = 17;
    int rowHeight() const { return m_rowHeight; }
    int gridColumnCount() const; // visible columns plus the filler
    int gridRowCount() const;    // header and rows
    int columnWidth(int p) const;
    int leftColumn() const { return m_leftCol; }
    int topRow() const { return m_topRow; }
    void setLeftColumn(int p);
    void setTopRow(int r);
    // The cell rectangle; empty when the cell is out of view.
    QRect cellRect(int p, int r) const;
    // Grid column and row under a point; -1 outside.
    int columnAt(int x) const;
    int rowAt(int y) const;
    // Columns and rows wholly inside the widget, from the left column and top row.
    int fullyVisibleColumns() const;
    int visibleRowCount() const;
    // Columns that, counted from the right, start within the client width.
    int RightFitCount() const;

    int currentColumn() const;
    int currentRow() const;
    // Moves the current cell as the grid's selection does (the model decides
    // which cells may be selected) and scrolls it into view.
    bool selectCell(int p, int r);

    // The quick repaint of a selection change: the new row and the row still current.
    void RepaintRow(int row);
    // Draws one cell; selectedState: the current cell.
    void PaintCell(QPainter& painter, int p, int r, bool selectedState, QRect rect);

    // The column menu of the header; rebuilt and shown by a right release on
    // the header; null until the grid has its skin.
    QMenu* columnMenu() const { return m_menu; }
    void createColumnMenu();
    void popupColumnMenu(const QPoint& globalPos);

    // The last left click, readable for the panel and tests.
    int pressedHeaderColumn() const { return m_pressedHeaderCol; }
    int releasedHeaderColumn() const { return m_releasedHeaderCol; }
    int sizingColumn() const { return m_sizingCol; }

    // Column widths changed after the user sized grid column p to width.
    void ColWidthsChanged(int p, int width);
    // Brings the scroll bars in line with the rows and columns.
    void updateScrollBars();
    // Colours of the skin the panel was given.
    void setSkinColors(const QColor& header, const QColor& border, const QColor& font, const QColor& back);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TGridComplex;
    void modelChanged();
    int columnLeft(int p) const;
    int sizingBorderAt(const QPoint& pos) const;
    // Press handling of the grid itself: sizing, column drag, selection.
    void platformPress(QMouseEvent* event);
    void platformRelease(QMouseEvent* event);
    // Runs a model operation with the hourglass; a failure goes to the error box.
    void runModel(const std::function<void()>& work);
    void ensureVisible(int p, int r);
    QColor fontColor() const;

    TGridComplex* m_owner;
    TGridExt* m_model;
    int m_rowHeight = 24;
    int m_leftCol = 0;
    int m_topRow = 1;

    // The last left click.
    QPoint m_pressPoint;
    QPoint m_releasePoint;
    int m_pressedHeaderCol = -1;
    int m_releasedHeaderCol = -1;
    int m_pressedNodeRow = -1;
    int m_releasedRow = -1;
    // The column under the mouse while a column is dragged (the drop place).
    int m_dragDest = -1;

    // Column sizing: the grid column, the sizing line's x, the column's left edge.
    int m_sizingCol = -1;
    int m_sizingX = 0;
    int m_sizingLeft = 0;

    QColor m_headerBack, m_border, m_font, m_back;
    QMenu* m_menu = nullptr;
};

class TGridComplex : public QWidget {
    Q_OBJECT
public:
    explicit TGridComplex(QWidget* parent = nullptr);
    ~TGridComplex() override;

    TGridExt& Grid() { return m_grid; }
    TGridExtView* view() const { return m_view; }
    QScrollBar* verticalBar() const { return m_vbar; }
    QScrollBar* horizontalBar() const { return m_hbar; }

    // Gives the panel, the grid and both bars the skin and sets the grid up
    // for it: its column menu, the header height, the bars.
    void SetSkinData(const SkinData* skin);
    // Sets the row and column counts again, which updates the bars.
    void ResizeGrid();

    // The C table a plug-in drives this grid with; it outlives the widget.
    VxHistoryGrid* table() const { return m_table; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TGridExt m_grid;
    TGridExtView* m_view;
    QScrollBar* m_vbar;
    QScrollBar* m_hbar;
    VxHistoryGrid* m_table;
};

// The history grid of a section (0-13), configured from the section model,
// with the main window's skin; not connected and not active. The grid belongs
// to the application: it lives until FreeHistoryGrids, which the program runs
// when it quits, unless the window a plug-in put it in frees it first.
TGridComplex* CreateHistoryGrid(int section);
// The same with the given skin (none: the grid keeps the program's look).
TGridComplex* CreateHistoryGrid(int section, const SkinData* skin);
// The C table of a new history grid of the section, for the plug-in host.
VxHistoryGrid* CreateHistoryGridTable(int section);
// Frees every history grid still alive.
void FreeHistoryGrids();

} // namespace vx
