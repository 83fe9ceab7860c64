// Linked into the test programs of the ThreadSanitizer build only.
//
// Qt starts a child process (QProcess) with clone(CLONE_VM | CLONE_VFORK |
// CLONE_PIDFD): the child shares the parent's memory and only executes the
// new program while the parent waits. clang 14's ThreadSanitizer treats every
// clone as a fork and stops on a failed check in the child, so no test that
// starts the gate or builds a database could run. This definition takes the
// place of its interceptor and calls the C library's clone as it is.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list more;
    va_start(more, arg);
    pid_t* parentTid = va_arg(more, pid_t*);
    void* tls = va_arg(more, void*);
    pid_t* childTid = va_arg(more, pid_t*);
    va_end(more);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto libcClone = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return libcClone(fn, stack, flags, arg, parentTid, tls, childTid);
}
