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
constexpr size_t AtOnce = 4;
constexpr size_t MostAtOnce = 64;
// The least time a helper is given to end once it has answered.
constexpr auto EndGrace = std::chrono::milliseconds(250);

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
    bool closed = false;  // its output has ended
    bool gone = false;    // it has ended (not yet reaped)
    siginfo_t how{};      // how it ended
};

std::string stoppedText(const Helper& h)
{
    const int code = h.how.si_code;
    const int signal = h.crashSignal ? h.crashSignal : (code == CLD_KILLED || code == CLD_DUMPED ? h.how.si_status : 0);
    if (signal)
        return "процесс описания завершён сигналом " + SignalName(signal);
    return "процесс описания завершился с кодом " + std::to_string(h.how.si_status);
}

// Starts the helper on one file as the leader of a process group of its own.
// False with the reason when it cannot be started.
bool begin(const std::string& helper, const std::string& path, int fileMs, Helper* h, std::string* error)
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
    h->deadline = h->started + std::chrono::milliseconds(fileMs);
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
        if (e.index != 0) {
            h.refused = "запись о другом файле";
            return;
        }
        if (h.answered) {
            h.refused = "записи после ответа";
            return;
        }
        if (e.kind == Event::Stage) {
            if (!h.begun)
                h.deadline = Clock::now() + std::chrono::milliseconds(fileMs);
            h.begun = true;
            h.stage = e.stage;
            continue;
        }
        h.answered = true;
        h.deadline = std::max(h.deadline, Clock::now() + EndGrace);
        h.answer.described = e.kind == Event::Described;
        h.answer.description = std::move(e.description);
        h.answer.reason = std::move(e.reason);
    }
    if (h.reader.broken())
        h.refused = "ответ искажён";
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

// Stops the helper's process group, what the library started in it
// included, and reaps the helper. Its group is signalled before the helper
// is reaped, while no other process can have its number.
void stop(Helper& h)
{
    kill(-h.pid, SIGKILL);
    kill(h.pid, SIGKILL);
    while (waitpid(h.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close(h.out);
    if (h.ended >= 0)
        close(h.ended);
}

// Gives the file of h its outcome once it is known, and stops h then; true
// when it did.
bool settle(Helper& h, Clock::time_point now, Clock::time_point end, DescribeTimes times, const std::string& helper,
    std::vector<DescribeOutcome>* outcomes, std::string* cannot)
{
    DescribeOutcome& o = (*outcomes)[h.file];
    const std::string at = stageText(h.begun ? h.stage : DescribeStage::Load) + ": ";
    noteGone(h);
    if (h.gone && h.refused.empty())
        readOutput(h, times.fileMs); // all it wrote is there now
    if (!h.refused.empty()) {
        stop(h);
        o.reason = at + "ответ процесса описания отвергнут: " + h.refused;
        return true;
    }
    if (h.gone) {
        const bool held = outputHeld(h);
        if (h.answered) {
            o = std::move(h.answer);
            if (held)
                o.note = "процесс, оставленный модулем, держал канал ответа; он остановлен";
        } else if (!h.begun && !h.crashSignal && !held) {
            // It ended before it began with the file: it cannot work at all.
            *cannot = "описание не прочитано: " + helper + " завершилась сразу ("
                + (h.how.si_code == CLD_EXITED ? "код " + std::to_string(h.how.si_status) : SignalName(h.how.si_status))
                + ")";
            o.reason = *cannot;
        } else {
            o.reason = at + stoppedText(h);
            if (held)
                o.reason += "; процесс, оставленный модулем, держал канал ответа, он остановлен";
        }
        stop(h);
        return true;
    }
    const bool ownTimeUp = now >= h.deadline;
    if (!ownTimeUp && now < end)
        return false;
    // An answer the helper did not end after came from the library itself.
    stop(h);
    if (ownTimeUp) {
        o.timedOut = h.begun;
        o.reason = at + "нет ответа за " + std::to_string(times.fileMs) + " мс, процесс описания остановлен";
    } else {
        o.reason = at + "описание прервано: на все описания отведено " + std::to_string(times.totalMs) + " мс";
    }
    return true;
}

std::vector<DescribeOutcome> describe(const std::string& helper, const std::vector<std::string>& paths,
    DescribeTimes times)
{
    std::vector<DescribeOutcome> outcomes(paths.size());
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(times.totalMs);
    std::list<Helper> running;
    size_t next = 0;
    std::string cannot; // why no helper can describe anything
    for (;;) {
        Clock::time_point now = Clock::now();
        const auto fresh = [&running, &now] {
            return static_cast<size_t>(std::count_if(running.begin(), running.end(),
                [&now](const Helper& h) { return !h.answered && now - h.started < Patience; }));
        };
        while (next < paths.size() && cannot.empty() && now < end && fresh() < AtOnce
            && running.size() < MostAtOnce) {
            Helper& h = running.emplace_back();
            if (!begin(helper, paths[next], times.fileMs, &h, &cannot)) {
                running.pop_back();
                break;
            }
            h.file = next++;
            now = Clock::now();
        }
        for (auto h = running.begin(); h != running.end();)
            h = settle(*h, now, end, times, helper, &outcomes, &cannot) ? running.erase(h) : std::next(h);
        if (running.empty() && (next >= paths.size() || !cannot.empty() || now >= end))
            break;

        // Waits for output, an end, a time limit or the moment another
        // helper may begin.
        Clock::time_point wake = end;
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
                tick = tick || h.answered || h.closed; // its end is seen only by asking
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
    for (size_t i = next; i < paths.size(); ++i)
        outcomes[i].reason = !cannot.empty() ? cannot
                                             : "описание не прочитано: на все описания отведено "
                + std::to_string(times.totalMs) + " мс";
    return outcomes;
}

// A describing begun ahead. Its thread holds the state too, so a program
// that ends without asking for the outcome does not wait for it.
struct Ahead {
    std::string helper;
    std::vector<std::string> paths;
    DescribeTimes times;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<DescribeOutcome> outcomes;
};

std::mutex aheadMutex;
std::shared_ptr<Ahead> ahead;

} // namespace

void DescribeAhead(const std::string& helper, std::vector<std::string> paths, DescribeTimes times)
{
    auto a = std::make_shared<Ahead>();
    a->helper = helper;
    a->paths = std::move(paths);
    a->times = times;
    {
        const std::lock_guard<std::mutex> lock(aheadMutex);
        ahead = a;
    }
    std::thread([a] {
        std::vector<DescribeOutcome> outcomes = describe(a->helper, a->paths, a->times);
        const std::lock_guard<std::mutex> lock(a->mutex);
        a->outcomes = std::move(outcomes);
        a->finished = true;
        a->done.notify_all();
    }).detach();
}

std::vector<DescribeOutcome> DescribeInHelper(const std::string& helper, const std::vector<std::string>& paths,
    DescribeTimes times)
{
    std::shared_ptr<Ahead> a;
    {
        const std::lock_guard<std::mutex> lock(aheadMutex);
        a.swap(ahead);
    }
    std::vector<DescribeOutcome> outcomes(paths.size());
    std::vector<size_t> missing;
    std::map<std::string, size_t> early;
    if (a) {
        // Its helpers end before others start, whatever is asked now.
        std::unique_lock<std::mutex> lock(a->mutex);
        a->done.wait(lock, [&] { return a->finished; });
        if (a->helper == helper)
            for (size_t i = 0; i < a->paths.size(); ++i)
                early.emplace(a->paths[i], i);
    }
    std::vector<std::string> rest;
    for (size_t i = 0; i < paths.size(); ++i) {
        const auto found = early.find(paths[i]);
        if (found != early.end()) {
            outcomes[i] = a->outcomes[found->second];
        } else {
            missing.push_back(i);
            rest.push_back(paths[i]);
        }
    }
    if (!rest.empty()) {
        std::vector<DescribeOutcome> described = describe(helper, rest, times);
        for (size_t i = 0; i < missing.size(); ++i)
            outcomes[missing[i]] = std::move(described[i]);
    }
    return outcomes;
}

} // namespace vx
