// The sending of 200 car ads without photos to the local test gate, against
// its floor: the same 200 request bodies posted one after another through the
// program's HTTP client, each answer read whole, and nothing else. What the
// sending adds per ad (`overhead_per_ad_ms`: reading the row, building the
// post, the record of the sending on the disk, reading the answer, writing
// the mark) is the difference of the medians over the ads; in turns.
#include "exchange/SendFixture.h"

#include "platform/Http.h"

#include "BenchStats.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int Ads = 200;

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_SendLoop(benchmark::State& state)
{
    vxtest::SendFixture f;
    for (int i = 0; i < Ads; ++i)
        f.addAd(0);
    std::vector<double> sending, floor;
    for (auto _ : state) {
        state.PauseTiming();
        f.folder.sql("update autobase set local_value = '0', local_param = 'add', id_tnv = NULL");
        QFile::remove(f.folder.dbPath() + "-sent");
        const int before = int(f.gate.requests("ad").size());
        state.ResumeTiming();
        auto t = f.makeThread();
        f.receiver.ends = 0;
        auto start = std::chrono::steady_clock::now();
        t->Resume();
        t->wait();
        sending.push_back(msSince(start));
        QCoreApplication::processEvents();
        state.PauseTiming();
        const QList<vxtest::GateRequest> posted = f.gate.requests("ad").mid(before);
        if (posted.size() != Ads) {
            state.SkipWithError("not every ad was posted");
            return;
        }
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        for (const vxtest::GateRequest& r : posted) {
            vx::http::Request request;
            request.method = "POST";
            request.url = f.gate.noticeUrl();
            request.body = r.body;
            request.contentType = "application/x-www-form-urlencoded";
            if (!vx::http::perform(request).exchanged) {
                state.SkipWithError("the floor's post failed");
                return;
            }
        }
        floor.push_back(msSince(start));
    }
    const auto program = vxbench::setMinMedianMs(state, "sending", sending);
    const auto bare = vxbench::setMinMedianMs(state, "curl_floor", floor);
    state.counters["overhead_per_ad_ms"] = (program.median - bare.median) / Ads;
    state.counters["floor_per_ad_ms"] = bare.median / Ads;
}
BENCHMARK(BM_SendLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
