#pragma once
// Reading the descriptions of plug-in libraries without risk to the program.
// A library's constructors and its "GetInfo" run in the helper program
// VxPluginInfo, which lies beside the program: one helper describes the files
// one by one and tells what it is doing, so when a library ends it (a crash,
// an abort, an exit or a hang), that library alone is refused, with the
// signal, and a new helper goes on with the files after it. Plain C++: the
// helper links no Qt.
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
    PluginDescription description;
    std::string reason; // why it was refused
};

// Describes the files with the helper program, one outcome per file in their
// order. A file at which the helper ends, or which does not get its answer
// within timeoutMs of its start, is refused with what happened, and a new
// helper goes on with the next file. When the helper cannot be started at
// all, every file is refused with that reason.
std::vector<DescribeOutcome> DescribeInHelper(const std::string& helper, const std::vector<std::string>& paths,
    int timeoutMs);

// Begins DescribeInHelper(helper, paths, timeoutMs) on a thread of its own
// and keeps the outcome for the next DescribeInHelper call, which waits for
// it to end: the outcome is that call's when it asks for the same, and
// otherwise it describes anew. A newer call replaces an outcome nobody took.
void DescribeAhead(const std::string& helper, std::vector<std::string> paths, int timeoutMs);

// "SIGSEGV" and the like; "сигнал N" for others.
std::string SignalName(int signal);

} // namespace vx
