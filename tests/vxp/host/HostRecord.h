/* What a host test plug-in saw, read by the tests through the export
 * "host_record" of the same file. */
#ifndef HOST_RECORD_H
#define HOST_RECORD_H

#include "plugins/VxPlugin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One request the plug-in makes through the host table. */
enum { HOST_TO_APPLICATION = 0, HOST_TO_MAIN = 1, HOST_TO_RAW = 2 };
typedef struct HostRequest {
    int32_t to;        /* HOST_TO_* (RAW: rawTarget as it stands) */
    int32_t send;      /* 0 post, 1 send */
    uint32_t msg;      /* 0 means VX_WM_USER */
    int32_t ownHandle; /* 1: wParam := the plug-in's own LibraryHandle;
                          2: wParam := the copy id of the grid's first copy row */
    uint64_t wParam;
    int64_t lParam;
    uint64_t rawTarget;
} HostRequest;

/* Called by the plug-in at its events ("run", "idle", "status"), with the
 * plug-in's name. */
typedef void (*HostHook)(const char* event, const char* name, void* context);

#define HOST_MAX_REQUESTS 16

typedef struct HostRecord {
    int32_t initCalls;
    int32_t runCalls;
    int32_t idleCalls;
    int32_t statusCalls;
    void*** blockArg;                   /* what Initalize received */
    intptr_t refCount;                  /* the words before slot 0 */
    intptr_t length;
    void* block[VX_BLOCK_SLOTS];        /* the block as received */
    RNecInfo info;                      /* *slot 0 at Initalize */
    void* connection;                   /* *ConnectPoint */
    const char* skin;                   /* *SkinPnt */
    VxHistoryGrid* grid;                /* *slot 8, when set */
    int32_t gridParented;               /* History: the grid widget went into its window */
    /* History with a real grid: the results of its calls in Run, in order */
    int32_t gridConnected;              /* set_connection(*ConnectPoint) */
    int32_t gridLayoutLoaded;           /* load_info_from_table */
    int32_t gridActivated;              /* set_active(1) */
    int32_t gridRows;                   /* row_count after loading */
    int32_t gridExpanded;               /* expand(row 1) */
    int32_t gridRowsExpanded;           /* row_count after it */
    VxGridRow gridCopy;                 /* row 2 after it: the first copy */
    char selectResult[256];             /* History/users: "select count(*) from users" through ConnectPoint */
    /* HOST_IDLE_READER: at every idle call every ad of "autobase" read
       through ConnectPoint */
    int32_t idleReads;                  /* reads that went to their end */
    int32_t idleReadErrors;             /* reads the connection refused */
    int32_t idleRows;                   /* rows of the last read */
    char idleError[256];                /* the first refusal's text */
    /* HOST_STEP_HOLDER: the result of the first step of the statement it
       holds on ConnectPoint from its run */
    int32_t heldStep;
} HostRecord;

typedef HostRecord* (*HostRecordFn)(void);
typedef void (*HostResetFn)(void);
typedef void (*HostSetRequestsFn)(const HostRequest* requests, int32_t count);
typedef void (*HostSetHookFn)(HostHook hook, void* context);
typedef void (*HostSetStatusFn)(const char* text);
typedef void (*HostMakeRequestsFn)(void);

#ifdef __cplusplus
}
#endif

#endif
