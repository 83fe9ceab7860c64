#pragma once
// What a section grid does with a right click and a double click on an ad:
// the popup menu of a data cell and the ad's photos, page or edit dialog.
//
// Rows count from 1 as RowSel does: grid row r shows SectionRows[k][r - 1].
#include <QObject>
#include <QPoint>
#include <functional>

class QMenu;
class QWidget;

namespace vx {

class TSectionGrid;

// The main window's popup menu of the grids (objectName "PopupMenu").
QMenu* CreateGridPopupMenu(QWidget* mainWindow);

// The commands behind the popup's items, for the section the menu was
// filled for; it lives as long as the items do.
class TPopupMenuFunc : public QObject {
    Q_OBJECT
public:
    TPopupMenuFunc(int section, QObject* parent);
    // The clipboard gets the section's letter followed by the ad's number
    // (column 0 of the grid's current row); without a number it is left alone.
    void CopyIdToClipboard();

private:
    int m_section;
};

// Fills the main window's popup for a right click at pos (the grid
// viewport's coordinates): empty unless the click is on a data cell and the
// section's popup list has an entry for the grid's current column.
void FillGridPopup(TSectionGrid* grid, const QPoint& pos);
// Fills the popup and shows it at the click; an empty one is not shown.
void PopupMenuPopup(TSectionGrid* grid, const QPoint& pos);

// Shows a filled popup at a screen position. Tests install one that records
// the menu; nullptr restores the one that pops the menu up.
using PopupRunner = std::function<void(QMenu* menu, const QPoint& globalPos)>;
void setPopupRunner(PopupRunner runner);

// A double click on data cell (row, column) of the current section's grid:
// the photo column shows the ad's photos, the site-number column opens the
// ad's page on the site (nothing without a number), any other column opens
// the section's edit dialog. The header, a section without ads and any other
// section do nothing.
void GridDoubleClick(int section, int row, int column);

} // namespace vx
