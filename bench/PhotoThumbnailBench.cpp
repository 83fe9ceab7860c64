// The open-picture dialog on a camera folder of 100 photos of 4000 x 3000 and
// the photo viewer with six such photos: how soon each window is shown, how
// long the event loop is ever kept from the user, and how long until every
// picture is made. Each run of the program is followed by a run of its
// floor, so that both meet the same load of the machine:
// - the dialog beside a plain file dialog showing the same folder (shown,
//   event loop kept), and beside libjpeg reading the 100 files at the DCT
//   scale of a picture, on as many threads as the program's loader uses;
// - the viewer beside libjpeg reading the first photo at the size it is
//   shown (on the window thread, as the viewer does: first paint and event
//   loop kept), then the other five at the DCT scale of a thumbnail on the
//   loader's threads (all pictures made).
// The minimum and the median of the runs are reported, and their ratios.
#include "adforms/vehicles/FormViewPhoto.h"
#include "platform/Jpeg.h"
#include "platform/ThumbnailDialog.h"
#include "platform/Thumbnails.h"

#include "BenchStats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int PhotoWidth = 4000;
constexpr int PhotoHeight = 3000;
constexpr int FolderPhotos = 100;
constexpr int ViewerPhotos = 6;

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

// Milliseconds to read every file with the options on that many threads.
double decodeMs(const QStringList& files, const vx::jpeg::DecodeOptions& options, int threads)
{
    QElapsedTimer clock;
    clock.start();
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < files.size(); i = next++)
            benchmark::DoNotOptimize(vx::jpeg::decodeFile(files[i], options).width());
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& w : workers)
        w.join();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The program's figure beside its floor: the minimum and the median of each
// (counters <name>_min_ms, <name>_floor_min_ms...) and the ratios of both.
void report(benchmark::State& state, const std::string& name, const char* what, const char* floor,
    const std::vector<double>& program, const std::vector<double>& floors)
{
    const vxbench::MinMedian p = vxbench::setMinMedianMs(state, name, program);
    const vxbench::MinMedian f = vxbench::setMinMedianMs(state, name + "_floor", floors);
    const double ratioMin = f.min > 0 ? p.min / f.min : 0;
    const double ratioMedian = f.median > 0 ? p.median / f.median : 0;
    state.counters[name + "_ratio_min"] = ratioMin;
    state.counters[name + "_ratio_median"] = ratioMedian;
    std::printf("%s: min %.1f ms, median %.1f ms; floor (%s): min %.1f ms, median %.1f ms; "
                "ratio min %.2f, median %.2f\n",
        what, p.min, p.median, floor, f.min, f.median, ratioMin, ratioMedian);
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

// A file dialog opened from inside the event loop, as a click opens it, until
// its list has painted the whole folder: the milliseconds until then, and the
// longest the event loop was kept meanwhile; false when it never did.
template <typename Make>
bool showDialog(Make make, std::unique_ptr<QFileDialog>& dialog, double* shownMs, double* blockMs)
{
    LoopProbe probe;
    QElapsedTimer clock;
    PaintSeen painted;
    painted.clock = &clock;
    QTimer::singleShot(0, [&] {
        clock.start();
        dialog = make();
        auto* list = dialog->template findChild<QListView*>("listView");
        painted.ready = [list] { return list->model()->rowCount(list->rootIndex()) == int(FolderPhotos); };
        list->viewport()->installEventFilter(&painted);
        dialog->show();
    });
    const bool shown = QTest::qWaitFor([&] { return painted.at >= 0; }, 60000);
    *shownMs = double(painted.at) / 1e6;
    *blockMs = probe.longestMs();
    return shown;
}

// The plain dialog: the same folder, filter and list, without pictures.
std::unique_ptr<QFileDialog> plainDialog(const QString& folder)
{
    auto d = std::make_unique<QFileDialog>(nullptr);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    d->setFileMode(QFileDialog::ExistingFiles);
    d->setNameFilter(QStringLiteral("JPEG (*.jpg *.jpeg *.JPG *.JPEG *.Jpg *.Jpeg)"));
    d->setDirectory(folder);
    d->setViewMode(QFileDialog::List);
    if (auto* list = d->findChild<QListView*>(QStringLiteral("listView"))) {
        list->setViewMode(QListView::IconMode);
        list->setIconSize(QSize(vx::ThumbnailDialog::IconSide, vx::ThumbnailDialog::IconSide));
        list->setGridSize(QSize(132, 140));
        list->setWrapping(true);
    }
    return d;
}

void BM_PictureDialogOnCameraFolder(benchmark::State& state)
{
    Folder& f = folder(FolderPhotos);
    const vx::jpeg::DecodeOptions picture{vx::ThumbnailDialog::IconSide, vx::ThumbnailDialog::IconSide,
        QImage::Format_RGB32};
    std::vector<double> show, block, all, showFloor, blockFloor, allFloor;
    int threads = 0;
    for (auto _ : state) {
        vx::thumbs::clearCache();
        int made = 0;
        QElapsedTimer clock;
        double shownMs = 0, blockMs = 0;
        std::unique_ptr<QFileDialog> dialog;
        const bool shown = showDialog(
            [&]() -> std::unique_ptr<QFileDialog> {
                clock.start();
                auto d = std::make_unique<vx::ThumbnailDialog>(nullptr, f.dir.path(), nullptr);
                threads = d->listModel()->loader()->threads();
                QObject::connect(d->listModel()->loader(), &vx::thumbs::Loader::made, [&] { ++made; });
                return d;
            },
            dialog, &shownMs, &blockMs);
        const bool filled = shown && QTest::qWaitFor([&] { return made >= FolderPhotos; }, 120000);
        all.push_back(double(clock.nsecsElapsed()) / 1e6);
        dialog.reset();
        if (!shown || !filled) {
            static std::string message; // the library keeps the pointer
            message = "the dialog did not show its folder: " + std::to_string(made) + " pictures made";
            state.SkipWithError(message.c_str());
            return;
        }
        show.push_back(shownMs);
        block.push_back(blockMs);

        const bool plainShown = showDialog([&] { return plainDialog(f.dir.path()); }, dialog, &shownMs, &blockMs);
        dialog.reset();
        if (!plainShown) {
            state.SkipWithError("the plain dialog did not show the folder");
            return;
        }
        showFloor.push_back(shownMs);
        blockFloor.push_back(blockMs);
        allFloor.push_back(decodeMs(f.files, picture, threads));
    }
    state.counters["threads"] = threads;
    report(state, "show", "picture dialog shown with the folder", "plain file dialog", show, showFloor);
    report(state, "block", "picture dialog: event loop kept at most", "plain file dialog", block, blockFloor);
    report(state, "all_pictures", "picture dialog: all 100 pictures made",
        ("libjpeg at the DCT scale on " + std::to_string(threads) + " threads").c_str(), all, allFloor);
}
BENCHMARK(BM_PictureDialogOnCameraFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ViewerWithSixLargePhotos(benchmark::State& state)
{
    Folder& f = folder(ViewerPhotos);
    std::vector<double> firstPaint, block, all, firstPaintFloor, allFloor;
    int threads = 0;
    for (auto _ : state) {
        vx::thumbs::clearCache();
        auto viewer = std::make_unique<vx::TFrmViewPhoto>();
        threads = viewer->findChild<vx::thumbs::Loader*>()->threads();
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
        all.push_back(double(clock.nsecsElapsed()) / 1e6);
        firstPaint.push_back(double(painted.at) / 1e6);
        block.push_back(probe.longestMs());
        const QSize photoBox = viewer->fPHOTO->size();
        viewer.reset();
        if (!shown || !filled) {
            state.SkipWithError("the viewer did not show its photos");
            return;
        }
        // The first photo at its shown size, then the thumbnails of the others.
        const double first = decodeMs(f.files.mid(0, 1), {photoBox.width(), photoBox.height(), QImage::Format_RGB32}, 1);
        const double rest = decodeMs(f.files.mid(1), {80, 60, QImage::Format_RGB32}, threads);
        firstPaintFloor.push_back(first);
        allFloor.push_back(first + rest);
    }
    state.counters["threads"] = threads;
    report(state, "first_paint", "viewer painted", "libjpeg reading the first photo at its shown size", firstPaint,
        firstPaintFloor);
    report(state, "block", "viewer: event loop kept at most", "libjpeg reading the first photo at its shown size",
        block, firstPaintFloor);
    report(state, "all_thumbnails", "viewer: every thumbnail made",
        ("the first photo, then five at the DCT scale on " + std::to_string(threads) + " threads").c_str(), all,
        allFloor);
}
BENCHMARK(BM_ViewerWithSixLargePhotos)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
