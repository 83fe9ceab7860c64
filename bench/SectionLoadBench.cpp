// Loading every section's ads into the grids, and reloading one section after
// a filter change, on a database with 5,000 ads in each of the 14 sections.
#include "mainwindow/SectionFixture.h"
#include "mainwindow/SectionViews.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int AdsPerSection = 5000;

vxtest::SectionFixture& fixture()
{
    static vxtest::SectionFixture* f = [] {
        auto* fx = new vxtest::SectionFixture;
        QString sql = "BEGIN;";
        for (int k = 0; k < vx::SectionCount; ++k) {
            const bool tyre = k >= 8 && k <= 10;
            sql += QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO %2 (id_user, local_param, local_value, saled, photo, note%3) "
                           "SELECT 'D1U1', 'add', '0', '0', '', 'объявление ' || i%4 FROM n;")
                       .arg(AdsPerSection)
                       .arg(vx::SectionTables[k], tyre ? ", id_s_typetyre" : "", tyre ? QString(", %1").arg(k - 7) : "");
        }
        fx->folder.sql(sql + "COMMIT;");
        return fx;
    }();
    return *f;
}

void BM_LoadAllSections(benchmark::State& state)
{
    fixture();
    for (auto _ : state)
        vx::LoadAllSections(QStringLiteral("1"));
    state.counters["ads"] = vx::SectionCount * AdsPerSection;
}
BENCHMARK(BM_LoadAllSections)->Unit(benchmark::kMillisecond);

void BM_ReloadAfterFilterChange(benchmark::State& state)
{
    fixture();
    vx::CurrentSection = 0;
    int textColumn = -1;
    for (int c = 0; c < vx::ColumnConverts[0].size(); ++c)
        if (vx::ColumnConverts[0][c].TypeOfField == vx::FilterKind::Edit && textColumn < 0)
            textColumn = c;
    bool flip = false;
    for (auto _ : state) {
        if (textColumn >= 0)
            vx::FilterValues[0][textColumn] = flip ? QString() : QStringLiteral("1");
        flip = !flip;
        vx::ApplyFilters();
    }
}
BENCHMARK(BM_ReloadAfterFilterChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
