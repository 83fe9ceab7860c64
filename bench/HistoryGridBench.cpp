// The history grid of a section with N ads and four history copies of each,
// every copy of a real ad's size (about 300 bytes): a load and one expand,
// against its floor, the least SQL that gives the same result:
//  - the main SELECT of the grid,
//  - one count of the copies of every ad: SELECT par_id, count(*) over the
//    history SELECT, grouped by par_id,
//  - the history SELECT of the one ad expanded.
// The floor runs twice, in the sqlite3 shell (a fresh process, its output
// thrown away) and stepped on an open connection (every column read as
// text). At 5,000 and at 20,000 ads; program and floors alternate. Target:
// program <= 2 x floor.
#include "plugins/GridExt.h"
#include "sections/ColumnTemplates.h"
#include "sections/DM.h"
#include "sections/SectionSql.h"
#include "support/TestFolder.h"
#include "SqliteShell.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int CopiesPerAd = 4;
constexpr int Section = 1;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The figures of several runs (to be replaced by the shared bench helpers).
double minOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The ads of the section and their copies, with the texts a real ad has:
// contacts, a note, photos, a video link (about 300 bytes a row).
struct Data {
    explicit Data(int ads)
        : ads(ads)
    {
        db.open(folder.dbPath());
        vx::SetSectionSql(Section);
        vx::FillSectionTemplates(Section);
        const QString columns = QStringLiteral(
            "origcode, mark, ayear, volume, price, id_s_typecurrency, l_s_town, l_s_firms, l_s_type, id_s_presence, "
            "id_user, hash, photo, video_url, note, maincontact, contact, contact_company, contact_phone, "
            "contact_email, contact_web, contact_skype, local_param, local_value");
        const QString values = QStringLiteral(
            "'Код ' || i, 'Модель ' || (i % 97), 1990 + i % 30, 1000 + i % 5000, (i * 37) % 100000, 1, 1, 1, 1, 1, "
            "'1', substr(hex('h' || i || 'abcdefghijklmnop'), 1, 32), 'p' || i || '_1.jpg;p' || i || '_2.jpg;p' || i || '_3.jpg', "
            "'http://video.example/watch?v=' || i, 'Состояние хорошее, один владелец, сервисная книжка № ' || i, "
            "'Иван Петров', 'Звонить с 9 до 21', 'ООО Спецтехника ' || (i % 50), '+7 900 ' || (1000000 + i), "
            "'seller' || i || '@mail.example', 'www.seller' || i || '.example', 'seller.' || i, 'add', '1'");
        db.exec(QStringLiteral(
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO specbase (id, datein, %3) SELECT i, (45000 + i % 300) || ',' || (i % 100), %4 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
            "INSERT INTO specbase_res (id, par_id, pr, dateres, %3) "
            "SELECT i, (i - 1) / %5 + 1, CASE i % %5 WHEN 1 THEN 'add' ELSE 'edit' END, (45000 + i % 300) || ',5', %4 "
            "FROM n;"
            "COMMIT;")
                    .arg(ads)
                    .arg(ads * CopiesPerAd)
                    .arg(columns, values)
                    .arg(CopiesPerAd));
        QStringList lengths;
        const std::shared_ptr<vx::Rows> columnsOfCopies = db.select(QStringLiteral("PRAGMA table_info(specbase_res)"));
        for (const auto& col : columnsOfCopies->data)
            lengths << QStringLiteral("coalesce(length(%1), 0)").arg(col.value(1).toString());
        copyBytes = db.select(QStringLiteral("SELECT avg(%1) FROM specbase_res").arg(lengths.join(" + ")))->data[0][0].toDouble();

        // The least SQL for the grid's result.
        const QString history = vx::SelectLists[Section][vx::HistorySelect];
        floor = {vx::SelectLists[Section][vx::FullViewSelect] + QStringLiteral(" ORDER BY main_ident asc"),
            QStringLiteral("SELECT par_id, count(*) FROM (") + history + QStringLiteral(") GROUP BY par_id"),
            history + QStringLiteral(" where par_id = ") + QString::number(expandedAd())};
    }
    // The grid row expanded, and the ad it shows (rows are sorted by id).
    int expandedRow() const { return ads / 2; }
    int expandedAd() const { return ads / 2; }

    int ads;
    vxtest::TestFolder folder;
    vx::Database db;
    double copyBytes = 0;
    QStringList floor;
};

// The grid's work: a new grid of the section loaded and one ad expanded.
double programMs(const Data& data, int* rows)
{
    const auto t0 = Clock::now();
    vx::TGridExt grid;
    vx::ConfigureHistoryGrid(grid, Section);
    grid.SetConnection(data.db.handle());
    grid.SetActive(true);
    grid.Expand(data.expandedRow());
    const double ms = msSince(t0);
    *rows = grid.RowCount();
    return ms;
}

// The floor on the open connection: each statement stepped through with
// every column read as text; rowsOut gets the rows of each.
double connectionMs(const Data& data, std::vector<int>* rowsOut = nullptr)
{
    sqlite3* db = data.db.handle();
    std::vector<QByteArray> utf8;
    for (const QString& t : data.floor)
        utf8.push_back(t.toUtf8());
    const auto t0 = Clock::now();
    qint64 bytes = 0;
    for (const QByteArray& sql : utf8) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            return -1;
        const int cols = sqlite3_column_count(st);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < cols; ++c) {
                sqlite3_column_text(st, c);
                bytes += sqlite3_column_bytes(st, c);
            }
        }
        sqlite3_finalize(st);
        if (rowsOut)
            rowsOut->push_back(rows);
    }
    benchmark::DoNotOptimize(bytes);
    return msSince(t0);
}

void BM_HistoryGridLoadAndExpand(benchmark::State& state)
{
    const int ads = int(state.range(0));
    // Made and removed within the run: the test folder must go while the
    // program's globals still stand.
    const Data d(ads);
    if (!vx::WhereLists[Section].value(vx::TableDivideWhere).isEmpty()) {
        state.SkipWithError("the floor assumes a section without a divide");
        return;
    }
    // The floor gives what the grid shows: every ad, a count per ad, the
    // copies of the one expanded.
    std::vector<int> floorRows;
    int rows = 0;
    programMs(d, &rows); // warms the file cache
    if (connectionMs(d, &floorRows) < 0 || floorRows != std::vector<int>({ads, ads, CopiesPerAd})
        || rows != 1 + ads + CopiesPerAd) {
        state.SkipWithError("the grid or its floor did not give the expected rows");
        return;
    }
    std::vector<double> program, connection, shell;
    for (auto _ : state) {
        program.push_back(programMs(d, &rows));
        state.PauseTiming();
        connection.push_back(connectionMs(d));
        shell.push_back(vxbench::sqliteShellMs(d.folder.dbPath(), d.floor));
        state.ResumeTiming();
        if (shell.back() < 0) {
            state.SkipWithError("the sqlite3 shell did not run the floor");
            return;
        }
    }
    state.counters["ads"] = ads;
    state.counters["copy_bytes"] = d.copyBytes;
    state.counters["program_ms_min"] = minOf(program);
    state.counters["program_ms_med"] = medianOf(program);
    state.counters["conn_floor_ms_min"] = minOf(connection);
    state.counters["conn_floor_ms_med"] = medianOf(connection);
    state.counters["shell_floor_ms_min"] = minOf(shell);
    state.counters["shell_floor_ms_med"] = medianOf(shell);
    state.counters["ratio_conn_min"] = minOf(program) / minOf(connection);
    state.counters["ratio_conn_med"] = medianOf(program) / medianOf(connection);
    state.counters["ratio_shell_min"] = minOf(program) / minOf(shell);
    state.counters["ratio_shell_med"] = medianOf(program) / medianOf(shell);
}

} // namespace

BENCHMARK(BM_HistoryGridLoadAndExpand)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
