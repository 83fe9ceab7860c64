#pragma once
// The mouse on the section grids: one routine for all 14 grids, given the
// section, sees every press, move and release on a grid's cells and header
// before the grid does. A click on a header cell sorts the section, a press
// and release on a header cell's filter mark opens or closes the column's
// filter editor, a press on an ad closes it. A right press acts as a left
// press (the clicked cell is selected) before the grid's popup menu.
class QEvent;
class QObject;

namespace vx {

class TSectionGrid;

// Gives a grid the section header and routes its mouse through
// GridMouseMessage; the first call also watches the application's left
// presses and releases, which close an open filter editor while the current
// section's last grid press was not on its header.
void InstallGridMouse(TSectionGrid* grid);

// The mouse routine for an event that reaches a grid's cells (its viewport)
// or its header (the header's viewport). True when the event goes no further.
bool GridMouseMessage(int section, QObject* watched, QEvent* event);

} // namespace vx
