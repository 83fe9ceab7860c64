#pragma once
// The column filter editor that opens inside a section grid, just below the
// header cell of its column: an edit ("PP") for a text filter, a combo box
// ("PP1") for a list filter. What it takes becomes the column's FilterValues
// entry and the section is read again; the editor stays open until it is
// closed.
class QWidget;

namespace vx {

// Opens the editor of FilterEditorKind for a column of a section's grid,
// closing any open one; nothing for a column without a filter editor or
// before the grids exist.
void OpenColumnFilter(int section, int column);
// Closes the open editor, if any; the grid takes the focus back.
void CloseColumnFilter();
// A key pressed in the open edit: Enter makes its text the column's filter.
void PPAnelKeyDown(int key);
// The open combo's list closed on an item: the item's value becomes the
// column's filter ("any" clears it).
void CB1CloseUp();

// Whether the widget is the open editor, a part of it, or its drop-down list.
bool IsFilterEditorWidget(const QWidget* widget);

} // namespace vx
