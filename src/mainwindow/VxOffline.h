#pragma once
// The program entry: settings, single instance, splash, windows, database,
// then the message loop, and the release of the lock at the end.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace vx {

class DailyBackup;
class InstanceLock;
struct OtherDatabase;
struct PlaceRefusal;
class TDtModMain;
class TFrmMain;
class TSplash;

// The start uses another database than the last start of this program
// folder, or than the folder's own: the one it uses, the other (Paths.h),
// the program folder, and whether the data is kept apart from it now.
QString OtherDatabaseText(const QString& used, const OtherDatabase& other, const QString& programFolder, bool apart);

class ProgramEntry {
public:
    enum class Stage {
        SkinMissing,     // no skin file: no window at all
        AlreadyRunning,  // another instance holds the lock
        SkinRefused,     // the skin could not be used: message shown
        NoDatabase,      // the database file is missing: message shown
        DatabaseInUse,   // another program holds the database: message shown
        DatabaseDamaged, // the database file does not read whole: message shown
        DatabaseUnusable, // the database cannot be read or written for another reason: message shown
        Ready,           // the main window is ready for the loop
    };

    ProgramEntry();
    ~ProgramEntry();

    // Everything before the message loop.
    Stage start();
    // Shows the main window and runs the loop, then makes the copy of the
    // day when none was made yet; returns the exit status.
    int exec();
    // The exit status for a start that stopped at the given stage.
    static int exitStatus(Stage stage);

    TFrmMain* mainWindow() const { return m_main.get(); }
    TDtModMain* dataModule() const { return m_dm.get(); }
    // The copy of the day's database; null until the database is open.
    DailyBackup* dailyBackup() const { return m_backup.get(); }
    const QString& stopReason() const { return m_reason; }

private:
    void releaseLock();

    QString m_switch;
    QString m_reason;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<TDtModMain> m_dm;
    std::unique_ptr<TFrmMain> m_main;
    std::unique_ptr<DailyBackup> m_backup;
};

// The warning of a start that found no private place for its lock: which
// folders were refused, and why.
QString UnguardedStartText(const QList<PlaceRefusal>& refusals);

// SIGTERM and SIGINT close the program the way the window system's close
// does, so the state is stored as on any other exit. Open modal windows are
// closed first; one that finishes something before it closes (the send
// dialog stops its sending, waits for the ad in flight and writes back what
// the gate answered) is waited for; then the main window closes. A second
// signal meanwhile only repeats the request. One instance at a time.
class SignalClose : public QObject {
public:
    explicit SignalClose(ProgramEntry& entry);
    ~SignalClose() override; // the previous signal handlers return

    // Routes SIGTERM and SIGINT here; false when that is not possible.
    bool install();
    // What a signal runs.
    void closeProgram();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step();

    ProgramEntry& m_entry;
    QPointer<QWidget> m_waitingFor;
    bool m_installed = false;
};

// Delivers one event of the message loop. An exception that escapes the
// command it runs ends that command with the error box; the program goes on.
bool DeliverGuarded(const std::function<bool()>& deliver);

// "--version" and "--help" (or "-h") are answered on standard output before
// any window or display is touched; the exit status then, or -1 for a start.
int AnswerOnTerminal(int argc, char** argv);

// main(): the whole program run (after AnswerOnTerminal).
int RunProgram(int argc, char** argv);

} // namespace vx
