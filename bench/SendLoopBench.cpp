// The sending of 200 car ads without photos to the local test gate, against
// its floor: the same 200 request bodies posted one after another through the
// program's HTTP client, each answer read whole, and nothing else. What the
// sending adds per ad (`overhead_per_ad_ms`: reading the row, building the
// post, the record of the sending on the disk, reading the answer, writing
// the mark) is the difference of the medians over the ads; in turns.
//
// The argument is the size of the record of the sending before each sending:
// the acceptances of other ads it holds, all taken by the database. With
// some, the same sending with an empty record runs in turns with it
// (`empty_overhead_per_ad_ms`), and `record_ratio` is the overhead with the
// record over the overhead with the empty one: a sending's time must not
// grow with the record's size. `drop_old_ms`: the meeting at the start of the
// one sending that drops them all, once they are older than kept.
#include "exchange/SendFixture.h"

#include "platform/Http.h"

#include "BenchStats.h"
#include "SendRecordBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <vector>

namespace {

constexpr int Ads = 200;

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of this process, all its threads together, in milliseconds.
double processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Every ad waiting as new, the record put beside the database, and the
// sending run to its end: its milliseconds and the posts it made (*posted);
// -1 with the reason on failure. *cpuMs: the CPU time this process spent
// meanwhile (the sending's thread, the windows' thread waiting for it).
double sendAll(vxtest::SendFixture& f, vxbench::RecordTemplates& records, const QString& recordTemplate,
    QList<vxtest::GateRequest>* posted, double* cpuMs, const char** why)
{
    f.folder.sql("update autobase set local_value = '0', local_param = 'add', id_tnv = NULL");
    if (!records.place(recordTemplate)) {
        *why = "the record could not be put beside the database";
        return -1;
    }
    const int before = int(f.gate.requests("ad").size());
    auto t = f.makeThread();
    f.receiver.ends = 0;
    const double cpu0 = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    t->Resume();
    t->wait();
    const double ms = msSince(start);
    *cpuMs = processCpuMs() - cpu0;
    QCoreApplication::processEvents();
    *posted = f.gate.requests("ad").mid(before);
    if (posted->size() != Ads) {
        *why = "not every ad was posted";
        return -1;
    }
    return ms;
}

void BM_SendLoop(benchmark::State& state)
{
    const int recordSize = int(state.range(0));
    vxtest::SendFixture f;
    for (int i = 0; i < Ads; ++i)
        f.addAd(0);
    // The other ads of the record: ids past those sent, in every ad table.
    vxbench::RecordTemplates records(f.dm.DB1, f.folder.path() + QStringLiteral("bench-records"));
    QString why;
    const QString empty = records.make(0, 1, &why);
    const QString full = recordSize > 0 && !empty.isEmpty() ? records.make(recordSize, Ads + 1, &why) : empty;
    if (full.isEmpty()) {
        static std::string message;
        message = "the record of the sending was not made: " + why.toStdString();
        state.SkipWithError(message.c_str());
        return;
    }
    std::vector<double> sending, sendingEmpty, floor, cpu, cpuEmpty;
    const char* error = nullptr;
    QList<vxtest::GateRequest> posted;
    double cpuMs = 0;
    for (auto _ : state) {
        if (recordSize > 0) {
            sendingEmpty.push_back(sendAll(f, records, empty, &posted, &cpuMs, &error));
            if (sendingEmpty.back() < 0)
                return state.SkipWithError(error);
            cpuEmpty.push_back(cpuMs);
        }
        sending.push_back(sendAll(f, records, full, &posted, &cpuMs, &error));
        if (sending.back() < 0)
            return state.SkipWithError(error);
        cpu.push_back(cpuMs);
        const auto start = std::chrono::steady_clock::now();
        for (const vxtest::GateRequest& r : posted) {
            vx::http::Request request;
            request.method = "POST";
            request.url = f.gate.noticeUrl();
            request.body = r.body;
            request.contentType = "application/x-www-form-urlencoded";
            if (!vx::http::perform(request).exchanged)
                return state.SkipWithError("the floor's post failed");
        }
        floor.push_back(msSince(start));
    }
    // The sending took the record as its database's: the acceptances it
    // held, and one for each ad sent.
    if (records.placedAcceptances() != recordSize + Ads)
        return state.SkipWithError("the sending did not keep the record's acceptances");
    if (recordSize > 0) {
        // Once they are older than the oldest copy of the database, the
        // next sending's meeting with the record drops them: once.
        records.place(full);
        vx::Database aged(vx::Database::Use::OneThread);
        if (!aged.open(vx::TSendRecord::PathOf(f.folder.dbPath())))
            return state.SkipWithError("the record could not be opened");
        aged.exec("UPDATE posts SET acc_at = acc_at - 30 * 86400");
        aged.close();
        vx::TSendRecord record(f.folder.dbPath());
        QString error;
        if (!record.Open(&error))
            return state.SkipWithError("the record could not be opened");
        const qint64 keepSince = vx::KeepAcceptancesSince(f.folder.dbPath());
        const auto start = std::chrono::steady_clock::now();
        const bool met = vx::MeetSendRecord(f.dm.DB1, record, nullptr, vx::MeetAtSending, keepSince, &error);
        state.counters["drop_old_ms"] = msSince(start);
        record.Close();
        if (!met || records.placedAcceptances() != 0)
            return state.SkipWithError("the old acceptances were not dropped");
    }
    records.place(QString());
    const auto program = vxbench::setMinMedianMs(state, "sending", sending);
    const auto bare = vxbench::setMinMedianMs(state, "curl_floor", floor);
    const double overhead = (program.median - bare.median) / Ads;
    state.counters["acceptances"] = recordSize;
    state.counters["overhead_per_ad_ms"] = overhead;
    state.counters["floor_per_ad_ms"] = bare.median / Ads;
    state.counters["cpu_per_ad_ms"] = vxbench::minMedian(cpu).median / Ads;
    if (recordSize > 0) {
        const auto withEmpty = vxbench::setMinMedianMs(state, "empty_sending", sendingEmpty);
        const double emptyOverhead = (withEmpty.median - bare.median) / Ads;
        state.counters["empty_overhead_per_ad_ms"] = emptyOverhead;
        state.counters["record_ratio"] = overhead / emptyOverhead;
        state.counters["empty_cpu_per_ad_ms"] = vxbench::minMedian(cpuEmpty).median / Ads;
        state.counters["record_cpu_ratio"] = vxbench::minMedian(cpu).median / vxbench::minMedian(cpuEmpty).median;
    }
}
BENCHMARK(BM_SendLoop)->Arg(0)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
