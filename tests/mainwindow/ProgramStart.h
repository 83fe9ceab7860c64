#pragma once
// The program started in-process as a user starts it.
#include "mainwindow/FormMain.h"
#include "mainwindow/Windows.h"
#include "mainwindow/Users.h"
#include "mainwindow/VxOffline.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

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

// The program started in-process on a fresh folder, its modal windows
// answered at once (after onModal, when set, has seen them).
struct StartedProgram {
    explicit StartedProgram(const char* sql = "", const QByteArray& ini = "[COMMON]\nALONE_IN_THE_DARK=0\n")
    {
        folder.writeFile("VxOffline.ini", ini);
        folder.sql(sql);
        vx::setModalRunner([this](QWidget* w) {
            if (onModal)
                onModal(w);
            return 2;
        });
        vx::ClearCurrentUser();
        main = startAndActivate(entry);
    }
    ~StartedProgram()
    {
        if (main)
            main->close();
        vx::setModalRunner(nullptr);
        vx::ClearCurrentUser();
    }
    TestFolder folder;
    ScriptedMessages boxes;
    std::function<void(QWidget*)> onModal;
    vx::ProgramEntry entry;
    vx::TFrmMain* main = nullptr;
};

} // namespace vxtest
