// The send dialog's counts against their floors, measured in the same run, at
// 5,000 and 20,000 ads per section (70,000 and 280,000 ads; a third of them
// wait, three in four with a photo):
//  - the count of the waiting ads (CountPending: the progress table's counts
//    and the new ads per site area) against one SELECT per section, and one
//    per ad table, stepped to its end on a plain connection (and, beside it,
//    one per section on a serialized connection, the earlier floor);
//  - the time from the command ("Выгрузить в интернет") to the dialog's first
//    paint, and to its counts shown, against a bare dialog of the same size
//    shown to its first paint.
// Each pair is taken in turns, so that a busy machine slows both alike.
#include "BenchStats.h"
#include "ConnectionFloor.h"
#include "SectionBenchData.h"

#include "exchange/UnitBillingDisplay.h"
#include "exchange/UnitSendSummary.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/Windows.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using vxbench::reportBeside;
using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The time of the first paint of a widget after it was armed.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* w) { w->installEventFilter(this); }
    bool painted = false;
    Clock::time_point at;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !painted) {
            painted = true;
            at = Clock::now();
        }
        return false;
    }
};

// Lets the events run until the condition holds; false after a minute.
bool runUntil(const std::function<bool()>& done)
{
    const auto limit = Clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (Clock::now() > limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void fail(benchmark::State& state, const std::string& what)
{
    static std::string message; // the library keeps the pointer
    message = what;
    state.SkipWithError(message.c_str());
}

void BM_SendCount(benchmark::State& state)
{
    vxbench::BenchData& d = vxbench::data(int(state.range(0)));
    vxbench::ConnectionFloor open(d.db());
    vxbench::ConnectionFloor serialized(d.db(), vxbench::ConnectionFloor::Kind::Serialized);
    // The floor: what any count must read, one SELECT per section (the three
    // tyre sections share a table) and one per ad table.
    QStringList perSection, perTable;
    for (const QString& table : vx::SectionTables) {
        const QString select = "SELECT local_param, local_value, photo FROM " + table;
        perSection << select;
        if (!perTable.contains(select))
            perTable << select;
    }
    // The pages read once, as the program's are.
    open.ms(perSection);
    serialized.ms(perSection);

    // A bare dialog of the send dialog's size, shown to its first paint.
    QDialog bare;
    bare.setFixedSize(1003, 450);
    new QLabel(QStringLiteral("Передача объявлений"), &bare);
    auto barePaint = [&] {
        FirstPaint paint(&bare);
        const auto t0 = Clock::now();
        bare.show();
        const bool ok = runUntil([&] { return paint.painted; });
        const double ms = msBetween(t0, paint.at);
        bare.hide();
        QCoreApplication::processEvents();
        return ok ? ms : -1.0;
    };

    // The command opens the dialog; the runner of modal windows shows it,
    // waits for its first paint and for its counts, and closes it.
    vx::TfrmBillingDisplay* dialog = nullptr;
    Clock::time_point commanded, painted, counted;
    bool opened = false;
    vx::setModalRunner([&](QWidget* w) {
        dialog = qobject_cast<vx::TfrmBillingDisplay*>(w);
        if (!dialog)
            return 0;
        FirstPaint paint(w);
        w->show();
        opened = runUntil([&] { return paint.painted; })
            && runUntil([&] { return dialog->SendSummary && dialog->SendSummary->StatusStr() == "Готово"; });
        painted = paint.at;
        counted = Clock::now();
        w->close();
        QCoreApplication::processEvents();
        return 0;
    });
    QPushButton* command = vx::FrmMain ? vx::FrmMain->towwwBtn : nullptr;
    if (!command)
        return fail(state, "no command button");

    std::vector<double> firstPaint, shown, bareMs, count, sectionFloor, tableFloor, serializedFloor;
    int waiting = 0;
    for (auto _ : state) {
        opened = false;
        commanded = Clock::now();
        command->click();
        if (!opened)
            return fail(state, "the dialog was not painted or did not count");
        firstPaint.push_back(msBetween(commanded, painted));
        shown.push_back(msBetween(commanded, counted));
        state.PauseTiming();
        bareMs.push_back(barePaint());
        // The count alone, on the dialog shown.
        dialog->show();
        runUntil([&] { return dialog->SendSummary && dialog->SendSummary->StatusStr() == "Готово"; });
        const auto t0 = Clock::now();
        dialog->CountPending();
        count.push_back(msBetween(t0, Clock::now()));
        waiting = dialog->SendSummary->Total();
        dialog->close();
        QCoreApplication::processEvents();
        sectionFloor.push_back(open.ms(perSection));
        tableFloor.push_back(open.ms(perTable));
        serializedFloor.push_back(serialized.ms(perSection));
        state.ResumeTiming();
    }
    vx::setModalRunner(nullptr);
    for (const auto* v : {&bareMs, &sectionFloor, &tableFloor, &serializedFloor})
        for (double ms : *v)
            if (ms <= 0)
                return fail(state, "a floor failed");
    // A third of the ads wait, the tyre rows in each of their three sections.
    if (waiting <= d.ads * vx::SectionCount / 4)
        return fail(state, "the dialog counted " + std::to_string(waiting));
    state.counters["ads"] = double(d.ads) * vx::SectionCount;
    state.counters["counted"] = waiting;
    reportBeside(state, "count", count, "floor", sectionFloor);
    reportBeside(state, "count", count, "table_floor", tableFloor);
    reportBeside(state, "count", count, "serialized_floor", serializedFloor);
    reportBeside(state, "first_paint", firstPaint, "bare_paint", bareMs);
    const vxbench::MinMedian s = vxbench::minMedian(shown);
    state.counters["shown_ms"] = s.median;
    state.counters["shown_min_ms"] = s.min;
}

BENCHMARK(BM_SendCount)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
