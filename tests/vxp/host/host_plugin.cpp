// A test plug-in: records what the host hands it, makes the requests the test
// gives it and reports its events. Built several times under other names;
// HOST_WATCHER adds "get_restruct_status", HOST_HISTORY_WINDOW shows the
// history grid in a window of its own, HOST_IDLE_READER reads the car ads
// through the host's connection at every idle call, HOST_STEP_HOLDER leaves
// a statement on the host's connection stepped to its first row from its
// run until the test releases it.
#include "HostRecord.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#ifdef HOST_HISTORY_WINDOW
#include <QVBoxLayout>
#include <QWidget>
#endif

#ifndef HOST_NAME
#define HOST_NAME "Messenger"
#endif
#ifndef HOST_OWNER
#define HOST_OWNER "exec"
#endif
#ifndef HOST_TYPE
#define HOST_TYPE "exec"
#endif

namespace {

HostRecord record;
HostRequest requests[HOST_MAX_REQUESTS];
int requestCount = 0;
HostHook hook = nullptr;
void* hookContext = nullptr;
char status[256] = "";

TPluginInfo description = {HOST_NAME, HOST_TYPE, "1.0.0.0", HOST_OWNER, "tag", "", "", {}};

void notify(const char* event)
{
    if (hook)
        hook(event, HOST_NAME, hookContext);
}

void selectThroughConnection()
{
    auto* db = static_cast<sqlite3*>(record.connection);
    record.selectResult[0] = 0;
    if (!db)
        return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select count(*) from users", -1, &st, nullptr) != SQLITE_OK)
        return;
    if (sqlite3_step(st) == SQLITE_ROW)
        std::snprintf(record.selectResult, sizeof record.selectResult, "%s",
            reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
}

#ifdef HOST_IDLE_READER
// Every car ad's id and sending state, as a plug-in watching the ads reads them.
void readAds()
{
    auto* db = static_cast<sqlite3*>(record.connection);
    if (!db)
        return;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "select id, local_value, id_tnv from autobase order by id", -1, &st, nullptr);
    int rows = 0;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (sqlite3_column_int64(st, 0) > 0 && sqlite3_column_text(st, 1))
                ++rows;
        }
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) {
        ++record.idleReads;
        record.idleRows = rows;
    } else if (record.idleReadErrors++ == 0) {
        std::snprintf(record.idleError, sizeof record.idleError, "%d %s", rc, sqlite3_errstr(rc));
    }
}
#endif

#ifdef HOST_STEP_HOLDER
sqlite3_stmt* held = nullptr;

// A read left open, as a plug-in that reads a first row and forgets the rest.
void holdStatement()
{
    auto* db = static_cast<sqlite3*>(record.connection);
    if (!db || held)
        return;
    if (sqlite3_prepare_v2(db, "select id from autobase order by id", -1, &held, nullptr) == SQLITE_OK)
        record.heldStep = sqlite3_step(held);
}
#endif

} // namespace

extern "C" {

VX_PLUGIN_EXPORT TPluginInfo* GetInfo(void) { return &description; }

VX_PLUGIN_EXPORT int32_t Initalize(void*** block)
{
    ++record.initCalls;
    record.blockArg = block;
    if (!block || !*block)
        return 0;
    void** table = *block;
    record.refCount = reinterpret_cast<intptr_t*>(table)[-2];
    record.length = reinterpret_cast<intptr_t*>(table)[-1];
    std::memcpy(record.block, table, sizeof record.block);
    if (table[VX_SLOT_INFO])
        std::memcpy(&record.info, table[VX_SLOT_INFO], sizeof record.info);
    record.connection = record.info.ConnectPoint ? *static_cast<void**>(record.info.ConnectPoint) : nullptr;
    record.skin = record.info.SkinPnt ? *static_cast<const char**>(record.info.SkinPnt) : nullptr;
    record.grid = table[VX_SLOT_GRID] ? *static_cast<VxHistoryGrid**>(table[VX_SLOT_GRID]) : nullptr;
    selectThroughConnection();
    return 1;
}

// Makes the requests the test gave, through the host table of the block.
VX_PLUGIN_EXPORT void host_make_requests(void)
{
    auto* api = static_cast<const VxHostApi*>(record.block[VX_SLOT_HOST]);
    if (!api)
        return;
    for (int i = 0; i < requestCount; ++i) {
        const HostRequest& r = requests[i];
        const uint64_t target = r.to == HOST_TO_APPLICATION ? record.info.ApplicationHandle
            : r.to == HOST_TO_MAIN                        ? record.info.MainFormHandle
                                                          : r.rawTarget;
        const uint64_t wParam = r.ownHandle == 1 ? reinterpret_cast<uint64_t>(record.info.LibraryHandle)
            : r.ownHandle == 2                   ? static_cast<uint64_t>(record.gridCopy.SelfIdent)
                                                 : r.wParam;
        (r.send ? api->send_message : api->post_message)(target, r.msg ? r.msg : VX_WM_USER, wParam, r.lParam);
    }
}

VX_PLUGIN_EXPORT void Run(void)
{
    ++record.runCalls;
#ifdef HOST_HISTORY_WINDOW
    if (record.grid && record.grid->widget) {
        auto* window = new QWidget;
        window->setObjectName(QStringLiteral("HostHistoryWindow"));
        auto* layout = new QVBoxLayout(window);
        auto* grid = static_cast<QWidget*>(record.grid->widget);
        layout->addWidget(grid);
        record.gridParented = grid->parentWidget() == window;
        window->resize(760, 300);
        window->show();
        // A real grid: connected to the program's database, its saved layout
        // read, loaded and its first ad opened.
        VxHistoryGrid* g = record.grid;
        if (g->set_connection && record.connection) {
            record.gridConnected = g->set_connection(g, record.connection);
            record.gridLayoutLoaded = g->load_info_from_table(g);
            record.gridActivated = g->set_active(g, 1);
            record.gridRows = g->row_count(g);
            record.gridExpanded = g->expand(g, 1);
            record.gridRowsExpanded = g->row_count(g);
            g->get_row(g, 2, &record.gridCopy);
        }
    }
#endif
#ifdef HOST_STEP_HOLDER
    holdStatement();
#endif
    host_make_requests();
    notify("run");
}

#ifdef HOST_STEP_HOLDER
VX_PLUGIN_EXPORT void host_release_statement(void)
{
    sqlite3_finalize(held);
    held = nullptr;
}
#endif

VX_PLUGIN_EXPORT void MyIdle(void)
{
    ++record.idleCalls;
#ifdef HOST_IDLE_READER
    readAds();
#endif
    notify("idle");
}

#ifdef HOST_WATCHER
VX_PLUGIN_EXPORT const char* get_restruct_status(void)
{
    ++record.statusCalls;
    notify("status");
    return status;
}
#endif

VX_PLUGIN_EXPORT HostRecord* host_record(void) { return &record; }

VX_PLUGIN_EXPORT void host_reset(void)
{
    std::memset(&record, 0, sizeof record);
    requestCount = 0;
    hook = nullptr;
    hookContext = nullptr;
    status[0] = 0;
}

VX_PLUGIN_EXPORT void host_set_requests(const HostRequest* list, int32_t count)
{
    requestCount = count < 0 ? 0 : count > HOST_MAX_REQUESTS ? HOST_MAX_REQUESTS : count;
    if (requestCount)
        std::memcpy(requests, list, sizeof(HostRequest) * static_cast<size_t>(requestCount));
}

VX_PLUGIN_EXPORT void host_set_hook(HostHook fn, void* context)
{
    hook = fn;
    hookContext = context;
}

VX_PLUGIN_EXPORT void host_set_status(const char* text)
{
    std::snprintf(status, sizeof status, "%s", text ? text : "");
}

} // extern "C"
