#include "plugins/PluginDescriber.h"

#include "plugins/VxPlugin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

// One run of the helper over paths[from...]: fills the outcomes it reaches
// and returns the index to go on with.
size_t runHelper(const std::string& helper, const std::vector<std::string>& paths, size_t from, int timeoutMs,
    std::vector<DescribeOutcome>* outcomes)
{
    const auto refuseRest = [&](const std::string& reason) {
        for (size_t i = from; i < paths.size(); ++i)
            (*outcomes)[i].reason = reason;
        return paths.size();
    };
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return refuseRest("описание не прочитано: нет канала к " + helper);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(helper.c_str()));
    for (size_t i = from; i < paths.size(); ++i)
        argv.push_back(const_cast<char*>(paths[i].c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return refuseRest("описание не прочитано: не запускается " + helper + ": " + std::strerror(spawned));
    }

    using Clock = std::chrono::steady_clock;
    DescribeAnswerReader reader;
    std::vector<DescribeAnswerReader::Event> events;
    size_t next = from;   // the first file without an outcome
    bool begun = false;   // a stage of file next was told
    bool anyStage = false;
    DescribeStage stage = DescribeStage::Load;
    int crashSignal = 0;
    bool hung = false;
    bool garbled = false;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            hung = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the helper has closed its end
        events.clear();
        reader.feed(buf, static_cast<size_t>(got), &events);
        for (DescribeAnswerReader::Event& e : events) {
            const size_t file = from + e.index;
            if (e.kind == DescribeAnswerReader::Event::Crashed) {
                crashSignal = e.signal;
                continue;
            }
            if (file != next) {
                garbled = true; // an answer out of order
                break;
            }
            if (e.kind == DescribeAnswerReader::Event::Stage) {
                if (!begun)
                    deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
                begun = anyStage = true;
                stage = e.stage;
                continue;
            }
            DescribeOutcome& o = (*outcomes)[file];
            o.described = e.kind == DescribeAnswerReader::Event::Described;
            o.description = std::move(e.description);
            o.reason = std::move(e.reason);
            begun = false;
            ++next;
        }
        if (garbled || reader.broken())
            break;
    }
    const bool broken = garbled || reader.broken();
    if (hung || broken)
        kill(pid, SIGKILL);
    close(fds[0]);
    // Its output ends as it ends, unless a library closed it: then it gets
    // the time of a file to end before it is stopped.
    int status = 0;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (done == 0 && Clock::now() >= end) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        poll(nullptr, 0, 5);
    }

    if (next >= paths.size())
        return next;
    if (!anyStage && !hung && !broken) {
        // It ended before it began with any file: it cannot work at all.
        const std::string how = WIFEXITED(status) ? "код " + std::to_string(WEXITSTATUS(status))
                                                  : SignalName(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return refuseRest("описание не прочитано: " + helper + " завершилась сразу (" + how + ")");
    }
    std::string cause;
    if (hung)
        cause = "нет ответа за " + std::to_string(timeoutMs) + " мс, процесс описания остановлен";
    else if (broken)
        cause = "ответ процесса описания искажён";
    else if (crashSignal)
        cause = "процесс описания завершён сигналом " + SignalName(crashSignal);
    else if (WIFSIGNALED(status))
        cause = "процесс описания завершён сигналом " + SignalName(WTERMSIG(status));
    else
        cause = "процесс описания завершился с кодом " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    (*outcomes)[next].reason = (begun ? stageText(stage) : stageText(DescribeStage::Load)) + ": " + cause;
    return next + 1;
}

} // namespace

namespace {

// A describing begun ahead. Its thread holds the state too, so a program
// that ends without asking for the outcome does not wait for it.
struct Ahead {
    std::string helper;
    std::vector<std::string> paths;
    int timeoutMs = 0;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<DescribeOutcome> outcomes;
};

std::mutex aheadMutex;
std::shared_ptr<Ahead> ahead;

std::vector<DescribeOutcome> describe(const std::string& helper, const std::vector<std::string>& paths,
    int timeoutMs);

} // namespace

void DescribeAhead(const std::string& helper, std::vector<std::string> paths, int timeoutMs)
{
    auto a = std::make_shared<Ahead>();
    a->helper = helper;
    a->paths = std::move(paths);
    a->timeoutMs = timeoutMs;
    {
        const std::lock_guard<std::mutex> lock(aheadMutex);
        ahead = a;
    }
    std::thread([a] {
        std::vector<DescribeOutcome> outcomes = describe(a->helper, a->paths, a->timeoutMs);
        const std::lock_guard<std::mutex> lock(a->mutex);
        a->outcomes = std::move(outcomes);
        a->finished = true;
        a->done.notify_all();
    }).detach();
}

std::vector<DescribeOutcome> DescribeInHelper(const std::string& helper, const std::vector<std::string>& paths,
    int timeoutMs)
{
    std::shared_ptr<Ahead> a;
    {
        const std::lock_guard<std::mutex> lock(aheadMutex);
        a.swap(ahead);
    }
    if (a) {
        // Its helper ends before another starts, whatever is asked now.
        std::unique_lock<std::mutex> lock(a->mutex);
        a->done.wait(lock, [&] { return a->finished; });
        if (a->helper == helper && a->paths == paths && a->timeoutMs == timeoutMs)
            return std::move(a->outcomes);
    }
    return describe(helper, paths, timeoutMs);
}

namespace {

std::vector<DescribeOutcome> describe(const std::string& helper, const std::vector<std::string>& paths,
    int timeoutMs)
{
    std::vector<DescribeOutcome> outcomes(paths.size());
    size_t next = 0;
    while (next < paths.size())
        next = runHelper(helper, paths, next, timeoutMs, &outcomes);
    return outcomes;
}

} // namespace

} // namespace vx
