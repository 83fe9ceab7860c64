// Started as the program's database watcher, this plug-in tells when the
// main window has become usable: shown, enabled, no modal window over it,
// the current section's grid there and focused, as the first activation
// leaves it. At its first idle turn with the window so, it
// creates the file VX_TEST_READY_FILE names (without that variable it does
// nothing), so that a test can time the program's start from outside. Built
// with VX_READY_PROBE_ENDS_PROGRAM (the start-up benchmark's probe), it
// prints the peak resident memory ("peak_kb N"), the memory in huge pages
// ("huge_kb N") and the rows of the shown grid ("rows N") then and ends the
// program.
#include "plugins/VxPlugin.h"

#ifdef VX_READY_PROBE_ENDS_PROGRAM
#include "PeakMemory.h"
#endif

#include <QAbstractItemView>
#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

namespace {

TPluginInfo description = {"DbWatcher", "exec", "1.0.0.0", "exec", "", "", "", {}};

// True when the main window is usable; *rows: the rows of the grid it shows.
bool usableMainWindow(long long* rows)
{
    if (QApplication::activeModalWidget())
        return false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(top);
        if (!main || !main->isVisible() || !main->isEnabled())
            continue;
        // The first activation ends by giving the grid of the current section
        // the focus; the window is enabled before it runs, too. The pages of
        // the other sections are built when they are first turned to.
        auto* focused = qobject_cast<QAbstractItemView*>(main->focusWidget());
        if (!focused || !focused->objectName().endsWith(QLatin1String("Grid")) || !focused->model())
            continue;
        *rows = focused->model()->rowCount();
        return true;
    }
    return false;
}

} // namespace

extern "C" {

VX_PLUGIN_EXPORT TPluginInfo* GetInfo(void) { return &description; }
VX_PLUGIN_EXPORT int32_t Initalize(void***) { return 1; }
VX_PLUGIN_EXPORT void Run(void) {}
VX_PLUGIN_EXPORT const char* get_restruct_status(void) { return ""; }

VX_PLUGIN_EXPORT void MyIdle(void)
{
#ifdef VX_READY_PROBE_ENDS_PROGRAM
    long long rows = 0;
    if (!usableMainWindow(&rows))
        return;
    std::printf("peak_kb %ld\nhuge_kb %ld\nrows %lld\n", peakResidentKb(), anonHugeKb(), rows);
    std::fflush(stdout);
    std::_Exit(0);
#else
    static bool told = false;
    const char* file = std::getenv("VX_TEST_READY_FILE");
    long long rows = 0;
    if (told || !file || !*file || !usableMainWindow(&rows))
        return;
    told = true;
    if (std::FILE* f = std::fopen(file, "w"))
        std::fclose(f);
#endif
}
}
