// Started as the program's database watcher, this plug-in ends the program
// at its first idle turn with the main window usable: shown, enabled, its
// section grids filled and the current one focused, as the first activation
// leaves it. It prints the peak resident memory ("peak_kb N") and
// the rows of the grids ("rows N"), so that a benchmark can time the
// program's start-up from outside.
#include "PeakMemory.h"
#include "plugins/VxPlugin.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

namespace {

TPluginInfo description = {"DbWatcher", "exec", "1.0.0.0", "exec", "", "", "", {}};

} // namespace

extern "C" {

VX_PLUGIN_EXPORT TPluginInfo* GetInfo(void) { return &description; }
VX_PLUGIN_EXPORT int32_t Initalize(void***) { return 1; }
VX_PLUGIN_EXPORT void Run(void) {}
VX_PLUGIN_EXPORT const char* get_restruct_status(void) { return ""; }

VX_PLUGIN_EXPORT void MyIdle(void)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(top);
        if (!main || !main->isVisible() || !main->isEnabled() || QApplication::activeModalWidget())
            continue;
        long long rows = 0;
        int grids = 0;
        for (QAbstractItemView* grid : main->findChildren<QAbstractItemView*>())
            if (grid->objectName().endsWith(QLatin1String("Grid")) && grid->model()) {
                ++grids;
                rows += grid->model()->rowCount();
            }
        // The first activation ends by giving the grid of the current section
        // the focus; the window is enabled before it runs, too.
        auto* focused = qobject_cast<QAbstractItemView*>(main->focusWidget());
        if (grids < 14 || !focused || !focused->objectName().endsWith(QLatin1String("Grid")))
            continue;
        std::printf("peak_kb %ld\nrows %lld\n", peakResidentKb(), rows);
        std::fflush(stdout);
        std::_Exit(0);
    }
}
}
