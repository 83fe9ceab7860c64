// Building the post of one car ad with six 4000 x 3000 photos: reading the
// row, decoding each photo, redrawing it 800 pixels wide, encoding it again
// and writing it as base64. Beside it, in the same run, the same six files
// through libjpeg's own tools: djpeg -scale 1/4 | cjpeg -quality 90 | base64.
// The post may take at most 1.5 times as long as that pipeline.
#include "exchange/PhotoPictures.h"
#include "exchange/UnitSendNotice.h"
#include "platform/Jpeg.h"
#include "platform/Paths.h"
#include "sections/DM.h"
#include "sections/SectionModel.h"
#include "support/TestFolder.h"

#include "BenchStats.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr double RatioFloor = 1.5;

struct PostBench {
    vxtest::TestFolder folder;
    vx::Database db;
    QStringList paths;
    PostBench()
    {
        db.open(folder.dbPath());
        vx::InitTransParams();
        vx::InitSectionSql();
        QStringList names;
        for (int i = 1; i <= 6; ++i) {
            const QString name = QString("auto%1.jpg").arg(i, 15, 10, QLatin1Char('0'));
            const QByteArray jpeg = vx::jpeg::encode(vxtest::photoLike(4000, 3000, std::uint32_t(i)), 90);
            folder.writeFile("photo/auto/" + name, jpeg);
            paths << folder.file("photo/auto/" + name);
            names << name;
        }
        folder.sql("insert into autobase (id_user, local_param, local_value, saled, note, photo) values "
                   "('D1U1', 'add', '0', '0', 'Пробег 120 000 км, один владелец', '" + names.join(';') + "')");
    }
};

PostBench& bench()
{
    static PostBench* b = new PostBench;
    return *b;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The post of the ad; its size, or -1 when a photo is missing from it.
qint64 buildPost()
{
    const vx::RSendHead head{"D1U1", "Иван", "Петров", "RU", "VO 3.2.8", "01.02.25"};
    vx::Query row(bench().db.select(vx::PendingRowSql(0, vx::SendPass::Add), {QStringLiteral("D1U1")}));
    const vx::RNoticePost post = vx::BuildNoticePost(head, 0, row, bench().db);
    return post.PhotoCount == 6 ? post.Body.size() : -1;
}

// The six files through djpeg, cjpeg and base64; the text's size, or -1.
qint64 runPipeline()
{
    qint64 bytes = 0;
    for (const QString& path : bench().paths) {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("djpeg -scale 1/4 \"$0\" | cjpeg -quality 90 | base64"), path});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            return -1;
        const qint64 n = shell.readAllStandardOutput().size();
        if (n == 0)
            return -1;
        bytes += n;
    }
    return bytes;
}

void BM_BuildPostWithSixLargePhotos(benchmark::State& state)
{
    bench();
    qint64 bytes = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes = buildPost();
        times.push_back(msSince(start));
        if (bytes < 0)
            state.SkipWithError("photos missing");
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["post_bytes"] = double(bytes);
    vxbench::setMinMedianMs(state, "post", times);
}
BENCHMARK(BM_BuildPostWithSixLargePhotos)->Unit(benchmark::kMillisecond)->Iterations(5);

// The post and the pipeline in turns, so that both meet the same load of
// the machine; the best times of each are compared, and the medians.
void BM_SixPhotosBesideDjpegPipeline(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("djpeg")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("cjpeg")).isEmpty()) {
        state.SkipWithError("djpeg and cjpeg are not installed (libjpeg-turbo-progs)");
        return;
    }
    bench();
    std::vector<double> posts, pipelines;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (buildPost() < 0) {
            state.SkipWithError("photos missing");
            return;
        }
        posts.push_back(msSince(start));
        start = std::chrono::steady_clock::now();
        if (runPipeline() < 0) {
            state.SkipWithError("the djpeg | cjpeg | base64 pipeline failed");
            return;
        }
        pipelines.push_back(msSince(start));
    }
    const vxbench::MinMedian post = vxbench::setMinMedianMs(state, "post", posts);
    const vxbench::MinMedian pipeline = vxbench::setMinMedianMs(state, "pipeline", pipelines);
    const double ratio = post.min / pipeline.min, ratioMedian = post.median / pipeline.median;
    state.counters["ratio"] = ratio;
    state.counters["ratio_median"] = ratioMedian;
    state.counters["ratio_floor"] = RatioFloor;
    std::printf("post of six 4000x3000 photos: min %.1f ms, median %.1f ms; djpeg|cjpeg|base64: min %.1f ms, "
                "median %.1f ms; ratio min %.2f, median %.2f (at most %.1f)%s\n",
        post.min, post.median, pipeline.min, pipeline.median, ratio, ratioMedian, RatioFloor,
        ratio <= RatioFloor ? "" : "  ABOVE THE FLOOR");
}
BENCHMARK(BM_SixPhotosBesideDjpegPipeline)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
