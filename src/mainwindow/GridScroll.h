#pragma once
// The separate scroll bars of the section grids and how a grid and its bars
// follow each other.
//
// Every section grid scrolls by whole rows and columns and shows no scroll
// bar of its own: a vertical bar beside it and a horizontal bar below it
// ("AutoVsBar", "AutoHSBar" ... "MotoPartsVSBar", "MotoPartsHSBar") stand in
// for them. The vertical bar's position is the grid's top row, the
// horizontal bar's its left column (both counted from 0, as the grid counts
// them). A bar moves its grid only when the user moved the bar
// (ScrollBarHeld); the positions the program sets never move a grid.
#include <QString>

class QGridLayout;
class QScrollBar;
class QWidget;

namespace vx {

class TSectionGrid;

// The bars' names of a section: "AutoVsBar" / "TuningVSBar", "AutoHSBar".
QString VerticalBarName(int section);
QString HorizontalBarName(int section);

// Lays out the grid of a section with its vertical bar beside it and its
// horizontal bar below, on the section's page, and ties grid and bars
// together. The returned layout holds all three.
QGridLayout* BuildGridScrollBars(int section, TSectionGrid* grid, QWidget* page);

// The bars of a section; null before they are built (or after the window
// that held them has gone).
QScrollBar* VerticalBar(int section);
QScrollBar* HorizontalBar(int section);

// The rows and columns fully in view from the grid's top row and left column
// (the last ones stop the count).
int VisibleRowCount(const TSectionGrid* grid);
int VisibleColCount(const TSectionGrid* grid);

// The number of columns that fit from the right of section k's grid, the
// one crossing the grid's left edge included.
int TailColumnCount(int section);

// Range, page, position and visibility of both bars of every section; a grid
// with more rows than it shows first scrolls its current row to the top.
// A grid that is not on screen does so when it is shown next.
void SyncScrollBars();
// The same for one section.
void SyncScrollBar(int section);

// The vertical bar's range and visibility from the section's rows (the
// section view's refresh).
void UpdateVerticalBarRange(int section);

// What a section does once its grid has scrolled: the view's refresh, the
// current column kept in view, the last data column stretched to fill the
// grid and the bars set, as far as the section's rule goes.
void GridScrolled(int section);

// The horizontal bars of sections 1 to 13 start with steps of 1 and no range.
void ResetHorizontalBars();

// The grids no longer follow their bars, nor the bars their grids (the main
// window's close).
void ReleaseGridScroll();

} // namespace vx
