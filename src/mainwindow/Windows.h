#pragma once
// Every window of the program has one instance, kept until the end. The table
// below is the order of the start-up, which creates the windows it needs
// itself; every other one is built when something first asks for it.
#include "adforms/common/HandBooks.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace vx {

struct WindowEntry {
    const char* name; // the window variable's name, also its objectName
    std::function<QWidget*(QWidget* mainWindow)> create;
    // Set for a window built when it is first needed (the ad dialogs and
    // others that nothing needs at start-up): hands its variable the maker
    // (an empty one takes it back) ...
    std::function<void(std::function<void()> make)> setMaker = {};
    // ... and, for a dialog with reference lists, names them: the loader
    // treats them as if they were there.
    std::function<QList<HandbookTarget>()> lists = {};
};

// The windows after the main window and the data module, in creation order.
const std::vector<WindowEntry>& WindowTable();

// Creates every window of the table once; a window built when first needed
// is only made ready to be built when something first asks for it (its
// variable, its name, a grid look-up in its lists), and then gets its
// reference lists filled as the start-up's loader filled the others.
void CreateAllWindows(QWidget* mainWindow);
// Deletes them (at program end).
void DestroyAllWindows();
// The window of that name (built now when it waits to be); nullptr before
// creation.
QWidget* FindProgramWindow(const QString& name);
// The window of that name when it exists; builds nothing.
QWidget* ExistingProgramWindow(const QString& name);

// Shows a window modally and returns its result. Modal windows run through a
// runner that tests replace, so that no test waits on one.
int ShowModalWindow(const QString& name);
using ModalRunner = std::function<int(QWidget* window)>;
// nullptr restores the runner that really shows the window.
void setModalRunner(ModalRunner runner);
int RunModal(QWidget* window);

} // namespace vx
