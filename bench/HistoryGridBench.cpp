// The history grid of a section with 5,000 ads and four history copies each:
// a load (the main query and one count of copies per ad) and one expand,
// against its floor, the same SELECT texts run straight through the sqlite3
// library on the same connection (every row stepped, every column read as
// text). The texts are the ones the grid ran, caught by the connection's
// trace. Target: ratio <= 1.3.
#include "plugins/GridExt.h"
#include "sections/ColumnTemplates.h"
#include "sections/DM.h"
#include "sections/SectionSql.h"
#include "support/TestFolder.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Ads = 5000;
constexpr int CopiesPerAd = 4;
constexpr int Section = 1;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Data {
    vxtest::TestFolder folder;
    vx::Database db;
    Data()
    {
        db.open(folder.dbPath());
        vx::SetSectionSql(Section);
        vx::FillSectionTemplates(Section);
        db.exec(QStringLiteral(
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO specbase (id, origcode, mark, ayear, volume, price, datein, local_param, maincontact, contact) "
            "SELECT i, 'Код ' || i, 'Модель ' || (i % 97), 1990 + i % 30, 1000 + i % 5000, (i * 37) % 100000, "
            "  (45000 + i % 300) || ',' || (i % 100), 'add', 'Главный ' || i, 'Контакт ' || i FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
            "INSERT INTO specbase_res (id, par_id, pr, dateres, origcode, mark, price) "
            "SELECT i, (i - 1) / %3 + 1, CASE i % %3 WHEN 1 THEN 'add' ELSE 'edit' END, "
            "  (45000 + i % 300) || ',5', 'Код ' || i, 'Модель ' || (i % 97), (i * 41) % 100000 FROM n;"
            "COMMIT;")
                    .arg(Ads)
                    .arg(Ads * CopiesPerAd)
                    .arg(CopiesPerAd));
    }
};

Data& data()
{
    static Data d;
    return d;
}

int traceTexts(unsigned, void* ctx, void*, void* x)
{
    static_cast<QStringList*>(ctx)->append(QString::fromUtf8(static_cast<const char*>(x)));
    return 0;
}

// The grid's work: a new grid of the section loaded and one ad expanded.
double programMs(QStringList* texts, int* rows)
{
    sqlite3* db = data().db.handle();
    if (texts)
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceTexts, texts);
    const auto t0 = Clock::now();
    vx::TGridExt grid;
    vx::ConfigureHistoryGrid(grid, Section);
    grid.SetConnection(db);
    grid.SetActive(true);
    grid.Expand(Ads / 2);
    const double ms = msSince(t0);
    if (texts)
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
    *rows = grid.RowCount();
    return ms;
}

// The same texts, each stepped through with every column read.
double floorMs(const QStringList& texts)
{
    sqlite3* db = data().db.handle();
    std::vector<QByteArray> utf8;
    for (const QString& t : texts)
        utf8.push_back(t.toUtf8());
    const auto t0 = Clock::now();
    qint64 bytes = 0;
    for (const QByteArray& sql : utf8) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            return -1;
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < cols; ++c) {
                sqlite3_column_text(st, c);
                bytes += sqlite3_column_bytes(st, c);
            }
        sqlite3_finalize(st);
    }
    benchmark::DoNotOptimize(bytes);
    return msSince(t0);
}

// Program and floor alternate, so that a busy machine slows both alike; the
// medians are compared.
void BM_HistoryGridLoadAndExpand(benchmark::State& state)
{
    data();
    QStringList texts;
    int rows = 0;
    programMs(&texts, &rows); // warms the file cache and catches the texts
    if (rows != 1 + Ads + CopiesPerAd || texts.size() != 1 + Ads + 1) {
        state.SkipWithError("the grid did not load as expected");
        return;
    }
    std::vector<double> program, floor;
    for (auto _ : state) {
        program.push_back(programMs(nullptr, &rows));
        state.PauseTiming();
        const double f = floorMs(texts);
        state.ResumeTiming();
        if (f < 0) {
            state.SkipWithError("a SELECT of the grid failed on its own");
            return;
        }
        floor.push_back(f);
    }
    state.counters["ads"] = Ads;
    state.counters["statements"] = texts.size();
    state.counters["program_ms"] = medianOf(program);
    state.counters["floor_ms"] = medianOf(floor);
    state.counters["ratio"] = medianOf(program) / medianOf(floor);
}

} // namespace

BENCHMARK(BM_HistoryGridLoadAndExpand)->Unit(benchmark::kMillisecond)->Iterations(3);
