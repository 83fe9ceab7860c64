// The reference-table update applying a large table: 100,000 INSERT lines of
// Russian text, as the gate sends them (Windows-1251, base64), read and run
// by the applier under its guard in one transaction, with the update
// window's progress (a gauge moved and the events let run at most every
// 30 ms). The floor: the sqlite3 shell running the same statements in UTF-8
// between BEGIN and COMMIT. Both start from a fresh copy of the seeded
// database; the copies are not timed. Target: ratio <= 1.3. The medians
// and the minima are both shown: on a busy machine the minima compare best.
#include "exchange/HandbookUpdate.h"
#include "platform/Codec.h"
#include "sections/DM.h"
#include "sections/ReserveUnit.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Lines = 100000;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double minimumOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// The statements as the gate writes them: an inner double quote as \" .
QStringList gateLines()
{
    QStringList lines;
    lines.reserve(Lines);
    for (int i = 0; i < Lines; ++i) {
        const QString n = QString::number(1000 + i);
        lines << QStringLiteral("INSERT INTO s_marks (id, name, name_en, name_ru, name_jp, id_s_firms) VALUES (\"%1\", "
                                "\"Модель \\\"Стрела\\\" %1\", \"Model %1\", \"Модель %1 для бездорожья\", \"\", \"%2\")")
                     .arg(n)
                     .arg(1 + i % 20);
    }
    return lines;
}

struct Data {
    QTemporaryDir dir;
    QString seeded;
    QByteArray answer;       // the gate's base64 block
    QByteArray shellScript;  // the shell's UTF-8 statements
    Data()
    {
        seeded = dir.filePath(QStringLiteral("seeded.vdb"));
        vxtest::makeDatabase(seeded);
        const QStringList lines = gateLines();
        const QString block = QStringLiteral("@data_start\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n@data_end\r\n");
        answer = vx::codec::toCp1251(block).toBase64();
        shellScript = ".bail on\n.dbconfig dqs_dml on\nBEGIN;\n";
        for (const QString& l : lines)
            shellScript += vx::HandbookStatement(l).toUtf8() + ";\n";
        shellScript += "COMMIT;\n";
        QFile script(dir.filePath(QStringLiteral("script.sql")));
        script.open(QIODevice::WriteOnly);
        script.write(shellScript);
    }
    QString copy(const QString& name) const
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        QFile::copy(seeded, path);
        return path;
    }
    QString script() const { return dir.filePath(QStringLiteral("script.sql")); }
};

Data& data()
{
    static Data d;
    return d;
}

// The part of the program's time spent reading the block (base64, code
// page, lines, markers), per run.
std::vector<double> readMs;

// The program: read the block and apply it, as one table of a run.
double programMs(const QString& path, int* applied)
{
    vx::Database db;
    if (!db.open(path))
        return -1;
    QProgressBar gauge;
    gauge.setRange(0, Lines - 1);
    vx::ProgressThrottle progress([&gauge](int index) {
        gauge.setValue(index);
        QCoreApplication::processEvents();
    });
    const auto t0 = Clock::now();
    const vx::HandbookBlock block = vx::ReadHandbookBlock(data().answer);
    const QStringList lines = block.data();
    readMs.push_back(msSince(t0));
    {
        vx::DbSavepoint run(db);
        if (vx::HandbookApplier(db).apply(lines, [&progress](int i) { progress(i); }))
            return -1;
        run.commit();
    }
    const double ms = msSince(t0);
    *applied = db.select(QStringLiteral("select count(*) from s_marks where id >= 1000"))->data.value(0).value(0).toInt();
    return ms;
}

double shellMs(const QString& path)
{
    QProcess p;
    p.setStandardInputFile(data().script());
    const auto t0 = Clock::now();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return msSince(t0);
}

// The program's and the shell's runs alternate, so that a busy machine slows
// both alike; the medians are compared, and the minima.
void BM_ReferenceUpdate(benchmark::State& state)
{
    std::vector<double> program, shell;
    readMs.clear();
    for (auto _ : state) {
        state.PauseTiming();
        const QString mine = data().copy(QStringLiteral("program.vdb"));
        const QString theirs = data().copy(QStringLiteral("shell.vdb"));
        state.ResumeTiming();
        int applied = 0;
        const double ms = programMs(mine, &applied);
        state.PauseTiming();
        const double floor = shellMs(theirs);
        state.ResumeTiming();
        if (ms < 0 || applied != Lines) {
            state.SkipWithError("the applier failed");
            return;
        }
        if (floor < 0) {
            state.SkipWithError("the sqlite3 shell failed");
            return;
        }
        program.push_back(ms);
        shell.push_back(floor);
    }
    state.counters["lines"] = Lines;
    state.counters["read_ms"] = medianOf(readMs);
    state.counters["program_ms"] = medianOf(program);
    state.counters["shell_ms"] = medianOf(shell);
    state.counters["ratio"] = medianOf(program) / medianOf(shell);
    state.counters["program_min_ms"] = minimumOf(program);
    state.counters["shell_min_ms"] = minimumOf(shell);
    state.counters["ratio_min"] = minimumOf(program) / minimumOf(shell);
}

} // namespace

BENCHMARK(BM_ReferenceUpdate)->Unit(benchmark::kMillisecond)->Iterations(5);
