#include "plugins/PluginDescriber.h"

#include "plugins/VxPlugin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

extern char** environ;

namespace vx {

namespace {

const char* const TextNames[7] = {"Name", "ModuleType", "ModuleVersion", "Owner", "Tag", "UseTable", "ModuleIcon"};

// Reads a NUL-terminated text at a plug-in's address, a page at a time so
// that no read crosses into memory past the text. NULL reads as "".
bool readText(const char* text, std::string* out, std::string* problem)
{
    out->clear();
    if (!text)
        return true;
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto at = reinterpret_cast<uintptr_t>(text);
    std::array<char, PluginTextLimit> buf{};
    while (out->size() < PluginTextLimit) {
        const size_t chunk = std::min(page - at % page, PluginTextLimit - out->size());
        if (!ReadForeign(reinterpret_cast<const void*>(at), buf.data(), chunk)) {
            *problem = "не читается";
            return false;
        }
        if (const void* nul = std::memchr(buf.data(), 0, chunk)) {
            out->append(buf.data(), static_cast<const char*>(nul) - buf.data());
            return true;
        }
        out->append(buf.data(), chunk);
        at += chunk;
    }
    out->clear();
    *problem = "не заканчивается в пределах " + std::to_string(PluginTextLimit) + " байт";
    return false;
}

std::string exceptionText(const char* what)
{
    return what && *what ? std::string("исключение: ") + what : std::string("исключение");
}

// A decimal number of at most limit; false for anything else.
bool number(const std::string& text, size_t limit, size_t* value)
{
    if (text.empty() || text.size() > 10)
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size() && *value <= limit;
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= line.size()) {
        const size_t blank = line.find(' ', from);
        out.push_back(line.substr(from, blank == std::string::npos ? std::string::npos : blank - from));
        if (blank == std::string::npos)
            break;
        from = blank + 1;
    }
    return out;
}

std::string stageText(DescribeStage stage)
{
    switch (stage) {
    case DescribeStage::Load: return "загрузка";
    case DescribeStage::GetInfo: return "GetInfo";
    case DescribeStage::Release: return "выгрузка";
    }
    return {};
}

} // namespace

bool ReadForeign(const void* from, void* to, size_t n)
{
    if (n == 0)
        return true;
    if (!from)
        return false;
    iovec local{to, n};
    iovec remote{const_cast<void*>(from), n};
    const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got == static_cast<ssize_t>(n))
        return true;
    if (got >= 0 || (errno != ENOSYS && errno != EPERM))
        return false;
    // Where that call is not allowed, a pipe refuses unreadable memory alike
    // (EFAULT). n never exceeds a page here, well within a pipe's capacity.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const bool ok = write(fds[1], from, n) == static_cast<ssize_t>(n) && read(fds[0], to, n) == static_cast<ssize_t>(n);
    close(fds[0]);
    close(fds[1]);
    return ok;
}

bool ReadPluginRecord(const void* record, PluginDescription* out, std::string* reason)
{
    if (!record) {
        *reason = "GetInfo вернула NULL";
        return false;
    }
    static_assert(offsetof(TPluginInfo, ModuleIcon) == 6 * sizeof(const char*));
    const char* texts[7] = {};
    if (!ReadForeign(record, texts, sizeof texts)) {
        *reason = "описание, которое вернула GetInfo, не читается";
        return false;
    }
    for (int i = 0; i < 7; ++i) {
        std::string problem;
        if (!readText(texts[i], &out->texts[i], &problem)) {
            *reason = std::string("текст ") + TextNames[i] + ' ' + problem;
            return false;
        }
    }
    return true;
}

bool DescribeLibrary(const char* path, PluginDescription* out, std::string* reason,
    const std::function<void(DescribeStage)>& stage)
{
    stage(DescribeStage::Load);
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        *reason = std::string("не загружается: ") + (e ? e : "");
        return false;
    }
    bool ok = false;
    stage(DescribeStage::GetInfo);
    if (const auto getInfo = reinterpret_cast<VxGetInfoFn>(dlsym(handle, "GetInfo"))) {
        const TPluginInfo* record = nullptr;
        bool called = false;
        try {
            record = getInfo();
            called = true;
        } catch (const std::exception& e) {
            *reason = "GetInfo: " + exceptionText(e.what());
        } catch (...) {
            *reason = "GetInfo: " + exceptionText(nullptr);
        }
        ok = called && ReadPluginRecord(record, out, reason);
    } else {
        *reason = "нет функции GetInfo";
    }
    stage(DescribeStage::Release);
    dlclose(handle);
    return ok;
}

std::string EncodeDescribeStage(size_t index, DescribeStage stage)
{
    return "S " + std::to_string(index) + ' ' + static_cast<char>(stage) + '\n';
}

std::string EncodeDescribeResult(size_t index, bool described, const PluginDescription& description,
    const std::string& reason)
{
    std::string out;
    if (!described) {
        const std::string r = reason.substr(0, DescribeAnswerReader::ReasonLimit);
        return "R " + std::to_string(index) + ' ' + std::to_string(r.size()) + '\n' + r;
    }
    out = "D " + std::to_string(index);
    for (const std::string& t : description.texts)
        out += ' ' + std::to_string(t.size());
    out += '\n';
    for (const std::string& t : description.texts)
        out += t;
    return out;
}

std::string EncodeDescribeLeft(int stopped, int escaped)
{
    return "P " + std::to_string(std::max(stopped, 0)) + ' ' + std::to_string(std::max(escaped, 0)) + '\n';
}

size_t EncodeDescribeCrash(int signal, char* buf)
{
    char digits[12];
    size_t n = 0;
    unsigned v = signal < 0 ? 0u : static_cast<unsigned>(signal);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < sizeof digits);
    size_t len = 0;
    buf[len++] = 'X';
    buf[len++] = ' ';
    while (n)
        buf[len++] = digits[--n];
    buf[len++] = '\n';
    return len;
}

bool DescribeAnswerReader::feed(const char* data, size_t n, std::vector<Event>* events)
{
    if (m_broken)
        return false;
    m_pending.append(data, n);
    while (take(events)) {
    }
    return !m_broken;
}

// Takes one complete answer off the pending bytes; false when none is
// complete yet or the bytes are broken.
bool DescribeAnswerReader::take(std::vector<Event>* events)
{
    constexpr size_t LineLimit = 128;
    const size_t eol = m_pending.find('\n');
    if (eol == std::string::npos) {
        m_broken = m_pending.size() > LineLimit;
        return false;
    }
    if (eol > LineLimit) {
        m_broken = true;
        return false;
    }
    const std::vector<std::string> w = words(m_pending.substr(0, eol));
    Event e;
    size_t body = 0;
    const auto fail = [this] {
        m_broken = true;
        return false;
    };
    if (w[0] == "S" && w.size() == 3) {
        if (!number(w[1], 1u << 30, &e.index) || w[2].size() != 1)
            return fail();
        const char c = w[2][0];
        if (c != 'L' && c != 'G' && c != 'U')
            return fail();
        e.kind = Event::Stage;
        e.stage = static_cast<DescribeStage>(c);
    } else if (w[0] == "X" && w.size() == 2) {
        size_t signal = 0;
        if (!number(w[1], 1024, &signal))
            return fail();
        e.kind = Event::Crashed;
        e.signal = static_cast<int>(signal);
    } else if (w[0] == "P" && w.size() == 3) {
        size_t stopped = 0, escaped = 0;
        if (!number(w[1], 1u << 30, &stopped) || !number(w[2], 1u << 30, &escaped))
            return fail();
        e.kind = Event::Left;
        e.stopped = static_cast<int>(stopped);
        e.escaped = static_cast<int>(escaped);
    } else if (w[0] == "R" && w.size() == 3) {
        if (!number(w[1], 1u << 30, &e.index) || !number(w[2], ReasonLimit, &body))
            return fail();
        e.kind = Event::Refused;
    } else if (w[0] == "D" && w.size() == 9) {
        if (!number(w[1], 1u << 30, &e.index))
            return fail();
        size_t sizes[7];
        for (int i = 0; i < 7; ++i) {
            if (!number(w[2 + i], PluginTextLimit - 1, &sizes[i]))
                return fail();
            body += sizes[i];
        }
        if (m_pending.size() - eol - 1 < body)
            return false; // the texts are still coming
        size_t at = eol + 1;
        for (int i = 0; i < 7; ++i) {
            e.description.texts[i] = m_pending.substr(at, sizes[i]);
            if (e.description.texts[i].find('\0') != std::string::npos)
                return fail();
            at += sizes[i];
        }
        e.kind = Event::Described;
    } else {
        return fail();
    }
    if (m_pending.size() - eol - 1 < body)
        return false; // the reason is still coming
    if (e.kind == Event::Refused)
        e.reason = m_pending.substr(eol + 1, body);
    m_pending.erase(0, eol + 1 + body);
    events->push_back(std::move(e));
    return true;
}

std::string SignalName(int signal)
{
    static const std::pair<int, const char*> names[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"},
        {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"}, {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"},
        {SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGPIPE, "SIGPIPE"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [number, name] : names)
        if (number == signal)
            return name;
    return "сигнал " + std::to_string(signal);
}

namespace {

using Clock = std::chrono::steady_clock;
using Event = DescribeAnswerReader::Event;

// Helpers begun less than Patience ago count towards the AtOnce run at once;
// a helper busy for longer lets another begin, up to MostAtOnce in all.
constexpr auto Patience = std::chrono::milliseconds(250);
const size_t AtOnce = std::max<size_t>(4, std::thread::hardware_concurrency());
constexpr size_t MostAtOnce = 64;
// The least time a helper is given to end once it has answered.
constexpr auto EndGrace = std::chrono::milliseconds(250);
// The most a helper asked to stop is given to stop what the library left.
constexpr auto StopGrace = std::chrono::seconds(5);
// The most a library may keep its helper, whatever the machine's load.
constexpr auto WallLimit = std::chrono::seconds(30);

// A helper describing one file: the first of its list, index 0.
struct Helper {
    size_t file = 0;
    pid_t pid = -1;
    int out = -1;    // the read end of its output
    int ended = -1;  // readable once it has ended; -1 where the system has none
    Clock::time_point started;
    Clock::time_point deadline; // of the file's own time
    bool begun = false;         // it told a stage
    DescribeStage stage = DescribeStage::Load;
    DescribeAnswerReader reader;
    bool answered = false;
    DescribeOutcome answer;
    std::string refused; // why its output is not taken
    int crashSignal = 0;
    Clock::time_point begunAt; // when it began with the file
    pid_t child = 0;            // its child, which reads the library (0: not known yet)
    bool stopping = false;      // asked to stop; deadline: by when it must have ended
    bool leftTold = false; // it told what became of the processes the library left
    int leftStopped = 0, leftEscaped = 0;
    bool closed = false;  // its output has ended
    bool gone = false;    // it has ended (not yet reaped)
    siginfo_t how{};      // how it ended
};

std::string stoppedText(const Helper& h)
{
    const int code = h.how.si_code;
    const int signal = h.crashSignal ? h.crashSignal : (code == CLD_KILLED || code == CLD_DUMPED ? h.how.si_status : 0);
    if (signal)
        return "процесс описания завершен сигналом " + SignalName(signal);
    return "процесс описания завершился с кодом " + std::to_string(h.how.si_status);
}

// Starts the helper on one file as the leader of a process group of its own.
// False with the reason when it cannot be started.
bool begin(const std::string& helper, const std::string& path, int beginMs, Helper* h, std::string* error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = "описание не прочитано: нет канала к " + helper;
        return false;
    }
    // The program's end of the pipe never blocks; the helper's blocks as usual.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        *error = "описание не прочитано: не запускается " + helper + ": " + std::strerror(spawned);
        return false;
    }
    h->pid = pid;
    h->out = fds[0];
#ifdef SYS_pidfd_open
    h->ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    h->started = Clock::now();
    h->deadline = h->started + std::chrono::milliseconds(beginMs);
    return true;
}

// Takes the answers among the bytes; an answer that strays from the file or
// comes after its answer refuses the whole output.
void take(Helper& h, const char* data, size_t n, int fileMs)
{
    std::vector<Event> events;
    h.reader.feed(data, n, &events);
    for (Event& e : events) {
        if (e.kind == Event::Crashed) {
            h.crashSignal = e.signal;
            continue;
        }
        if (e.kind == Event::Left) {
            h.leftTold = true;
            h.leftStopped = e.stopped;
            h.leftEscaped = e.escaped;
            continue;
        }
        if (e.index != 0) {
            h.refused = "запись о другом файле";
            return;
        }
        if (h.answered) {
            h.refused = "записи после ответа";
            return;
        }
        if (e.kind == Event::Stage) {
            if (!h.begun) {
                h.begunAt = Clock::now();
                if (!h.stopping)
                    h.deadline = h.begunAt + std::chrono::milliseconds(fileMs);
            }
            h.begun = true;
            h.stage = e.stage;
            continue;
        }
        h.answered = true;
        if (!h.stopping)
            h.deadline = std::max(h.deadline, Clock::now() + EndGrace);
        h.answer.described = e.kind == Event::Described;
        h.answer.description = std::move(e.description);
        h.answer.reason = std::move(e.reason);
    }
    if (h.reader.broken())
        h.refused = "ответ искажен";
}

// Reads what the output holds now, a bounded amount at a time.
void readOutput(Helper& h, int fileMs)
{
    char buf[16384];
    for (int round = 0; round < 16 && !h.closed && h.refused.empty(); ++round) {
        const ssize_t got = read(h.out, buf, sizeof buf);
        if (got > 0) {
            take(h, buf, static_cast<size_t>(got), fileMs);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return;
        h.closed = true;
    }
}

void noteGone(Helper& h)
{
    if (h.gone)
        return;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(h.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == h.pid) {
        h.gone = true;
        h.how = info;
    }
}

// True while a process other than the helper holds its output open.
bool outputHeld(const Helper& h)
{
    if (h.closed)
        return false;
    pollfd p{h.out, POLLIN, 0};
    return poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR));
}

// What became of the processes the library left, as the helper told it;
// empty when it left none.
std::string leftText(const Helper& h)
{
    if (!h.begun)
        return {}; // no library code ran
    if (!h.leftTold)
        return "процесс описания остановлен, не сообщив о процессах, запущенных модулем: они могли остаться";
    if (h.leftEscaped > 0)
        return "процессы, запущенные модулем, остановлены не все: " + std::to_string(h.leftEscaped)
            + " продолжают работать";
    if (h.leftStopped > 0)
        return "процессы, запущенные модулем (" + std::to_string(h.leftStopped) + "), остановлены";
    return {};
}

std::string joined(std::string a, const std::string& b)
{
    if (b.empty())
        return a;
    return a.empty() ? b : a + "; " + b;
}

// Asks the helper to stop: it stops every process the library left, tells
// so and ends. One that has not ended by then is ended with its process
// group when it is reaped.
void askStop(Helper& h, Clock::time_point now)
{
    h.stopping = true;
    h.deadline = now + StopGrace;
    if (!h.gone)
        kill(h.pid, SIGTERM);
}

// Reaps the helper, what it wrote to the last read first. Its process group,
// what the library started in it included, is ended before it is reaped,
// while no other process can have its number.
void reap(Helper& h, int fileMs)
{
    noteGone(h);
    if (h.gone)
        readOutput(h, fileMs);
    kill(-h.pid, SIGKILL);
    kill(h.pid, SIGKILL);
    while (waitpid(h.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close(h.out);
    if (h.ended >= 0)
        close(h.ended);
}

// The first child of a process (the helper's child, which reads the
// library): 0 when it has none now, -1 where the system does not tell.
pid_t firstChild(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", int(pid), int(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT && access("/proc/self/task", F_OK) == 0 && kill(pid, 0) == 0 ? -1 : 0;
    char buf[64];
    const ssize_t got = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (got <= 0)
        return 0;
    buf[got] = 0;
    return static_cast<pid_t>(std::strtol(buf, nullptr, 10));
}

// How long a process waited for a processor in all; -1 when not known.
long long queuedMs(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", int(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buf[128];
    const ssize_t got = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (got <= 0)
        return -1;
    buf[got] = 0;
    unsigned long long ran = 0, waited = 0;
    if (std::sscanf(buf, "%llu %llu", &ran, &waited) != 2)
        return -1;
    return static_cast<long long>(waited / 1000000);
}

// How much of the library's own time is left once its wall-clock time is
// up: the time the helper's child waited for a processor (a loaded
// machine's doing) is not the library's. Zero when none is left, or where
// the system does not tell.
std::chrono::milliseconds ownTimeLeft(Helper& h, Clock::time_point now, DescribeTimes times)
{
    using std::chrono::milliseconds;
    if (!h.begun || now - h.begunAt >= WallLimit)
        return milliseconds(0);
    if (h.child == 0)
        h.child = firstChild(h.pid);
    if (h.child < 0)
        return milliseconds(0);
    const long long queued = h.child > 0 ? queuedMs(h.child) : -1;
    if (queued < 0) {
        // Its child has ended: the helper, which runs no library code, is
        // stopping what the library left. It is waited for.
        return milliseconds(50);
    }
    const long long own =
        std::chrono::duration_cast<milliseconds>(now - h.begunAt).count() - queued;
    const long long limit = times.fileMs + (h.answered ? EndGrace.count() : 0);
    return own < limit ? milliseconds(std::max<long long>(limit - own, 10)) : milliseconds(0);
}

// Gives the file of h its outcome once it is known, and ends h then; true
// when it did.
bool settle(Helper& h, Clock::time_point now, DescribeTimes times, const std::string& helper,
    std::vector<DescribeOutcome>* outcomes, std::string* cannot)
{
    DescribeOutcome& o = (*outcomes)[h.file];
    noteGone(h);
    if (h.gone)
        readOutput(h, times.fileMs); // all it wrote is there now
    // The stage it last told, from everything it wrote.
    const std::string at = stageText(h.begun ? h.stage : DescribeStage::Load) + ": ";
    if (!h.stopping) {
        if (!h.refused.empty()) {
            o.reason = at + "ответ процесса описания отвергнут: " + h.refused;
            askStop(h, now);
        } else if (h.gone) {
            const bool held = outputHeld(h);
            if (h.answered) {
                o = std::move(h.answer);
                if (held)
                    o.note = "процесс, оставленный модулем, держал канал ответа; он остановлен";
            } else if (!h.begun && !h.crashSignal && !held) {
                // It ended before it began with the file: it cannot work at all.
                *cannot = "описание не прочитано: " + helper + " завершилась сразу ("
                    + (h.how.si_code == CLD_EXITED ? "код " + std::to_string(h.how.si_status)
                                                   : SignalName(h.how.si_status))
                    + ")";
                o.reason = *cannot;
            } else {
                o.reason = at + stoppedText(h);
                if (held)
                    o.reason += "; процесс, оставленный модулем, держал канал ответа, он остановлен";
            }
        } else if (now < h.deadline) {
            return false;
        } else if (const auto left = ownTimeLeft(h, now, times); left.count() > 0) {
            h.deadline = now + left;
            return false;
        } else if (h.begun) {
            // An answer the helper did not end after came from the library itself.
            o = DescribeOutcome{};
            o.timedOut = true;
            o.reason = at + "нет ответа за " + std::to_string(times.fileMs) + " мс, процесс описания остановлен";
            askStop(h, now);
        } else {
            o.reason = "описание не прочитано: процесс описания не начал работу за " + std::to_string(times.beginMs)
                + " мс, он остановлен";
            askStop(h, now);
        }
    }
    if (h.stopping && !h.gone && now < h.deadline)
        return false; // still stopping what the library left
    reap(h, times.fileMs);
    if (o.described)
        o.note = joined(o.note, leftText(h));
    else if (cannot->empty() || o.reason != *cannot)
        o.reason = joined(o.reason, leftText(h));
    return true;
}

// Describes the files, handing each outcome to settled as soon as it is
// known.
void describe(const std::string& helper, const std::vector<std::string>& paths, DescribeTimes times,
    const std::function<void(size_t, DescribeOutcome)>& settled)
{
    std::vector<DescribeOutcome> outcomes(paths.size());
    std::list<Helper> running;
    size_t next = 0;
    std::string cannot; // why no helper can describe anything
    for (;;) {
        Clock::time_point now = Clock::now();
        const auto fresh = [&running, &now] {
            return static_cast<size_t>(std::count_if(running.begin(), running.end(),
                [&now](const Helper& h) { return !h.answered && now - h.started < Patience; }));
        };
        while (next < paths.size() && cannot.empty() && fresh() < AtOnce && running.size() < MostAtOnce) {
            Helper& h = running.emplace_back();
            if (!begin(helper, paths[next], times.beginMs, &h, &cannot)) {
                running.pop_back();
                break;
            }
            h.file = next++;
            now = Clock::now();
        }
        for (auto h = running.begin(); h != running.end();) {
            if (!settle(*h, now, times, helper, &outcomes, &cannot)) {
                h = std::next(h);
                continue;
            }
            settled(h->file, std::move(outcomes[h->file]));
            h = running.erase(h);
        }
        if (running.empty() && (next >= paths.size() || !cannot.empty()))
            break;

        // Waits for output, an end, a time limit or the moment another
        // helper may begin.
        Clock::time_point wake = now + std::chrono::seconds(1);
        bool tick = false;
        std::vector<pollfd> fds;
        std::vector<Helper*> outputs; // the helper of each fd whose output it is, else null
        for (Helper& h : running) {
            wake = std::min(wake, h.deadline);
            if (next < paths.size() && !h.answered && h.started + Patience > now)
                wake = std::min(wake, h.started + Patience);
            if (!h.closed) {
                fds.push_back({h.out, POLLIN, 0});
                outputs.push_back(&h);
            }
            if (h.ended >= 0) {
                fds.push_back({h.ended, POLLIN, 0});
                outputs.push_back(nullptr);
            } else {
                tick = tick || h.answered || h.closed || h.stopping; // its end is seen only by asking
            }
        }
        long long left = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1;
        if (tick)
            left = std::min<long long>(left, 5);
        if (poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(left, 0, 1000))) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i)
            if (outputs[i] && fds[i].revents)
                readOutput(*outputs[i], times.fileMs);
    }
    for (size_t i = next; i < paths.size(); ++i) {
        DescribeOutcome o;
        o.reason = cannot;
        settled(i, std::move(o));
    }
}

std::mutex aheadMutex;
std::shared_ptr<Describing> ahead;

} // namespace

std::shared_ptr<Describing> Describing::begin(const std::string& helper, std::vector<std::string> paths,
    DescribeTimes times)
{
    std::shared_ptr<Describing> d(new Describing);
    d->m_helper = helper;
    d->m_paths = std::move(paths);
    d->m_times = times;
    d->m_started = Clock::now();
    d->m_outcomes.resize(d->m_paths.size());
    if (d->m_paths.empty()) {
        d->m_finished = true;
        return d;
    }
    // The thread holds the describing too: a program that ends without
    // waiting for it does not wait for it.
    std::thread([d] {
        describe(d->m_helper, d->m_paths, d->m_times,
            [&d](size_t index, DescribeOutcome outcome) { d->settled(index, std::move(outcome)); });
        d->end();
    }).detach();
    return d;
}

void Describing::settled(size_t index, DescribeOutcome outcome)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_outcomes[index] = std::move(outcome);
}

void Describing::end()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    m_done.notify_all();
}

bool Describing::waitUntil(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_done.wait_until(lock, until, [this] { return m_finished; });
}

void Describing::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_finished; });
}

bool Describing::finished()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

std::vector<std::optional<DescribeOutcome>> Describing::outcomes()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_outcomes;
}

std::vector<DescribeOutcome> DescribeInHelper(const std::string& helper, const std::vector<std::string>& paths,
    DescribeTimes times)
{
    const std::shared_ptr<Describing> d = Describing::begin(helper, paths, times);
    d->wait();
    std::vector<DescribeOutcome> outcomes;
    for (std::optional<DescribeOutcome>& o : d->outcomes())
        outcomes.push_back(o ? std::move(*o) : DescribeOutcome{});
    return outcomes;
}

void DescribeAhead(const std::string& helper, std::vector<std::string> paths, DescribeTimes times)
{
    std::shared_ptr<Describing> d = Describing::begin(helper, std::move(paths), times);
    const std::lock_guard<std::mutex> lock(aheadMutex);
    ahead = std::move(d);
}

std::shared_ptr<Describing> TakeDescribedAhead(const std::string& helper)
{
    std::shared_ptr<Describing> d;
    const std::lock_guard<std::mutex> lock(aheadMutex);
    if (ahead && ahead->helper() == helper)
        d.swap(ahead);
    return d;
}

} // namespace vx
