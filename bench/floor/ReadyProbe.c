/* Started as the program's database watcher, this plug-in ends the program
 * at its first idle turn, printing the peak resident memory ("peak_kb N"), so
 * that a benchmark can time the program's start-up from outside. The event
 * loop first waits once the main window's first activation is done (the
 * start-up lets pending events run on its way, but never waits): the window
 * is shown, enabled, logged in and its grids filled by then. */
#include "plugins/VxPlugin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static TPluginInfo description = {"DbWatcher", "exec", "1.0.0.0", "exec", "", "", "", {0}};

VX_PLUGIN_EXPORT TPluginInfo* GetInfo(void) { return &description; }

VX_PLUGIN_EXPORT int32_t Initalize(void*** block)
{
    (void)block;
    return 1;
}

VX_PLUGIN_EXPORT void Run(void) {}

VX_PLUGIN_EXPORT const char* get_restruct_status(void) { return ""; }

static long peakKb(void)
{
    char line[256];
    long kb = 0;
    FILE* f = fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0)
            kb = strtol(line + 6, NULL, 10);
    fclose(f);
    return kb;
}

VX_PLUGIN_EXPORT void MyIdle(void)
{
    printf("peak_kb %ld\n", peakKb());
    fflush(stdout);
    _exit(0);
}
