#pragma once
// What the tyre, wheel and tyres-on-wheels dialogs share about their size
// lists.
#include <QString>

class QComboBox;

namespace vx {

// Selects the item equal to `text` with its decimal separator swapped: every
// "," turned into "." when the text has a comma, else every "." into ",".
// A text with neither leaves the list as it is; no such item leaves nothing
// selected. True when an item was selected.
bool SelectBySeparatorSwap(const QString& text, QComboBox* list);

} // namespace vx
