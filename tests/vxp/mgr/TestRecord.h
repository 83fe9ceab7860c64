/* What a test plug-in of this folder got from the host. Tests read it through
 * the plug-in's extra export vx_test_record, dlopening the same file. */
#ifndef VX_TEST_MGR_RECORD_H
#define VX_TEST_MGR_RECORD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Slot of the block where a test may put a VxTestHooks*: the host leaves it
 * NULL, tests use it to act from inside the plug-in's calls. */
#define VX_TEST_SLOT_HOOKS 10

typedef struct VxTestHooks {
    void (*on_initalize)(void* context, const char* name);
    void (*on_run)(void* context, const char* name);
    void (*on_idle)(void* context, const char* name);
    void* context;
} VxTestHooks;

typedef struct VxTestRecord {
    int32_t get_info_calls;
    int32_t initalize_calls;
    int32_t run_calls;
    int32_t idle_calls;
    void*** block; /* what the latest Initalize received */
} VxTestRecord;

typedef const VxTestRecord* (*VxTestRecordFn)(void);

#ifdef __cplusplus
}
#endif

#endif
