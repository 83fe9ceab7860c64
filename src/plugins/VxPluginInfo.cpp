// VxPluginInfo: the program's helper that reads plug-in descriptions.
//   VxPluginInfo <library>...
// The helper itself never loads a library: it is the keeper of a child that
// does. The child describes the libraries one by one (DescribeLibrary) and
// writes its answers, which the keeper passes on to its standard output
// (PluginDescriber.h tells their form); what a library itself prints goes to
// standard error. When a library ends the child by a signal, the signal is
// written first. The keeper adopts every process a library starts, however
// it detaches itself (a daemon in a session of its own included): once the
// child has ended, or when the keeper is asked to stop by SIGTERM, it stops
// every process below it and tells how many it stopped and how many it could
// not ("P <stopped> <escaped>"), then ends as the child did. The program
// gives every helper one library.
#include "plugins/PluginDescriber.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

int answers = -1;

void writeAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t put = write(fd, data, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        data += put;
        n -= static_cast<size_t>(put);
    }
}

void send(const std::string& answer) { writeAll(answers, answer.data(), answer.size()); }

extern "C" void onFatalSignal(int signal)
{
    char buf[16];
    writeAll(answers, buf, vx::EncodeDescribeCrash(signal, buf));
    // The handler was reset: raised again, the signal ends the child once
    // this returns.
    raise(signal);
}

void catchFatalSignals()
{
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS})
        sigaction(signal, &sa, nullptr);
}

// The child: describes the libraries and ends without exit handlers, so
// nothing a library left behind runs.
[[noreturn]] void describe(int argc, char** argv)
{
    catchFatalSignals();
    for (int i = 1; i < argc; ++i) {
        const size_t index = static_cast<size_t>(i - 1);
        vx::PluginDescription description;
        std::string reason;
        const bool described = vx::DescribeLibrary(argv[i], &description, &reason,
            [index](vx::DescribeStage stage) { send(vx::EncodeDescribeStage(index, stage)); });
        send(vx::EncodeDescribeResult(index, described, description, reason));
    }
    _exit(0);
}

volatile sig_atomic_t stopAsked = 0;
extern "C" void onStop(int) { stopAsked = 1; }
// Only wakes the wait: the child's end is then asked for.
extern "C" void onChild(int) {}

// The processes whose parent is this one, from the lists the kernel keeps
// per thread; false where it keeps none.
bool listedChildren(std::vector<pid_t>* found)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool listed = false;
    while (const dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.')
            continue;
        char path[32 + sizeof e->d_name];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/children", e->d_name);
        FILE* f = std::fopen(path, "re");
        if (!f)
            continue;
        listed = true;
        long pid = 0;
        while (std::fscanf(f, "%ld", &pid) == 1)
            found->push_back(static_cast<pid_t>(pid));
        std::fclose(f);
    }
    closedir(tasks);
    return listed;
}

// The processes whose parent is this one.
std::vector<pid_t> children()
{
    std::vector<pid_t> found;
    if (listedChildren(&found))
        return found;
    found.clear();
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buf[512];
        const ssize_t got = read(fd, buf, sizeof buf - 1);
        close(fd);
        if (got <= 0)
            continue;
        buf[got] = 0;
        // "pid (name) state ppid ...": the name may hold anything but ends
        // at the last ')'.
        const char* close = std::strrchr(buf, ')');
        char state = 0;
        long parent = 0;
        if (close && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            found.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return found;
}

long long nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Stops every process below the keeper but the child, which is stopped
// too; what the library started counts. Each round stops the processes
// adopted since the last; a library that keeps starting them faster than
// they are stopped leaves some after two seconds: they escaped.
void stopBelow(pid_t child, int* stopped, int* escaped)
{
    std::set<pid_t> seen;
    const long long until = nowMs() + 2000;
    for (;;) {
        const std::vector<pid_t> found = children();
        bool any = false;
        for (pid_t pid : found) {
            kill(pid, SIGKILL);
            if (pid != child && seen.insert(pid).second)
                any = true;
        }
        for (pid_t pid : found)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (found.empty() && !any) {
            *escaped = 0;
            break;
        }
        if (nowMs() >= until) {
            *escaped = static_cast<int>(children().size());
            break;
        }
    }
    *stopped = static_cast<int>(seen.size()) - *escaped;
    if (*stopped < 0)
        *stopped = 0;
}

// Passes on what the child wrote; false once its output has ended.
bool relay(int from)
{
    char buf[16384];
    for (;;) {
        const ssize_t got = read(from, buf, sizeof buf);
        if (got > 0) {
            writeAll(answers, buf, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && errno == EAGAIN;
    }
}

} // namespace

// A library's crash is the helper's to report: a build with the address
// sanitizer leaves those signals to the handlers above.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0";
}

int main(int argc, char** argv)
{
    // What the program held open is none of a library's business.
    closefrom(3);
    answers = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (answers < 0)
        return 2;
    dup2(2, 1);
    // Ends with the program, should the program end first.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Every process the library starts stays below the keeper.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        return 2;
    // A stop (SIGTERM) and a child's end (SIGCHLD) are taken only while
    // waiting, so neither can be missed.
    sigset_t taken, waiting;
    sigemptyset(&taken);
    sigaddset(&taken, SIGTERM);
    sigaddset(&taken, SIGCHLD);
    sigprocmask(SIG_BLOCK, &taken, &waiting);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGCHLD);
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = onStop;
    sigaction(SIGTERM, &sa, nullptr);
    sa.sa_handler = onChild;
    sigaction(SIGCHLD, &sa, nullptr);
    // The program gone, nothing written to it may end the keeper early.
    signal(SIGPIPE, SIG_IGN);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return 2;
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        close(out[0]);
        close(answers);
        answers = out[1];
        signal(SIGTERM, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() == 1)
            _exit(2);
        describe(argc, argv);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);

    // Passes the answers on until the child has ended or a stop is asked.
    bool open = true;
    int status = 0;
    bool ended = false;
    while (!stopAsked) {
        const pid_t got = waitpid(child, &status, WNOHANG);
        if (got == child) {
            ended = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        timespec wait{1, 0};
        const int ready = ppoll(&p, open ? 1 : 0, &wait, &waiting);
        if (ready > 0 && open)
            open = relay(out[0]);
    }
    if (open)
        relay(out[0]);
    if (!ended) {
        // Stopped before the child ended: its end is the keeper's doing.
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        status = 0;
    }
    int stopped = 0, escaped = 0;
    stopBelow(child, &stopped, &escaped);
    if (open)
        relay(out[0]); // what the child wrote to the last
    if (WIFSIGNALED(status)) {
        // Told as the child's own handler would, had it had the chance.
        char buf[16];
        writeAll(answers, buf, vx::EncodeDescribeCrash(WTERMSIG(status), buf));
    }
    send(vx::EncodeDescribeLeft(stopped, escaped));
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 0);
}
