#pragma once
// What the tyre, wheel and tyres-on-wheels dialogs share about their size
// lists, their set list and their year list.
#include "adforms/common/AdDialog.h"

#include <QString>

class QComboBox;

namespace vx {

// Selects the item equal to `text` with its decimal separator swapped: every
// "," turned into "." when the text has a comma, else every "." into ",".
// A text with neither leaves the list as it is; no such item leaves nothing
// selected. True when an item was selected.
bool SelectBySeparatorSwap(const QString& text, QComboBox* list);

// The texts the size lists show while nothing is picked; the checks see them
// as texts that are no item.
inline const QString TyreWidthPlaceholder = QStringLiteral("Ширина");
inline const QString TyreProfilePlaceholder = QStringLiteral("Высота");
inline const QString TyreRadiusPlaceholder = QStringLiteral("Радиус");

// Selects the item equal to `text`, else the one with the other decimal
// separator; with neither the list shows its placeholder. True when found.
bool SelectSizeItem(QComboBox* list, const QString& text, const QString& placeholder);

// A tyre size as stored: "width/profile/radius suffix " (the record layer
// trims the final blank away). A radius that already ends with the suffix
// does not get it a second time.
QString ComposeTyreSize(const QString& width, const QString& profile, const QString& radius, const QString& suffix);

// The size lists of a tyre category: "CBSize1", "CBSize2", "CBSize3" side by
// side under one caption, each following the category list `category` and
// showing its placeholder until an item is picked, and the hidden suffix
// edit "fSizeAP".
QList<ControlDesc> TyreSizeControls(const QString& page, int column, const QString& caption, const QString& category);

// The "tr_size" column of those controls. An edit puts a stored size back
// into its items (the separator swap included) and the suffix into "fSizeAP",
// unless the radius item already carries it; a part that matches no item
// leaves the list's placeholder. Read back after the category.
ColumnDesc TyreSizeColumn();

// The hidden suffix edit is emptied by every reset (not stored by itself).
ColumnDesc TyreSuffixReset();

// Puts a stored size back into the dialog's size lists and suffix edit.
void RestoreTyreSize(TAdDialog& d, const QString& stored);

// The size lists and the suffix edit are enabled only while a category is
// chosen; a change of the category empties the suffix. A category row whose
// id is 0 names no sizes: its lists stay enabled and empty, so that the
// checks refuse the placeholders rather than store them as a size.
void FollowTyreCategory(TAdDialog& d, const QString& category);

// A column storing the text of a size list (a radius, a PCD); an edit
// selects the stored text's item, else the one with the other decimal
// separator, else the list shows its placeholder.
ColumnDesc SizeTextColumn(const QString& column, const QString& list, const QString& placeholder);

// The set list "CBCount" (the shown texts of value list 2) and its column
// "compl": the stored value of the shown text; an edit selects the item of
// the stored value (blanks round it do not count). Remembered as the list
// position under [DEFAULT_DATA] `key`.
ControlDesc TyreSetControl(const QString& page, int column);
ColumnDesc TyreSetColumn(const QString& key);

// The year list "CBYear": "-", then the years from the current one down to
// 1970; its column "tr_year" stores the shown text, the reset picks "-", and
// a stored year the list has not shows "-".
ControlDesc TyreYearControl(const QString& page, int column);
ColumnDesc TyreYearColumn();

} // namespace vx
