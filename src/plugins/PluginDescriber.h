#pragma once
// Reading the descriptions of plug-in libraries without risk to the program.
// A library's constructors and its "GetInfo" run in the helper program
// VxPluginInfo, which lies beside the program: every library gets a helper
// of its own, several run at once, and each tells what it is doing. So a
// library that ends its helper (a crash, an abort, an exit), hangs, closes
// its output, leaves processes behind or writes answers of its own is
// refused alone, or at worst costs its own time, and the whole describing
// ends within one time limit. Plain C++: the helper links no Qt.
#include <cstddef>
#include <functional>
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
std::string EncodeDescribeStage(size_t index, DescribeStage stage);
std::string EncodeDescribeResult(size_t index, bool described, const PluginDescription& description,
    const std::string& reason);
// Writes "X <signal>\n" into buf (at least 16 bytes) without anything a
// signal handler may not call; its length.
size_t EncodeDescribeCrash(int signal, char* buf);

// Reads the helper's answers from the bytes as they come.
class DescribeAnswerReader {
public:
    struct Event {
        enum Kind { Stage, Described, Refused, Crashed } kind = Stage;
        size_t index = 0;
        DescribeStage stage = DescribeStage::Load;
        int signal = 0;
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

// The time limits of a describing.
struct DescribeTimes {
    int fileMs = 1500;  // one file, from the moment its helper begins with it
    int totalMs = 3000; // all the files, from the describing's start
};

// Describes the files with the helper program, one outcome per file in their
// order. Each file gets a helper of its own (as a process group of its own);
// a few run at once, and a file that keeps its helper busy does not hold up
// the files after it. An answer counts only for the file its helper was
// asked about: a helper that writes one for another file, or two, has its
// file refused. The describing of a file ends with its answer: the helper's
// process group is stopped then, whoever still holds its output. A file
// without an answer within times.fileMs is refused and marked timed out;
// once times.totalMs have passed, every file still without an answer is
// refused. When the helper cannot be started at all, every file is refused
// with that reason.
std::vector<DescribeOutcome> DescribeInHelper(const std::string& helper, const std::vector<std::string>& paths,
    DescribeTimes times = {});

// Begins DescribeInHelper(helper, paths, times) on a thread of its own and
// keeps the outcomes for the next DescribeInHelper call, which waits for it
// to end: of the files that call asks for, those described ahead by the same
// helper take the outcome kept, and only the others are described anew. A
// newer call replaces outcomes nobody took.
void DescribeAhead(const std::string& helper, std::vector<std::string> paths, DescribeTimes times = {});

// "SIGSEGV" and the like; "сигнал N" for others.
std::string SignalName(int signal);

} // namespace vx
