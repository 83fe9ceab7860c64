#pragma once
// The history grid's model: the ads of one section as master rows, each with
// its history copies as rows under it that open and close like tree nodes;
// sorting by header clicks; hiding, showing, moving and sizing columns; the
// column layout as one text kept in a table row. No widget is needed: the
// view (TGridComplex) draws what this model holds and turns mouse work into
// the operations below.
//
// Grid columns and rows. The columns (TVColumn) sit in an array; Fields is
// the logical order of all of them and VisibleFields the display order of the
// shown ones, both as decimal texts of column positions. Grid column p shows
// the column VisibleFields[p]; one more grid column, the filler, follows the
// last and shows nothing. Grid row 0 is the header; every row below it has a
// row object (TVRow). The text of cell (p, r) is entry r of the Data of the
// column shown at p (SubData: the second, smaller text).
//
// The database operations (Active, Expand, Collapse, UpdateNode, MountSort,
// MainWhere, DefaultFieldSort while active) run on the connection given to
// Connection and throw std::runtime_error (SqlError, FieldNotFoundError,
// ConversionError) when a query fails; the grid is left ready (not busy).
#include "plugins/GridColumns.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace vx {

enum TRowKind : quint8 { rkSaled = 0, rkNormal = 1 };
enum TRowType : quint8 { rtCasual = 0, rtNode = 1, rtSilent = 2 };
enum TNodeState : quint8 { nsCollapsed = 0, nsExpanded = 1 };

// The object of one grid row below the header.
struct TVRow {
    TRowType RowType = rtCasual;        // master row, history row, or the placeholder of an empty result
    TNodeState NodeState = nsCollapsed; // master rows: whether the history rows are shown
    int NodeCount = 0;                  // master rows: number of history rows
    int NodeIdent = 0;                  // the master's id (for a master row its own)
    int SelfIdent = -1;                 // the row's own id (ad id or history row id)
    QString StrTag;
    QString OtherSign;
    TRowKind Rowkind = rkNormal; // stored only
};

// One item of the header's column menu.
struct TGridMenuItem {
    int Column = -1;   // column position (the item's Tag)
    QString Caption;   // the column's HeaderName
    bool Checked = false;
    bool Enabled = true;
};

class TGridExt : public QObject {
    Q_OBJECT
public:
    explicit TGridExt(QObject* parent = nullptr);
    ~TGridExt() override;
    TGridExt(const TGridExt&) = delete;
    TGridExt& operator=(const TGridExt&) = delete;

    // ---- columns ----
    int RealcolCount() const;
    // The column at a position; nullptr past the end. Visible, Width and
    // FieldName of a grid's column are changed through the grid (below),
    // which keeps the lists in step; Kind through TVColumn::SetKind or
    // SetColumnKind.
    TVColumn* Column(int index);
    const TVColumn* Column(int index) const;
    // Appends a new hidden column; its position goes to the end of Fields.
    TVColumn* AddColumn();
    // At or past the end: AddColumn. Otherwise the columns from index on move
    // one place up (the lists keep pointing at the same columns) and the new
    // hidden column takes position index, with its entry at index of Fields.
    TVColumn* InsertColumn(int index);
    // Sets FieldName; a column without an entry in Fields gets one.
    void SetFieldName(int column, const QString& field);
    // Shows the column (after the last shown column that precedes it in
    // Fields) or hides it (it leaves the sort; no reload).
    void SetColumnVisible(int column, bool visible);
    void SetColumnWidth(int column, int width);
    void SetColumnKind(int column, TColKind kind);

    const QStringList& Fields() const;
    const QStringList& VisibleFields() const;
    // Grid columns: the shown columns plus the filler.
    int ColCount() const;
    // The column position shown at grid column p; -1 for the filler and
    // outside the grid.
    int ColumnAt(int gridCol) const;
    // The grid column showing a column; -1 when hidden.
    int GridColumnOf(int column) const;
    bool IsFiller(int gridCol) const;
    bool IsNodeColumn(int gridCol) const;
    // The width of a grid column: its column's Width, the filler 1.
    int GridColumnWidth(int gridCol) const;

    // ---- rows and cells ----
    int RowCount() const; // header row included
    // The row object of a grid row; nullptr for the header and outside.
    const TVRow* Row(int row) const;
    QString Cells(int gridCol, int row) const;
    QString SubCells(int gridCol, int row) const;
    // Whether the cell's column has a second text for the row's kind.
    bool HasAdditional(int gridCol, int row) const;
    // The master row of a history row; -1 for a master row and outside.
    int MasterRowOf(int row) const;
    // The next master row after row; -1 when none.
    int NextMasterRow(int row) const;

    // ---- query settings ----
    void SetConnection(sqlite3* db);
    sqlite3* Connection() const;
    QString MainQuery;          // SELECT of the master rows, ending with a blank
    QString NodeQuery;          // SELECT of the history rows
    QString TableDivide;        // condition always added to the main query and the count
    QString AutoIncrementField; // id field of the main query
    QString NodeKeyField;       // field of the history query holding the master's id
    QString NodeMasterField;    // field of the main query compared with it
    QString NodeAutoIncField;   // id field of the history query
    QString StrTagField, OtherSignField, NodeStrTagField, NodeOtherSignField;
    QString MainTable, ResTable; // stored only

    // Stores the condition as GlobalWhere and loads.
    void SetMainWhere(const QString& condition);
    QString MainWhere() const;
    void SetSortWhere(const QString& condition); // stored only
    QString SortWhere() const;
    QString GlobalWhere() const;
    QString GlobalSort() const; // " ORDER BY ..." or empty
    // Stores the field; with no ORDER BY yet, sorts by it ascending.
    void SetDefaultFieldSort(const QString& field);
    QString DefaultFieldSort() const;

    // ---- node settings ----
    // true inserts the node column at position 0 (centred, shown, NodeFieldWidth wide).
    void SetNodeFieldEnabled(bool enabled);
    bool NodeFieldEnabled() const;
    int NodeFieldWidth = 20;
    QString NodeCollapsedChar, NodeExpandedChar, NodeZeroCountChar;
    TNodeState DefaultNodeState = nsCollapsed;
    // The node glyph of a master row: expanded, collapsed, or the zero-count glyph.
    QString NodeGlyph(int row) const;

    // ---- loading ----
    // Stores the value and loads every row (false loads as well). The
    // expanded master rows stay expanded as long as their ids stay.
    void SetActive(bool active);
    bool Active() const;
    // Opens the history rows of a master row (nothing for a history row or
    // an expanded one).
    void Expand(int row);
    // Closes them (nothing for a history row or a collapsed one); a selected
    // history row passes the selection to its master row.
    void Collapse(int row);
    // For a history row: appends its master's newer history rows and
    // re-reads the master row.
    void UpdateNode(int row);
    // Builds the ORDER BY from SortList and reloads.
    void MountSort();
    bool Busy() const;

    // ---- sorting ----
    // A sort click on a grid column: the column's direction goes csNone ->
    // csDesc -> csAsc -> csNone; without ctrl the other columns leave the
    // sort first. Then MountSort. The filler, the node column and a column
    // without FieldName do nothing.
    void ClickHeader(int gridCol, bool ctrl);
    const QList<int>& SortList() const; // column positions in click order
    // Set by every load; a column drop is accepted only after it is cleared
    // (by passing another column while dragging, or a press and release on
    // two different headers).
    bool Sorted() const;
    void SetSorted(bool sorted);

    // ---- nodes by mouse ----
    // A click on the node glyph: an expanded master row collapses, a
    // collapsed one expands.
    void ToggleNode(int row);

    // ---- column moving, hiding, sizing ----
    // Drag begin on a grid column: allowed from grid column 1 up to the last
    // shown one when it is not the node column; marks it BaseColumn.
    bool BeginColumnDrag(int gridCol);
    bool Dragging() const;
    int DragOrigin() const;
    // The mouse passes a grid column while dragging: a data column becomes
    // the drop target (ckDest); over the node column NoDestination is set.
    void DragOver(int gridCol);
    bool NoDestination() const;
    // Drop on a grid column: clears the marks; when accepted (not the
    // filler, not the node column, Sorted clear) the dragged column moves
    // to the destination in VisibleFields, and its Fields entry next to the
    // destination column's entry. Returns whether the columns moved.
    bool EndColumnDrag(int gridCol);
    // Every shown column returns to its BaseKind and drops BaseColumn.
    void ClearDragMarks();
    // The user sized grid column p to width: node columns spring back to
    // NodeFieldWidth, other columns take the width.
    void ColumnSized(int gridCol, int width);
    // The header's column menu: one item per Fields entry but node columns.
    QVector<TGridMenuItem> ColumnMenuItems() const;

    // ---- selection ----
    // Whether the cell may be selected (not the filler, not the node column);
    // when it may, PreviousRow takes the current row, and a row change calls
    // OnCursorPosChange. Does not move the selection.
    bool SelectCell(int gridCol, int row);
    // Moves the selection when SelectCell allows it; returns whether it moved.
    bool SetCurrent(int gridCol, int row);
    int CurrentRow() const;
    int CurrentCol() const;
    int PreviousRow() const;
    int SelectedRow = 0; // stored only

    // ---- layout ----
    // The layout text: per column "flagsZkIfieldOposVwidthH", numbers in
    // upper-case hexadecimal.
    QString SaveInfo() const;
    // Applies a layout text; an empty text does nothing, unreadable parts
    // take their defaults (flags 0, field k, width 111).
    void SetSaveInfo(const QString& text);
    QString GridSaveInfoTable, GridSaveInfoField;
    int GridSaveInfoIndex = 0;
    // Stores the layout text in GridSaveInfoField of row GridSaveInfoIndex
    // of GridSaveInfoTable; false when nothing was stored.
    bool SaveInfoToTable();
    // Reads and applies it; errors are ignored (false).
    bool LoadInfoFromTable();

    // ---- events ----
    std::function<void()> OnActivate;   // a load starts while not active
    std::function<void()> OnDeActivate; // such a load ends
    std::function<void(int maxValue, int curValue)> OnProgress;
    std::function<void(int newRow, int oldRow)> OnCursorPosChange;

signals:
    // Rows were loaded, inserted, removed or re-read.
    void rowsChanged();
    // Columns were shown, hidden, moved, sized or added.
    void columnsChanged();
    // Sort directions or drag marks of the header changed.
    void headerChanged();
    void currentChanged(int newRow, int oldRow);
    // A load, expand, collapse or update starts (true) or ends (false).
    void busyChanged(bool busy);

private:
    // The rows moved under the selection: it follows its row.
    void moveCurrent(int row);

    struct Private;
    std::unique_ptr<Private> d;
};

// Sets up a grid as the history grid of a section: queries, node column,
// layout storage in s_debris.grid_res_info of the section's row, and one
// column per template of SectionTemplates[section]. The grid is neither
// connected nor active.
void ConfigureHistoryGrid(TGridExt& grid, int section);

} // namespace vx
