#pragma once
#include <QString>

namespace vx {

// True when the logged-in user holds the right: the first user (smallest id)
// holds every right, any other needs read and write "y" in its rule. With
// showMessage a refusal is explained in a message box.
bool CheckRight(const QString& ident, bool showMessage);

} // namespace vx
