/* One test plug-in, built many times: compile definitions choose its
 * description texts (VX_TEST_NAME, _TYPE, _VERSION, _OWNER, _TAG, _TABLE,
 * _ICON; a text not defined is NULL), which exports it lacks and how they
 * behave. Built as C++ (plugin_throw.cpp) it can also throw. */
#include "plugins/VxPlugin.h"
#include "TestRecord.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifdef __cplusplus
#include <stdexcept>
#define VX_TEST_EXPORT extern "C" VX_PLUGIN_EXPORT
#else
#define VX_TEST_EXPORT VX_PLUGIN_EXPORT
#endif

#ifndef VX_TEST_NAME
#define VX_TEST_NAME NULL
#endif
#ifndef VX_TEST_TYPE
#define VX_TEST_TYPE NULL
#endif
#ifndef VX_TEST_VERSION
#define VX_TEST_VERSION NULL
#endif
#ifndef VX_TEST_OWNER
#define VX_TEST_OWNER NULL
#endif
#ifndef VX_TEST_TAG
#define VX_TEST_TAG NULL
#endif
#ifndef VX_TEST_TABLE
#define VX_TEST_TABLE NULL
#endif
#ifndef VX_TEST_ICON
#define VX_TEST_ICON NULL
#endif
#ifndef VX_TEST_INIT_RESULT
#define VX_TEST_INIT_RESULT 1
#endif

static VxTestRecord record;

VX_TEST_EXPORT const VxTestRecord* vx_test_record(void)
{
    return &record;
}

static const char* plugin_name(void)
{
    const char* name = VX_TEST_NAME;
    return name ? name : "";
}

/* Ends the process the way a faulty library does: a real fault, not one
 * the sanitizers of a test build would report first. */
__attribute__((unused, noinline, no_sanitize("address", "undefined"))) static void crash(void)
{
    volatile int* volatile nowhere = NULL;
    *nowhere = 1;
}

#if defined(VX_TEST_LOAD_SEGV) || defined(VX_TEST_LOAD_ABORT)
__attribute__((constructor)) static void on_load(void)
{
#ifdef VX_TEST_LOAD_SEGV
    crash();
#else
    abort();
#endif
}
#endif

static VxTestHooks* hooks(void)
{
    if (!record.block || !*record.block)
        return NULL;
    return (VxTestHooks*)(*record.block)[VX_TEST_SLOT_HOOKS];
}

#ifndef VX_TEST_NO_GETINFO
#ifdef VX_TEST_NAME_LENGTH
static char long_name[VX_TEST_NAME_LENGTH + 1];
#endif

VX_TEST_EXPORT TPluginInfo* GetInfo(void)
{
    /* Each call noted in the file VX_TEST_GETINFO_LOG names, wherever it runs. */
    const char* calls = getenv("VX_TEST_GETINFO_LOG");
    if (calls && *calls) {
        FILE* f = fopen(calls, "a");
        if (f) {
            fprintf(f, "%s\n", plugin_name());
            fclose(f);
        }
    }
    ++record.get_info_calls;
#ifdef VX_TEST_GETINFO_PRINTS
    /* What looks like the describer's answers, on standard output. */
    printf("S 7 L\nX 11\nR 0 3\nbad\n");
    fflush(stdout);
#endif
#if defined(VX_TEST_GETINFO_SEGV)
    crash();
#elif defined(VX_TEST_GETINFO_ABORT)
    abort();
#elif defined(VX_TEST_GETINFO_HANG)
    for (;;)
        pause();
#endif
#if defined(VX_TEST_GETINFO_THROWS)
    throw std::runtime_error("no description");
#elif defined(VX_TEST_INFO_NULL)
    return NULL;
#elif defined(VX_TEST_INFO_UNREADABLE)
    return (TPluginInfo*)(uintptr_t)64;
#else
    static TPluginInfo info;
    info.Name = VX_TEST_NAME;
    info.ModuleType = VX_TEST_TYPE;
    info.ModuleVersion = VX_TEST_VERSION;
    info.Owner = VX_TEST_OWNER;
    info.Tag = VX_TEST_TAG;
    info.UseTable = VX_TEST_TABLE;
    info.ModuleIcon = VX_TEST_ICON;
#ifdef VX_TEST_NAME_LENGTH
    memset(long_name, 'n', VX_TEST_NAME_LENGTH);
    long_name[VX_TEST_NAME_LENGTH] = 0;
    info.Name = long_name;
#endif
#ifdef VX_TEST_TAG_UNREADABLE
    info.Tag = (const char*)(uintptr_t)16;
#endif
    return &info;
#endif
}
#endif

#ifndef VX_TEST_NO_INITALIZE
VX_TEST_EXPORT int32_t Initalize(void*** block)
{
    VxTestHooks* h;
    ++record.initalize_calls;
    record.block = block;
    h = hooks();
    if (h && h->on_initalize)
        h->on_initalize(h->context, plugin_name());
#ifdef VX_TEST_INIT_SEGV
    crash();
#endif
#ifdef VX_TEST_INIT_THROWS
    throw std::runtime_error("cannot start");
#endif
    return VX_TEST_INIT_RESULT;
}
#endif

#ifndef VX_TEST_NO_RUN
VX_TEST_EXPORT void Run(void)
{
    VxTestHooks* h = hooks();
    ++record.run_calls;
    if (h && h->on_run)
        h->on_run(h->context, plugin_name());
#ifdef VX_TEST_RUN_THROWS
    throw std::runtime_error("cannot run");
#endif
}
#endif

#ifdef VX_TEST_IDLE
VX_TEST_EXPORT void MyIdle(void)
{
    VxTestHooks* h = hooks();
    ++record.idle_calls;
    if (h && h->on_idle)
        h->on_idle(h->context, plugin_name());
#ifdef VX_TEST_IDLE_THROWS
    throw std::runtime_error("idle failed");
#endif
}
#endif
