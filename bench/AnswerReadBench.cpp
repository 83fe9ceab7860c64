// Reading a 60 MB gate answer of about 85,000 messages, and one of 63 MB of
// about 850,000 tiny messages, alone and as the answer of an ad post in a
// whole sending (status list and write-back included): the time, and the peak
// of the heap meanwhile, beside the answer's own size (the floor: the bytes
// must be held once) and the ratio of the two, the minimum and the median of
// the runs.
//
// The heap is counted by replacing malloc and its kin in this program (all
// of Qt, libxml2 and the C++ library allocate through them). A build with
// AddressSanitizer keeps its own allocator: the count is then not taken.
#include "exchange/UnitMessageList.h"
#include "exchange/UnitSendNotice.h"
#include "exchange/UnitServerAnswerParser.h"
#include "mainwindow/SectionFixture.h"

#include "BenchStats.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTableWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VX_COUNT_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_COUNT_HEAP 0
#endif
#endif
#ifndef VX_COUNT_HEAP
#define VX_COUNT_HEAP 1
#endif

namespace {

std::atomic<long long> heapLive{0};
std::atomic<long long> heapPeak{0};

[[maybe_unused]] void noteHeap(long long delta)
{
    const long long now = heapLive.fetch_add(delta, std::memory_order_relaxed) + delta;
    long long peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

} // namespace

#if VX_COUNT_HEAP
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n)
{
    void* p = __libc_malloc(n);
    if (p)
        noteHeap(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

void* calloc(size_t count, size_t n)
{
    void* p = __libc_calloc(count, n);
    if (p)
        noteHeap(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

void* realloc(void* old, size_t n)
{
    const long long before = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, n);
    if (p)
        noteHeap(static_cast<long long>(malloc_usable_size(p)) - before);
    else if (old && n == 0)
        noteHeap(-before);
    return p;
}

void* memalign(size_t alignment, size_t n)
{
    void* p = __libc_memalign(alignment, n);
    if (p)
        noteHeap(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }

int posix_memalign(void** out, size_t alignment, size_t n)
{
    void* p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void free(void* p)
{
    if (p)
        noteHeap(-static_cast<long long>(malloc_usable_size(p)));
    __libc_free(p);
}
}
#endif

namespace {

// The peak of the process's resident memory since the last reset, in bytes.
long long residentPeak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

long long residentNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

bool resetResidentPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// One message as the gate writes it for an ad post, with every field.
QByteArray gateMessage(int n)
{
    const QByteArray id = QByteArray::number(n);
    return "<message>\n"
           "  <invnn>" + id + "</invnn>\n  <item_id>" + QByteArray::number(900000 + n) + "</item_id>\n"
           "  <result>SUCCESS</result>\n  <code>200</code>\n  <action>add</action>\n"
           "  <datetime>2024-03-05 10:20:30</datetime>\n"
           "  <group area=\"auto\" id=\"main\"><![CDATA[Автомобили]]></group>\n"
           "  <text><![CDATA[Объявление " + id + " добавлено и будет показано после проверки]]></text>\n"
           "  <fulltext><![CDATA[Объявление принято. Фотографии: 3 из 6.]]></fulltext>\n"
           "  <warning id=\"photo\"><![CDATA[Фото 3 слишком мало]]></warning>\n"
           "  <notice id=\"moderation\"><![CDATA[На проверке]]></notice>\n"
           "  <link site=\"tornavel\"><![CDATA[http://example.test/ad/" + QByteArray::number(900000 + n) + "]]></link>\n"
           "</message>\n";
}

// An answer of messages as the gate writes them for ad posts, of the size.
QByteArray answerOf(qsizetype target, QByteArray (*message)(int))
{
    QByteArray a;
    a.reserve(target + 4096);
    a += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vxanswer>\n";
    for (int n = 1; a.size() < target; ++n)
        a += message(n);
    a += "</vxanswer>\n";
    a.squeeze();
    return a;
}

// The smallest message the gate sends back: the ad and its result.
QByteArray tinyMessage(int n)
{
    return "<message><invnn>" + QByteArray::number(n) + "</invnn><result>SUCCESS</result><code/></message>\n";
}

const QByteArray& largeAnswer()
{
    static const QByteArray answer = answerOf(60 * 1000 * 1000, gateMessage);
    return answer;
}

// About as large, but of some 850,000 tiny messages: what each message
// costs beside its bytes in the answer weighs most here.
const QByteArray& tinyMessagesAnswer()
{
    static const QByteArray answer = answerOf(62900 * 1000, tinyMessage);
    return answer;
}

constexpr double PeakLimit = 4.0; // times the answer's size

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The heap's peak (with the answer, held by the caller all along) beside the
// answer's size: the minimum and the median over the runs, and their ratios.
void reportPeak(benchmark::State& state, const char* what, double size, int count, const char* counted,
    const std::vector<double>& peaks)
{
    const vxbench::MinMedian peak = vxbench::minMedian(peaks);
    state.counters["answer_MB"] = size / 1e6;
    state.counters["heap_peak_min_MB"] = (size + peak.min) / 1e6;
    state.counters["heap_peak_median_MB"] = (size + peak.median) / 1e6;
    state.counters["ratio_min"] = (size + peak.min) / size;
    state.counters["ratio_median"] = (size + peak.median) / size;
    std::printf("%s of %.1f MB (floor), %d %s: heap peak with the answer min %.1f MB, median %.1f MB; "
                "ratio min %.2f, median %.2f (at most %.1f)%s\n",
        what, size / 1e6, count, counted, (size + peak.min) / 1e6, (size + peak.median) / 1e6,
        (size + peak.min) / size, (size + peak.median) / size, PeakLimit,
        (size + peak.median) / size <= PeakLimit ? "" : "  ABOVE THE LIMIT");
}

void readAnswer(benchmark::State& state, const QByteArray& answer)
{
    const double size = double(answer.size());
    long long kept = 0;
    long long residentGrowth = -1;
    int messages = 0;
    std::vector<double> peaks, times;
    for (auto _ : state) {
        const long long before = heapLive.load();
        heapPeak.store(before);
        malloc_trim(0); // what earlier rounds freed goes back first
        const long long residentBefore = resetResidentPeak() ? residentNow() : -1;
        const auto start = std::chrono::steady_clock::now();
        {
            vx::TServerMessages read;
            if (read.GetAnswer(answer) != 0)
                state.SkipWithError("the answer was not read");
            messages = read.MessagesCount();
            kept = heapLive.load() - before;
            benchmark::DoNotOptimize(messages);
        }
        times.push_back(msSince(start));
        peaks.push_back(double(heapPeak.load() - before));
        if (residentBefore >= 0)
            residentGrowth = std::max(residentGrowth, residentPeak() - residentBefore);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * answer.size());
    state.counters["messages"] = messages;
    vxbench::setMinMedianMs(state, "read", times);
    if (VX_COUNT_HEAP) {
        state.counters["heap_kept_MB"] = double(kept) / 1e6;
        reportPeak(state, "reading an answer", size, messages, "messages", peaks);
        std::printf("  %.1f MB kept in the messages (%.0f bytes a message)\n", double(kept) / 1e6,
            messages ? double(kept) / messages : 0.0);
    }
    if (residentGrowth >= 0) {
        state.counters["resident_growth_MB"] = double(residentGrowth) / 1e6;
        std::printf("  resident memory grew by at most %.1f MB while read, ratio %.2f (with the answer)\n",
            double(residentGrowth) / 1e6, (size + double(residentGrowth)) / size);
    }
}

void BM_ReadLargeAnswer(benchmark::State& state) { readAnswer(state, largeAnswer()); }
BENCHMARK(BM_ReadLargeAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadAnswerOfTinyMessages(benchmark::State& state) { readAnswer(state, tinyMessagesAnswer()); }
BENCHMARK(BM_ReadAnswerOfTinyMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

// One car ad sent, and the gate answers with the answer: the sending
// thread reads it, shows its messages in the status list and writes the
// ad's row back, until the thread has ended and its lines are in the list.
void sendWithAnswer(benchmark::State& state, const QByteArray& answer)
{
    const double size = double(answer.size());
    int lines = 0;
    std::vector<double> peaks, times;
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<vxtest::SectionFixture>();
        fixture->addAd(0);
        QTableWidget grid;
        grid.resize(400, 200);
        vx::TMessagesList list(&grid);
        const long long before = heapLive.load();
        heapPeak.store(before);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            vx::TSendNotice sending;
            sending.DoWriteToLog = false;
            sending.MessagesList = &list;
            sending.ProgramId = QStringLiteral("D1U1");
            sending.SqliteDBInt = &fixture->dm.DB1;
            sending.NoPartsUrl = QStringLiteral("http://127.0.0.1:9/vxgate/notice.php");
            sending.PostHook = [&answer](const QString&, const QByteArray&, QByteArray* out) {
                *out = answer;
                return true;
            };
            sending.Resume();
            sending.wait();
            QCoreApplication::processEvents(); // the lines queued for the list
        }
        times.push_back(msSince(start));
        peaks.push_back(double(heapPeak.load() - before));
        lines = list.Count();
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    state.counters["status_lines"] = lines;
    vxbench::setMinMedianMs(state, "sending", times);
    if (VX_COUNT_HEAP)
        reportPeak(state, "a sending with an answer", size, lines, "status lines", peaks);
}

void BM_SendingWithLargeAnswer(benchmark::State& state) { sendWithAnswer(state, largeAnswer()); }
BENCHMARK(BM_SendingWithLargeAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SendingWithAnswerOfTinyMessages(benchmark::State& state) { sendWithAnswer(state, tinyMessagesAnswer()); }
BENCHMARK(BM_SendingWithAnswerOfTinyMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
