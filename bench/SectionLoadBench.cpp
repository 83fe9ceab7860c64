// Loading every section's ads into the grids, and reloading one section after
// a filter change, on a database with 5,000 ads in each of the 14 sections.
#include "mainwindow/SectionFixture.h"
#include "mainwindow/SectionViews.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"

#include <QApplication>
#include <QSet>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int AdsPerSection = 5000;

std::unique_ptr<vxtest::SectionFixture>& fixtureSlot()
{
    static std::unique_ptr<vxtest::SectionFixture> f;
    return f;
}

// The ads of every section, with a price, a date, a Cyrillic note and every
// reference column pointing at a row of the sample reference tables, so that
// the grid lists join real names as they do on a user's database.
vxtest::SectionFixture& fixture()
{
    std::unique_ptr<vxtest::SectionFixture>& f = fixtureSlot();
    if (!f) {
        auto fx = std::make_unique<vxtest::SectionFixture>();
        QString sql = "BEGIN;";
        QString references;
        QSet<QString> filled;
        for (int k = 0; k < vx::SectionCount; ++k) {
            const QString& table = vx::SectionTables[k];
            const bool tyre = k >= 8 && k <= 10;
            sql += QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO %2 (id_user, local_param, local_value, saled, photo, note, datein%3) "
                           "SELECT 'D1U1', 'add', CAST(i % 3 AS TEXT), CAST(i % 2 AS TEXT), "
                           "CASE WHEN i % 4 = 0 THEN '' ELSE 'p' || i || '.jpg' END, 'объявление ' || i, "
                           "'4171' || (i % 10) || ',5'%4 FROM n;")
                       .arg(AdsPerSection)
                       .arg(table, tyre ? ", id_s_typetyre" : "", tyre ? QString(", %1").arg(k - 7) : "");
            if (filled.contains(table))
                continue;
            filled.insert(table);
            QStringList refs;
            const auto columns = fx->dm.DB1.select(QString("PRAGMA table_info(%1)").arg(table));
            for (const auto& col : columns->data) {
                const QString name = col.value(1).toString();
                if ((name.startsWith("l_s_") || name.startsWith("id_s_") || name.startsWith("id_a_"))
                    && name != "id_s_typetyre")
                    refs << name + " = 1";
                else if (name == "price" || name == "pricein")
                    refs << name + " = CAST(id * 100 AS TEXT)";
            }
            if (!refs.isEmpty())
                references += QString("UPDATE %1 SET %2;").arg(table, refs.join(", "));
        }
        fx->folder.sql(sql + references + "COMMIT;");
        f = std::move(fx);
    }
    return *f;
}

void BM_LoadAllSections(benchmark::State& state)
{
    fixture();
    for (auto _ : state)
        vx::LoadAllSections(QStringLiteral("1"));
    for (int k = 0; k < vx::SectionCount; ++k)
        if (vx::SectionRows[k].size() != AdsPerSection) {
            static std::string message; // the library keeps the pointer
            message = QString("section %1 read %2 ads").arg(k).arg(vx::SectionRows[k].size()).toStdString();
            state.SkipWithError(message.c_str());
            return;
        }
    state.counters["ads"] = vx::SectionCount * AdsPerSection;
}
BENCHMARK(BM_LoadAllSections)->Unit(benchmark::kMillisecond);

// Every iteration changes the text filter of the car section's id column
// (ids containing the digit, then no filter) and reads the section again.
void BM_ReloadAfterFilterChange(benchmark::State& state)
{
    fixture();
    vx::CurrentSection = 0;
    const int idColumn = vx::IdCols[0];
    if (idColumn < 0 || vx::ColumnConverts[0][idColumn].TypeOfField != vx::FilterKind::Edit) {
        state.SkipWithError("the car section has no id column with a text filter");
        return;
    }
    qint64 rows = 0;
    bool filtered = false;
    for (auto _ : state) {
        filtered = !filtered;
        vx::FilterValues[0][idColumn] = filtered ? QStringLiteral("7") : QString();
        vx::ApplyFilters();
        rows += vx::SectionRows[0].size();
        if (vx::SectionRows[0].isEmpty() || (filtered && vx::SectionRows[0].size() >= AdsPerSection)) {
            state.SkipWithError("the filter did not narrow the section");
            break;
        }
    }
    vx::FilterValues[0][idColumn].clear();
    vx::ApplyFilters();
    state.counters["rows_per_reload"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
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
    fixtureSlot().reset(); // the window and the test folder go before the application
    return 0;
}
