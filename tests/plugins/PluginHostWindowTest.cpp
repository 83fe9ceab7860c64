// The plug-in services on the real main window: the watcher's status on the
// splash, a reload asked for by a plug-in, the commands that start plug-ins
// by name, and the program as it is without any plug-in.
#include "mainwindow/FormSelectUser.h"
#include "mainwindow/Splash_Unit.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/SectionViews.h"
#include "sections/ReserveUnit.h"

#include "../mainwindow/ProgramStart.h"
#include "../mainwindow/ShownSections.h"
#include "HostPlugins.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace vx;
using namespace vxtest;

namespace {

// Where the pictures of these tests go to be looked at.
void shoot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    w->grab().save(QStringLiteral("/tmp/shots/host-%1.png").arg(QString::fromLatin1(name)));
}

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
    ScriptedMessages boxes;
    setModalRunner([](QWidget*) { return 2; });
    ClearCurrentUser();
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
        EXPECT_TRUE(boxes.shown.isEmpty());
        w->close();
        EXPECT_FALSE(w->PluginServices);
    }
    setModalRunner(nullptr);
    ClearCurrentUser();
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
    const QString id = f.addAd(0);
    f.folder.sql(QStringLiteral("update autobase set model = 'Now' where id = %1;"
                                "insert into autobase_res (id, par_id, pr, dateres, id_user, model, local_param, "
                                "local_value) values (900, %1, 'edit', '39000', 'D1U1', 'Then', 'add', '0');")
                     .arg(id));
    InitRestoreRecipes();
    LoadAllSections("1");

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
