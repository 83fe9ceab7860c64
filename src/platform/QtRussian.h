#pragma once
// Qt's own texts in Russian, as every other text of the program: the file
// dialog's labels and buttons, the standard buttons of Qt's message boxes,
// the edit fields' context menus.

namespace vx {

// Loads Qt's Russian translation into the application, whatever the user's
// locale: the program speaks only Russian, and a window that mixed Russian
// texts with Qt's English ones would be harder to read than either. Loaded
// once per application; false when Qt's translation is not installed (Qt's
// texts then stay English).
bool InstallQtRussian();

} // namespace vx
