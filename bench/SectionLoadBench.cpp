// The section grids against their floors, measured in the same run:
//  - filling every grid from the database (and the first load in a fresh
//    process) against the sqlite3 shell running the same SELECTs, in wall
//    and in CPU time, and against the SELECTs stepped on a plain connection
//    of the benchmark's own;
//  - a text filter, a list filter, the id filter (set, and the reload once it
//    is cleared), a Cyrillic search (typed into the search edit) and a
//    header-click sort of one section against that SELECT stepped on a warm
//    plain connection (opened as the one the program reads a section again
//    on), in turns with the program (and beside it on a serialized
//    connection, as the earlier floor; apart, the shell running it in a
//    fresh process);
//  - start-up to a usable main window, and its peak memory, against a bare Qt
//    window plus the shell (time) or plus the text the grids show (memory),
//    also with no ads and, at 5,000 ads, kept on one processor;
//  - drawing a grid page by page with a photo on every row (no photo may be
//    decoded while painting).
// Each at 5,000 and at 20,000 ads per section. Every benchmark reports the
// program's figure, the floor's and their ratio as counters.
//
// The same executable is its own child process ("--vx-child MODE FOLDER") for
// the figures that need a fresh process.
#include "mainwindow/FormMain.h"
#include "mainwindow/SectionSearch.h"
#include "mainwindow/SectionFixture.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Users.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/Windows.h"
#include "platform/Jpeg.h"
#include "platform/Paths.h"
#include "platform/Thumbnails.h"
#include "sections/ColumnDescriptors.h"
#include "sections/DbCheck.h"
#include "sections/Filters.h"
#include "sections/SData2.h"
#include "sections/SectionSql.h"
#include "sections/SqlLower.h"
#include "support/ScriptedMessages.h"
#include "ConnectionFloor.h"
#include "SectionBenchData.h"
#include "SendRecordBench.h"
#include "SqliteShell.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// A figure beside its floor: medians, minima and both ratios (named
// <floorName>_ratio unless ratioName is given).
void report(benchmark::State& state, const std::string& name, const std::vector<double>& program,
    const std::string& floorName, const std::vector<double>& floor, std::string ratioName = {})
{
    if (ratioName.empty())
        ratioName = floorName + "_ratio";
    state.counters[name + "_ms"] = median(program);
    state.counters[name + "_min_ms"] = minimum(program);
    state.counters[floorName + "_ms"] = median(floor);
    state.counters[floorName + "_min_ms"] = minimum(floor);
    state.counters[ratioName] = median(program) / median(floor);
    state.counters[ratioName + "_min"] = minimum(program) / minimum(floor);
}

// CPU time of this process, all its threads together, in milliseconds.
double processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Peak resident memory of this process in kB.
long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void fail(benchmark::State& state, const QString& what)
{
    static std::string message; // the library keeps the pointer
    message = what.toStdString();
    state.SkipWithError(message.c_str());
}

// ---- the database ----

using vxbench::BenchData;
using vxbench::data;
using vxbench::dataSlot;

// ---- the floors ----

// The sqlite3 shell, a fresh process, running the statements on the database
// with double-quoted literals allowed (as the program's connection does) and
// the program's lower() loaded; its output is thrown away. Milliseconds from
// the start of the process to its end (-1 when it failed); queryMs gets the
// time the shell itself reports for the statements alone (".timer"), cpuMs
// the CPU time of its process.
double shellMs(const QString& db, const QStringList& statements, QByteArray* output = nullptr,
    double* queryMs = nullptr, double* cpuMs = nullptr)
{
    QByteArray preamble = ".dbconfig dqs_ddl on\n";
    // The program's lower() only where a statement uses it.
    static const QRegularExpression usesLower(QStringLiteral("\\blower\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    if (std::any_of(statements.begin(), statements.end(), [](const QString& s) { return s.contains(usesLower); }))
        preamble += ".load " VX_SQLLOWER "\n";
    return vxbench::sqliteShellMs(db, statements, preamble, output, queryMs, cpuMs);
}

using vxbench::ConnectionFloor;

// The number of rows the shell's SELECT gives; -1 on failure.
qint64 shellCount(const QString& db, const QString& select)
{
    QByteArray out;
    if (shellMs(db, {"SELECT count(*) FROM (" + select + ")"}, &out) < 0)
        return -1;
    bool ok = false;
    const qint64 n = out.trimmed().split('\n').last().trimmed().toLongLong(&ok); // after the settings echoed
    return ok ? n : -1;
}

// The grid SELECTs of every section the load reads.
QStringList loadSelects()
{
    QStringList selects;
    for (const QString& entry : vx::SectionLoadList)
        selects << vx::SectionSelectSql(entry.toInt());
    return selects;
}

// ---- child processes ----

struct ChildResult {
    double ms = -1;     // measured by the parent: start to exit
    double innerMs = -1; // what the child measured itself
    long peakKb = 0;
    long hugeKb = 0; // of its heap, in huge pages at its end
    qint64 rows = 0;
    double cpuMs = -1; // its user and system time, and its children's
    QString error;
};

// The user and system time of the children of this process that ended and
// were waited for, in milliseconds.
double childrenCpuMs()
{
    rusage u {};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Runs a program to its end; its "key value" lines are read back.
ChildResult runProcess(const QString& program, const QStringList& args)
{
    ChildResult r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double cpu0 = childrenCpuMs();
    const auto t0 = Clock::now();
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.error = QFileInfo(program).fileName() + QLatin1Char(' ') + args.join(QLatin1Char(' '))
            + QStringLiteral(" failed: ") + p.errorString();
        return r;
    }
    r.ms = msSince(t0);
    r.cpuMs = childrenCpuMs() - cpu0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> kv = line.trimmed().split(' ');
        if (kv.size() != 2)
            continue;
        if (kv[0] == "ms")
            r.innerMs = kv[1].toDouble();
        else if (kv[0] == "peak_kb")
            r.peakKb = kv[1].toLong();
        else if (kv[0] == "huge_kb")
            r.hugeKb = kv[1].toLong();
        else if (kv[0] == "rows")
            r.rows = kv[1].toLongLong();
    }
    return r;
}

ChildResult runChild(const QString& mode, const QString& folder)
{
    return runProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--vx-child"), mode, folder});
}

qint64 loadedRows()
{
    qint64 n = 0;
    for (const auto& rows : vx::SectionRows)
        n += rows.size();
    return n;
}

[[noreturn]] void childDone(double ms, qint64 rows)
{
    std::printf("ms %.3f\nrows %lld\npeak_kb %ld\n", ms, static_cast<long long>(rows), peakRssKb());
    std::fflush(stdout);
    std::_Exit(0); // the tear-down is no part of the figure
}

// Loads every section once in a fresh process, on a main window built as the
// tests build it.
[[noreturn]] void firstLoadChild(const QString& folder)
{
    vx::setProgramDir(folder);
    vxtest::ScriptedMessages boxes;
    auto dm = std::make_unique<vx::TDtModMain>();
    if (!dm->DB1.open(folder + QStringLiteral("db/data.vdb")))
        std::_Exit(2);
    vx::setDtModMain(dm.get());
    vx::RegisterSqlLower(dm->DB1);
    vx::CurDiskIdent = "D1";
    vx::CurUserIdent = "U1";
    vx::CurUserId = "1";
    vx::setModalRunner([](QWidget*) { return 2; });
    auto main = std::make_unique<vx::TFrmMain>();
    vx::CreateAllWindows(main.get());
    vx::BuildSectionTables();
    const auto t0 = Clock::now();
    vx::LoadAllSections(QStringLiteral("1"));
    childDone(msSince(t0), loadedRows());
}

// As after a run of the program that ended cleanly (the probe ends it
// without its close): the log is copied into the file and emptied, as the
// last connection's close does, and the clean close is noted, so that the
// start takes the short look at the file. The note is written by a child of
// its own: it reads the file's head, and a file opened and closed in this
// process would drop the locks of this process's connections on it (POSIX
// record locks), after which the next process to close the database as its
// last connection (the shell of the floor) deletes the log under them.
bool noteCleanClose(BenchData& d)
{
    d.fx->dm.DB1.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return runChild(QStringLiteral("clean-close"), d.db()).error.isEmpty();
}

// The shipped program staged in the bench data's folder: its executable and
// plug-in describer beside the data's database and skins, its settings as the
// data's were first, and the probe that ends it at its first idle turn after
// the start-up (as its database watcher). No link lies on the way to the
// database: the record of the sending beside it is refused through one. The
// program path; empty on failure.
QString stageProgram(const QString& dataFolder)
{
    const QString folder = QDir(dataFolder).absolutePath();
    QDir().mkpath(folder + QStringLiteral("/Plug-ins"));
    const QString exe = folder + QStringLiteral("/VxOffline");
    const QString probe = folder + QStringLiteral("/Plug-ins/ReadyProbe.vxp");
    const QString describer = folder + QStringLiteral("/VxPluginInfo");
    const QString settings = folder + QStringLiteral("/VxOffline.ini");
    const QString firstSettings = folder + QStringLiteral("/bench-first.ini");
    QFile::remove(exe);
    QFile::remove(probe);
    QFile::remove(describer);
    if (QFileInfo::exists(firstSettings))
        QFile::remove(settings);
    if (!QFile::copy(QStringLiteral(VX_PROGRAM), exe) || !QFile::copy(QStringLiteral(VX_READY_PROBE), probe)
        || !QFile::copy(QStringLiteral(VX_PLUGIN_INFO), describer)
        || !(QFileInfo::exists(firstSettings) ? QFile::copy(firstSettings, settings) : QFile::copy(settings, firstSettings)))
        return QString();
    return exe;
}

// ---- 1. every grid filled ----

// The program's and the floors' runs alternate, so that a busy machine slows
// them alike; the medians are compared. The program reads the sections on
// several threads and the shell on one: beside the wall times, the CPU time
// of all the program's threads against the shell process's.
void BM_FillAllGrids(benchmark::State& state)
{
    BenchData& d = data(int(state.range(0)));
    const QStringList selects = loadSelects();
    ConnectionFloor open(d.db());
    open.ms(selects); // the pages read once, as the program's are
    std::vector<double> program, programCpu, shell, shellCpu, query, stepped, first, firstShell;
    for (auto _ : state) {
        const double cpu0 = processCpuMs();
        const auto t0 = Clock::now();
        vx::LoadAllSections(QStringLiteral("1"));
        program.push_back(msSince(t0));
        programCpu.push_back(processCpuMs() - cpu0);
        state.PauseTiming();
        // The plain connection right after the program, both warm; then the
        // fresh processes.
        stepped.push_back(open.ms(selects));
        double q = 0, cpu = 0;
        shell.push_back(shellMs(d.db(), selects, nullptr, &q, &cpu));
        query.push_back(q);
        shellCpu.push_back(cpu);
        const ChildResult child = runChild(QStringLiteral("first-load"), d.folder());
        if (!child.error.isEmpty())
            return fail(state, child.error);
        if (child.rows != qint64(d.ads) * vx::SectionCount)
            return fail(state, QString("the first load read %1 ads").arg(child.rows));
        first.push_back(child.innerMs);
        firstShell.push_back(shellMs(d.db(), selects));
        state.ResumeTiming();
    }
    for (int k = 0; k < vx::SectionCount; ++k)
        if (vx::SectionRows[k].size() != d.ads)
            return fail(state, QString("section %1 read %2 ads").arg(k).arg(vx::SectionRows[k].size()));
    for (double ms : shell)
        if (ms <= 0)
            return fail(state, "the sqlite3 shell failed");
    for (double ms : shellCpu)
        if (ms <= 0)
            return fail(state, "the sqlite3 shell's CPU time was not read");
    for (double ms : stepped)
        if (ms <= 0)
            return fail(state, "the SELECTs failed on the plain connection");
    state.counters["ads"] = double(d.ads) * vx::SectionCount;
    report(state, "program", program, "shell", shell);
    report(state, "program", program, "stepped", stepped);
    state.counters["shell_query_ms"] = median(query);
    report(state, "program_cpu", programCpu, "shell_cpu", shellCpu, "cpu_ratio");
    report(state, "first", first, "first_shell", firstShell);
}

// ---- 2. one section narrowed or ordered ----

// IdFilter is the text typed into the id column's filter; IdFilterCleared
// the reload once that text is taken away again.
enum class Action { TextFilter, ListFilter, IdFilter, IdFilterCleared, CyrillicSearch, Sort };

// The descriptor column of the car section the action works on; -1 when none.
int actionColumn(Action a)
{
    const QVector<vx::RConvert>& cols = vx::ColumnConverts[0];
    for (int c = 0; c + 1 < cols.size(); ++c) {
        const vx::RConvert& d = cols[c];
        switch (a) {
        case Action::TextFilter:
            if (d.TypeOfField == vx::FilterKind::Edit && d.DestField == QLatin1String("origcode"))
                return c;
            break;
        case Action::ListFilter:
            if (d.TypeOfField == vx::FilterKind::Combo && d.SrcTable.compare("YesNoArray", Qt::CaseInsensitive) == 0)
                return c;
            break;
        case Action::IdFilter:
        case Action::IdFilterCleared:
            if (d.TypeOfField == vx::FilterKind::Edit && d.DestField == QLatin1String("id"))
                return c;
            break;
        case Action::Sort:
            if (c == vx::PriceCols[0])
                return c;
            break;
        case Action::CyrillicSearch:
            return 0;
        }
    }
    return -1;
}

// Sets the action up (on) or takes it back (off), as the user's command does,
// and reloads the car section into its grid.
void act(Action a, int column, bool on)
{
    vx::CurrentSection = 0;
    switch (a) {
    case Action::TextFilter:
        vx::FilterValues[0][column] = on ? QStringLiteral("КОД 12") : QString();
        vx::ApplyFilters();
        break;
    case Action::IdFilter:
        vx::FilterValues[0][column] = on ? QStringLiteral("12") : QString();
        vx::ApplyFilters();
        break;
    case Action::IdFilterCleared:
        // Set beforehand (off), taken away (on).
        vx::FilterValues[0][column] = on ? QString() : QStringLiteral("12");
        vx::ApplyFilters();
        break;
    case Action::ListFilter: {
        const vx::RConvert& d = vx::ColumnConverts[0][column];
        const int list = d.Srcfield.toInt();
        vx::FilterValues[0][column] = on ? vx::YesNoValueLists.value(list).value(0).YesValues : QString();
        vx::ApplyFilters();
        break;
    }
    case Action::CyrillicSearch: {
        // Typed into the search edit, then Enter.
        QLineEdit* edit = vx::FrmMain->Sections[0].editFind;
        edit->setText(on ? QStringLiteral("ОБЪЯВЛЕНИЕ 0001") : QString());
        QTest::keyClick(edit, Qt::Key_Return);
        break;
    }
    case Action::Sort:
        // What a click on the column's header runs; taking it back is no
        // user action.
        vx::SortOrderLists[0].clear();
        if (on) {
            vx::SortSection(0, column, false);
        } else {
            vx::Sorts[0].field = QStringLiteral("bs.id Asc");
            vx::LoadSection(0);
        }
        break;
    }
}

void BM_SectionAction(benchmark::State& state, Action a)
{
    BenchData& d = data(int(state.range(0)));
    vx::CurrentSection = 0;
    vx::LoadAllSections(QStringLiteral("1"));
    vx::FrmMain->resize(1024, 768);
    vx::FrmMain->show();
    QCoreApplication::processEvents();
    const int column = actionColumn(a);
    if (column < 0)
        return fail(state, "the car section has no column for this action");
    // The action's SELECT, run once on the floor's connection before any
    // run is timed, as the program has run its own.
    act(a, column, true);
    const QString select = vx::SectionSelectSql(0);
    ConnectionFloor open(d.db(), ConnectionFloor::Kind::Reload);
    ConnectionFloor readers(d.db(), ConnectionFloor::Kind::Plain);
    ConnectionFloor serialized(d.db(), ConnectionFloor::Kind::Serialized);
    if (open.ms(select) < 0 || readers.ms(select) < 0 || serialized.ms(select) < 0)
        return fail(state, "the SELECT failed on the floor's connection");
    // The program and the floors in turns, each run right after the other's:
    // all warm, on the same machine state. No process is started between
    // them.
    std::vector<double> program, stepped, steppedReaders, steppedSerialized;
    qint64 rows = -1;
    for (auto _ : state) {
        state.PauseTiming();
        act(a, column, false);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        act(a, column, true);
        program.push_back(msSince(t0));
        state.PauseTiming();
        rows = vx::SectionRows[0].size();
        if (vx::SectionSelectSql(0) != select)
            return fail(state, "the action ran another SELECT than the first time");
        stepped.push_back(open.ms(select));
        steppedReaders.push_back(readers.ms(select));
        steppedSerialized.push_back(serialized.ms(select));
        state.ResumeTiming();
    }
    // The section left as it was found: no filter, no search, no sort.
    act(a, column, a == Action::IdFilterCleared);
    vx::FrmMain->hide();
    const bool narrows = a != Action::Sort && a != Action::IdFilterCleared;
    if (rows <= 0 || (narrows && rows >= d.ads) || (!narrows && rows != d.ads))
        return fail(state, QString("the action left %1 of %2 ads").arg(rows).arg(d.ads));
    for (const auto* v : {&stepped, &steppedReaders, &steppedSerialized})
        for (double ms : *v)
            if (ms <= 0)
                return fail(state, "the SELECT failed on the floor's connection");
    // The shell in a fresh process, after the turns: it starts a process for
    // a query of a few milliseconds, so the SELECT stepped on the plain
    // connection is the floor the targets use.
    std::vector<double> shell, query;
    for (size_t i = 0; i < program.size(); ++i) {
        double q = 0;
        shell.push_back(shellMs(d.db(), {select}, nullptr, &q));
        query.push_back(q);
        if (shell.back() <= 0)
            return fail(state, "the sqlite3 shell failed");
    }
    const qint64 shellRows = shellCount(d.db(), select);
    if (shellRows != rows)
        return fail(state, QString("the grid has %1 rows, the shell %2").arg(rows).arg(shellRows));
    state.counters["rows"] = double(rows);
    report(state, "program", program, "stepped", stepped);
    report(state, "program", program, "readers", steppedReaders);
    report(state, "program", program, "serialized", steppedSerialized);
    report(state, "program", program, "shell", shell);
    state.counters["shell_query_ms"] = median(query);
}

// ---- 3. start-up ----

// The UTF-8 bytes of every text the grids show.
double shownTextBytes()
{
    qint64 bytes = 0;
    for (int k = 0; k < vx::SectionCount; ++k)
        for (const QStringList& row : vx::SectionRows[k])
            for (int c = 0; c + 1 < vx::ColumnConverts[k].size(); ++c)
                bytes += vx::CellDisplayText(k, c, row.value(c)).toUtf8().size();
    return double(bytes);
}

// The shipped program from its start to its first idle turn after the
// start-up (shown, enabled, grids filled), against a bare Qt widgets window
// to its first idle turn, in its own small program, plus the shell running
// the grids' SELECTs. Memory: the peak of each process; the floor adds the
// UTF-8 text of the shown cells to the bare window's.
// Keeps this process and the processes it starts on one processor (the
// first it may use) while it lives; the processors it had afterwards.
class OneProcessor {
public:
    explicit OneProcessor(bool on)
    {
        if (!on || sched_getaffinity(0, sizeof(m_before), &m_before) != 0)
            return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_before)) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                m_pinned = sched_setaffinity(0, sizeof(one), &one) == 0;
                break;
            }
    }
    ~OneProcessor()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof(m_before), &m_before);
    }
    bool pinned() const { return m_pinned; }

private:
    cpu_set_t m_before {};
    bool m_pinned = false;
};

void BM_StartUp(benchmark::State& state)
{
    BenchData& d = data(int(state.range(0)));
    // The second argument: 1 runs the program and its floor on one processor.
    const OneProcessor one(state.range(1) == 1);
    if (state.range(1) == 1 && !one.pinned())
        return fail(state, "the start-up could not be kept on one processor");
    vx::LoadAllSections(QStringLiteral("1"));
    const double textBytes = shownTextBytes();
    const QStringList selects = loadSelects();
    const QString program = stageProgram(d.folder());
    if (program.isEmpty())
        return fail(state, "the program folder could not be staged");
    std::vector<double> programMs, bare, shell, floor;
    long programKb = 0, bareKb = 0, hugeKb = 0;
    for (auto _ : state) {
        if (!noteCleanClose(d))
            return fail(state, "the clean close could not be noted");
        const ChildResult p = runProcess(program, {});
        const ChildResult b = runProcess(QStringLiteral(VX_BARE_WINDOW), {});
        if (!p.error.isEmpty())
            return fail(state, p.error);
        if (!b.error.isEmpty())
            return fail(state, b.error);
        if (p.peakKb <= 0 || b.peakKb <= 0)
            return fail(state, "a start-up did not report its memory");
        // The shown section's grid has all its ads (or its blank row).
        if (p.rows < qint64(d.ads))
            return fail(state, QString("the program started with %1 rows in its grid").arg(p.rows));
        const double s = shellMs(d.db(), selects);
        if (s <= 0)
            return fail(state, "the sqlite3 shell failed");
        programMs.push_back(p.ms);
        bare.push_back(b.ms);
        shell.push_back(s);
        floor.push_back(b.ms + s);
        programKb = std::max(programKb, p.peakKb);
        hugeKb = std::max(hugeKb, p.hugeKb);
        bareKb = std::max(bareKb, b.peakKb);
    }
    const double floorMb = bareKb / 1024.0 + textBytes / (1024.0 * 1024.0);
    state.counters["ads"] = double(d.ads) * vx::SectionCount;
    cpu_set_t usable;
    CPU_ZERO(&usable);
    sched_getaffinity(0, sizeof(usable), &usable);
    state.counters["processors"] = one.pinned() ? 1 : CPU_COUNT(&usable);
    report(state, "program", programMs, "floor", floor);
    state.counters["bare_ms"] = median(bare);
    state.counters["bare_min_ms"] = minimum(bare);
    state.counters["shell_ms"] = median(shell);
    state.counters["program_mb"] = programKb / 1024.0;
    // The heap's space ahead in huge pages (0 where the system has none).
    state.counters["program_huge_mb"] = hugeKb / 1024.0;
    state.counters["bare_mb"] = bareKb / 1024.0;
    state.counters["text_mb"] = textBytes / (1024.0 * 1024.0);
    state.counters["mem_ratio"] = programKb / 1024.0 / floorMb;
}

// The start-up with a record of the sending of many acceptances beside the
// database (`record_ms`), all taken by it as a long-used program leaves them
// (the start leaves the record as it is: the same file is lent to each),
// against the same start with an empty record of the same database
// (`none_ms`), in turns; `nofile_ms` beside them is the start that finds no
// record at all and makes one. The start meets the record with the database:
// what it reads of it must not grow with the acceptances the database took.
// Beside the wall times, the CPU time of each start (`*_cpu_ms`), and the
// meeting itself (MeetSendRecordAtStart, what the start does with the record)
// run in this process on the same records (`meet_ms`, `meet_none_ms`).
constexpr int RecordAcceptances = 200000;
constexpr double RecordAllowanceMs = 5;

void BM_StartUpRecord(benchmark::State& state)
{
    BenchData& d = data(int(state.range(0)));
    const QString program = stageProgram(d.folder());
    if (program.isEmpty())
        return fail(state, "the program folder could not be staged");
    // The record the other start-ups left is put back at the end.
    const QString placed = vx::TSendRecord::PathOf(d.db());
    vxbench::RecordTemplates records(d.fx->dm.DB1, d.folder() + QStringLiteral("/bench-records"));
    records.keepFound();
    struct PutBack {
        vxbench::RecordTemplates& records;
        ~PutBack()
        {
            records.place(QString());
            records.putBackFound();
        }
    } putBack {records};
    QString why;
    const QString empty = records.make(0, 1, &why);
    const QString full = empty.isEmpty() ? QString() : records.make(RecordAcceptances, 1, &why);
    if (full.isEmpty())
        return fail(state, "the record of the sending was not made: " + why);
    enum Turn { Full, Empty, NoFile };
    const char* const names[] = {"a full record", "an empty record", "no record"};
    std::vector<double> ms[3], cpu[3], meet[2];
    // The start took the record as its database's: nothing set aside, no
    // message, no acceptance dropped.
    const auto setAside = [&] {
        return QDir(QFileInfo(placed).path()).entryList({QFileInfo(placed).fileName() + QStringLiteral(".*")});
    };
    int turn = 0;
    for (auto _ : state) {
        // The two records swap places each turn, each as often right after
        // the start that made a record (which leaves writes of its own).
        for (int k = 0; k < 3; ++k) {
            const Turn t = k == 2 ? NoFile : Turn((turn + k) % 2);
            if (!noteCleanClose(d))
                return fail(state, "the clean close could not be noted");
            const QString& lent = t == Full ? full : empty;
            if (t == NoFile ? !records.place(QString()) : !records.lend(lent))
                return fail(state, "the record could not be put beside the database");
            const ChildResult p = runProcess(program, {});
            if (!p.error.isEmpty())
                return fail(state, p.error + " with " + names[t]);
            if (p.rows < qint64(d.ads))
                return fail(state, QString("the program started with %1 rows in its grid with %2").arg(p.rows).arg(names[t]));
            if (!setAside().isEmpty())
                return fail(state, QString("the start set aside %1").arg(names[t]));
            if (t == Full && ms[t].empty() && records.placedAcceptances() != RecordAcceptances)
                return fail(state, "the start changed the record's acceptances");
            ms[t].push_back(p.ms);
            cpu[t].push_back(p.cpuMs);
            if (t == NoFile)
                continue;
            // What the start does with the record, here, on the same file.
            vxtest::ScriptedMessages boxes;
            const auto t0 = Clock::now();
            vx::MeetSendRecordAtStart(d.fx->dm.DB1, false);
            meet[t].push_back(msSince(t0));
            if (!boxes.shown.isEmpty() || !setAside().isEmpty())
                return fail(state, QString("the meeting with %1 told: %2").arg(names[t], boxes.texts().join(" | ")));
            records.takeBack(lent);
        }
        ++turn;
    }
    state.counters["ads"] = double(d.ads) * vx::SectionCount;
    state.counters["acceptances"] = RecordAcceptances;
    state.counters["record_mb"] = QFileInfo(full).size() / (1024.0 * 1024.0);
    state.counters["record_ms"] = median(ms[Full]);
    state.counters["record_min_ms"] = minimum(ms[Full]);
    state.counters["none_ms"] = median(ms[Empty]);
    state.counters["none_min_ms"] = minimum(ms[Empty]);
    state.counters["nofile_ms"] = median(ms[NoFile]);
    state.counters["nofile_min_ms"] = minimum(ms[NoFile]);
    state.counters["record_extra_ms"] = median(ms[Full]) - median(ms[Empty]);
    state.counters["record_extra_min_ms"] = minimum(ms[Full]) - minimum(ms[Empty]);
    // Each turn's difference, so that a load that comes and goes over the
    // turns weighs on neither side.
    std::vector<double> paired, pairedCpu;
    for (size_t i = 0; i < ms[Full].size() && i < ms[Empty].size(); ++i) {
        paired.push_back(ms[Full][i] - ms[Empty][i]);
        pairedCpu.push_back(cpu[Full][i] - cpu[Empty][i]);
    }
    state.counters["record_extra_paired_ms"] = median(paired);
    state.counters["record_cpu_extra_paired_ms"] = median(pairedCpu);
    state.counters["allowance_ms"] = RecordAllowanceMs;
    state.counters["record_cpu_ms"] = median(cpu[Full]);
    state.counters["none_cpu_ms"] = median(cpu[Empty]);
    state.counters["nofile_cpu_ms"] = median(cpu[NoFile]);
    state.counters["record_cpu_extra_ms"] = median(cpu[Full]) - median(cpu[Empty]);
    state.counters["record_cpu_extra_min_ms"] = minimum(cpu[Full]) - minimum(cpu[Empty]);
    state.counters["meet_ms"] = median(meet[Full]);
    state.counters["meet_none_ms"] = median(meet[Empty]);
    state.counters["meet_extra_ms"] = median(meet[Full]) - median(meet[Empty]);
}

// The start-up's look at the database file: the short look after a clean
// close (`short_ms`) against the whole reading after a run that did not end
// cleanly (`whole_ms`), each in turns with the other.
void BM_DatabaseCheck(benchmark::State& state)
{
    BenchData& d = data(int(state.range(0)));
    std::vector<double> shortLook, whole;
    for (auto _ : state) {
        // As a clean close leaves the file: its log copied in and emptied.
        d.fx->dm.DB1.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        vx::NoteCleanClose(d.db());
        auto t0 = Clock::now();
        const vx::DbFileCheck quick = vx::CheckDatabaseFile(d.db(), 2000);
        shortLook.push_back(msSince(t0));
        vx::ForgetCleanClose(d.db());
        t0 = Clock::now();
        const vx::DbFileCheck full = vx::CheckDatabaseFile(d.db(), 2000);
        whole.push_back(msSince(t0));
        if (quick.state != vx::DbFileState::Sound || full.state != vx::DbFileState::Sound)
            return fail(state, "the database did not pass its check: " + quick.detail + full.detail);
    }
    state.counters["ads"] = double(d.ads) * vx::SectionCount;
    state.counters["file_mb"] = QFileInfo(d.db()).size() / (1024.0 * 1024.0);
    report(state, "short", shortLook, "whole", whole);
}

// ---- 5. the grid drawn page by page ----

QAbstractItemView* carGrid()
{
    if (!vx::FrmMain)
        return nullptr;
    return vx::FrmMain->findChild<QAbstractItemView*>(vx::SectionPrefixes[0] + QStringLiteral("Grid"));
}

// The floor of the drawing: a plain table view of the same texts, columns
// and size.
class PlainModel : public QAbstractTableModel {
public:
    explicit PlainModel(const QAbstractItemModel& from)
    {
        for (int r = 0; r < from.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < from.columnCount(); ++c)
                row << from.index(r, c).data().toString();
            m_rows << row;
        }
        m_columns = from.columnCount();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_rows[index.row()][index.column()]) : QVariant();
    }

private:
    QVector<QStringList> m_rows;
    int m_columns = 0;
};

// Every page of the view's rows drawn once; the number of pages.
qint64 drawPages(QAbstractItemView* view)
{
    qint64 pages = 0;
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(0);
    for (;;) {
        view->viewport()->grab();
        ++pages;
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + std::max(bar->pageStep(), 1));
    }
    return pages;
}

void BM_DrawGridPages(benchmark::State& state)
{
    BenchData& d = data(int(state.range(0)));
    // A photo on every row, each a real picture file in the section's folder.
    const QByteArray picture = vx::jpeg::encode(QImage(QSize(640, 480), QImage::Format_RGB32), 80);
    d.fx->folder.sql(QString("UPDATE %1 SET photo = 'p' || id || '.jpg'").arg(vx::SectionTables[0]));
    const auto ids = d.fx->dm.DB1.select(QString("SELECT id FROM %1").arg(vx::SectionTables[0]));
    for (const auto& id : ids->data)
        d.fx->folder.writeFile(QString(vx::PhotoFolders[0]).replace('\\', '/') + "p" + id.value(0).toString() + ".jpg",
            picture);
    vx::CurrentSection = 0;
    vx::LoadAllSections(QStringLiteral("1"));
    QWidget* window = vx::FrmMain;
    window->resize(1024, 768);
    window->show();
    QCoreApplication::processEvents();
    QAbstractItemView* grid = carGrid();
    if (!grid || !grid->model())
        return fail(state, "no grid of the car section");
    // The floor: the same texts in a plain view of the grid's size and columns.
    PlainModel plainModel(*grid->model());
    QTableView plain;
    plain.setModel(&plainModel);
    plain.verticalHeader()->hide();
    plain.verticalHeader()->setDefaultSectionSize(20);
    plain.setWordWrap(false);
    for (int c = 0; c < plainModel.columnCount(); ++c)
        plain.setColumnWidth(c, static_cast<QTableView*>(grid)->columnWidth(c));
    plain.setVerticalScrollBarPolicy(grid->verticalScrollBarPolicy());
    plain.setHorizontalScrollBarPolicy(grid->horizontalScrollBarPolicy());
    plain.resize(grid->size());
    plain.show();
    QCoreApplication::processEvents();

    const int jpegBefore = vx::jpeg::decodeCount();
    const int thumbsBefore = vx::thumbs::decodeCount();
    qint64 pages = 0, plainPages = 0;
    std::vector<double> program, floor;
    for (auto _ : state) {
        auto t0 = Clock::now();
        pages = drawPages(grid);
        program.push_back(msSince(t0));
        state.PauseTiming();
        t0 = Clock::now();
        plainPages = drawPages(&plain);
        floor.push_back(msSince(t0));
        state.ResumeTiming();
    }
    const int decodes = vx::jpeg::decodeCount() - jpegBefore;
    const int thumbnails = vx::thumbs::decodeCount() - thumbsBefore;
    plain.hide();
    window->hide();
    d.fx->folder.sql(QString("UPDATE %1 SET photo = CASE WHEN id % 4 = 0 THEN '' ELSE 'p' || id || '.jpg' END")
                         .arg(vx::SectionTables[0]));
    state.counters["pages"] = double(pages);
    state.counters["plain_pages"] = double(plainPages);
    state.counters["program_ms"] = median(program);
    state.counters["plain_ms"] = median(floor);
    state.counters["ratio"] = median(program) / median(floor);
    state.counters["photo_decodes"] = decodes;
    state.counters["thumbnail_reads"] = thumbnails;
    if (decodes != 0 || thumbnails != 0)
        return fail(state, QString("painting the grid decoded %1 photos").arg(std::max(decodes, thumbnails)));
}

void registerAll()
{
    benchmark::RegisterBenchmark("StartUp", BM_StartUp)->Args({0, 0})->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("StartUpRecord", BM_StartUpRecord)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(30);
    for (int ads : {5000, 20000}) {
        benchmark::RegisterBenchmark("FillAllGrids", BM_FillAllGrids)->Arg(ads)->Unit(benchmark::kMillisecond)->Iterations(5);
        const std::pair<const char*, Action> actions[] = {{"TextFilter", Action::TextFilter},
            {"ListFilter", Action::ListFilter}, {"IdFilter", Action::IdFilter},
            {"IdFilterCleared", Action::IdFilterCleared}, {"CyrillicSearch", Action::CyrillicSearch},
            {"HeaderSort", Action::Sort}};
        for (const auto& [name, a] : actions)
            benchmark::RegisterBenchmark(name, BM_SectionAction, a)->Arg(ads)->Unit(benchmark::kMillisecond)->Iterations(5);
        benchmark::RegisterBenchmark("StartUp", BM_StartUp)->Args({ads, 0})->Unit(benchmark::kMillisecond)->Iterations(5);
        if (ads == 5000) {
            benchmark::RegisterBenchmark("StartUp", BM_StartUp)->Args({ads, 1})->Unit(benchmark::kMillisecond)->Iterations(5);
            benchmark::RegisterBenchmark("StartUpRecord", BM_StartUpRecord)->Arg(ads)->Unit(benchmark::kMillisecond)->Iterations(30);
        }
        benchmark::RegisterBenchmark("DatabaseCheck", BM_DatabaseCheck)->Arg(ads)->Unit(benchmark::kMillisecond)->Iterations(5);
        benchmark::RegisterBenchmark("DrawGridPages", BM_DrawGridPages)->Arg(ads)->Unit(benchmark::kMillisecond)->Iterations(3);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && QByteArray(argv[1]) == "--vx-child" && QByteArray(argv[2]) == "clean-close") {
        vx::NoteCleanClose(QString::fromLocal8Bit(argv[3]));
        return 0;
    }
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--vx-child") {
        const QByteArray mode = argv[2];
        const QString folder = QString::fromLocal8Bit(argv[3]);
        if (mode == "first-load")
            firstLoadChild(folder);
        return 2;
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dataSlot().reset(); // the window and the test folder go before the application
    return 0;
}
