// Reading a 60 MB gate answer of about 85,000 messages, alone and as the
// answer of an ad post in a whole sending (status list and write-back
// included): the time, and the peak of the heap meanwhile, beside the
// answer's own size (the floor: the bytes must be held once) and the ratio of
// the two.
//
// The heap is counted by replacing malloc and its kin in this program (all
// of Qt, libxml2 and the C++ library allocate through them). A build with
// AddressSanitizer keeps its own allocator: the count is then not taken.
#include "exchange/UnitMessageList.h"
#include "exchange/UnitSendNotice.h"
#include "exchange/UnitServerAnswerParser.h"
#include "mainwindow/SectionFixture.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTableWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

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

const QByteArray& largeAnswer()
{
    static const QByteArray answer = [] {
        const qsizetype target = 60 * 1000 * 1000;
        QByteArray a;
        a.reserve(target + 4096);
        a += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vxanswer>\n";
        for (int n = 1; a.size() < target; ++n)
            a += gateMessage(n);
        a += "</vxanswer>\n";
        a.squeeze();
        return a;
    }();
    return answer;
}

constexpr double PeakLimit = 4.0; // times the answer's size

void BM_ReadLargeAnswer(benchmark::State& state)
{
    const QByteArray& answer = largeAnswer();
    const double size = double(answer.size());
    long long peak = 0, kept = 0;
    long long residentGrowth = -1;
    int messages = 0;
    for (auto _ : state) {
        const long long before = heapLive.load();
        heapPeak.store(before);
        malloc_trim(0); // what earlier rounds freed goes back first
        const long long residentBefore = resetResidentPeak() ? residentNow() : -1;
        {
            vx::TServerMessages read;
            if (read.GetAnswer(answer) != 0)
                state.SkipWithError("the answer was not read");
            messages = read.MessagesCount();
            kept = heapLive.load() - before;
            benchmark::DoNotOptimize(messages);
        }
        peak = heapPeak.load() - before;
        if (residentBefore >= 0)
            residentGrowth = std::max(residentGrowth, residentPeak() - residentBefore);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * answer.size());
    state.counters["answer_MB"] = size / 1e6;
    state.counters["messages"] = messages;
    if (VX_COUNT_HEAP) {
        // The answer itself is held by the caller all along: the peak with it.
        const double total = size + double(peak);
        state.counters["heap_peak_MB"] = total / 1e6;
        state.counters["heap_kept_MB"] = double(kept) / 1e6;
        state.counters["ratio"] = total / size;
        std::printf("answer %.1f MB (floor), %d messages: heap peak %.1f MB with the answer (%.1f MB above it, "
                    "%.1f MB kept in the messages), ratio %.2f, limit %.1f\n",
            size / 1e6, messages, total / 1e6, double(peak) / 1e6, double(kept) / 1e6, total / size, PeakLimit);
    }
    if (residentGrowth >= 0) {
        state.counters["resident_growth_MB"] = double(residentGrowth) / 1e6;
        std::printf("answer %.1f MB (floor): resident memory grew by %.1f MB while read, ratio %.2f (with the answer)\n",
            size / 1e6, double(residentGrowth) / 1e6, (size + double(residentGrowth)) / size);
    }
}
BENCHMARK(BM_ReadLargeAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

// One car ad sent, and the gate answers with the large answer: the sending
// thread reads it, shows its messages in the status list and writes the
// ad's row back, until the thread has ended and its lines are in the list.
void BM_SendingWithLargeAnswer(benchmark::State& state)
{
    const QByteArray& answer = largeAnswer();
    const double size = double(answer.size());
    long long peak = 0;
    int lines = 0;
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
        peak = heapPeak.load() - before;
        lines = list.Count();
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    state.counters["answer_MB"] = size / 1e6;
    state.counters["status_lines"] = lines;
    if (VX_COUNT_HEAP) {
        const double total = size + double(peak);
        state.counters["heap_peak_MB"] = total / 1e6;
        state.counters["ratio"] = total / size;
        std::printf("sending with an answer of %.1f MB (floor): %d status lines, heap peak %.1f MB with the answer "
                    "(%.1f MB above it), ratio %.2f, limit %.1f\n",
            size / 1e6, lines, total / 1e6, double(peak) / 1e6, total / size, PeakLimit);
    }
}
BENCHMARK(BM_SendingWithLargeAnswer)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
