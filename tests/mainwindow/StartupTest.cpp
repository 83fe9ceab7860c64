#include "mainwindow/FormMain.h"
#include "mainwindow/FormSelectUser.h"
#include "mainwindow/GridScroll.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Splash_Unit.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/Users.h"
#include "mainwindow/Windows.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "sections/Catalogue.h"
#include "sections/ColumnDescriptors.h"
#include "sections/DM.h"
#include "sections/DbCheck.h"
#include "sections/SectionModel.h"
#include "support/QtPrinters.h"
#include "support/OtherProgram.h"
#include "support/OtherUser.h"
#include "support/OwnerRightsOnly.h"
#include "support/ScriptedMessages.h"
#include "support/StoppedWrites.h"
#include "support/TestFolder.h"

#include "ProgramStart.h"

#include <sys/mount.h>
#include <pwd.h>
#include <fcntl.h>
#include <cstdio>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace vx;

namespace {

// No modal window may wait during these tests.
class NoModalWindows {
public:
    NoModalWindows()
    {
        setModalRunner([this](QWidget* w) {
            shown << w->objectName();
            return 2;
        });
    }
    ~NoModalWindows() { setModalRunner(nullptr); }
    QStringList shown;
};

using Clock = std::chrono::steady_clock;

// The boxes shown, and when the first one came.
class TimedMessages : public vxtest::ScriptedMessages {
public:
    int messageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        if (shown.isEmpty())
            first = Clock::now();
        return ScriptedMessages::messageDlg(message, type, buttons);
    }
    Clock::time_point first {};
};

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

using vxtest::OtherProgram;

// A database file spoilt as a disk or an interrupted copy spoils it.
// The program started on a fresh folder as a user starts it: watch gets the
// main window before it is shown, check once the first activation is done.
void startWatched(const std::function<void(TFrmMain*)>& watch, const std::function<void(TFrmMain*)>& check)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    NoModalWindows modal;
    ClearCurrentUser();
    {
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry, watch);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->StartUpOk);
        check(w);
        w->close();
    }
    ClearCurrentUser();
}

void overwriteMiddlePage(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(100);
    ASSERT_EQ(header.size(), 100);
    int pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
    if (pageSize == 1)
        pageSize = 65536;
    const qint64 pages = f.size() / pageSize;
    ASSERT_GE(pages, 3);
    QByteArray garbage(pageSize, '\0');
    for (int i = 0; i < pageSize; ++i)
        garbage[i] = char((i * 37 + 11) & 0xff);
    ASSERT_TRUE(f.seek(pages / 2 * pageSize));
    ASSERT_EQ(f.write(garbage), pageSize);
}

const QString InUseText = QStringLiteral(
    "База данных используется другой программой.\r\n"
    "Закройте ту программу и запустите Vx Offline снова. Программа будет закрыта");

// No backup copy is there to offer in its place.
QString damagedText(const QString& path)
{
    return QStringLiteral("База данных повреждена и не может быть прочитана.\r\n"
                          "Резервных копий базы данных в папке %1 нет.\r\n"
                          "Восстановите файл %2 из своей копии. Программа будет закрыта")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath() + "/backups/"), QDir::toNativeSeparators(path));
}

void cutInHalf(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.resize(f.size() / 2));
}

void empty(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.resize(0));
}

} // namespace

TEST(Startup, MissingDatabaseEndsTheProgramWithoutCreatingOne)
{
    vxtest::TestFolder folder(false);
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    vxtest::ScriptedMessages boxes;
    NoModalWindows modal;
    ProgramEntry entry;
    EXPECT_EQ(entry.start(), ProgramEntry::Stage::NoDatabase);
    EXPECT_EQ(boxes.texts(), QStringList({"Не найдена база данных. Программа будет закрыта"}));
    EXPECT_FALSE(QFileInfo::exists(folder.dbPath()));
    EXPECT_NE(ProgramEntry::exitStatus(ProgramEntry::Stage::NoDatabase), 0);
}

TEST(Startup, SkinProblems)
{
    struct Case {
        const char* what;
        QByteArray ini;
        const char* skinFile; // written when not null
        ProgramEntry::Stage stage;
        bool message;
    } cases[] = {
        {"missing skin file", "[COMMON]\nALONE_IN_THE_DARK=0\n[Path]\nSkin=Skins\\none\\skin.ini\n", nullptr,
            ProgramEntry::Stage::SkinMissing, false},
        {"upper-case extension", "[COMMON]\nALONE_IN_THE_DARK=0\n[Path]\nSkin=Skins\\other\\skin.INI\n",
            "Skins/other/skin.INI", ProgramEntry::Stage::SkinRefused, true},
        {"other extension", "[COMMON]\nALONE_IN_THE_DARK=0\n[Path]\nSkin=Skins\\other\\skin.txt\n",
            "Skins/other/skin.txt", ProgramEntry::Stage::SkinRefused, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", c.ini);
        if (c.skinFile)
            folder.writeFile(c.skinFile, folder.readFile("Skins/first/skin.ini"));
        vxtest::ScriptedMessages boxes;
        NoModalWindows modal;
        ProgramEntry entry;
        EXPECT_EQ(entry.start(), c.stage);
        EXPECT_NE(ProgramEntry::exitStatus(c.stage), 0);
        EXPECT_EQ(boxes.texts().contains(
                      "Файл графической оболочки поврежден, либо отсутствует.\r\nПродолжение программы не возможно."),
            c.message);
        EXPECT_EQ(folder.scalar("select count(*) from users"), "0"); // the database was never touched
    }
}

TEST(Startup, FirstStartAndClose)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    folder.sql("DELETE FROM def WHERE name = 'active_vol'");
    // The traffic logs of the last run go; the others stay.
    const char* logs[] = {"xml_log.txt", "send_log.txt", "billing_log.txt", "socket_log.txt", "sq_log.txt",
        "handbook_log.txt"};
    for (const char* log : logs)
        folder.writeFile(log, "old");
    vxtest::ScriptedMessages boxes;
    NoModalWindows modal;
    ClearCurrentUser();
    {
        ProgramEntry entry;
        ASSERT_EQ(entry.start(), ProgramEntry::Stage::Ready);
        TFrmMain* w = entry.mainWindow();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(folder.exists(logs[i]), i >= 4) << logs[i];
        EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d\\d$").match(w->BuildDate).hasMatch())
            << w->BuildDate.toStdString();
        EXPECT_EQ(w->windowTitle(), "Vx Offline 3.2.8");
        EXPECT_GE(w->minimumWidth(), 790);
        w->show();
        w->FormActivate();
        EXPECT_TRUE(w->StartUpOk);
        EXPECT_TRUE(w->UserEnter);
        EXPECT_EQ(CurUserLogin, "1");
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("|").toStdString();
        EXPECT_FALSE(folder.scalar("select value_ from def where name = 'id_disk'").isEmpty());
        EXPECT_TRUE(folder.readFile("VxOffline.ini").contains("DISPATHER_PATH=http://127.0.0.1:8080/vxgate/gate.php?for=vxoffline&object=links&ver="));
        EXPECT_EQ(InfoGet("CONNECT", "Timeout", "-1"), "0");
        // Only the main window is on screen: nothing of the hidden dialogs
        // (such as a field preview) shows while the start fills their lists.
        QStringList others;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != w && top->isVisible())
                others << top->objectName() + QLatin1Char(' ') + top->metaObject()->className();
        EXPECT_TRUE(others.isEmpty()) << others.join(", ").toStdString();
        w->close();
    }
    // The first close ever stores "0".
    EXPECT_EQ(folder.scalar("select value_ from def where name = 'active_vol'"), "0");
    ClearCurrentUser();
}

TEST(Startup, FailedLoginClosesTheProgram)
{
    struct Case {
        const char* what;
        const char* sql;
        bool logged; // the error went to "sq_log.txt" and was shown
        bool internalError = false;
    } cases[] = {
        {"users without an id column", "DROP TABLE users; CREATE TABLE users (login TEXT, pass TEXT);"
                                       "INSERT INTO users VALUES ('a', 'x'), ('b', 'y');", false, true},
        {"unreadable users", "DROP TABLE users; CREATE TABLE users (id INTEGER PRIMARY KEY, pass TEXT);"
                             "INSERT INTO users (pass) VALUES ('a'), ('b');", true},
        {"cancelled selection", "INSERT INTO users (login, pass) VALUES ('a', 'x'), ('b', 'y');", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        folder.sql(c.sql);
        vxtest::ScriptedMessages boxes;
        NoModalWindows modal; // the user-selection window answers "Отмена"
        ClearCurrentUser();
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->StartUpOk);
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(CurUserId.isEmpty());
        EXPECT_EQ(folder.readFile("sq_log.txt").contains("no such column: login"), c.logged);
        EXPECT_EQ(!boxes.shown.isEmpty() && boxes.shown.first().type == ftError, c.logged);
        EXPECT_EQ(boxes.texts().contains(
                      "Возникла внутренняя ошибка в программе \"\"Vx Offline\"\".\r\nПрограмма может работать некорректно."),
            c.internalError);
        EXPECT_EQ(folder.scalar("select count(*) from users"), "2"); // no user was created
    }
}

TEST(Startup, ChosenUserWithoutTheViewRightClosesTheProgram)
{
    struct Case {
        const char* what;
        const char* login;    // chosen in the selection window
        const char* password; // typed
        bool ok;
    } cases[] = {
        {"first user, every right", "boss", "b1", true},
        {"second user without adv_view", "clerk", "c2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        folder.sql("DELETE FROM def WHERE name = 'active_vol';"
                   "INSERT INTO users (login, pass, disk_ident, user_ident) VALUES ('boss', 'b1', 'D', 'U'),"
                   " ('clerk', 'c2', 'D', 'U');");
        vxtest::ScriptedMessages boxes;
        QStringList windows;
        bool usable = false;
        setModalRunner([&](QWidget* w) {
            windows << w->objectName();
            usable = w->isEnabled(); // the user can type and click in it
            auto* select = qobject_cast<TFrmSelectUser*>(w);
            if (!select)
                return 2;
            const auto items = select->Login->findItems(QString::fromLatin1(c.login), Qt::MatchExactly);
            if (items.isEmpty())
                return 2;
            select->Login->setCurrentItem(items.first());
            select->Pass->setText(QString::fromLatin1(c.password));
            return 1;
        });
        ClearCurrentUser();
        {
            ProgramEntry entry;
            TFrmMain* w = vxtest::startAndActivate(entry);
            ASSERT_TRUE(w);
            EXPECT_EQ(windows.value(0), "FrmSelectUser");
            EXPECT_TRUE(usable);
            EXPECT_EQ(CurUserLogin, QString::fromLatin1(c.login));
            EXPECT_EQ(w->StartUpOk, c.ok);
            EXPECT_EQ(w->isVisible(), c.ok);
            const QString refusal = "Вы не имеете прав на совершение операции: \""
                + folder.scalar("select descr from users_point where ident = 'adv_view'") + "\"";
            EXPECT_EQ(boxes.texts().contains(refusal), !c.ok) << boxes.texts().join("|").toStdString();
            w->close();
        }
        setModalRunner(nullptr);
        // Closed the normal way: the state is stored.
        EXPECT_EQ(folder.scalar("select value_ from def where name = 'active_vol'"), "0");
        ClearCurrentUser();
    }
}

TEST(Startup, SecondStartWhileTheLockIsHeld)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=1\n");
    vxtest::RuntimeFolder runtime(folder.file("run"));
    InstanceLock holder(InstanceName);
    EXPECT_TRUE(holder.lockFilePath().startsWith(folder.file("run")));
    ASSERT_TRUE(holder.tryLock());
    InstanceLock other(InstanceName);
    EXPECT_FALSE(other.tryLock());

    // The holder cannot answer here (its loop is this thread's), so the
    // second start says the program is running and leaves.
    vxtest::ScriptedMessages boxes;
    ProgramEntry entry;
    EXPECT_EQ(entry.start(), ProgramEntry::Stage::AlreadyRunning);
    EXPECT_EQ(boxes.texts(), QStringList({"Программа Vx Offline уже запущена."}));
    EXPECT_EQ(entry.mainWindow(), nullptr);
    holder.release();
    EXPECT_TRUE(other.tryLock());
    other.release();
}

namespace {

// The program already running: its lock held, and answered on a loop of its
// own as the running program's windows' thread would.
class RunningProgram {
public:
    explicit RunningProgram(InstanceLock* lock)
        : m_lock(lock)
    {
        m_lock->moveToThread(&m_loop);
        m_loop.start();
        QObject::connect(m_lock, &InstanceLock::frontRequested, m_lock, [this] { ++fronts; }, Qt::DirectConnection);
        QMetaObject::invokeMethod(m_lock, [this] { locked = m_lock->tryLock() && m_lock->isLocked(); },
            Qt::BlockingQueuedConnection);
    }
    ~RunningProgram() { stop(); }
    // Its end: the lock given up.
    void stop()
    {
        if (!m_lock)
            return;
        QMetaObject::invokeMethod(m_lock, [l = m_lock] { delete l; }, Qt::BlockingQueuedConnection);
        m_lock = nullptr;
        m_loop.quit();
        m_loop.wait();
    }
    bool locked = false;
    std::atomic<int> fronts {0};

private:
    QThread m_loop;
    InstanceLock* m_lock;
};

// A second start beside the running program brings it to the front once and
// ends, saying nothing.
void expectSecondStartBringsToTheFront(const RunningProgram& running)
{
    vxtest::ScriptedMessages boxes;
    {
        ProgramEntry entry;
        EXPECT_EQ(entry.start(), ProgramEntry::Stage::AlreadyRunning);
        EXPECT_EQ(entry.mainWindow(), nullptr);
    }
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(running.fronts.load(), 1);
}

} // namespace

TEST(Startup, SecondStartBringsTheRunningProgramToTheFront)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=1\n");
    vxtest::RuntimeFolder runtime(folder.file("run"));

    RunningProgram running(new InstanceLock(InstanceName));
    ASSERT_TRUE(running.locked);

    const QByteArray before = folder.readFile("db/data.vdb");
    expectSecondStartBringsToTheFront(running);
    EXPECT_EQ(ProgramEntry::exitStatus(ProgramEntry::Stage::AlreadyRunning), 0);
    EXPECT_EQ(folder.readFile("db/data.vdb"), before); // the database was not touched
}

namespace {

// An environment variable set (or unset, for a null value) for the life of
// the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// A start from the menu (XDG_RUNTIME_DIR set) and one from "su -" or
// "ssh -X" (unset): two runtime folders, one data folder. The second start
// finds the first there, brings it to the front and ends.
TEST(Startup, TwoStartsOnOneDataFolderMeetWhateverTheRuntimeFolder)
{
    for (const bool firstHasRuntime : {true, false}) {
        SCOPED_TRACE(firstHasRuntime ? "the first start from the menu" : "the first start from a login shell");
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=1\n");
        const QString runtime = folder.file("run");
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        ASSERT_TRUE(QDir().mkpath(folder.file("tmp")));
        ScopedEnv tmp("TMPDIR", QFile::encodeName(folder.file("tmp")));
        const auto environment = [&](bool withRuntime) {
            return std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", withRuntime ? QFile::encodeName(runtime) : QByteArray());
        };

        // The first start.
        auto env = environment(firstHasRuntime);
        RunningProgram running(new InstanceLock(InstanceName, DataDir()));
        ASSERT_TRUE(running.locked);

        env = environment(!firstHasRuntime);
        expectSecondStartBringsToTheFront(running);
        running.stop();
        // The first gone, a start goes on.
        InstanceLock next(InstanceName, DataDir());
        EXPECT_TRUE(next.tryLock());
        EXPECT_TRUE(next.isLocked());
    }
}

// Another local user cannot keep the user's program from starting, nor take
// its requests: whatever that user made in the shared temporary folder or
// managed to put in the user's own folder, the program starts (guarded where
// a private folder can be had, else with a warning), and no "front" request
// reaches that user's process.
TEST(Startup, AnotherUserCannotLockTheProgramOutNorTakeItsRequests)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's process needs the root user";
    const QString name = InstanceLock(InstanceName).serverName();
    struct Case {
        const char* what;
        bool ownFolderOpenToAll; // the user's runtime folder made, but writable by everyone
        bool ownHolder;          // the user's own program holds the lock in a private runtime folder
        // What the other user makes, under the shared folder and the user's runtime folder.
        vxtest::OtherUser::Plan (*plan)(const QString& shared, const QString& own, const QString& name);
        ProgramEntry::Stage stage;
        bool guarded;       // the started program holds the lock
        const char* box;    // the one message shown (a part of it), or null for none
    } cases[] = {
        {"another user's runtime folder, lock and socket in the shared folder", false, false,
            [](const QString& shared, const QString& own, const QString& name) {
                return vxtest::OtherUser::Plan{own, shared + name + ".lock", {}, shared + name};
            },
            // The lock in the data folder still guards it: nothing to warn of.
            ProgramEntry::Stage::Ready, true, nullptr},
        {"another user's lock file and socket in the user's folder left open to all", true, false,
            [](const QString&, const QString& own, const QString& name) {
                return vxtest::OtherUser::Plan{{}, own + "/" + name + ".lock", {}, own + "/" + name};
            },
            ProgramEntry::Stage::Ready, true, nullptr},
        {"a link in place of the lock file, to another user's held lock", true, false,
            [](const QString& shared, const QString& own, const QString& name) {
                return vxtest::OtherUser::Plan{{}, shared + "held.lock", own + "/" + name + ".lock", {}};
            },
            ProgramEntry::Stage::Ready, true, nullptr},
        {"another user's socket in place of the user's running program's", false, true,
            [](const QString& shared, const QString&, const QString&) {
                return vxtest::OtherUser::Plan{{}, {}, {}, shared + "other.socket"};
            },
            ProgramEntry::Stage::AlreadyRunning, false, "Программа Vx Offline уже запущена."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=1\n");
        // A temporary folder that every user shares, as /tmp is.
        const QString shared = folder.file("tmp/");
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0711), 0);
        ScopedEnv tmp("TMPDIR", QFile::encodeName(shared));
        const QString runtime = c.ownHolder ? folder.file("run") : shared + "runtime-root";
        ScopedEnv xdg("XDG_RUNTIME_DIR", c.ownHolder ? QFile::encodeName(runtime) : QByteArray());
        if (c.ownFolderOpenToAll) {
            ASSERT_TRUE(QDir().mkpath(runtime));
            ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0777), 0);
        }
        std::unique_ptr<vxtest::RuntimeFolder> own;
        std::unique_ptr<InstanceLock> holder;
        if (c.ownHolder) {
            own = std::make_unique<vxtest::RuntimeFolder>(runtime);
            holder = std::make_unique<InstanceLock>(InstanceName);
            ASSERT_TRUE(holder->tryLock());
            ASSERT_TRUE(holder->isLocked());
        }
        vxtest::OtherUser other(c.plan(shared, runtime, name));
        ASSERT_TRUE(other.ready());
        if (c.ownHolder) { // the other user's socket put where the holder's was
            ASSERT_EQ(::rename(QFile::encodeName(shared + "other.socket").constData(),
                          QFile::encodeName(holder->socketPath()).constData()), 0);
        }

        vxtest::ScriptedMessages boxes;
        NoModalWindows modal;
        ClearCurrentUser();
        {
            ProgramEntry entry;
            EXPECT_EQ(entry.start(), c.stage);
            if (c.box) {
                ASSERT_EQ(boxes.shown.size(), 1) << boxes.texts().join("|").toStdString();
                EXPECT_TRUE(boxes.shown.first().text.contains(QString::fromUtf8(c.box)))
                    << boxes.shown.first().text.toStdString();
            } else {
                EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("|").toStdString();
            }
            if (c.stage == ProgramEntry::Stage::Ready) {
                InstanceLock second(InstanceName, DataDir());
                EXPECT_EQ(!second.tryLock(), c.guarded);
            }
            EXPECT_EQ(other.fronts(), 0) << "a request went to another user's process";
        }
        if (c.ownFolderOpenToAll) {
            struct stat st{};
            ASSERT_EQ(::lstat(QFile::encodeName(runtime).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
        EXPECT_EQ(other.fronts(), 0);
        ClearCurrentUser();
    }
}

TEST(MainLoop, AnExceptionEscapingACommandEndsItWithTheErrorBox)
{
    vxtest::ScriptedMessages boxes;
    QPushButton button;
    int runs = 0;
    QObject::connect(&button, &QPushButton::clicked, [&runs] {
        ++runs;
        throw DatasetClosedError(); // a count asked of a failed open
    });
    EXPECT_FALSE(DeliverGuarded([&button] {
        button.click();
        return true;
    }));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().type, ftError);
    EXPECT_EQ(boxes.shown.first().text, QString::fromUtf8(DatasetClosedError().what()));
    // The program goes on: the next command runs.
    EXPECT_FALSE(DeliverGuarded([&button] {
        button.click();
        return true;
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(DeliverGuarded([] { return true; }));
    EXPECT_EQ(boxes.shown.size(), 2);
}

TEST(PlusMenu, SecondSiteEntriesFollowTheSettings)
{
    struct Case {
        const char* ini;
        bool shown;
        bool on; // "включена" checked, else "отключена"
    } cases[] = {
        {"", false, false},
        {"[PLUS]\nEnabled=on\n", false, false},
        {"[PLUS]\nOtherSite=none\nEnabled=on\n", false, false},
        {"[PLUS]\nOtherSite=http://second.example\nEnabled=on\n", true, true},
        {"[plus]\notherSite=http://second.example\nENABLED=on\n", true, true},
        {"[PLUS]\nOtherSite=http://second.example\n", true, false},
        {"[PLUS]\nOtherSite=http://second.example\nEnabled=ON\n", true, false},
        {"[PLUS]\nOtherSite=None\nEnabled=on\n", true, true}, // only "none" means no site
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        vxtest::TestFolder folder(false);
        folder.writeFile("VxOffline.ini", c.ini);
        TFrmMain w;
        w.UpdatePlusMenu();
        EXPECT_EQ(w.N10->menuAction()->isVisible(), c.shown);
        EXPECT_EQ(w.N10->isEnabled(), c.shown);
        EXPECT_EQ(w.N11->isChecked(), c.on);
        EXPECT_EQ(w.N12->isChecked(), !c.on);
    }

    vxtest::TestFolder folder(false);
    folder.writeFile("VxOffline.ini", "[PLUS]\nOtherSite=http://second.example\n");
    TFrmMain w;
    w.N11->trigger();
    EXPECT_EQ(InfoGet("PLUS", "Enabled", ""), "on");
    EXPECT_TRUE(w.N11->isChecked());
    EXPECT_FALSE(w.N12->isChecked());
    w.N12->trigger();
    EXPECT_EQ(InfoGet("PLUS", "Enabled", ""), "off");
    EXPECT_FALSE(w.N11->isChecked());
    EXPECT_TRUE(w.N12->isChecked());
}

TEST(Startup, FirstActivationConvertsOldDatabasesAndChecksReferenceTables)
{
    const QString convertText = QStringLiteral(
        "У вас старая версия базы данных. Она автоматически обновится.\rПосле закрытия сообщения, немного подождите. "
        "Обновление займет некоторое время.");
    const QString updateText = QStringLiteral(
        "В структуре данных вашей программы были произведены изменения.\r\nРекомендуется обновить справочники, для "
        "корректной работы программы.");
    const QString missingText = QStringLiteral("Некоторые справочники не найдены.\r\nРекомендуется обновить программу.");
    struct Case {
        const char* what;
        const char* sql;
        QStringList boxes;
        bool handBook; // the reference-table update window was shown
    } cases[] = {
        {"converted database", "", {}, false},
        {"old database", "UPDATE def SET value_ = '1' WHERE name = 'hb_update'", {convertText}, false},
        {"lost hb_update row", "DELETE FROM def WHERE name = 'hb_update'", {convertText}, false},
        {"blank hb_update", "UPDATE def SET value_ = ' ' WHERE name = 'hb_update'", {convertText}, false},
        {"empty reference table", "DELETE FROM s_sound_class", {updateText}, true},
        {"missing reference table", "DROP TABLE s_color", {missingText, updateText}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        folder.sql(c.sql);
        vxtest::ScriptedMessages boxes;
        NoModalWindows modal;
        ClearCurrentUser();
        {
            ProgramEntry entry;
            TFrmMain* w = vxtest::startAndActivate(entry);
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->StartUpOk);
            EXPECT_EQ(boxes.texts(), c.boxes);
            EXPECT_EQ(modal.shown.contains("FrmHandBook"), c.handBook);
            EXPECT_EQ(folder.scalar("select group_concat(value_) from def where name = 'hb_update'"), "2");
            EXPECT_EQ(InfoGet("CONNECT", "Timeout", ""), "0");
            w->close();
        }
        ClearCurrentUser();
    }
}

TEST(Startup, CloseStoresTheCurrentSectionOnceTheRowExists)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    folder.sql("UPDATE def SET value_ = '0' WHERE name = 'active_vol'");
    vxtest::ScriptedMessages boxes;
    NoModalWindows modal;
    ClearCurrentUser();
    {
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->StartUpOk);
        w->findChild<QPushButton*>("MotoButton")->click();
        ASSERT_EQ(CurrentSection, 2);
        w->close();
    }
    EXPECT_EQ(folder.scalar("select group_concat(value_) from def where name = 'active_vol'"), "2");
    ClearCurrentUser();
}

// What the main window shows of its sections while nothing is loaded: every
// count label, and for the current section the sold hint, the status text
// and the three row buttons.
QString emptyView(const TFrmMain& w)
{
    QStringList counts;
    for (int k = 0; k < SectionCount; ++k)
        if (w.Sections[k].countLabel) // a page not built yet shows nothing
            counts << w.Sections[k].countLabel->text();
    counts.removeDuplicates();
    QStringList buttons;
    for (QPushButton* b : {w.EditNoticeBtn, w.SeldNoticeBtn, w.DeleteNoticeBtn})
        if (b->isEnabledTo(&w)) // the window itself is off during its start
            buttons << b->objectName();
    return "counts " + counts.join(", ") + "; sold hint " + (w.spSkinPanel2->isHidden() ? "hidden" : "shown")
        + "; status \"" + w.spSkinStatusPanel1->text() + "\"; row buttons on: " + buttons.join(", ");
}

// The boxes of the start, each noting what the main window behind it shows,
// and the same at every paint of the main window's top panel.
class ViewAtEveryBox : public vxtest::ScriptedMessages, public QObject {
public:
    const TFrmMain* window = nullptr;
    QStringList behindBoxes, painted; // each view once
    int messageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        if (window && !behindBoxes.contains(emptyView(*window)))
            behindBoxes << emptyView(*window);
        return ScriptedMessages::messageDlg(message, type, buttons);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (window && event->type() == QEvent::Paint && !painted.contains(emptyView(*window)))
            painted << emptyView(*window);
        return false;
    }
};

// A database without ads: at every moment of the start at which the main
// window may be painted (shown, behind the first activation's box, after the
// load) every section shows no ad: "(0 объявлений)", no sold hint, no status,
// no row command; never the blank row the sections hold before their load.
TEST(Startup, AnEmptySectionShowsNoAdAtEveryMomentOfTheStart)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    folder.sql("UPDATE def SET value_ = '1' WHERE name = 'hb_update'"); // a box before the load
    ViewAtEveryBox boxes;
    NoModalWindows modal;
    ClearCurrentUser();
    {
        ProgramEntry entry;
        ASSERT_EQ(entry.start(), ProgramEntry::Stage::Ready);
        TFrmMain* w = entry.mainWindow();
        const QString none = "counts (0 объявлений); sold hint hidden; status \"\"; row buttons on: ";
        w->show();
        EXPECT_EQ(emptyView(*w).toStdString(), none.toStdString()) << "shown";
        boxes.window = w;
        w->MainPanel->installEventFilter(&boxes);
        w->FormActivate();
        ASSERT_TRUE(w->StartUpOk);
        w->MainPanel->removeEventFilter(&boxes);
        ASSERT_EQ(boxes.shown.size(), 1); // the old database's box
        EXPECT_EQ(boxes.behindBoxes.join("\n").toStdString(), none.toStdString());
        EXPECT_EQ(boxes.painted.join("\n").toStdString(), none.toStdString());
        EXPECT_EQ(emptyView(*w).toStdString(), none.toStdString()) << "loaded";
        // The pages built later show the same.
        for (int k = 0; k < SectionCount; ++k)
            ASSERT_TRUE(w->EnsureSection(k));
        EXPECT_EQ(emptyView(*w).toStdString(), none.toStdString()) << "every page";
        w->close();
    }
    ClearCurrentUser();
}

// The window waits disabled while the program starts: none of its paints
// before the start is done draws it usable, and it is usable afterwards.
TEST(Startup, TheWindowIsNeverDrawnUsableBeforeTheStartIsDone)
{
    struct Paints : QObject {
        TFrmMain* window = nullptr;
        int disabled = 0;
        QStringList usable; // widgets drawn usable too early
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* widget = qobject_cast<QWidget*>(o);
            if (e->type() == QEvent::Paint && widget && widget->window() == window && !window->StartUpDone) {
                if (widget->isEnabled())
                    usable << widget->objectName();
                else
                    ++disabled;
            }
            return false;
        }
    } paints;
    startWatched(
        [&](TFrmMain* w) {
            paints.window = w;
            qApp->installEventFilter(&paints);
        },
        [&](TFrmMain* w) {
            qApp->removeEventFilter(&paints);
            EXPECT_GT(paints.disabled, 0);
            EXPECT_EQ(paints.usable.join(", ").toStdString(), "");
            EXPECT_TRUE(w->isEnabled());
        });
    qApp->removeEventFilter(&paints); // also when the start stopped early
}

// The shown grid's own scroll bars are drawn at the first paint as the
// start leaves them: none appears or goes while the start runs.
TEST(Startup, TheShownGridsBarsAreSetBeforeTheFirstPaint)
{
    struct Bars : QObject {
        TFrmMain* window = nullptr;
        QString first; // the bars at the window's first paint
        static QString of(TFrmMain* w)
        {
            const int k = w->PageControl->currentIndex();
            return QString("section %1: vertical %2, horizontal %3")
                .arg(k)
                .arg(VerticalBar(k) && VerticalBar(k)->isVisible())
                .arg(HorizontalBar(k) && HorizontalBar(k)->isVisible());
        }
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && o == window && first.isEmpty())
                first = of(window);
            return false;
        }
    } bars;
    startWatched(
        [&](TFrmMain* w) {
            // As in a fresh process: the sections' columns are not known
            // before the window's first show (an earlier start here left them).
            for (auto& converts : ColumnConverts)
                converts.clear();
            w->resize(800, 600); // narrower than the car section's columns
            bars.window = w;
            w->installEventFilter(&bars);
        },
        [&](TFrmMain* w) {
            w->removeEventFilter(&bars);
            EXPECT_EQ(bars.first.toStdString(), Bars::of(w).toStdString());
            EXPECT_TRUE(HorizontalBar(w->PageControl->currentIndex())->isVisible());
        });
}

// A database that another program holds, or that does not read whole: the
// user is told which, within the few seconds a start may take; the program
// ends without converting, showing its window or writing to the file.
TEST(Startup, ADatabaseThatCannotBeUsedEndsTheStartUntouched)
{
    struct Case {
        const char* what;
        const char* otherProgram; // the transaction another program keeps open
        void (*spoil)(const QString& path);
        ProgramEntry::Stage stage;
    } cases[] = {
        {"held whole by another program", "BEGIN EXCLUSIVE", nullptr, ProgramEntry::Stage::DatabaseInUse},
        {"another program writing", "BEGIN IMMEDIATE", nullptr, ProgramEntry::Stage::DatabaseInUse},
        {"a damaged page in the middle", nullptr, overwriteMiddlePage, ProgramEntry::Stage::DatabaseDamaged},
        {"cut in half", nullptr, cutInHalf, ProgramEntry::Stage::DatabaseDamaged},
        {"empty file", nullptr, empty, ProgramEntry::Stage::DatabaseDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        if (c.spoil) {
            ASSERT_NO_FATAL_FAILURE(c.spoil(folder.dbPath()));
        }
        const QByteArray before = fileHash(folder.dbPath());
        {
            std::unique_ptr<OtherProgram> other;
            if (c.otherProgram)
                other = std::make_unique<OtherProgram>(folder.dbPath(), c.otherProgram);
            TimedMessages boxes;
            NoModalWindows modal;
            ClearCurrentUser();
            ProgramEntry entry;
            const auto started = Clock::now();
            EXPECT_EQ(entry.start(), c.stage);
            EXPECT_NE(ProgramEntry::exitStatus(c.stage), 0);
            EXPECT_EQ(boxes.texts(), QStringList({c.otherProgram ? InUseText : damagedText(folder.dbPath())}));
            if (!boxes.shown.isEmpty()) {
                EXPECT_EQ(boxes.shown.first().type, ftError);
                // A fault bound, not a speed: the faults it catches kept the
                // start waiting for minutes; a busy machine of two cores under
                // the sanitizers needs several seconds for a start.
                EXPECT_LT(boxes.first - started, std::chrono::seconds(20));
            }
            EXPECT_TRUE(!entry.mainWindow() || !entry.mainWindow()->isVisible());
            EXPECT_TRUE(modal.shown.isEmpty()) << modal.shown.join(", ").toStdString();
        }
        EXPECT_EQ(fileHash(folder.dbPath()), before);
        EXPECT_FALSE(folder.exists("db/data.vdb-journal"));
        ClearCurrentUser();
    }
}

namespace {

void setMode(const QString& path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

// Starts the program with the rights of any user (root's override of file
// rights dropped), where the database cannot be used: the start stops
// before any window is shown, with a failing exit. What it said.
QStringList unusableStartTexts()
{
    vxtest::ScriptedMessages boxes;
    NoModalWindows modal;
    ClearCurrentUser();
    const vxtest::OwnerRightsOnly asAnyUser;
    ProgramEntry entry;
    EXPECT_EQ(entry.start(), ProgramEntry::Stage::DatabaseUnusable);
    EXPECT_NE(ProgramEntry::exitStatus(ProgramEntry::Stage::DatabaseUnusable), 0);
    EXPECT_TRUE(!entry.mainWindow() || !entry.mainWindow()->isVisible());
    return boxes.texts();
}

} // namespace

// A database the program may not read or write, or one whose last change was
// cut short where it cannot be finished, is not called damaged: the user is
// told what stands in the way, and the files are left as they are.
TEST(Startup, ADatabaseThatCannotBeOpenedGetsItsTrueMessage)
{
    // Named is what must change to finish it: the folder, the file, or both.
    const auto unfinishedText = [](const QString& db, const QString& where) {
        return QStringLiteral("Последнее изменение базы данных %1 было прервано и не завершено.\r\n"
                              "Завершить его можно только с правом записи %2: "
                              "разрешите запись и запустите Vx Offline снова. Программа будет закрыта")
            .arg(QDir::toNativeSeparators(db), where);
    };
    static const auto unfinished = [unfinishedText](const QString& db) {
        return unfinishedText(db, "в папку " + QDir::toNativeSeparators(QFileInfo(db).absolutePath()));
    };
    static const auto unfinishedFile = [unfinishedText](const QString& db) {
        return unfinishedText(db, "в файл " + QDir::toNativeSeparators(db));
    };
    static const auto unfinishedBoth = [unfinishedText](const QString& db) {
        return unfinishedText(db, "в файл " + QDir::toNativeSeparators(db) + " и в папку "
                + QDir::toNativeSeparators(QFileInfo(db).absolutePath()));
    };
    const auto readOnly = [](const QString& db) {
        return QStringLiteral("База данных %1 доступна только для чтения.\r\n"
                              "Программе нужно право записи в этот файл и в папку %2. "
                              "Разрешите запись и запустите Vx Offline снова. Программа будет закрыта")
            .arg(QDir::toNativeSeparators(db), QDir::toNativeSeparators(QFileInfo(db).absolutePath()));
    };
    const auto noAccess = [](const QString& db) {
        return QStringLiteral("Нет доступа к базе данных %1: нет прав на чтение файла или его папки.\r\n"
                              "Разрешите доступ и запустите Vx Offline снова. Программа будет закрыта")
            .arg(QDir::toNativeSeparators(db));
    };
    struct Case {
        const char* what;
        void (*leave)(const vxtest::TestFolder&, const vxtest::TestFolder&); // what a stop left, when anything
        mode_t folderMode;                        // of the database's folder
        mode_t fileMode;                          // of the database file
        QString (*text)(const QString& db);
    } cases[] = {
        {"a write cut short, in a read-only folder", vxtest::leaveWriteCutShort, 0555, 0644,
            [](const QString& db) { return unfinished(db); }},
        {"a write cut short, on a read-only medium", vxtest::leaveWriteCutShort, 0555, 0444,
            [](const QString& db) { return unfinishedBoth(db); }},
        {"a write cut short, in a read-only file", vxtest::leaveWriteCutShort, 0755, 0444,
            [](const QString& db) { return unfinishedFile(db); }},
        {"a log to apply, in a read-only folder", vxtest::leaveLogToApply, 0555, 0644,
            [](const QString& db) { return unfinished(db); }},
        {"a read-only folder", nullptr, 0555, 0644, +readOnly},
        {"a read-only file", nullptr, 0755, 0444, +readOnly},
        {"a file the user may not read", nullptr, 0755, 0200, +noAccess},
        {"a folder the user may not enter", nullptr, 0600, 0644, +noAccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        if (c.leave) {
            ASSERT_NO_FATAL_FAILURE(c.leave(folder, folder));
        }
        const QStringList files = QDir(folder.file("db")).entryList(QDir::Files);
        QList<QByteArray> before;
        for (const QString& f : files)
            before << fileHash(folder.file("db/" + f));
        ASSERT_NO_FATAL_FAILURE(setMode(folder.dbPath(), c.fileMode));
        ASSERT_NO_FATAL_FAILURE(setMode(folder.file("db"), c.folderMode));
        EXPECT_EQ(unusableStartTexts(), QStringList({c.text(folder.dbPath())}));
        ASSERT_NO_FATAL_FAILURE(setMode(folder.file("db"), 0755));
        ASSERT_NO_FATAL_FAILURE(setMode(folder.dbPath(), 0644));
        EXPECT_EQ(QDir(folder.file("db")).entryList(QDir::Files), files);
        for (int i = 0; i < files.size() && i < before.size(); ++i)
            EXPECT_EQ(fileHash(folder.file("db/" + files[i])), before[i]) << files[i].toStdString();
        ClearCurrentUser();
    }
}

namespace {

// A small file system of its own mounted over a folder for the life of the
// object, when the system lets this process mount one.
class SmallDisk {
public:
    SmallDisk(const QString& folder, qint64 bytes)
        : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// Writes to the file until the disk takes no more.
void fillDisk(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size() && f.flush()) {
    }
}

} // namespace

// SQLite's index beside a database in write-ahead-log mode (its -shm file)
// cannot be made or used: the message names what stands in the way (the
// full disk, the thing at its name, its owner), not the rights of a file and
// folder the user may write, nor the engine's I/O error. The files are left
// as they are.
TEST(Startup, AnIndexThatCannotBeMadeIsNamedWithItsCause)
{
    struct Case {
        const char* what;
        bool (*make)(const vxtest::TestFolder&, std::unique_ptr<SmallDisk>&); // false: not to be made here
        QString (*text)(const vxtest::TestFolder&);
    } cases[] = {
        {"a folder at its name",
            [](const vxtest::TestFolder& folder, std::unique_ptr<SmallDisk>&) {
                return QDir().mkdir(folder.dbPath() + "-shm");
            },
            [](const vxtest::TestFolder& folder) {
                return QStringLiteral("Рядом с базой данных %1 на месте ее служебного файла %2 стоит папка или ссылка.\r\n"
                                      "Удалите ее и запустите Vx Offline снова. Программа будет закрыта")
                    .arg(QDir::toNativeSeparators(folder.dbPath()), QDir::toNativeSeparators(folder.dbPath() + "-shm"));
            }},
        {"another user's, not open to this one",
            [](const vxtest::TestFolder& folder, std::unique_ptr<SmallDisk>&) {
                if (::geteuid() != 0)
                    return false; // no other user's file can be made
                const QByteArray index = QFile::encodeName(folder.dbPath() + "-shm");
                const int fd = ::open(index.constData(), O_CREAT | O_WRONLY, 0600);
                if (fd < 0)
                    return false;
                ::close(fd);
                return ::chown(index.constData(), vxtest::OtherUid, vxtest::OtherUid) == 0;
            },
            [](const vxtest::TestFolder& folder) {
                passwd* other = ::getpwuid(vxtest::OtherUid);
                return QStringLiteral("Служебный файл базы данных %1 принадлежит пользователю %2, "
                                      "и программа не может в него записывать.\r\n"
                                      "Удалите этот файл или передайте его себе и запустите Vx Offline снова. "
                                      "Программа будет закрыта")
                    .arg(QDir::toNativeSeparators(folder.dbPath() + "-shm"),
                        other ? QString::fromLocal8Bit(other->pw_name) : QString::number(vxtest::OtherUid));
            }},
        {"a full disk",
            [](const vxtest::TestFolder& folder, std::unique_ptr<SmallDisk>& disk) {
                const QByteArray db = folder.readFile("db/data.vdb");
                disk = std::make_unique<SmallDisk>(folder.file("db"), db.size() + 256 * 1024);
                if (!disk->mounted())
                    return false;
                folder.writeFile("db/data.vdb", db);
                fillDisk(folder.file("db/filler"));
                return true;
            },
            [](const vxtest::TestFolder& folder) {
                return QStringLiteral("На диске с базой данных %1 не осталось свободного места: "
                                      "программе негде создать рядом с ней служебный файл %2.\r\n"
                                      "Освободите место на диске и запустите Vx Offline снова. Программа будет закрыта")
                    .arg(QDir::toNativeSeparators(folder.dbPath()), QDir::toNativeSeparators(folder.dbPath() + "-shm"));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        folder.sql("PRAGMA journal_mode = WAL");
        ASSERT_FALSE(folder.exists("db/data.vdb-shm"));
        std::unique_ptr<SmallDisk> disk;
        if (!c.make(folder, disk)) {
            std::printf("not tried here: %s\n", c.what);
            continue;
        }
        const QByteArray before = folder.readFile("db/data.vdb");
        EXPECT_EQ(unusableStartTexts(), QStringList({c.text(folder)}));
        EXPECT_EQ(folder.readFile("db/data.vdb"), before);
        ClearCurrentUser();
    }
}

namespace {

// Counts the paintings of the splash with a status line drawn on it.
class StatusPaints : public QObject {
public:
    StatusPaints() { qApp->installEventFilter(this); }
    ~StatusPaints() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto* splash = qobject_cast<TSplash*>(watched); splash && !splash->lastStatusRect().isEmpty())
                ++count;
        return false;
    }
    int count = 0;
};

} // namespace

// After a run that did not end cleanly the start reads the database whole and
// shows how far it got on the splash; after a clean close it only looks.
TEST(Startup, ReadingTheWholeDatabaseShowsItsProgressOnTheSplash)
{
    for (const bool clean : {false, true}) {
        SCOPED_TRACE(clean ? "after a clean close" : "after a run that did not end cleanly");
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        if (clean)
            NoteCleanClose(folder.dbPath());
        vxtest::ScriptedMessages boxes;
        NoModalWindows modal;
        ClearCurrentUser();
        StatusPaints paints;
        {
            ProgramEntry entry;
            ASSERT_EQ(entry.start(), ProgramEntry::Stage::Ready);
        }
        EXPECT_EQ(paints.count > 0, !clean) << paints.count;
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("|").toStdString();
        ClearCurrentUser();
    }
}

// Another program takes the database between the start and the first
// activation: the version read fails, and a failed read is no old version.
TEST(Startup, ADatabaseTakenAfterTheStartIsNeitherConvertedNorWritten)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    const QByteArray before = fileHash(folder.dbPath());
    vxtest::ScriptedMessages boxes;
    NoModalWindows modal;
    ClearCurrentUser();
    {
        ProgramEntry entry;
        ASSERT_EQ(entry.start(), ProgramEntry::Stage::Ready);
        OtherProgram other(folder.dbPath(), "BEGIN EXCLUSIVE");
        TFrmMain* w = entry.mainWindow();
        w->show();
        w->FormActivate();
        EXPECT_EQ(boxes.texts(), QStringList({InUseText}));
        EXPECT_FALSE(w->StartUpOk);
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(modal.shown.isEmpty()) << modal.shown.join(", ").toStdString();
    }
    EXPECT_EQ(fileHash(folder.dbPath()), before);
    EXPECT_EQ(folder.scalar("select count(*) from users"), "0"); // nobody was logged in
    ClearCurrentUser();
}

// A start beside another program's read transaction: the reader costs the
// start less than the bound (against a start to a usable window with no
// other program, timed in the same run) and the start's writes are in the
// file. A file still in
// rollback-journal mode cannot be switched to write-ahead logging while the
// other program reads it: the program says the file is in use. A write of
// the start that the database refuses is told and logged.
TEST(Startup, BesideAnotherProgramsReader)
{
    struct Case {
        const char* what;
        const char* prepare; // SQL run on the file first
        const char* otherProgram;
        ProgramEntry::Stage stage;
        bool written;   // the start's writes are in the file
        bool refused;   // a write of the start refused: told and logged
    } cases[] = {
        {"a reader", "", "BEGIN; SELECT count(*) FROM def", ProgramEntry::Stage::Ready, true, false},
        {"a reader of a rollback-journal file", "PRAGMA journal_mode = DELETE", "BEGIN; SELECT count(*) FROM def",
            ProgramEntry::Stage::DatabaseInUse, false, false},
        {"a write of the start refused",
            "CREATE TRIGGER no_lang BEFORE UPDATE ON def WHEN new.name = 'lang' BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
            "CREATE TRIGGER no_new_lang BEFORE INSERT ON def WHEN new.name = 'lang' BEGIN SELECT RAISE(ABORT, 'disk full'); END",
            "BEGIN; SELECT count(*) FROM def", ProgramEntry::Stage::Ready, true, true},
    };
    // The start to a usable window, on a folder of its own.
    const auto startAlone = [] {
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        vxtest::ScriptedMessages boxes;
        NoModalWindows modal;
        ClearCurrentUser();
        ProgramEntry entry;
        const auto started = Clock::now();
        EXPECT_EQ(entry.start(), ProgramEntry::Stage::Ready);
        entry.mainWindow()->show();
        entry.mainWindow()->FormActivate();
        const Clock::duration took = Clock::now() - started;
        entry.mainWindow()->close();
        ClearCurrentUser();
        return took;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Clock::duration alone = startAlone();
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        folder.sql(c.prepare);
        TimedMessages boxes;
        NoModalWindows modal;
        ClearCurrentUser();
        {
            OtherProgram other(folder.dbPath(), c.otherProgram);
            ProgramEntry entry;
            const auto started = Clock::now();
            ASSERT_EQ(entry.start(), c.stage);
            if (c.stage == ProgramEntry::Stage::Ready) {
                TFrmMain* w = entry.mainWindow();
                w->show();
                w->FormActivate();
                // A fault bound, generous for a busy machine and the sanitizers.
                EXPECT_LT(Clock::now() - started - alone, std::chrono::seconds(5));
                EXPECT_TRUE(w->StartUpOk);
                EXPECT_TRUE(w->isEnabled());
                w->close();
            } else {
                EXPECT_EQ(boxes.texts(), QStringList({InUseText}));
                EXPECT_LT(boxes.first - started - alone, std::chrono::seconds(5));
            }
        }
        EXPECT_EQ(folder.scalar("select count(*) from users"), c.written ? "1" : "0");
        EXPECT_EQ(folder.scalar("select count(*) from def where name = 'id_disk' and value_ <> ''"),
            c.written ? "1" : "0");
        if (c.refused) {
            ASSERT_EQ(boxes.shown.size(), 1) << boxes.texts().join("\n").toStdString();
            EXPECT_EQ(boxes.shown.first().type, ftWarning);
            EXPECT_TRUE(boxes.texts().first().startsWith(StartWriteRefusedText("SQLite3 Error 19 - disk full", 19)))
                << boxes.texts().first().toStdString();
            EXPECT_TRUE(folder.readFile("sq_log.txt").contains("disk full"));
        } else if (c.written) {
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("\n").toStdString();
            EXPECT_EQ(folder.scalar("select value_ from def where name = 'lang'"), "RU");
        }
        ClearCurrentUser();
    }
}

// A write of the start the database refused: what happened and what to do
// in Russian, the engine's own words after it.
TEST(Startup, ARefusedStartWriteSaysWhatHappenedAndWhatToDo)
{
    const QString head = "Не все данные, которые программа записывает при запуске, сохранены в базе данных: ";
    const QString tail = "\r\nПодробности записаны в файл sq_log.txt.";
    struct Case {
        int code;
        const char* raw;
        const char* told;
    } cases[] = {
        {5, "SQLite3 Error 5 - database is locked",
            "база данных занята другой программой, которая в нее записывает. "
            "Закройте ту программу и запустите Vx Offline снова."},
        {13, "SQLite3 Error 13 - database or disk is full",
            "на диске не осталось свободного места. Освободите место на диске и запустите Vx Offline снова."},
        {8, "SQLite3 Error 8 - attempt to write a readonly database",
            "запись в базу данных запрещена. "
            "Разрешите запись в файл базы данных и в его папку и запустите Vx Offline снова."},
        {11, "SQLite3 Error 11 - database disk image is malformed",
            "база данных повреждена. Закройте программу и запустите ее снова: "
            "при запуске она проверит файл и предложит восстановить его из резервной копии."},
        {19, "SQLite3 Error 19 - disk full", "база данных отказала в записи."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(StartWriteRefusedText(c.raw, c.code).toStdString(),
            (head + QString::fromUtf8(c.told) + "\r\n(" + c.raw + ")" + tail).toStdString());
    }
}
