// The daily copy of the database at 70,000 and 280,000 ads (5,000 and 20,000
// per section) against its floors, taken in turns with the program's copy:
//  - the sqlite3 shell's ".backup" of the same file into a new file, in a
//    process of its own (the least that gives a consistent copy);
//  - the same followed by "PRAGMA quick_check" on the copy (the least that
//    gives a copy known to read whole).
// The program's figure is the whole copy as the close makes it: the online
// backup in steps, the check, the flush to the disk, the rename and the
// removal of the eighth copy. At the start the same runs on a thread of its
// own; start_call_ms is what the windows' thread spends to start it.
#include "BenchStats.h"
#include "SectionBenchData.h"
#include "SqliteShell.h"

#include "sections/Backups.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using vxbench::reportBeside;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void fail(benchmark::State& state, const QString& what)
{
    static std::string message; // the library keeps the pointer
    message = what.toStdString();
    state.SkipWithError(message.c_str());
}

void BM_DailyBackup(benchmark::State& state)
{
    vxbench::BenchData& d = vxbench::data(int(state.range(0)));
    vx::DatabaseBackups backups(d.db());
    QTemporaryDir shellDir;
    const QString shellCopy = shellDir.filePath(QStringLiteral("copy.vdb"));
    const QByteArray backupCommand = ".backup '" + QFile::encodeName(shellCopy) + "'\n";
    const QDateTime first(QDate(2026, 1, 1), QTime(9, 0));
    int day = 0;
    std::vector<double> program, shell, checked;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const QString error = backups.make(first.addDays(day++));
        program.push_back(msSince(t0));
        if (!error.isEmpty())
            return fail(state, error);
        state.PauseTiming();
        QFile::remove(shellCopy);
        shell.push_back(vxbench::sqliteShellMs(d.db(), {}, backupCommand));
        QFile::remove(shellCopy);
        QByteArray output;
        checked.push_back(vxbench::sqliteShellMs(d.db(), {QStringLiteral("PRAGMA quick_check")},
            backupCommand + ".open '" + QFile::encodeName(shellCopy) + "'\n", &output));
        if (output.trimmed().split('\n').last().trimmed() != "ok") // after the settings the shell echoes
            return fail(state, "the shell's copy did not check: " + QString::fromUtf8(output));
        state.ResumeTiming();
    }
    for (const auto* floor : {&shell, &checked})
        for (double ms : *floor)
            if (ms <= 0)
                return fail(state, "a floor failed");

    // The start's share on the windows' thread.
    std::vector<double> startCall;
    for (int i = 0; i < 5; ++i) {
        vx::DailyBackup daily(d.db());
        for (const vx::BackupCopy& c : daily.backups().list()) // none of today
            QFile::remove(c.path);
        const auto t0 = Clock::now();
        daily.atStart();
        startCall.push_back(msSince(t0));
        while (daily.running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const vxbench::MinMedian s = vxbench::minMedian(startCall);
    state.counters["ads"] = double(d.ads) * vx::SectionCount;
    state.counters["db_mb"] = QFileInfo(d.db()).size() / (1024.0 * 1024.0);
    reportBeside(state, "copy", program, "shell_backup", shell);
    reportBeside(state, "copy", program, "shell_checked", checked);
    state.counters["start_call_ms"] = s.median;
    state.counters["start_call_min_ms"] = s.min;
}

BENCHMARK(BM_DailyBackup)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
