/* One test plug-in, built many times: compile definitions choose its
 * description texts (VX_TEST_NAME, _TYPE, _VERSION, _OWNER, _TAG, _TABLE,
 * _ICON; a text not defined is NULL), which exports it lacks and how they
 * behave. Built as C++ (plugin_throw.cpp) it can also throw. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE /* dladdr */
#endif
#include "plugins/VxPlugin.h"
#include "TestRecord.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

#ifdef VX_TEST_LOAD_SEGV_LATER
__attribute__((constructor)) static void on_load_later(void)
{
    const char* file = getenv("VX_TEST_LOAD_SEGV_FILE");
    if (file && access(file, F_OK) == 0)
        crash();
}
#endif

static VxTestHooks* hooks(void)
{
    if (!record.block || !*record.block)
        return NULL;
    return (VxTestHooks*)(*record.block)[VX_TEST_SLOT_HOOKS];
}

#ifdef VX_TEST_GETINFO_FORGES
/* Writes s to every pipe the process holds past its standard ones. */
static void to_pipes(const char* s)
{
    int fd;
    for (fd = 3; fd < 1024; ++fd) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
            if (write(fd, s, strlen(s)) < 0) {
                /* not a pipe it may write to */
            }
    }
}

/* The position of this library among the files the process was started
 * with (its arguments after the first), counted from 0; -1 when absent. */
static int own_index(void)
{
    static char args[1 << 16];
    Dl_info self;
    size_t n = 0;
    ssize_t got;
    int fd, index = -1, i = 0;
    char* at;
    if (!dladdr((void*)&own_index, &self) || !self.dli_fname)
        return -1;
    fd = open("/proc/self/cmdline", O_RDONLY);
    if (fd < 0)
        return -1;
    while (n < sizeof args - 1 && (got = read(fd, args + n, sizeof args - 1 - n)) > 0)
        n += (size_t)got;
    close(fd);
    for (at = args; at < args + n; at += strlen(at) + 1, ++i)
        if (i > 0 && strcmp(at, self.dli_fname) == 0)
            index = i - 1;
    return index;
}

/* Answers as the reader of descriptions would, for itself and for the files
 * after it: each described as "Forged". */
static void forge(void)
{
    char line[128];
    int index = own_index(), i;
    if (index < 0)
        index = 0;
    for (i = index; i < index + 4; ++i) {
        snprintf(line, sizeof line, "S %d L\nS %d G\nS %d U\nD %d 6 0 0 0 0 0 0\nForged", i, i, i, i);
        to_pipes(line);
    }
}
#endif

#if defined(VX_TEST_GETINFO_DAEMON) || defined(VX_TEST_GETINFO_DAEMON_KILLS_READER)
/* Starts a daemon as such programs do: a child in a session of its own,
 * whose own child goes on after it has ended; the daemon's number goes to
 * the file VX_TEST_CHILD_LOG names before this returns. */
static void start_daemon(void)
{
    const char* log = getenv("VX_TEST_CHILD_LOG");
    int fds[2];
    pid_t first;
    if (pipe(fds) != 0)
        return;
    first = fork();
    if (first == 0) {
        pid_t daemon;
        close(fds[0]);
        setsid();
        daemon = fork();
        if (daemon == 0) {
            close(fds[1]);
            for (;;)
                pause();
        }
        if (write(fds[1], &daemon, sizeof daemon) != (ssize_t)sizeof daemon)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    if (first > 0) {
        pid_t daemon = 0;
        if (read(fds[0], &daemon, sizeof daemon) == (ssize_t)sizeof daemon && daemon > 0 && log && *log) {
            FILE* f = fopen(log, "a");
            if (f) {
                fprintf(f, "%d\n", (int)daemon);
                fclose(f);
            }
        }
        waitpid(first, NULL, 0);
    }
    close(fds[0]);
}
#endif

#ifdef VX_TEST_GETINFO_FORKS
/* Leaves a child behind that holds every descriptor the process has; its
 * number goes to the file VX_TEST_CHILD_LOG names. */
static void leave_child(void)
{
    const char* log = getenv("VX_TEST_CHILD_LOG");
    pid_t child = fork();
    if (child == 0) {
        for (;;)
            pause();
    }
    if (child > 0 && log && *log) {
        FILE* f = fopen(log, "a");
        if (f) {
            fprintf(f, "%d\n", (int)child);
            fclose(f);
        }
    }
}
#endif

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
#ifdef VX_TEST_GETINFO_FORGES
    forge();
#endif
#ifdef VX_TEST_GETINFO_FORKS
    leave_child();
#endif
#if defined(VX_TEST_GETINFO_DAEMON) || defined(VX_TEST_GETINFO_DAEMON_KILLS_READER)
    start_daemon();
#endif
#ifdef VX_TEST_GETINFO_DAEMON_KILLS_READER
    /* Ends the process that keeps watch over the reading, so the daemon
     * gets away. */
    kill(getppid(), SIGKILL);
    for (;;)
        pause();
#endif
#ifdef VX_TEST_GETINFO_CLOSES
    {
        /* Every descriptor the process has, its output included. */
        int fd;
        for (fd = 0; fd < 1024; ++fd)
            close(fd);
    }
#endif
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
#ifdef VX_TEST_NAME_FROM_FILE
    {
        /* Named after its own file: copies under other names are other
         * plug-ins. */
        static char own[256];
        Dl_info self;
        if (dladdr((void*)&GetInfo, &self) && self.dli_fname) {
            const char* slash = strrchr(self.dli_fname, '/');
            snprintf(own, sizeof own, "%s", slash ? slash + 1 : self.dli_fname);
            info.Name = own;
        }
    }
#endif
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
