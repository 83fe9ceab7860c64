// VxPluginInfo: the program's helper that reads plug-in descriptions.
//   VxPluginInfo <library>...
// Describes the libraries one by one (DescribeLibrary) and writes its answers
// to its standard output (PluginDescriber.h tells their form); what a library
// itself prints goes to standard error. When a library ends the helper by a
// signal, the signal is written first, then the helper ends as the signal
// says. The program gives every helper one library, and stops the helper's
// process group once it has the answer or the time is up.
#include "plugins/PluginDescriber.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

int answers = -1;

void writeAll(const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t put = write(answers, data, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        data += put;
        n -= static_cast<size_t>(put);
    }
}

void send(const std::string& answer) { writeAll(answer.data(), answer.size()); }

extern "C" void onFatalSignal(int signal)
{
    char buf[16];
    writeAll(buf, vx::EncodeDescribeCrash(signal, buf));
    // The handler was reset: raised again, the signal ends the helper once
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
    catchFatalSignals();
    for (int i = 1; i < argc; ++i) {
        const size_t index = static_cast<size_t>(i - 1);
        vx::PluginDescription description;
        std::string reason;
        const bool described = vx::DescribeLibrary(argv[i], &description, &reason,
            [index](vx::DescribeStage stage) { send(vx::EncodeDescribeStage(index, stage)); });
        send(vx::EncodeDescribeResult(index, described, description, reason));
    }
    // No exit handlers: nothing a library left behind runs.
    _exit(0);
}
