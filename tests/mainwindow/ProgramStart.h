#pragma once
// The program started in-process as a user starts it.
#include "mainwindow/FormMain.h"
#include "mainwindow/VxOffline.h"

#include <functional>

namespace vxtest {

// Runs the entry's start and, when it is ready, shows and activates the main
// window (the login and the start-up run then). The main window, or null when
// the start stopped early.
// beforeShow, when given, gets the main window before it is shown.
inline vx::TFrmMain* startAndActivate(vx::ProgramEntry& entry,
    const std::function<void(vx::TFrmMain*)>& beforeShow = {})
{
    if (entry.start() != vx::ProgramEntry::Stage::Ready)
        return nullptr;
    vx::TFrmMain* w = entry.mainWindow();
    if (beforeShow)
        beforeShow(w);
    w->show();
    w->FormActivate();
    return w;
}

} // namespace vxtest
