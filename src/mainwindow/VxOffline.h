#pragma once
// The program entry: settings, single instance, splash, windows, database,
// then the message loop, and the release of the lock at the end.
#include <QString>
#include <functional>
#include <memory>

namespace vx {

class InstanceLock;
class TDtModMain;
class TFrmMain;
class TSplash;

class ProgramEntry {
public:
    enum class Stage {
        SkinMissing,    // no skin file: no window at all
        AlreadyRunning, // another instance holds the lock
        SkinRefused,    // the skin could not be used: message shown
        NoDatabase,     // the database file is missing: message shown
        Ready,          // the main window is ready for the loop
    };

    ProgramEntry();
    ~ProgramEntry();

    // Everything before the message loop.
    Stage start();
    // Shows the main window and runs the loop; returns the exit status.
    int exec();
    // The exit status for a start that stopped at the given stage.
    static int exitStatus(Stage stage);

    TFrmMain* mainWindow() const { return m_main.get(); }
    TDtModMain* dataModule() const { return m_dm.get(); }
    const QString& stopReason() const { return m_reason; }

private:
    void releaseLock();

    QString m_switch;
    QString m_reason;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<TDtModMain> m_dm;
    std::unique_ptr<TFrmMain> m_main;
};

// Delivers one event of the message loop. An exception that escapes the
// command it runs ends that command with the error box; the program goes on.
bool DeliverGuarded(const std::function<bool()>& deliver);

// main(): the whole program run.
int RunProgram(int argc, char** argv);

} // namespace vx
