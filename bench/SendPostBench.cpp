// Building the post of one car ad with six 4000 x 3000 photos: reading the
// row, decoding each photo, redrawing it 800 pixels wide, encoding it again
// and writing it as base64.
#include "exchange/UnitSendNotice.h"
#include "platform/Jpeg.h"
#include "platform/Paths.h"
#include "sections/DM.h"
#include "sections/SectionModel.h"
#include "support/TestFolder.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

struct PostBench {
    vxtest::TestFolder folder;
    vx::Database db;
    PostBench()
    {
        db.open(folder.dbPath());
        vx::InitTransParams();
        vx::InitSectionSql();
        // A photo with some detail, so that the encoder has real work.
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter p(&image);
        for (int y = 0; y < 3000; y += 50)
            for (int x = 0; x < 4000; x += 50)
                p.fillRect(x, y, 50, 50, QColor((x * 7) % 256, (y * 3) % 256, (x + y) % 256));
        p.end();
        const QByteArray jpeg = vx::jpeg::encode(image);
        QStringList names;
        for (int i = 1; i <= 6; ++i) {
            const QString name = QString("auto%1.jpg").arg(i, 15, 10, QLatin1Char('0'));
            folder.writeFile("photo/auto/" + name, jpeg);
            names << name;
        }
        folder.sql("insert into autobase (id_user, local_param, local_value, saled, note, photo) values "
                   "('D1U1', 'add', '0', '0', 'Пробег 120 000 км, один владелец', '" + names.join(';') + "')");
    }
};

void BM_BuildPostWithSixLargePhotos(benchmark::State& state)
{
    static PostBench* bench = new PostBench;
    const vx::RSendHead head{"D1U1", "Иван", "Петров", "RU", "VO 3.2.8", "01.02.25"};
    qint64 bytes = 0;
    for (auto _ : state) {
        vx::Query row(bench->db.select(vx::PendingRowSql(0, vx::SendPass::Add), {QStringLiteral("D1U1")}));
        const vx::RNoticePost post = vx::BuildNoticePost(head, 0, row, bench->db);
        if (post.PhotoCount != 6)
            state.SkipWithError("photos missing");
        bytes = post.Body.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["post_bytes"] = double(bytes);
}
BENCHMARK(BM_BuildPostWithSixLargePhotos)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
