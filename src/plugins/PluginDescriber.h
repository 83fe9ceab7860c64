#pragma once
// Reading the descriptions of plug-in libraries without risk to the program.
// A library's constructors and its "GetInfo" run in the helper program
// VxPluginInfo, which lies beside the program: every library gets a helper
// of its own, several run at once, and each tells what it is doing. So a
// library that ends its helper (a crash, an abort, an exit), hangs, closes
// its output, leaves processes behind or writes answers of its own is
// refused alone, or at worst costs its own time. Plain C++: the helper
// links no Qt.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vx {

// A text of a description must end within this many bytes (its NUL included).
constexpr size_t PluginTextLimit = 4096;

// Copies n bytes from an address a plug-in handed over without touching it
// directly: an address that is not readable gives false instead of a crash.
bool ReadForeign(const void* from, void* to, size_t n);

// The seven texts of a description in the record's order: Name, ModuleType,
// ModuleVersion, Owner, Tag, UseTable, ModuleIcon. A NULL text reads as "".
struct PluginDescription {
    std::string texts[7];
};

// Reads the texts of the record a "GetInfo" returned. Each text is read a
// page at a time, so no read crosses into memory past it. False with the
// reason when the record or a text is not readable or a text does not end
// within PluginTextLimit bytes.
bool ReadPluginRecord(const void* record, PluginDescription* out, std::string* reason);

// Where in the reading of one library a helper may end.
enum class DescribeStage : char {
    Load = 'L',    // loading: the library's constructors
    GetInfo = 'G', // its "GetInfo" and the reading of the record
    Release = 'U', // releasing: its destructors
};

// Loads the library, calls "GetInfo", reads the record and releases the
// library, in the calling process; stage is told before each stage. False
// with the reason when refused (an exception "GetInfo" throws included).
bool DescribeLibrary(const char* path, PluginDescription* out, std::string* reason,
    const std::function<void(DescribeStage)>& stage);

// The helper's answers on its output, for the file at index of its list:
//   "S <index> <stage>\n"                              a stage begins
//   "D <index> <n0> ... <n6>\n" and the texts' bytes   described
//   "R <index> <n>\n" and the reason's bytes           refused
//   "X <signal>\n"                                     it is ending by a signal
//   "P <stopped> <escaped>\n"                          last: of the processes the
//                                                      library left, how many it
//                                                      stopped and could not
std::string EncodeDescribeStage(size_t index, DescribeStage stage);
std::string EncodeDescribeResult(size_t index, bool described, const PluginDescription& description,
    const std::string& reason);
std::string EncodeDescribeLeft(int stopped, int escaped);
// Writes "X <signal>\n" into buf (at least 16 bytes) without anything a
// signal handler may not call; its length.
size_t EncodeDescribeCrash(int signal, char* buf);

// Reads the helper's answers from the bytes as they come.
class DescribeAnswerReader {
public:
    struct Event {
        enum Kind { Stage, Described, Refused, Crashed, Left } kind = Stage;
        size_t index = 0;
        DescribeStage stage = DescribeStage::Load;
        int signal = 0;
        int stopped = 0, escaped = 0; // Left: the processes the library left
        PluginDescription description;
        std::string reason;
    };
    // The longest reason taken.
    static constexpr size_t ReasonLimit = 65536;

    // Appends the complete answers among the bytes fed so far to events.
    // False once the bytes stray from the format: nothing more is read.
    bool feed(const char* data, size_t n, std::vector<Event>* events);
    bool broken() const { return m_broken; }

private:
    bool take(std::vector<Event>* events);
    std::string m_pending;
    bool m_broken = false;
};

struct DescribeOutcome {
    bool described = false;
    // No answer within the file's own time while its library was being read:
    // the helper was stopped.
    bool timedOut = false;
    PluginDescription description;
    std::string reason; // why it was refused
    std::string note;   // for a described one: what else its helper did, if anything
};

// The time limits of a describing. Only a file whose library keeps its
// helper busy is refused for the time: a file waiting for its turn, or whose
// helper is slow to begin on a loaded machine, is not.
struct DescribeTimes {
    int fileMs = 1500;   // one library, from the moment its helper begins with it
    int beginMs = 30000; // a helper, from its start to its beginning with the file
    int waitMs = 3000;   // how long a Load waits before it goes on without the
                         // descriptions still coming (they are taken later)
};

// A describing under way, file by file, on a thread of its own. Each file
// gets a helper of its own (as a process group of its own; the helper keeps
// every process the library starts below itself and stops them when it
// ends); a few run at once, and a file that keeps its helper busy does not
// hold up the files after it. An answer counts only for the file its helper
// was asked about: a helper that writes one for another file, or two, has
// its file refused. The describing of a file ends with its answer: the
// helper is stopped then, whoever still holds its output. A library without
// an answer within times.fileMs of its helper's beginning with it is refused
// and marked timed out; a helper that does not begin within times.beginMs is
// refused, not marked. When the helper cannot be started at all, every file
// is refused with that reason.
class Describing {
public:
    static std::shared_ptr<Describing> begin(const std::string& helper, std::vector<std::string> paths,
        DescribeTimes times = {});
    const std::string& helper() const { return m_helper; }
    const std::vector<std::string>& paths() const { return m_paths; }
    std::chrono::steady_clock::time_point started() const { return m_started; }
    // Waits until every file has its outcome, or until the moment; true
    // when every file has.
    bool waitUntil(std::chrono::steady_clock::time_point until);
    void wait();
    bool finished();
    // The outcome of each file, where known.
    std::vector<std::optional<DescribeOutcome>> outcomes();

private:
    Describing() = default;
    void settled(size_t index, DescribeOutcome outcome);
    void end();
    std::string m_helper;
    std::vector<std::string> m_paths;
    DescribeTimes m_times;
    std::chrono::steady_clock::time_point m_started;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::vector<std::optional<DescribeOutcome>> m_outcomes;
};

// Describes the files and waits for every outcome, one per file in their
// order.
std::vector<DescribeOutcome> DescribeInHelper(const std::string& helper, const std::vector<std::string>& paths,
    DescribeTimes times = {});

// Begins describing the files ahead (while the program builds its windows),
// for TakeDescribedAhead; a newer call replaces a describing nobody took.
void DescribeAhead(const std::string& helper, std::vector<std::string> paths, DescribeTimes times = {});
// The describing begun ahead with that helper, handed over once; null when
// there is none.
std::shared_ptr<Describing> TakeDescribedAhead(const std::string& helper);

// "SIGSEGV" and the like; "сигнал N" for others.
std::string SignalName(int signal);

} // namespace vx
