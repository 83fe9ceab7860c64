/* Started as the program's database watcher, this plug-in tells from
 * outside what the program has read: at its first idle turn (the program's
 * loop is running then) it writes "ads N" (the car ads on the program's own
 * connection) and "data F" (the data folder the host handed it) into the
 * file VX_TEST_READY_FILE names; without that variable it does nothing. It
 * links no Qt, so that its description is read at once. */
#include "plugins/VxPlugin.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static TPluginInfo description = {"DbWatcher", "exec", "1.0.0.0", "exec", "", "", "", {0}};
static sqlite3* connection;
static char dataFolder[4096];

VX_PLUGIN_EXPORT TPluginInfo* GetInfo(void) { return &description; }

VX_PLUGIN_EXPORT int32_t Initalize(void*** block)
{
    if (!block || !*block)
        return 0;
    const RNecInfo* info = (const RNecInfo*)(*block)[VX_SLOT_INFO];
    if (info && info->ConnectPoint)
        connection = *(sqlite3**)info->ConnectPoint;
    if (info && info->PlInfo.Var_array[1])
        snprintf(dataFolder, sizeof dataFolder, "%s", (const char*)info->PlInfo.Var_array[1]);
    return 1;
}

VX_PLUGIN_EXPORT void Run(void) {}
VX_PLUGIN_EXPORT const char* get_restruct_status(void) { return ""; }

VX_PLUGIN_EXPORT void MyIdle(void)
{
    static int told = 0;
    const char* file = getenv("VX_TEST_READY_FILE");
    if (told || !file || !*file)
        return;
    told = 1;
    long long ads = -1;
    sqlite3_stmt* st = NULL;
    if (connection && sqlite3_prepare_v2(connection, "SELECT count(*) FROM autobase", -1, &st, NULL) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        ads = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    /* Written beside, then renamed: the file is whole once it is there. */
    char part[4200];
    snprintf(part, sizeof part, "%s.part", file);
    FILE* f = fopen(part, "w");
    if (!f)
        return;
    fprintf(f, "ads %lld\ndata %s\n", ads, dataFolder);
    fclose(f);
    rename(part, file);
}
