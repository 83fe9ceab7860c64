#pragma once
// The update of the reference tables from the gate, without a window: the
// table list, the request, the answer reader, the applier of the gate's
// statements and the run over all tables. The update window and the
// benchmarks drive it alike.
//
// The gate's statements are untrusted text. Each line is prepared on its own
// under an authorizer that lets through only INSERT, UPDATE and DELETE of the
// reference tables of the list (and reads of them); a line must be exactly
// one statement that writes one of them. What a line may cost is bounded
// too: no value or row it makes may pass HandbookApplier::ValueLimit, and it
// is ended once it has taken the line budget of processor time. So is a whole
// run: its lines together may take the run budget of processor time, and the
// lines of one table may grow the database by GrowthLimit bytes. The whole
// run is one transaction: a refused or failing line, or one past a bound,
// rolls every table back.
#include "mainwindow/MyDialogs.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace vx {

class Database;

// One reference table of the update.
struct HandbookTable {
    QString name;
    QString caption; // shown while it is updated, with its double quotes
};

// The 36 tables in the order of the update.
const std::vector<HandbookTable>& HandbookTables();
// The caption of a table of the list; empty for any other name.
QString HandbookCaption(const QString& table);
// Whether the name is one of the list's tables (names compare without regard
// to case, as the database's do).
bool IsHandbookTable(const QString& name);

// "&fields[]=" and the name of every column of the table, in column order,
// as "pragma table_info" lists them; empty for a table the database lacks.
QString HandbookFieldList(Database& db, const QString& table);
// [HANDBOOK] UPDATE_PATH; when missing or empty, the gate's default
// GateHost() + "/vqoffline/gate.php?".
QString HandbookBaseAddress();
// The request of one table; nothing in it is URL-encoded.
QString HandbookRequestAddress(const QString& base, const QString& table, const QString& fields);

// A decoded answer: base64 of Windows-1251 text, lines ended by CR LF, LF
// or CR.
struct HandbookBlock {
    QStringList lines;
    int start = 0; // the last line that reads "@data_start" in any case; 0 when none
    int end = 0;   // the last line that is exactly "@data_end"; 0 when none
    // The lines strictly between start and end; none unless end > start.
    QStringList data() const;
};
HandbookBlock ReadHandbookBlock(const QByteArray& answer);
// The gate writes a double quote inside a value as \" : every backslash
// before a double quote becomes, with that quote, two double quotes.
QString HandbookStatement(const QString& line);

// Why a line of the data was not applied.
struct HandbookFailure {
    int line = 0;   // 1-based, among the data lines
    QString reason; // the database's error, "недопустимая команда", or a bound's reason below
};

// The reasons of a line ended by a bound: the line budget, the run budget,
// the table's growth.
extern const QString LineTooLong;
extern const QString RunTooLong;
extern const QString TableTooLarge;

// Runs data lines of the gate on the connection.
class HandbookApplier {
public:
    // The largest value or row a line may make, in bytes. A reference value
    // is a name or a short code: the longest in the shipped tables has 47
    // bytes, and even written as numeric character references a name stays
    // under a kilobyte. Past the limit the line fails ("string or blob too
    // big"), so a line cannot make the program hold gigabytes.
    static constexpr int ValueLimit = 1 << 20;
    // The processor time of this thread that one line may take. A real line
    // runs in microseconds; one that joins tables to make millions of rows
    // is ended here. Processor time, not the clock: a busy machine or a
    // slow disk never ends a real line.
    static constexpr std::chrono::milliseconds LineBudget{1000};
    // The processor time the lines of a whole run may take, every table
    // together. A real run takes far less: the shipped tables a few
    // milliseconds, a table of 100,000 lines about a second. Lines that each
    // stay within the line budget end here, not hours later.
    static constexpr std::chrono::milliseconds RunBudget{60000};
    // The bytes by which the lines of one table may grow the database. The
    // largest shipped table, s_marks, holds 25 rows in a page of 4 KiB; a
    // table of 100,000 car models grows it by about 11 MB. The database is
    // in write-ahead logging: what the run writes goes first to the log
    // beside the file, one copy of each page it changes or adds, so the log
    // of a run is bounded as well (the pages of the tables it rewrites and
    // the growth); the file itself grows only when the run is committed. The
    // program's connection cuts the log back to a few MB when it is next
    // started over.
    static constexpr qint64 GrowthLimit = qint64(128) << 20;

    explicit HandbookApplier(Database& db, std::chrono::milliseconds budget = LineBudget)
        : m_db(db)
        , m_budget(budget)
    {
    }

    // Looked at before each line, after its progress call: once set, no
    // further line runs; apply() then reports no failure and stopped() is
    // true.
    const std::atomic<bool>* stop = nullptr;
    // The processor time the lines may still take; apply() counts it down.
    std::chrono::nanoseconds runLeft = RunBudget;
    // The bytes by which the lines of one apply() may grow the database.
    qint64 growthLimit = GrowthLimit;

    // Called before each line with its index among the data lines.
    using Progress = std::function<void(int index)>;
    // Runs the lines in order; blank lines and "BEGIN …", "COMMIT", "END"
    // lines are skipped. Stops at the first line refused, failing or past a
    // bound, and at the stop flag; the lines before it stay applied (the
    // caller's transaction decides).
    std::optional<HandbookFailure> apply(const QStringList& data, const Progress& progress = {});
    // Whether the last apply() ended at the stop flag.
    bool stopped() const { return m_stopped; }

private:
    Database& m_db;
    std::chrono::milliseconds m_budget;
    bool m_stopped = false;
};

// Calls a progress function at most once every intervalMs (and always for the
// first call), so that a window moves its gauge and lets its events run
// without doing so for every statement.
class ProgressThrottle {
public:
    ProgressThrottle(std::function<void(int)> show, int intervalMs = 30);
    void operator()(int index);

private:
    std::function<void(int)> m_show;
    int m_interval;
    QElapsedTimer m_clock;
};

// What a run shows, and the events it lets run. Every step has a default
// that does nothing.
class HandbookView {
public:
    virtual ~HandbookView() = default;
    virtual void status(const QString& /*text*/) {}
    virtual void gaugeShown(bool /*shown*/) {}
    virtual void gaugeRange(int /*max*/) {}
    virtual void gaugeValue(int /*value*/) {}
    // The decoded answer of the current table (empty: cleared).
    virtual void answer(const QStringList& /*lines*/) {}
    // The first answer has been read: the window may now be closed.
    virtual void answerRead() {}
    virtual void message(const QString& /*text*/, TMsgDlgType /*type*/) {}
    // Lets pending events run between steps (the close button may run here).
    virtual void processEvents() {}
    // The progress of the statements of one table; the index of the line.
    virtual void progress(int index) { gaugeValue(index); }
    // Runs about every few tens of ms while a request is pending; empty: the
    // request waits without it.
    virtual std::function<void()> heartbeat() { return {}; }
};

// One update of the reference tables.
class HandbookUpdate {
public:
    HandbookUpdate(Database& db, HandbookView& view) : m_db(db), m_view(view) {}

    // Updates the tables of the list in order while the stop flag is clear,
    // as one transaction: kept when the run ends complete or stopped (the
    // tables done keep their rows), rolled back whole when a line is refused
    // or fails, or the database fails; then the stop flag is set and the
    // "_download" marks set in the run read "0" again.
    void UpdateAllHandbooks();
    // One table (inside the run's transaction).
    void UpdateHandbook(const QString& table);

    // Set by an empty answer, by a refused run, or from outside (the stop and
    // close buttons); no further table is updated. Set while a table is under
    // way (its requests, or between its lines), it ends the table there and
    // leaves it as it was.
    std::atomic<bool> stop{false};
    // The bounds of a run: the processor time of a line and of the whole
    // run, and the bytes by which one table may grow the database.
    std::chrono::milliseconds lineBudget = HandbookApplier::LineBudget;
    std::chrono::milliseconds runBudget = HandbookApplier::RunBudget;
    qint64 growthLimit = HandbookApplier::GrowthLimit;
    // The caption of the table being updated.
    QString caption;
    // The failure of the last run, when it was rolled back.
    std::optional<HandbookFailure> failure;

private:
    Database& m_db;
    HandbookView& m_view;
    QStringList m_marked; // tables whose mark the run set to "1"
    std::chrono::nanoseconds m_runLeft = HandbookApplier::RunBudget; // of the run under way
};

// The message of a run rolled back at a line of a table.
QString HandbookRefusalText(const QString& caption, const HandbookFailure& failure);

} // namespace vx
