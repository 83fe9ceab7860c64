#pragma once
// The C table through which a plug-in drives a history grid (VxHistoryGrid
// of the plug-in interface). One table per grid; the table stays valid until
// the program ends, also after the grid's widget is gone: from then on every
// function does nothing and returns 0.
#include "plugins/VxPlugin.h"

namespace vx {

class TGridComplex;

// A new table bound to the grid; kept until the program ends.
VxHistoryGrid* NewHistoryGridTable(TGridComplex* grid);
// The grid a table is bound to; nullptr once its widget is gone or for a
// table that is not one of ours.
TGridComplex* HistoryGridOf(VxHistoryGrid* table);

} // namespace vx
