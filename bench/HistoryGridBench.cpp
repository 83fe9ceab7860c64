// The history grid of a section with N ads and four history copies of each,
// every copy of a real ad's size (about 300 bytes): a load and one expand,
// against its floor, the least SQL that gives the same result:
//  - the main SELECT of the grid,
//  - one count of the copies of every ad: SELECT par_id, count(*) over the
//    history SELECT, grouped by par_id,
//  - the history SELECT of the one ad expanded.
// The floor runs twice, in the sqlite3 shell (a fresh process, its output
// thrown away) and stepped on a plain connection (opened as the program's
// section readers open theirs, every column read once as text), and once
// more, beside them, on a serialized connection (the earlier floor). At 5,000
// and at 20,000 ads; program and floors alternate. Target: program <= 2 x
// floor.
#include "plugins/GridExt.h"
#include "sections/ColumnTemplates.h"
#include "sections/DM.h"
#include "sections/SectionSql.h"
#include "support/TestFolder.h"
#include "BenchStats.h"
#include "ConnectionFloor.h"
#include "SqliteShell.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int CopiesPerAd = 4;
constexpr int Section = 1;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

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
    vxbench::ConnectionFloor plain(d.folder.dbPath());
    vxbench::ConnectionFloor serialized(d.folder.dbPath(), vxbench::ConnectionFloor::Kind::Serialized);
    std::vector<qint64> floorRows, serializedRows;
    int rows = 0;
    programMs(d, &rows); // warms the file cache
    const std::vector<qint64> expected {ads, ads, CopiesPerAd};
    if (plain.ms(d.floor, &floorRows) < 0 || serialized.ms(d.floor, &serializedRows) < 0 || floorRows != expected
        || serializedRows != expected || rows != 1 + ads + CopiesPerAd) {
        state.SkipWithError("the grid or its floor did not give the expected rows");
        return;
    }
    std::vector<double> program, connection, connectionSerialized, shell;
    for (auto _ : state) {
        program.push_back(programMs(d, &rows));
        state.PauseTiming();
        connection.push_back(plain.ms(d.floor));
        connectionSerialized.push_back(serialized.ms(d.floor));
        shell.push_back(vxbench::sqliteShellMs(d.folder.dbPath(), d.floor));
        state.ResumeTiming();
        if (shell.back() < 0 || connection.back() < 0 || connectionSerialized.back() < 0) {
            state.SkipWithError("a floor did not run");
            return;
        }
    }
    state.counters["ads"] = ads;
    state.counters["copy_bytes"] = d.copyBytes;
    const vxbench::MinMedian p = vxbench::minMedian(program);
    const vxbench::MinMedian conn = vxbench::minMedian(connection);
    const vxbench::MinMedian ser = vxbench::minMedian(connectionSerialized);
    const vxbench::MinMedian sh = vxbench::minMedian(shell);
    state.counters["program_ms_min"] = p.min;
    state.counters["program_ms_med"] = p.median;
    state.counters["conn_floor_ms_min"] = conn.min;
    state.counters["conn_floor_ms_med"] = conn.median;
    state.counters["serialized_floor_ms_min"] = ser.min;
    state.counters["serialized_floor_ms_med"] = ser.median;
    state.counters["shell_floor_ms_min"] = sh.min;
    state.counters["shell_floor_ms_med"] = sh.median;
    state.counters["ratio_conn_min"] = p.min / conn.min;
    state.counters["ratio_conn_med"] = p.median / conn.median;
    state.counters["ratio_serialized_min"] = p.min / ser.min;
    state.counters["ratio_serialized_med"] = p.median / ser.median;
    state.counters["ratio_shell_min"] = p.min / sh.min;
    state.counters["ratio_shell_med"] = p.median / sh.median;
}

} // namespace

BENCHMARK(BM_HistoryGridLoadAndExpand)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
