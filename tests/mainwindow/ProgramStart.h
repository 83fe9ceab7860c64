#pragma once
// The program started in-process as a user starts it.
#include "mainwindow/FormMain.h"
#include "mainwindow/VxOffline.h"

namespace vxtest {

// Runs the entry's start and, when it is ready, shows and activates the main
// window (the login and the start-up run then). The main window, or null when
// the start stopped early.
inline vx::TFrmMain* startAndActivate(vx::ProgramEntry& entry)
{
    if (entry.start() != vx::ProgramEntry::Stage::Ready)
        return nullptr;
    vx::TFrmMain* w = entry.mainWindow();
    w->show();
    w->FormActivate();
    return w;
}

} // namespace vxtest
