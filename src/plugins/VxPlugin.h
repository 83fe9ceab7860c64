/*
 * VxOffline plug-in interface.
 *
 * A plug-in is a shared library named "*.vxp" (any case) that VxOffline finds
 * at start-up in its "Plug-ins/" folder, in its program folder and in the
 * folders of PATH. It runs inside the program's process, on the user-interface
 * thread, and talks to the host only through what it receives at its start:
 * the pointer block with the information record, and the host table of slot 9.
 *
 * Exports, looked up by name (declare them extern "C" in C++):
 *   TPluginInfo* GetInfo(void);          required; read once at start-up
 *   int32_t Initalize(void*** block);    required; nonzero means "go on"
 *   void Run(void);                      required; called after Initalize
 *   void MyIdle(void);                   optional; every idle moment while loaded
 *   const char* get_restruct_status(void); the plug-in "DbWatcher" only
 *
 * Texts are NUL-terminated UTF-8; a NULL text counts as empty. Texts the host
 * hands out are its own copies that stay valid until the program ends; texts a
 * plug-in hands over are copied by the host at once.
 */
#ifndef VX_PLUGIN_H
#define VX_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define VX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define VX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define VX_PLUGIN_API_VERSION 1

/* Marks a plug-in's exports, also when it builds with hidden visibility:
 *   VX_PLUGIN_EXPORT TPluginInfo* GetInfo(void) { ... } */
#define VX_PLUGIN_EXPORT __attribute__((visibility("default")))

/* The one message code the host acts on; its lParam says what is asked. */
#define VX_WM_USER 0x400

/* Requests posted to the application window (RNecInfo.ApplicationHandle). */
#define VX_REQ_UNLOAD 1  /* wParam: the plug-in's own LibraryHandle */
#define VX_REQ_RELOAD 7  /* reload every section from the database */
/* Requests posted or sent to the main window (RNecInfo.MainFormHandle). */
#define VX_REQ_RESTORE 8   /* wParam: id of a history row of the current section */
#define VX_REQ_ERROR 9     /* show the plain message "Error ocurred" */
#define VX_REQ_STATUS 10   /* start-up only: draw DbWatcher's status on the splash */
#define VX_REQ_FRONT 11    /* restore the program and bring it to the front */
#define VX_REQ_MINIMIZE 12 /* minimize the program */

/* A plug-in's description of itself, returned by GetInfo. The kind word
 * Owner is "exec", "struct", "info" or anything else (a casual plug-in, shown
 * in the menu "Расширения" grouped by ModuleType); ModuleType "exec" makes an
 * exec plug-in too. ModuleVersion is up to four decimal numbers joined by ".".
 * Every text must end within 4096 bytes. */
typedef struct TPluginInfo {
    const char* Name;
    const char* ModuleType;
    const char* ModuleVersion;
    const char* Owner;
    const char* Tag;        /* in the host's copy: the skin file's full path */
    const char* UseTable;
    const char* ModuleIcon;
    void* Var_array[1001];  /* host's copy: [0] user id text, [1] the data folder with "/" (the program
                             * folder, or the user's own for an installed program); the rest NULL */
} TPluginInfo;

/* The logged-in user; empty texts before the login. */
typedef struct TUserInfo {
    const char* User_ID; /* user_ident */
    const char* Disk_ID; /* disk_ident */
    const char* Main_ID; /* users.id as text */
} TUserInfo;

typedef struct VxHistoryGrid VxHistoryGrid;

/* The information record, one for the whole program: every start refills it,
 * so a plug-in that keeps its address reads the values of the latest start. */
typedef struct RNecInfo {
    uint64_t ApplicationHandle; /* message target: the application window */
    void* LibraryHandle;        /* the started plug-in's library handle */
    uint64_t MainFormHandle;    /* message target: the main window */
    int32_t NoticeIndex;        /* id of the ad selected in the current section, or -1 */
    int32_t Reserved0;
    TPluginInfo PlInfo;         /* the started plug-in's description, completed by the host */
    void* ConnectPoint;         /* address of the host's variable holding its sqlite3* */
    TUserInfo UserInfo;
    void* SkinPnt;              /* address of the host's variable holding the style sheet (const char*) */
    VxHistoryGrid* GrComplex;   /* the history grid of the latest "History" start */
    int32_t S_Debris_Index;     /* id of the active chapter's s_debris row; 0 without one, -1 without volumes */
    int32_t Reserved1;
} RNecInfo;

/* The pointer block. Initalize receives the address of the host variable
 * that holds the address of slot 0; the slot count (13) stands in the word
 * before slot 0 and a reference count in the word before that. */
#define VX_BLOCK_SLOTS 13
enum {
    VX_SLOT_INFO = 0,          /* RNecInfo* */
    VX_SLOT_LIBRARY = 1,       /* &RNecInfo.LibraryHandle */
    VX_SLOT_PLINFO = 2,        /* &RNecInfo.PlInfo */
    VX_SLOT_CONNECTION = 3,    /* RNecInfo.ConnectPoint */
    VX_SLOT_USER = 5,          /* &RNecInfo.UserInfo */
    VX_SLOT_SKIN = 6,          /* RNecInfo.SkinPnt */
    VX_SLOT_NOTICE = 7,        /* &RNecInfo.NoticeIndex */
    VX_SLOT_GRID = 8,          /* &RNecInfo.GrComplex for a plug-in named "History" (any case), else NULL */
    VX_SLOT_HOST = 9,          /* const VxHostApi* */
    VX_SLOT_MAINFORM = 11,     /* &RNecInfo.MainFormHandle */
    VX_SLOT_DEBRIS = 12        /* &RNecInfo.S_Debris_Index */
};

typedef struct VxPlugInfoBlock {
    intptr_t RefCount;
    intptr_t Length; /* VX_BLOCK_SLOTS */
    void* Slots[VX_BLOCK_SLOTS];
} VxPlugInfoBlock;

/* The host's functions: the only way a plug-in calls the host. Only
 * VX_WM_USER counts as msg. A post may come from any thread and is handled
 * in order on the user-interface thread. A send from the user-interface
 * thread is handled before it returns, from another thread it is queued;
 * a send to the application window does nothing (its requests are posted). */
typedef struct VxHostApi {
    uint32_t size;    /* sizeof(VxHostApi) */
    uint32_t version; /* VX_PLUGIN_API_VERSION */
    void (*post_message)(uint64_t target, uint32_t msg, uint64_t wParam, int64_t lParam);
    void (*send_message)(uint64_t target, uint32_t msg, uint64_t wParam, int64_t lParam);
} VxHostApi;

/* The history grid handed to the plug-in named "History". */
enum { VX_ROW_CASUAL = 0, VX_ROW_NODE = 1, VX_ROW_SILENT = 2 };       /* row type: master, history copy, placeholder */
enum { VX_NODE_COLLAPSED = 0, VX_NODE_EXPANDED = 1 };

typedef struct VxGridRow {
    int32_t RowType;
    int32_t NodeState;
    int32_t NodeCount;  /* history rows of a master row */
    int32_t NodeIdent;  /* the master's id */
    int32_t SelfIdent;  /* the row's own id (ad id or history row id) */
    int32_t Rowkind;
} VxGridRow;

typedef void (*VxGridNotify)(VxHistoryGrid* grid, void* context);
typedef void (*VxGridProgress)(VxHistoryGrid* grid, void* context, int32_t maxValue, int32_t curValue);
typedef void (*VxGridCursorPosChange)(VxHistoryGrid* grid, void* context, int32_t newRow, int32_t oldRow);

/* Every function returns 1 when it did its work and 0 when not: a database
 * error (last_error then tells it), nothing to do, or a grid whose widget is
 * gone. Text reads copy into buf (size bytes, always NUL-terminated when size
 * > 0) and return the full length of the text, without the NUL. Rows count
 * from the header row 0; columns are the shown ones, from the left. */
struct VxHistoryGrid {
    uint32_t size;    /* sizeof(VxHistoryGrid) */
    uint32_t version; /* VX_PLUGIN_API_VERSION */
    void* widget;     /* the grid's QWidget*, to be parented by the plug-in; NULL once gone */

    int32_t (*set_connection)(VxHistoryGrid* g, void* sqlite3_db);
    int32_t (*set_active)(VxHistoryGrid* g, int32_t active); /* loads the rows */
    int32_t (*active)(VxHistoryGrid* g);
    int32_t (*expand)(VxHistoryGrid* g, int32_t row);
    int32_t (*collapse)(VxHistoryGrid* g, int32_t row);
    int32_t (*update_node)(VxHistoryGrid* g, int32_t row);
    int32_t (*mount_sort)(VxHistoryGrid* g);
    int32_t (*set_main_where)(VxHistoryGrid* g, const char* condition);
    int32_t (*save_info)(VxHistoryGrid* g, char* buf, int32_t size);
    int32_t (*set_save_info)(VxHistoryGrid* g, const char* layout);
    int32_t (*save_info_to_table)(VxHistoryGrid* g);
    int32_t (*load_info_from_table)(VxHistoryGrid* g);

    int32_t (*row_count)(VxHistoryGrid* g);
    int32_t (*column_count)(VxHistoryGrid* g);
    int32_t (*get_row)(VxHistoryGrid* g, int32_t row, VxGridRow* out);
    int32_t (*cell_text)(VxHistoryGrid* g, int32_t column, int32_t row, int32_t additional, char* buf, int32_t size);
    int32_t (*selected_row)(VxHistoryGrid* g);

    void (*set_on_activate)(VxHistoryGrid* g, VxGridNotify fn, void* context);
    void (*set_on_deactivate)(VxHistoryGrid* g, VxGridNotify fn, void* context);
    void (*set_on_progress)(VxHistoryGrid* g, VxGridProgress fn, void* context);
    void (*set_on_cursor_pos_change)(VxHistoryGrid* g, VxGridCursorPosChange fn, void* context);

    int32_t (*last_error)(VxHistoryGrid* g, char* buf, int32_t size);

    /* Added later: a plug-in checks size before it calls it. The section's
     * history table, whose rows the copies are (their SelfIdent is its id). */
    int32_t (*history_table)(VxHistoryGrid* g, char* buf, int32_t size);
};

/* The exports' types, for the host's look-ups. */
typedef TPluginInfo* (*VxGetInfoFn)(void);
typedef int32_t (*VxInitalizeFn)(void*** block);
typedef void (*VxRunFn)(void);
typedef void (*VxIdleFn)(void);
typedef const char* (*VxRestructStatusFn)(void);

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
VX_STATIC_ASSERT(sizeof(TPluginInfo) == 8064, "TPluginInfo layout");
VX_STATIC_ASSERT(offsetof(TPluginInfo, Var_array) == 56, "TPluginInfo.Var_array");
VX_STATIC_ASSERT(sizeof(TUserInfo) == 24, "TUserInfo layout");
VX_STATIC_ASSERT(sizeof(RNecInfo) == 8152, "RNecInfo layout");
VX_STATIC_ASSERT(offsetof(RNecInfo, LibraryHandle) == 8, "RNecInfo.LibraryHandle");
VX_STATIC_ASSERT(offsetof(RNecInfo, NoticeIndex) == 24, "RNecInfo.NoticeIndex");
VX_STATIC_ASSERT(offsetof(RNecInfo, PlInfo) == 32, "RNecInfo.PlInfo");
VX_STATIC_ASSERT(offsetof(RNecInfo, ConnectPoint) == 8096, "RNecInfo.ConnectPoint");
VX_STATIC_ASSERT(offsetof(RNecInfo, UserInfo) == 8104, "RNecInfo.UserInfo");
VX_STATIC_ASSERT(offsetof(RNecInfo, SkinPnt) == 8128, "RNecInfo.SkinPnt");
VX_STATIC_ASSERT(offsetof(RNecInfo, GrComplex) == 8136, "RNecInfo.GrComplex");
VX_STATIC_ASSERT(offsetof(RNecInfo, S_Debris_Index) == 8144, "RNecInfo.S_Debris_Index");
VX_STATIC_ASSERT(offsetof(VxPlugInfoBlock, Slots) == 16, "VxPlugInfoBlock layout");
#endif

#ifdef __cplusplus
}
#endif

#endif /* VX_PLUGIN_H */
