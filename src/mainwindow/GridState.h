#pragma once
// What the section grids share while the program runs: the open in-grid
// filter editor, the header press that may open one, and whether the user
// is working a section scroll bar. Main thread only.
#include "sections/ColumnDescriptors.h"

#include <QPointer>

class QComboBox;
class QLineEdit;

namespace vx {

// The open column filter editor of the current section's grid: an edit
// ("PP") or a combo box ("PP1"), never both.
extern QPointer<QLineEdit> FilterEdit;
extern QPointer<QComboBox> FilterCombo;
extern int FilterColumn;
// The filter control kind of the column whose editor opens next (the
// descriptor's TypeOfField).
extern FilterKind FilterEditorKind;
extern bool FilterEditorOpen;

// A left press on a header's filter mark, until the next header release.
extern bool FilterMarkPressed;
// Decided by that press: the release opens the column's editor.
extern bool OpenFilterOnRelease;
// The column whose editor the last header release opened.
extern int LastFilterColumn;

// True while the user works one of the section scroll bars: only then does a
// bar move its grid.
extern bool ScrollBarHeld;

// Back to the start values (a new main window).
void ResetGridState();

} // namespace vx
