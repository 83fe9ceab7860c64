// The open-picture dialog on a camera folder of 100 photos of 4000 x 3000 and
// the photo viewer with six such photos: how soon each window is shown, how
// long the event loop is ever kept from the user, set beside what libjpeg
// takes to read the same files whole and at the DCT scale 1/8.
#include "adforms/vehicles/FormViewPhoto.h"
#include "platform/Jpeg.h"
#include "platform/ThumbnailDialog.h"
#include "platform/Thumbnails.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int PhotoWidth = 4000;
constexpr int PhotoHeight = 3000;
constexpr int FolderPhotos = 100;
constexpr int ViewerPhotos = 6;
constexpr double ShowFloorMs = 500;  // the dialog shows within this
constexpr double BlockFloorMs = 100; // the event loop is never kept longer

// A folder of photos: one photo-like picture's bytes under many names (each
// name is a file of its own to the dialog and to the cache).
struct Folder {
    QTemporaryDir dir;
    QStringList files;
    explicit Folder(int count)
    {
        QImage photo(PhotoWidth, PhotoHeight, QImage::Format_RGB32);
        for (int y = 0; y < PhotoHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < PhotoWidth; ++x)
                line[x] = qRgb((x / 7 + y / 5) & 255, ((x * y) >> 9) & 255, (x ^ y) & 255);
        }
        const QByteArray bytes = vx::jpeg::encode(photo, 88);
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QString("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            files << path;
        }
    }
};

Folder& folder(int count)
{
    static std::unique_ptr<Folder> big, six;
    std::unique_ptr<Folder>& f = count == FolderPhotos ? big : six;
    if (!f)
        f = std::make_unique<Folder>(count);
    return *f;
}

// The longest time between two turns of the event loop while it runs.
class LoopProbe {
public:
    LoopProbe()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Milliseconds to read every file with the options.
double decodeMs(const QStringList& files, const vx::jpeg::DecodeOptions& options)
{
    QElapsedTimer clock;
    clock.start();
    for (const QString& f : files)
        benchmark::DoNotOptimize(vx::jpeg::decodeFile(f, options).width());
    return double(clock.nsecsElapsed()) / 1e6;
}

void setFloors(benchmark::State& state, const QStringList& files)
{
    static QMap<int, std::pair<double, double>> known;
    if (!known.contains(int(files.size())))
        known[int(files.size())] = {decodeMs(files, {}), decodeMs(files, {96, 96, QImage::Format_RGB32})};
    const auto [full, eighth] = known[int(files.size())];
    state.counters["libjpeg_full_ms"] = full;
    state.counters["libjpeg_dct_ms"] = eighth;
}

struct PaintSeen : QObject {
    std::function<bool()> ready;
    qint64 at = -1;
    QElapsedTimer* clock = nullptr;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && at < 0 && (!ready || ready()))
            at = clock->nsecsElapsed();
        return false;
    }
};

void BM_PictureDialogOnCameraFolder(benchmark::State& state)
{
    Folder& f = folder(FolderPhotos);
    double showMs = 0, blockMs = 0, allMs = 0;
    for (auto _ : state) {
        vx::thumbs::clearCache();
        LoopProbe probe;
        QElapsedTimer clock;
        std::unique_ptr<vx::ThumbnailDialog> dialog;
        PaintSeen painted;
        painted.clock = &clock;
        int made = 0;
        // Opened from inside the event loop, as a click opens it.
        QTimer::singleShot(0, [&] {
            clock.start();
            dialog = std::make_unique<vx::ThumbnailDialog>(nullptr, f.dir.path(), nullptr);
            auto* list = dialog->findChild<QListView*>("listView");
            painted.ready = [list] { return list->model()->rowCount(list->rootIndex()) == FolderPhotos; };
            list->viewport()->installEventFilter(&painted);
            QObject::connect(dialog->listModel()->loader(), &vx::thumbs::Loader::made, [&] { ++made; });
            dialog->show();
        });
        const bool shown = QTest::qWaitFor([&] { return painted.at >= 0; }, 60000);
        const bool filled = shown && QTest::qWaitFor([&] { return made >= FolderPhotos; }, 120000);
        allMs = double(clock.nsecsElapsed()) / 1e6;
        showMs = double(painted.at) / 1e6;
        blockMs = probe.longestMs();
        dialog.reset();
        if (!shown || !filled) {
            static std::string message; // the library keeps the pointer
            message = "the dialog did not show its folder: " + std::to_string(made) + " pictures made";
            state.SkipWithError(message.c_str());
            return;
        }
    }
    state.counters["show_ms"] = showMs;
    state.counters["show_floor_ms"] = ShowFloorMs;
    state.counters["show_ratio"] = showMs / ShowFloorMs;
    state.counters["block_ms"] = blockMs;
    state.counters["block_floor_ms"] = BlockFloorMs;
    state.counters["block_ratio"] = blockMs / BlockFloorMs;
    state.counters["all_pictures_ms"] = allMs;
    setFloors(state, f.files);
    state.counters["all_vs_libjpeg_full"] = allMs / state.counters["libjpeg_full_ms"];
    state.counters["all_vs_libjpeg_dct"] = allMs / state.counters["libjpeg_dct_ms"];
}
BENCHMARK(BM_PictureDialogOnCameraFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ViewerWithSixLargePhotos(benchmark::State& state)
{
    Folder& f = folder(ViewerPhotos);
    double firstPaintMs = 0, blockMs = 0, allMs = 0;
    for (auto _ : state) {
        vx::thumbs::clearCache();
        auto viewer = std::make_unique<vx::TFrmViewPhoto>();
        LoopProbe probe;
        QElapsedTimer clock;
        PaintSeen painted;
        painted.clock = &clock;
        viewer->installEventFilter(&painted);
        QTimer::singleShot(0, [&] {
            clock.start();
            viewer->PhotoList = f.files;
            viewer->show();
        });
        const bool shown = QTest::qWaitFor([&] { return painted.at >= 0; }, 60000);
        const bool filled = shown && QTest::qWaitFor([&] { return !viewer->MakingThumbnails(); }, 60000);
        allMs = double(clock.nsecsElapsed()) / 1e6;
        firstPaintMs = double(painted.at) / 1e6;
        blockMs = probe.longestMs();
        viewer.reset();
        if (!shown || !filled) {
            state.SkipWithError("the viewer did not show its photos");
            return;
        }
    }
    setFloors(state, f.files);
    const double oneFull = state.counters["libjpeg_full_ms"] / ViewerPhotos;
    state.counters["first_paint_ms"] = firstPaintMs;
    state.counters["one_full_decode_ms"] = oneFull;
    state.counters["first_paint_vs_one_full_decode"] = firstPaintMs / oneFull;
    state.counters["block_ms"] = blockMs;
    state.counters["all_thumbnails_ms"] = allMs;
    state.counters["all_vs_libjpeg_full"] = allMs / state.counters["libjpeg_full_ms"];
}
BENCHMARK(BM_ViewerWithSixLargePhotos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
