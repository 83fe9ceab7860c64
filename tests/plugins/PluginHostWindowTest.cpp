// The plug-in services on the real main window: the watcher's status on the
// splash, a reload asked for by a plug-in, the commands that start plug-ins
// by name, and the program as it is without any plug-in.
#include "mainwindow/FormSelectUser.h"
#include "mainwindow/Splash_Unit.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/SectionViews.h"
#include "plugins/GridComplex.h"
#include "sections/SectionModel.h"
#include "sections/ReserveUnit.h"

#include "../mainwindow/ProgramStart.h"
#include "../mainwindow/ShownSections.h"
#include "HostPlugins.h"
#include "../vxp/mgr/TestRecord.h"
#include "support/QtPrinters.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>

using namespace vx;
using namespace vxtest;

namespace {

// Where the pictures of these tests go to be looked at.
void shoot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    w->grab().save(QStringLiteral("/tmp/shots/host-%1.png").arg(QString::fromLatin1(name)));
}

// For a start of the program in-process as the user makes it: every message
// box recorded, every other modal window answered at once, nobody logged in
// before and after.
struct InProcessStart {
    InProcessStart()
    {
        setModalRunner([](QWidget*) { return 2; });
        ClearCurrentUser();
    }
    ~InProcessStart()
    {
        setModalRunner(nullptr);
        ClearCurrentUser();
    }
    ScriptedMessages boxes;
};

// A main window over a test database with its plug-in manager and services
// as the program makes them, over the program's "Plug-ins/" folder.
struct MainWithPlugins : ShownSections {
    MainWithPlugins()
        : plugins(folder.file("Plug-ins") + '/')
    {
        QDir().mkpath(plugins);
        main->CreatePlugins();
    }
    ~MainWithPlugins()
    {
        main->PluginServices.reset();
        main->PlugManager.reset();
    }

    void reload() { main->PlugManager->Load({plugins}); }
    // A car ad now showing model "Now" and run 1000, with the history copy
    // 900 that held "Then" and 5000; the sections are read again. Its id.
    QString adWithCopy()
    {
        const QString id = addAd(0);
        folder.sql(QStringLiteral("update autobase set model = 'Now', run = 1000 where id = %1;"
                                  "insert into autobase_res (id, par_id, pr, dateres, id_user, model, run, local_param, "
                                  "local_value) values (900, %1, 'edit', '39000', 'D1U1', 'Then', 5000, 'add', '0');")
                       .arg(id));
        InitRestoreRecipes();
        LoadAllSections("1");
        return id;
    }
    void start(const Plugin& plugin) { ASSERT_TRUE(startPlugin(*main->PlugManager, plugins, plugin)); }

    QString plugins;
};

} // namespace

TEST(PluginHostMainWindow, WatcherStatusIsDrawnOnTheSplashUntilItIsFreed)
{
    MainWithPlugins f;
    Plugin watcher(f.plugins, "host_dbwatcher.vxp");
    watcher.setStatus("Проверка структуры базы данных...");
    watcher.setRequests({{HOST_TO_MAIN, 1, 0, 0, 0, VX_REQ_STATUS, 0}});

    auto splash = std::make_unique<TSplash>();
    ASSERT_EQ(Splash, splash.get());
    splash->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash.get()));
    const QImage before = splash->picture().copy();
    f.start(watcher);
    EXPECT_EQ(watcher.record().statusCalls, 1);
    const QRect status = splash->lastStatusRect();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_NE(splash->picture().copy(status), before.copy(status));
    shoot(splash.get(), "splash_status");

    // Once the splash is freed the request asks nothing and draws nothing.
    splash.reset();
    EXPECT_EQ(Splash, nullptr);
    watcher.makeRequests();
    f.main->WMUser(0, VX_REQ_STATUS);
    EXPECT_EQ(watcher.record().statusCalls, 1);
}

TEST(PluginHostMainWindow, AReloadPostedByAPluginShowsAdsWrittenBehindTheProgram)
{
    MainWithPlugins f;
    LoadAllSections("1");
    ASSERT_TRUE(SectionRows[0].isEmpty());
    ASSERT_TRUE(SectionRows[6].isEmpty());
    const QString car = f.addAd(0);
    const QString constructor = f.addAd(6);

    Plugin messenger(f.plugins, "host_messenger.vxp");
    messenger.setRequests({{HOST_TO_APPLICATION, 0, 0, 0, 0, VX_REQ_RELOAD, 0}});
    f.start(messenger);
    EXPECT_TRUE(SectionRows[0].isEmpty()); // posted: not before the loop runs
    drainQueue();
    ASSERT_EQ(SectionRows[0].size(), 1);
    EXPECT_EQ(SectionRows[0].cell(0, 1), car);
    ASSERT_EQ(SectionRows[6].size(), 1);
    EXPECT_EQ(SectionRows[6].cell(0, 1), constructor);
}

TEST(PluginHostMainWindow, FrontAndMinimizeRequests)
{
    MainWithPlugins f;
    Plugin messenger(f.plugins, "host_messenger.vxp");
    f.start(messenger);
    messenger.setRequests({{HOST_TO_MAIN, 1, 0, 0, 0, VX_REQ_MINIMIZE, 0}});
    messenger.makeRequests();
    EXPECT_TRUE(waitFor([&] { return f.main->isMinimized(); }));
    messenger.setRequests({{HOST_TO_MAIN, 0, 0, 0, 0, VX_REQ_FRONT, 0}});
    messenger.makeRequests();
    EXPECT_TRUE(waitFor([&] { return !f.main->isMinimized() && f.main->isVisible(); }));
}

// The file menu's commands ask for their rights first; with no plug-in of
// the name nothing else happens.
TEST(PluginHostMainWindow, FileMenuCommandsAskForTheirRightsThenStartTheirPlugins)
{
    for (const char* user : {"1", "2"}) {
        SCOPED_TRACE(user);
        MainWithPlugins f;
        CurUserId = user;
        for (QAction* item : {f.main->N5, f.main->N6}) {
            f.boxes.shown.clear();
            ASSERT_TRUE(item);
            item->trigger();
            if (QString(user) == "2") {
                ASSERT_EQ(f.boxes.shown.size(), 1) << item->objectName().toStdString();
                EXPECT_TRUE(f.boxes.shown[0].text.startsWith("Вы не имеете прав на совершение операции"));
            } else {
                EXPECT_TRUE(f.boxes.shown.isEmpty());
            }
            EXPECT_TRUE(f.modal.isEmpty());
        }
        // With the plug-ins there, the first user starts both.
        Plugin users(f.plugins, "host_users.vxp");
        Plugin history(f.plugins, "host_history.vxp");
        f.reload();
        f.main->N5->trigger();
        f.main->N6->trigger();
        const int runs = QString(user) == "1" ? 1 : 0;
        EXPECT_EQ(users.record().runCalls, runs);
        EXPECT_EQ(history.record().runCalls, runs);
    }
}

TEST(PluginHostMainWindow, TheStartedProgramWithAnEmptyPluginFolder)
{
    TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    QDir().mkpath(folder.file("Plug-ins"));
    InProcessStart start;
    const QList<ShownMessage>& shown = start.boxes.shown;
    {
        ProgramEntry entry;
        TFrmMain* w = startAndActivate(entry);
        ASSERT_TRUE(w);
        EXPECT_EQ(Splash, nullptr); // freed before the loop
        ASSERT_TRUE(w->PluginServices);
        QMenu* plugins = nullptr;
        for (QAction* a : w->spSkinMainMenuBar1->actions())
            if (a->text() == "Расширения")
                plugins = a->menu();
        ASSERT_TRUE(plugins);
        EXPECT_TRUE(plugins->actions().isEmpty());
        w->N16->popup(w->mapToGlobal(QPoint(0, 0)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w->N16));
        shoot(w->N16, "file_menu");
        w->N16->hide();
        shoot(w->spSkinMainMenuBar1, "menu_bar");
        EXPECT_TRUE(shown.isEmpty());
        w->close();
        EXPECT_FALSE(w->PluginServices);
    }
}

TEST(PluginHostMainWindow, TheLoginWindowOffersTheIdentityManagement)
{
    MainWithPlugins f;
    Plugin login(f.plugins, "host_Users_login.vxp");
    f.reload();
    TFrmSelectUser dialog;
    ASSERT_TRUE(dialog.spSkinStdLabel1);
    EXPECT_EQ(dialog.spSkinStdLabel1->objectName(), "spSkinStdLabel1");
    EXPECT_EQ(dialog.spSkinStdLabel1->text(), "Управление удостоверениями");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    shoot(&dialog, "select_user");
    CurUserId.clear(); // nobody logged in yet: no right is asked for
    QTest::mouseClick(dialog.spSkinStdLabel1, Qt::LeftButton);
    EXPECT_EQ(login.record().runCalls, 1);
    EXPECT_TRUE(f.boxes.shown.isEmpty());
}

// "History" gets the grid of the current section, shows it in a window of
// its own and asks for a copy to be restored: the ad takes the copy's values
// and gets a copy of its own.
TEST(PluginHostMainWindow, HistoryShowsTheGridAndRestoresACopy)
{
    MainWithPlugins f;
    const QString id = f.adWithCopy();

    QWidget gridWidget;
    VxHistoryGrid grid{};
    grid.size = sizeof grid;
    grid.widget = &gridWidget;
    QList<int> madeFor;
    f.main->PluginServices->setHistoryGridFactory([&](int section) {
        madeFor << section;
        return &grid;
    });
    Plugin history(f.plugins, "host_history.vxp");
    history.setRequests({{HOST_TO_MAIN, 1, 0, 0, 900, VX_REQ_RESTORE, 0}});
    CurrentSection = 0;
    f.start(history);

    EXPECT_EQ(madeFor, QList<int>{0});
    EXPECT_EQ(history.record().grid, &grid);
    EXPECT_EQ(history.record().gridParented, 1);
    ASSERT_TRUE(gridWidget.window() && gridWidget.window() != &gridWidget);
    EXPECT_EQ(gridWidget.window()->objectName(), "HostHistoryWindow");
    EXPECT_EQ(f.folder.scalar(QStringLiteral("select model from autobase where id = %1").arg(id)), "Then");
    EXPECT_EQ(f.folder.scalar(QStringLiteral("select count(*) from autobase_res where par_id = %1").arg(id)), "2");
    EXPECT_EQ(f.folder.scalar(QStringLiteral("select pr from autobase_res where par_id = %1 order by id desc limit 1")
                                  .arg(id)),
        "update");
    // The plug-in's window goes with the test; the grid widget is ours.
    QWidget* window = gridWidget.window();
    gridWidget.setParent(nullptr);
    delete window;
}

// ---- the program with plug-ins in its folder ----

namespace {

// A library of tests/vxp/mgr opened from the program's folder, for its record.
struct ManagerPlugin {
    ManagerPlugin(const QString& dir, const char* file)
        : path(copyPlugin(dir, file))
    {
        handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << dlerror();
    }
    ~ManagerPlugin()
    {
        if (handle)
            dlclose(handle);
    }
    int runs() const
    {
        auto fn = reinterpret_cast<VxTestRecordFn>(dlsym(handle, "vx_test_record"));
        return fn ? fn()->run_calls : -1;
    }
    QString path;
    void* handle = nullptr;
};

// What the watcher's Run saw of the splash once its status request was done.
struct SplashSeen {
    bool shown = false;
    QRect status;
    bool drawn = false;
};

QMenu* pluginMenu(TFrmMain* w)
{
    for (QAction* a : w->spSkinMainMenuBar1->actions())
        if (a->text() == "Расширения")
            return a->menu();
    return nullptr;
}

} // namespace

// A real start with the watcher, casual plug-ins and libraries to refuse in
// "Plug-ins/" (two that crash and abort while they are described among
// them): the watcher's status on the splash, the groups of "Расширения" with
// a click starting one, and the refusals in the log.
TEST(PluginHostMainWindow, TheStartedProgramWithPlugins)
{
    TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    const QString dir = folder.file("Plug-ins") + '/';
    Plugin watcher(dir, "host_dbwatcher.vxp");
    ManagerPlugin sales(dir, "mgr_menu_sales.vxp");
    ManagerPlugin stock(dir, "mgr_menu_stock.vxp");
    ManagerPlugin clean(dir, "mgr_menu_clean.vxp");
    copyPlugin(dir, "mgr_junk.vxp");
    copyPlugin(dir, "mgr_no_getinfo.vxp");
    copyPlugin(dir, "mgr_getinfo_segv.vxp");
    copyPlugin(dir, "mgr_load_abort.vxp");
    watcher.setStatus("Проверка структуры базы данных: 2 из 5");
    watcher.setRequests({{HOST_TO_MAIN, 1, 0, 0, 0, VX_REQ_STATUS, 0}});
    SplashSeen seen;
    watcher.setHook(
        [](const char* event, const char*, void* context) {
            auto* s = static_cast<SplashSeen*>(context);
            if (std::string(event) != "run" || !Splash)
                return;
            s->shown = true;
            s->status = Splash->lastStatusRect();
            const QImage picture = Splash->picture();
            // Some pixel of the status line differs from the splash's background.
            for (int x = s->status.left(); x <= s->status.right() && !s->drawn; ++x)
                for (int y = s->status.top(); y <= s->status.bottom() && !s->drawn; ++y)
                    s->drawn = picture.pixel(x, y) != picture.pixel(s->status.left(), s->status.top());
            shoot(Splash, "splash_status_at_start");
        },
        &seen);

    InProcessStart start;
    const QList<ShownMessage>& shown = start.boxes.shown;
    {
        ProgramEntry entry;
        TFrmMain* w = startAndActivate(entry);
        ASSERT_TRUE(w);
        EXPECT_EQ(watcher.record().runCalls, 1);
        EXPECT_EQ(watcher.record().statusCalls, 1);
        EXPECT_TRUE(seen.shown);
        EXPECT_FALSE(seen.status.isEmpty());
        EXPECT_TRUE(seen.drawn);
        EXPECT_EQ(Splash, nullptr);

        QMenu* plugins = pluginMenu(w);
        ASSERT_TRUE(plugins);
        QStringList groups;
        QList<QStringList> items;
        for (QAction* a : plugins->actions()) {
            ASSERT_TRUE(a->menu());
            groups << a->menu()->title();
            QStringList names;
            for (QAction* item : a->menu()->actions())
                names << item->text();
            items << names;
        }
        // Groups in the order their first plug-in was found (by file name);
        // "Reports" and "reports" are one group.
        EXPECT_EQ(groups, QStringList({"Tools", "Reports"}));
        EXPECT_EQ(items, QList<QStringList>({{"Clean"}, {"Sales", "Stock"}}));

        plugins->popup(w->mapToGlobal(QPoint(40, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plugins));
        QAction* group = plugins->actions().value(1);
        QMenu* reports = group->menu();
        ASSERT_TRUE(reports);
        plugins->setActiveAction(group);
        reports->popup(plugins->mapToGlobal(plugins->actionGeometry(group).topRight()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(reports));
        const int top = plugins->actionGeometry(group).top();
        QImage shot(plugins->width() + reports->width(), std::max(plugins->height(), top + reports->height()),
            QImage::Format_ARGB32);
        shot.fill(Qt::white);
        {
            QPainter p(&shot);
            p.drawPixmap(0, 0, plugins->grab());
            p.drawPixmap(plugins->width(), top, reports->grab());
        }
        QDir().mkpath(QStringLiteral("/tmp/shots"));
        shot.save(QStringLiteral("/tmp/shots/host-plugins_menu.png"));

        // A click on "Stock" starts it; the others stay as they were.
        reports->actions().value(1)->trigger();
        reports->hide();
        plugins->hide();
        EXPECT_EQ(stock.runs(), 1);
        EXPECT_EQ(sales.runs(), 0);
        EXPECT_EQ(clean.runs(), 0);

        // The two libraries refused, each with a line of its own.
        QFile log(folder.file("plugin_log.txt"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        const auto lineFor = [&](const QString& file) {
            QStringList found;
            for (const QString& line : lines)
                if (line.contains(dir + file))
                    found << line;
            return found;
        };
        EXPECT_EQ(lineFor("mgr_junk.vxp").size(), 1) << lines.join('\n').toStdString();
        EXPECT_EQ(lineFor("mgr_no_getinfo.vxp").size(), 1) << lines.join('\n').toStdString();
        // Those that end the process reading them, with the signal.
        EXPECT_EQ(lineFor("mgr_getinfo_segv.vxp").join('\n').count("SIGSEGV"), 1) << lines.join('\n').toStdString();
        EXPECT_EQ(lineFor("mgr_load_abort.vxp").join('\n').count("SIGABRT"), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lineFor("mgr_menu_sales.vxp").isEmpty());
        EXPECT_TRUE(shown.isEmpty());
        w->close();
    }
}

// The program folder as it is staged: the program and its helper.
void stageProgram(const TestFolder& folder)
{
    for (const QString& built : {QStringLiteral(VX_PROGRAM), QStringLiteral(VX_PLUGIN_INFO)}) {
        const QString to = folder.file(QFileInfo(built).fileName());
        ASSERT_TRUE(QFile::copy(built, to)) << to.toStdString();
        QFile::setPermissions(to, QFile::permissions(to) | QFile::ExeOwner);
    }
}

// The program started as a child process, as a user starts it.
void startChild(const TestFolder& folder, QProcess& p, const QProcessEnvironment& extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert(extra);
    p.setProcessEnvironment(env);
    p.start(folder.file("VxOffline"), {});
}

// A file's bytes; empty when it cannot be read.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The user's own folder of the program, where it keeps the files its
// folder cannot hold.
QString programUserFolder()
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("vxoffline")) + '/';
}

// A watcher that crashes in its "Initalize" ends the first start (the program
// runs as a child process for it) and leaves its name in the start file; the
// next start skips it with a message naming it and the way to allow it
// again, and reaches its main window with the other plug-ins. Where the
// program folder cannot be written, the start files are the user's own.
TEST(PluginHostMainWindow, AWatcherThatEndedAStartInInitalizeIsSkippedAtTheNextStart)
{
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "program folder writable" : "program folder not writable");
        TestFolder folder;
        if (writable) {
            folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        } else {
            // A folder made immutable refuses the settings file written in
            // place too (an unwritable folder of another user does not): it
            // lies beside, reached through a link.
            folder.writeFile("settings/VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
            ASSERT_TRUE(QFile::link(folder.file("settings/VxOffline.ini"), folder.file("VxOffline.ini")));
        }
        const QString dir = folder.file("Plug-ins") + '/';
        const QString watcher = copyPlugin(dir, "mgr_watcher_init_segv.vxp");
        copyPlugin(dir, "mgr_getinfo_segv.vxp");
        copyPlugin(dir, "mgr_menu_clean.vxp");
        ASSERT_NO_FATAL_FAILURE(stageProgram(folder));
        std::optional<ReadOnlyFolder> locked;
        if (!writable) {
            locked.emplace(folder.path());
            if (!locked->made())
                GTEST_SKIP() << "no folder can be made unwritable here";
        }
        const QString files = writable ? folder.path() : programUserFolder();
        const auto cleanup = qScopeGuard([&] {
            if (!writable)
                QDir(files).removeRecursively();
        });
        if (!writable) {
            // The user's folder as an earlier start left it: that start used
            // its copy of the database already, so nothing is said of it.
            QDir().mkpath(files);
            QFile record(files + "last-database.txt");
            ASSERT_TRUE(record.open(QIODevice::WriteOnly));
            record.write(QFile::encodeName(QDir(folder.path()).canonicalPath() + '/') + '\t'
                + QFile::encodeName(files + "db/data.vdb") + '\n');
        }
        const auto read = readBytes;

        QProcess first;
        startChild(folder, first);
        ASSERT_TRUE(first.waitForFinished(180000));
        const QByteArray said = first.readAllStandardError();
        EXPECT_TRUE(first.exitStatus() == QProcess::CrashExit || first.exitCode() != 0) << said.toStdString();
        EXPECT_EQ(read(files + "plugin_start.txt"), (QStringLiteral("starting ") + watcher + '\n').toUtf8())
            << said.toStdString();
        // That start had read the descriptions: the one that crashed there is refused.
        EXPECT_TRUE(read(files + "plugin_log.txt").contains("mgr_getinfo_segv.vxp: GetInfo: "));

        InProcessStart start;
        const QList<ShownMessage>& shown = start.boxes.shown;
        {
            ProgramEntry entry;
            TFrmMain* w = startAndActivate(entry);
            ASSERT_TRUE(w);
            const QString blocked = files + "plugin_blocked.txt";
            ASSERT_EQ(shown.size(), 1) << start.boxes.texts().join('\n').toStdString();
            EXPECT_EQ(shown[0].text.toStdString(),
                ("Модуль расширения " + watcher
                    + " в прошлый раз завершил программу аварийно при запуске и больше не загружается.\n"
                      "Чтобы разрешить его снова, удалите его строку из файла "
                    + blocked + ".")
                    .toStdString());
            EXPECT_FALSE(QFile::exists(files + "plugin_start.txt"));
            EXPECT_EQ(read(blocked), (watcher + '\n').toUtf8());
            QStringList watcherLines;
            for (const QString& line : QString::fromUtf8(read(files + "plugin_log.txt")).split('\n'))
                if (line.contains(watcher))
                    watcherLines << line;
            ASSERT_EQ(watcherLines.size(), 1);
            EXPECT_TRUE(watcherLines[0].contains(blocked)) << watcherLines[0].toStdString();
            EXPECT_TRUE(w->PlugManager->LoadedList().isEmpty());
            QMenu* plugins = pluginMenu(w);
            ASSERT_TRUE(plugins);
            ASSERT_EQ(plugins->actions().size(), 1);
            ASSERT_TRUE(plugins->actions()[0]->menu());
            EXPECT_EQ(plugins->actions()[0]->menu()->actions().value(0)->text(), "Clean");
            w->close();
        }
    }
}

// A watcher whose description is kept from the start before and whose
// loading now ends the program (what it links changed, its file did not):
// that start leaves its name in the start file, and the next start skips it
// with a message naming it.
TEST(PluginHostMainWindow, AKeptWatcherWhoseLoadingEndsAStartIsSkippedAtTheNextStart)
{
    TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    const QString watcher = copyPlugin(folder.file("Plug-ins") + '/', "mgr_watcher_load_segv_later.vxp");
    ASSERT_NO_FATAL_FAILURE(stageProgram(folder));
    InProcessStart start;
    const QList<ShownMessage>& shown = start.boxes.shown;
    {
        ProgramEntry entry;
        TFrmMain* w = startAndActivate(entry);
        ASSERT_TRUE(w);
        EXPECT_TRUE(shown.isEmpty()) << start.boxes.texts().join('\n').toStdString();
        w->close();
    }
    EXPECT_TRUE(readBytes(folder.file("plugin_log.txt")).isEmpty());
    ASSERT_TRUE(QFile::exists(folder.file("plugin_info.cache")));

    folder.writeFile("loading-breaks", "");
    QProcessEnvironment breaks;
    breaks.insert("VX_TEST_LOAD_SEGV_FILE", folder.file("loading-breaks"));
    QProcess second;
    startChild(folder, second, breaks);
    ASSERT_TRUE(second.waitForFinished(180000));
    const QByteArray said = second.readAllStandardError();
    EXPECT_TRUE(second.exitStatus() == QProcess::CrashExit || second.exitCode() != 0) << said.toStdString();
    EXPECT_EQ(readBytes(folder.file("plugin_start.txt")), (QStringLiteral("starting ") + watcher + '\n').toUtf8())
        << said.toStdString();
    // The kept description served: no helper loaded the library (it would
    // have crashed there and been refused with a line).
    EXPECT_FALSE(readBytes(folder.file("plugin_log.txt")).contains(QFile::encodeName(watcher)));

    {
        ProgramEntry entry;
        TFrmMain* w = startAndActivate(entry);
        ASSERT_TRUE(w);
        ASSERT_EQ(shown.size(), 1) << start.boxes.texts().join('\n').toStdString();
        EXPECT_TRUE(shown[0].text.contains(watcher)) << shown[0].text.toStdString();
        EXPECT_TRUE(w->PlugManager->LoadedList().isEmpty());
        EXPECT_EQ(readBytes(folder.file("plugin_blocked.txt")), (watcher + '\n').toUtf8());
        w->close();
    }
}

// Libraries that hang, leave a child holding the describer's output, close
// it, or forge answers while their descriptions are read: the main window of
// the program is usable in about the time one library may take, on the
// first start too; each of them has its line in the log, by name; and the
// ones that hung are skipped at the next start, with a message each.
TEST(PluginHostMainWindow, FaultyDescriptionsLeaveTheMainWindowUsableInTime)
{
    struct Case {
        const char* file;
        const char* reason; // a part of its log line at the first start
        bool hangs;
    } cases[] = {
        {"mgr_getinfo_hang.vxp", "GetInfo: нет ответа за", true},
        {"mgr_getinfo_forks.vxp", "процессы, запущенные модулем (1), остановлены", false},
        {"mgr_getinfo_closes.vxp", "GetInfo: процесс описания завершился с кодом 0", false},
        {"mgr_getinfo_closes_hangs.vxp", "GetInfo: нет ответа за", true},
        {"mgr_getinfo_forges.vxp", "запись о другом файле", false},
    };
    TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    const QString dir = folder.file("Plug-ins") + '/';
    for (const Case& c : cases)
        copyPlugin(dir, c.file);
    copyPlugin(dir, "ready_probe.vxp"); // the watcher: it tells when the main window is usable
    copyPlugin(dir, "mgr_menu_clean.vxp");
    ASSERT_NO_FATAL_FAILURE(stageProgram(folder));
    const QString ready = folder.file("ready");
    QProcessEnvironment env;
    env.insert("VX_TEST_READY_FILE", ready);

    QProcess first;
    const auto begun = std::chrono::steady_clock::now();
    startChild(folder, first, env);
    while (!QFile::exists(ready) && first.state() != QProcess::NotRunning
        && std::chrono::steady_clock::now() - begun < std::chrono::minutes(3))
        QThread::msleep(20);
    const auto took = std::chrono::steady_clock::now() - begun;
    ASSERT_TRUE(QFile::exists(ready)) << first.readAllStandardError().toStdString();
    // A fault bound, generous for a loaded machine: one hanging library
    // used to cost 30 s.
    EXPECT_LT(took, std::chrono::seconds(15))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));

    const QStringList lines = QString::fromUtf8(folder.readFile("plugin_log.txt")).split('\n', Qt::SkipEmptyParts);
    QStringList remembered;
    for (const Case& c : cases) {
        const QStringList own = lines.filter(dir + QString::fromLatin1(c.file) + ": ");
        ASSERT_EQ(own.size(), 1) << c.file << "\n" << lines.join('\n').toStdString();
        EXPECT_TRUE(own[0].contains(QString::fromUtf8(c.reason))) << own[0].toStdString();
        if (c.hangs)
            remembered << "describing " + dir + QString::fromLatin1(c.file);
    }
    EXPECT_EQ(lines.size(), int(std::size(cases))) << lines.join('\n').toStdString();
    QStringList listed = QString::fromUtf8(folder.readFile("plugin_start.txt")).split('\n', Qt::SkipEmptyParts);
    listed.sort();
    remembered.sort();
    EXPECT_EQ(listed, remembered);

    InProcessStart start;
    const QList<ShownMessage>& shown = start.boxes.shown;
    {
        ProgramEntry entry;
        TFrmMain* w = startAndActivate(entry);
        ASSERT_TRUE(w);
        const QString blocked = folder.file("plugin_blocked.txt");
        const QStringList next = QString::fromUtf8(folder.readFile("plugin_log.txt")).split('\n', Qt::SkipEmptyParts);
        const QStringList texts = start.boxes.texts();
        for (const Case& c : cases) {
            const QString path = dir + QString::fromLatin1(c.file);
            const QStringList own = next.filter(path + ": ");
            if (!c.hangs) {
                EXPECT_TRUE(own.filter(blocked).isEmpty()) << own.join('\n').toStdString();
                EXPECT_TRUE(texts.filter(path).isEmpty()) << texts.join('\n').toStdString();
                continue;
            }
            const QStringList told = texts.filter(path);
            ASSERT_EQ(told.size(), 1) << texts.join('\n').toStdString();
            EXPECT_TRUE(told[0].contains(blocked)) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains("разрешить")) << told[0].toStdString();
            ASSERT_EQ(own.size(), 1) << next.join('\n').toStdString();
            EXPECT_TRUE(own[0].contains(": не загружается: ")) << own[0].toStdString();
            EXPECT_TRUE(own[0].contains(blocked)) << own[0].toStdString();
        }
        EXPECT_EQ(shown.size(), 2) << texts.join('\n').toStdString();
        EXPECT_FALSE(folder.exists("plugin_start.txt"));
        w->close();
    }
}

// "History" on the real grid of the current section: it connects the grid to
// the program's database, loads it, opens the first ad and asks for the copy
// it shows to be restored; the layout kept through the grid's table comes
// back in the grid of a second start.
TEST(PluginHostMainWindow, HistoryWorksTheRealGridAndRestoresTheCopyItShows)
{
    MainWithPlugins f;
    const QString id = f.adWithCopy();
    FillSectionGrid(0, -1);
    Plugin history(f.plugins, "host_history.vxp");
    history.setRequests({{HOST_TO_MAIN, 1, 0, 2, 0, VX_REQ_RESTORE, 0}});
    f.reload();
    CurUserId = "1";
    CurrentSection = 0;
    ASSERT_EQ(SectionRows[0].size(), 1);
    SectionRows[0].setCell(0, 2, "stale"); // what the section held before the restore
    f.main->N6->trigger();

    const HostRecord& r = history.record();
    ASSERT_EQ(r.runCalls, 1);
    ASSERT_TRUE(r.grid);
    auto* grid = qobject_cast<TGridComplex*>(static_cast<QWidget*>(r.grid->widget));
    ASSERT_TRUE(grid);
    EXPECT_EQ(r.gridParented, 1);
    EXPECT_EQ(grid->window()->objectName(), "HostHistoryWindow");
    EXPECT_EQ(r.gridConnected, 1);
    EXPECT_EQ(r.gridActivated, 1);
    EXPECT_EQ(r.gridExpanded, 1);
    EXPECT_EQ(r.gridRowsExpanded, r.gridRows + 1);
    EXPECT_EQ(r.gridCopy.RowType, VX_ROW_NODE);
    EXPECT_EQ(r.gridCopy.SelfIdent, 900);
    EXPECT_EQ(QString::number(r.gridCopy.NodeIdent), id);

    // The copy the grid showed was restored, with a copy of the state before.
    EXPECT_EQ(f.folder.scalar(QStringLiteral("select model from autobase where id = %1").arg(id)), "Then");
    EXPECT_EQ(f.folder.scalar(QStringLiteral("select count(*) from autobase_res where par_id = %1").arg(id)), "2");
    EXPECT_EQ(f.folder.scalar(QStringLiteral("select pr from autobase_res where par_id = %1 order by id desc limit 1")
                                  .arg(id)),
        "update");
    // The section was read again: its grid shows the restored ad.
    ASSERT_EQ(SectionRows[0].size(), 1);
    EXPECT_EQ(SectionRows[0].cell(0, 1), id);
    EXPECT_NE(SectionRows[0].cell(0, 2), "stale");

    // Sorted by a column (a click on its header), a copy selected, a column
    // made 111 wide; the layout goes to the grid's table.
    TGridExtView* view = grid->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid->window()));
    QTest::mouseClick(view, Qt::LeftButton, {}, view->cellRect(2, 0).center());
    EXPECT_TRUE(waitFor([&] { return !view->model().Busy(); }));
    view->ColWidthsChanged(1, 111);
    view->selectCell(1, 2);
    grid->window()->repaint();
    shoot(grid->window(), "history_grid");
    // The header with its sort arrow, enlarged.
    const QRect header = view->cellRect(1, 0).united(view->cellRect(3, 0));
    view->grab(header).scaled(header.size() * 3).save(QStringLiteral("/tmp/shots/host-history_header.png"));
    char saved[4096] = {};
    ASSERT_GT(r.grid->save_info(r.grid, saved, sizeof saved), 0);
    ASSERT_EQ(r.grid->save_info_to_table(r.grid), 1);
    VxHistoryGrid* first = r.grid;

    // A second start gets a grid of its own, which finds the layout again.
    history.setRequests({});
    f.main->PlugManager->UnloadLib(history.handle);
    f.main->N6->trigger();
    ASSERT_EQ(r.runCalls, 2);
    ASSERT_TRUE(r.grid);
    EXPECT_NE(r.grid, first);
    EXPECT_EQ(r.gridLayoutLoaded, 1);
    char again[4096] = {};
    ASSERT_GT(r.grid->save_info(r.grid, again, sizeof again), 0);
    EXPECT_STREQ(again, saved);
    auto* second = qobject_cast<TGridComplex*>(static_cast<QWidget*>(r.grid->widget));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->view()->columnWidth(1), 111);
    EXPECT_EQ(f.folder.scalar(QStringLiteral("select count(*) from autobase_res where par_id = %1").arg(id)), "2");

    delete grid->window();
    delete second->window();
}
