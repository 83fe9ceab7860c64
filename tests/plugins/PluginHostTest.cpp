// The host's side of the plug-in interface, driven with the test plug-ins of
// tests/vxp/host on a real database: what a started plug-in receives, the
// requests it makes, the idle relay and the runs by name.
#include "plugins/PluginHost.h"

#include "mainwindow/Users.h"
#include "mainwindow/Volumes.h"
#include "platform/Paths.h"
#include "sections/DM.h"
#include "sections/SectionModel.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include "HostPlugins.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace vx;
using namespace vxtest;

namespace {

// The main window as the host sees it: every call written down.
class FakeWindow : public PluginHostWindow {
public:
    // The query overrides below just return these fields, so a test changes what the host sees by
    // assigning one before the next start or request.
    bool userEnter = true;
    QString skinFile = QStringLiteral("/opt/vx/Skins/first/skin.ini");
    QString styleSheet = QStringLiteral("QWidget { color: #123456; }");
    sqlite3* db = nullptr;
    bool splashShown = false;
    int activeTab = 5;
    QStringList calls;
    // Sticky: note() sets it and nothing clears it, so one call off the user interface thread
    // shows at the end of the test, whichever call it was.
    bool offUiThread = false;
    // Runs inside UpdateFace, after the call is noted, so a test can look at the manager's state
    // at the very moment of a repaint.
    std::function<void()> onUpdateFace;

    bool UserEnter() const override { return userEnter; }
    QString SkinFileName() const override { return skinFile; }
    QString StyleSheet() const override { return styleSheet; }
    sqlite3* Connection() const override { return db; }
    void UpdateFace() override
    {
        note(QStringLiteral("UpdateFace"));
        // Most tests leave the function empty, and calling an empty std::function throws.
        if (onUpdateFace)
            onUpdateFace();
    }
    // The brackets keep a blank mode visible: a mode of one space is noted as "LoadAllSections[
    // ]".
    void LoadAllSections(const QString& mode) override { note(QStringLiteral("LoadAllSections[%1]").arg(mode)); }
    void FillSectionGrid(int section, int mode) override { note(QStringLiteral("Fill %1 %2").arg(section).arg(mode)); }
    int ActiveTab() const override { return activeTab; }
    void RefreshSectionView(int section) override { note(QStringLiteral("Refresh %1").arg(section)); }
    void RestoreNotice(int section, qint64 id) override { note(QStringLiteral("Restore %1 %2").arg(section).arg(id)); }
    bool SplashShown() const override { return splashShown; }
    void DrawSplashStatus(const QString& text) override { note(QStringLiteral("Status ") + text); }
    void BringToFront() override { note(QStringLiteral("Front")); }
    void Minimize() override { note(QStringLiteral("Minimize")); }

private:
    // The action overrides pass through here, the plain queries do not, so calls holds in order
    // what the host did to the window and not what it asked.
    void note(const QString& call)
    {
        // Compares with the thread the application object lives in. The list has no lock, so a
        // call from elsewhere is meant to fail the test by the flag and not to be supported.
        if (QThread::currentThread() != qApp->thread())
            offUiThread = true;
        calls << call;
    }
};

// A test database with two users (the first holds every right) and the host
// over a fake window and the program's manager on a plug-in folder.
class HostFixture : public ::testing::Test {
protected:
    // The order counts: the database is opened before rows go in and before its handle is taken,
    // and the window has that handle before the host is built over it. The manager's callbacks
    // come last.
    void SetUp() override
    {
        dm.DB1.open(folder.dbPath());
        // A global pointer to a member of this fixture, which is why TearDown has to set it back
        // to null before the fixture goes.
        setDtModMain(&dm);
        // Both users share disk D1 and differ in id and user_ident, so tests can switch from one
        // to the other. Plug-ins that count the users through the connection report "2".
        folder.sql("insert into users (id, login, pass, disk_ident, user_ident) values (1, 'boss', '', 'D1', 'U1');"
                   "insert into users (id, login, pass, disk_ident, user_ident) values (2, 'clerk', '', 'D1', 'U2');");
        // The user, section and volume variables are globals that outlive a test, so each test
        // begins by giving them known values: the first user, section 0, volume 0.
        CurDiskIdent = QStringLiteral("D1");
        CurUserIdent = QStringLiteral("U1");
        CurUserId = QStringLiteral("1");
        PluginUserId = QStringLiteral("1");
        CurrentSection = 0;
        CurrentVolume = 0;
        Volumes.clear();
        for (auto& rows : SectionRows)
            rows.clear();
        window.db = dm.DB1.handle();
        host = std::make_unique<PluginHost>(window, plugins.manager);
        // Both callbacks look at host anew on each call. After host.reset() they find null and do
        // nothing, so a test may free the host while the manager lives on.
        plugins.manager.InfoFunc = [this](TModuleType kind, const QString& name, int index,
                                       const QVector<TPluginEntry>& list, void* handle) {
            return host ? host->PluginInfo(kind, name, index, list, handle) : nullptr;
        };
        plugins.manager.OnMessage = [this](const TPluginMsg& msg) {
            if (host)
                host->PluginMessage(msg);
        };
    }
    // The host goes first, while the window, the manager and the database it was built over still
    // exist. Only then are the globals emptied.
    void TearDown() override
    {
        host.reset();
        Volumes.clear();
        for (auto& rows : SectionRows)
            rows.clear();
        ClearCurrentUser();
        setDtModMain(nullptr);
    }

    // Starts a plug-in through the manager as the program would.
    void start(const Plugin& plugin) { ASSERT_TRUE(startPlugin(plugins, plugin)); }
    // Compares library handles. That works because opening the same file twice in one process
    // gives the same handle to the test and to the manager.
    bool loaded(const Plugin& plugin) const { return plugins.loaded(plugin.handle); }

    // Members are destroyed in reverse order: the host before the manager and window, and the
    // database module before the folder its file lies in. Keep that order when adding members.
    // Plugin objects local to a test body are gone even before TearDown.
    vxtest::TestFolder folder;
    TDtModMain dm;
    vxtest::ScriptedMessages boxes;
    FakeWindow window;
    PluginFolder plugins;
    std::unique_ptr<PluginHost> host;
};

// A null pointer becomes "<null>", because fromUtf8 would turn it into an empty string and a
// missing text would pass for an empty one.
QString text(const char* s) { return QString::fromUtf8(s ? s : "<null>"); }

// The empty subclasses share one fixture and only give each group of tests a suite name of its
// own, so a group can be run by filter.
class PluginHostInfo : public HostFixture {};
class PluginHostRequests : public HostFixture {};
class PluginHostIdle : public HostFixture {};
class PluginHostRuns : public HostFixture {};

} // namespace

// ---- the information record and the block ----

TEST_F(PluginHostInfo, AStartedPluginSeesTheRecordTheBlockAndTheHostTexts)
{
    Plugin messenger(plugins, "host_messenger.vxp");
    start(messenger);
    const HostRecord& r = messenger.record();
    // Nothing further in the record means anything unless the plug-in's start was reached, so the
    // test stops here if it was not.
    ASSERT_EQ(r.initCalls, 1);
    EXPECT_EQ(r.runCalls, 1);

    // The block: 13 slots, the count and a reference count before them.
    EXPECT_EQ(r.length, 13);
    EXPECT_EQ(r.refCount, 1);
    // This points into the host's own record, which later starts rewrite. r.info, used further
    // down, is what the plug-in saw at its start.
    const RNecInfo* info = static_cast<const RNecInfo*>(r.block[VX_SLOT_INFO]);
    ASSERT_NE(info, nullptr);
    // A slot holds the address of a field, not its value, so a plug-in follows one more pointer to
    // read it. The connection and skin slots differ: they hold the pointers that the record itself
    // carries.
    EXPECT_EQ(r.block[VX_SLOT_LIBRARY], &info->LibraryHandle);
    EXPECT_EQ(r.block[VX_SLOT_PLINFO], &info->PlInfo);
    EXPECT_EQ(r.block[VX_SLOT_CONNECTION], info->ConnectPoint);
    EXPECT_EQ(r.block[4], nullptr);
    EXPECT_EQ(r.block[VX_SLOT_USER], &info->UserInfo);
    EXPECT_EQ(r.block[VX_SLOT_SKIN], info->SkinPnt);
    EXPECT_EQ(r.block[VX_SLOT_NOTICE], &info->NoticeIndex);
    // Empty here because the plug-in is not named History; the grid test further down covers the
    // name that fills this slot.
    EXPECT_EQ(r.block[VX_SLOT_GRID], nullptr);
    EXPECT_EQ(r.block[10], nullptr);
    EXPECT_EQ(r.block[VX_SLOT_MAINFORM], &info->MainFormHandle);
    EXPECT_EQ(r.block[VX_SLOT_DEBRIS], &info->S_Debris_Index);
    const auto* api = static_cast<const VxHostApi*>(r.block[VX_SLOT_HOST]);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->size, sizeof(VxHostApi));
    EXPECT_EQ(api->version, uint32_t(VX_PLUGIN_API_VERSION));
    EXPECT_NE(api->post_message, nullptr);
    EXPECT_NE(api->send_message, nullptr);

    // The record's values as they were at the plug-in's start.
    EXPECT_EQ(r.info.LibraryHandle, messenger.handle);
    EXPECT_NE(r.info.ApplicationHandle, 0u);
    EXPECT_NE(r.info.MainFormHandle, 0u);
    // The numbers themselves do not matter. The two have to be nonzero and different, so that the
    // application and the main window can be told apart.
    EXPECT_NE(r.info.ApplicationHandle, r.info.MainFormHandle);
    EXPECT_EQ(text(r.info.PlInfo.Name), "Messenger");
    EXPECT_EQ(text(r.info.PlInfo.ModuleType), "exec");
    EXPECT_EQ(text(r.info.PlInfo.ModuleVersion), "1.0.0.0");
    EXPECT_EQ(text(r.info.PlInfo.Owner), "exec");
    // Tag reaches the plug-in with the window's skin file in it.
    EXPECT_EQ(text(r.info.PlInfo.Tag), window.skinFile);
    EXPECT_EQ(text(static_cast<const char*>(r.info.PlInfo.Var_array[0])), "1");
    EXPECT_EQ(text(static_cast<const char*>(r.info.PlInfo.Var_array[1])), folder.path());
    EXPECT_TRUE(folder.path().endsWith('/'));
    // Index 1000 is included, so the array has at least 1001 entries and all 999 after the first
    // two must be null. ASSERT stops at the first wrong one instead of printing hundreds.
    for (int i = 2; i <= 1000; ++i)
        ASSERT_EQ(r.info.PlInfo.Var_array[i], nullptr) << i;
    EXPECT_EQ(text(r.info.UserInfo.User_ID), "U1");
    EXPECT_EQ(text(r.info.UserInfo.Disk_ID), "D1");
    EXPECT_EQ(text(r.info.UserInfo.Main_ID), "1");
    // The plug-in's own texts are the host's copies, not its own pointers.
    EXPECT_NE(r.info.PlInfo.Name, messenger.description().Name);

    // The connection variable holds the program's connection: a SELECT
    // through it sees the two users; the skin variable holds the style sheet.
    EXPECT_EQ(r.connection, dm.DB1.handle());
    EXPECT_STREQ(r.selectResult, "2");
    EXPECT_EQ(text(r.skin), window.styleSheet);
}

// The watcher starts before the login and before the sections are
// registered: empty texts (never missing ones) and no ad, no section row.
TEST_F(PluginHostInfo, BeforeTheLoginTheWatcherGetsEmptyTextsAndNoIndexes)
{
    // SetUp has already logged the first user in, so the state before a login has to be made by
    // hand.
    ClearCurrentUser();
    window.userEnter = false;
    // Section 0 gets an ad with id 17 and its row is selected, so the -1 expected below can come
    // only from the missing login and not from a missing ad.
    SectionRows[0] = SectionRowList({{"a", "17"}});
    RowSel[0].currRow = 1;
    Plugin watcher(plugins, "host_dbwatcher.vxp");
    start(watcher);
    const HostRecord& r = watcher.record();
    ASSERT_EQ(r.initCalls, 1);
    // An empty text is a real pointer to a terminating zero, so a plug-in can read these four
    // without testing for null.
    for (const char* t : {r.info.UserInfo.User_ID, r.info.UserInfo.Disk_ID, r.info.UserInfo.Main_ID,
             static_cast<const char*>(r.info.PlInfo.Var_array[0])}) {
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t, "");
    }
    EXPECT_EQ(r.info.NoticeIndex, -1);
    // SetUp emptied Volumes and nothing has built them since, so there is no active chapter to
    // look up.
    EXPECT_EQ(r.info.S_Debris_Index, -1);
    EXPECT_STREQ(r.selectResult, "2"); // the database is open all the same
}

// Asks the host for the block directly, without starting the plug-in, and then reads the shared
// record through PluginHost::Info().
TEST_F(PluginHostInfo, SelectedAdOfTheCurrentSectionOrMinusOne)
{
    struct Case {
        const char* what;
        bool userEnter;
        int section;
        // Only 0 is acted on, by emptying the case's section; the other value just states the
        // length of the list in section 3.
        int rowCount;
        int selectedRow; // grid row, from 1
        int expected;
    };
    // The list has ids 17, 23 and 40 and grid rows count from 1, so row 2 is list entry 1, id 23,
    // and row 1 is id 17. Row 9 lies past the third entry and has to give -1, not a read outside
    // the list.
    const Case cases[] = {
        {"the second ad selected", true, 3, 3, 2, 23},
        {"the first ad selected", true, 3, 3, 1, 17},
        {"nobody logged in", false, 3, 3, 2, -1},
        {"no ad in the current section", true, 4, 0, 1, -1},
        {"the selection below the last ad", true, 3, 3, 9, -1},
    };
    for (const Case& c : cases) {
        for (auto& rows : SectionRows)
            rows.clear();
        SectionRows[3] = SectionRowList({{"a", "17"}, {"b", "23"}, {"c", "40"}});
        if (c.rowCount == 0)
            SectionRows[c.section].clear();
        // The fixture does not reset RowSel, so each case sets the selection it relies on.
        RowSel[c.section].currRow = c.selectedRow;
        CurrentSection = c.section;
        window.userEnter = c.userEnter;
        Plugin messenger(plugins, "host_messenger.vxp");
        // Index 0 is the only valid one, since entryOf gives a list of one entry.
        ASSERT_NE(host->PluginInfo(tmtExec, "Messenger", 0, entryOf(messenger), messenger.handle), nullptr) << c.what;
        EXPECT_EQ(PluginHost::Info().NoticeIndex, c.expected) << c.what;
    }
}

TEST_F(PluginHostInfo, SectionRowOfTheActiveChapterOrMinusOne)
{
    // activate() below searches Volumes, which SetUp left empty, so the sections are registered
    // and the volumes built before anything else.
    RegisterSections();
    ASSERT_TRUE(BuildVolumes());
    const auto idOf = [&](const char* value) {
        return folder.scalar(QStringLiteral("select id from s_debris where value_ = '%1'").arg(value)).toInt();
    };
    // The volume and chapter whose code is value, made the active ones.
    const auto activate = [](const QString& code) {
        for (int v = 0; v < Volumes.size(); ++v)
            for (int c = 0; c < Volumes[v].size(); ++c) {
                RVolum& ch = Volumes[v][c];
                // A chapter without a name is coded by its value alone, otherwise by value, "2"
                // and name: "auto" with "half" gives "auto2half", while "auto" with no name stays
                // "auto".
                if ((ch.name.isEmpty() ? ch.value : ch.value + "2" + ch.name) == code) {
                    // Clears the flag on the whole volume first, so that exactly one chapter in it
                    // is active.
                    for (RVolum& other : Volumes[v])
                        other.active = false;
                    ch.active = true;
                    // The flag alone is not enough: each volume has its own active chapter, and
                    // this says which volume counts.
                    CurrentVolume = v;
                    return true;
                }
            }
        return false;
    };
    Plugin messenger(plugins, "host_messenger.vxp");
    for (const char* code : {"auto2half", "auto", "water", "tyre2tyrewheel"}) {
        ASSERT_TRUE(activate(code)) << code;
        ASSERT_NE(host->PluginInfo(tmtExec, "Messenger", 0, entryOf(messenger), messenger.handle), nullptr) << code;
        EXPECT_EQ(PluginHost::Info().S_Debris_Index, idOf(code)) << code;
        // If a code were missing from the table, both sides of the comparison above could be 0 and
        // agree, so the id must also be a real one.
        EXPECT_GT(PluginHost::Info().S_Debris_Index, 0) << code;
    }

    // An active chapter without a row gives 0, as the empty result's field
    // reads; so does a code with a quote, which breaks nothing.
    folder.sql("delete from s_debris where value_ = 'tyre2tyrewheel'");
    // The active chapter is still "tyre2tyrewheel" from the last pass of the loop, and its row has
    // just been deleted.
    ASSERT_NE(host->PluginInfo(tmtExec, "Messenger", 0, entryOf(messenger), messenger.handle), nullptr);
    EXPECT_EQ(PluginHost::Info().S_Debris_Index, 0);
    // Pasted into a double-quoted SQL text, this name would make the condition true for all rows
    // and bring back some id. The 0 expected below shows that it is compared as one odd text that
    // no row has.
    Volumes[CurrentVolume][ActiveChapter(CurrentVolume)].name = QStringLiteral("x\" or \"1\"=\"1");
    ASSERT_NE(host->PluginInfo(tmtExec, "Messenger", 0, entryOf(messenger), messenger.handle), nullptr);
    EXPECT_EQ(PluginHost::Info().S_Debris_Index, 0);

    // With no volumes at all the answer is -1, which a plug-in can tell from the 0 of a chapter
    // that has no row.
    Volumes.clear();
    ASSERT_NE(host->PluginInfo(tmtExec, "Messenger", 0, entryOf(messenger), messenger.handle), nullptr);
    EXPECT_EQ(PluginHost::Info().S_Debris_Index, -1);
}

TEST_F(PluginHostInfo, OnlyAPluginNamedHistoryGetsTheGridOfTheCurrentSection)
{
    // Three grids, so that successive factory calls return different addresses and a grid left
    // over from the call before would be noticed.
    VxHistoryGrid grids[3] = {};
    QList<int> madeFor;
    // The section is noted before the grid is chosen, so the first call returns grids[1], the
    // second grids[2] and the third grids[0]. The checks below use the same formula after the
    // call.
    host->setHistoryGridFactory([&](int section) -> VxHistoryGrid* {
        madeFor << section;
        return section == 13 ? nullptr : &grids[madeFor.size() % 3];
    });
    Plugin messenger(plugins, "host_messenger.vxp");
    struct Case {
        const char* name;
        int section;
        bool grid;
    };
    // The name is matched without regard to case but as a whole: a longer name, a shorter one and
    // one with a leading space get no grid.
    const Case cases[] = {
        {"History", 2, true}, {"history", 7, true}, {"HISTORY", 0, true},
        {"Historys", 0, false}, {"Hist", 0, false}, {" History", 0, false}, {"Messenger", 0, false},
    };
    for (const Case& c : cases) {
        CurrentSection = c.section;
        const int made = madeFor.size();
        VxHistoryGrid* before = PluginHost::Info().GrComplex;
        // The list entry is the messenger's throughout, so it is the name argument that decides.
        // The result points to a variable holding the slot table, hence the extra dereference
        // below.
        auto* block = static_cast<void***>(host->PluginInfo(tmtExec, c.name, 0, entryOf(messenger), messenger.handle));
        ASSERT_NE(block, nullptr) << c.name;
        void** table = *block;
        if (c.grid) {
            ASSERT_EQ(madeFor.size(), made + 1) << c.name;
            EXPECT_EQ(madeFor.last(), c.section) << c.name;
            EXPECT_EQ(table[VX_SLOT_GRID], &PluginHost::Info().GrComplex) << c.name;
            EXPECT_EQ(PluginHost::Info().GrComplex, &grids[madeFor.size() % 3]) << c.name;
        } else {
            EXPECT_EQ(madeFor.size(), made) << c.name;
            EXPECT_EQ(table[VX_SLOT_GRID], nullptr) << c.name;
            EXPECT_EQ(PluginHost::Info().GrComplex, before) << c.name << ": the previous grid stays";
        }
    }
    // A factory without a grid: the slot is still set, the grid empty.
    CurrentSection = 13;
    auto* block = static_cast<void***>(host->PluginInfo(tmtExec, "History", 0, entryOf(messenger), messenger.handle));
    ASSERT_NE(block, nullptr);
    // A set slot therefore does not promise a grid: a plug-in has to test the pointer behind it as
    // well.
    EXPECT_EQ((*block)[VX_SLOT_GRID], &PluginHost::Info().GrComplex);
    EXPECT_EQ(PluginHost::Info().GrComplex, nullptr);
}

TEST_F(PluginHostInfo, AKeptPointerReadsTheLatestStartAndOldTextsStayValid)
{
    Plugin messenger(plugins, "host_messenger.vxp");
    Plugin users(plugins, "host_users.vxp");
    start(messenger);
    // A copy by value: it keeps the pointers the messenger received, not the texts behind them, so
    // the checks at the end read the host's own memory.
    const HostRecord first = messenger.record();
    const auto* kept = static_cast<const RNecInfo*>(first.block[VX_SLOT_INFO]);

    // Switches to the second user, so the two starts differ in their user texts as well as in the
    // plug-in's name.
    CurUserIdent = QStringLiteral("U2");
    CurUserId = QStringLiteral("2");
    PluginUserId = QStringLiteral("2");
    start(users);

    // The messenger's kept address now shows the second start.
    EXPECT_EQ(kept, users.record().block[VX_SLOT_INFO]);
    EXPECT_EQ(text(kept->PlInfo.Name), "users");
    EXPECT_EQ(kept->LibraryHandle, users.handle);
    EXPECT_EQ(text(kept->UserInfo.Main_ID), "2");
    // Its own copies of the first start's texts are still there, unchanged.
    EXPECT_EQ(text(first.info.UserInfo.Main_ID), "1");
    EXPECT_EQ(text(first.info.PlInfo.Name), "Messenger");
    EXPECT_EQ(text(static_cast<const char*>(first.info.PlInfo.Var_array[0])), "1");
    // The new text lies at another address. The host must neither overwrite nor free an earlier
    // start's texts, since plug-ins may still hold them.
    EXPECT_NE(first.info.UserInfo.Main_ID, kept->UserInfo.Main_ID);
}

// A plug-in may write into the texts it received: the next start still gets
// the program's texts, in copies of its own.
TEST_F(PluginHostInfo, EveryStartGetsTextsOfItsOwn)
{
    Plugin messenger(plugins, "host_messenger.vxp");
    start(messenger);
    // Copied because the second start writes into the same record inside the plug-in.
    const HostRecord first = messenger.record();
    const_cast<char*>(first.info.PlInfo.Name)[0] = 'X';
    const_cast<char*>(first.info.UserInfo.User_ID)[0] = 'X';
    // Without the unload the plug-in would still be started and would not be initialised again.
    // Its record survives because the test holds the library open too.
    plugins.manager.UnloadLib(messenger.handle);
    start(messenger);
    const HostRecord& second = messenger.record();
    ASSERT_EQ(second.initCalls, 2);
    // The first text is still allocated, as the last line of the test reads it, so a different
    // address proves a new copy and not reused memory.
    EXPECT_NE(second.info.PlInfo.Name, first.info.PlInfo.Name);
    EXPECT_NE(second.info.UserInfo.User_ID, first.info.UserInfo.User_ID);
    EXPECT_EQ(text(second.info.PlInfo.Name), "Messenger");
    EXPECT_EQ(text(second.info.UserInfo.User_ID), "U1");
    EXPECT_EQ(text(first.info.PlInfo.Name), "Xessenger");
}

// The list has one entry, so -1 and 1 are the nearest wrong indexes on either side, and for an
// empty list even 0 is outside.
TEST_F(PluginHostInfo, NoBlockForAnIndexOutsideTheList)
{
    Plugin messenger(plugins, "host_messenger.vxp");
    EXPECT_EQ(host->PluginInfo(tmtExec, "Messenger", -1, entryOf(messenger), messenger.handle), nullptr);
    EXPECT_EQ(host->PluginInfo(tmtExec, "Messenger", 1, entryOf(messenger), messenger.handle), nullptr);
    EXPECT_EQ(host->PluginInfo(tmtExec, "Messenger", 0, {}, messenger.handle), nullptr);
}

// ---- requests ----

TEST_F(PluginHostRequests, RequestsByTargetWayAndCode)
{
    Plugin messenger(plugins, "host_messenger.vxp");
    start(messenger);
    // Sections are refilled in this fixed order, 3 after 5. The closing 5 is the window's active
    // tab, not the current section, which this test sets to 4.
    const QStringList reload = {"LoadAllSections[ ]", "Fill 0 -1", "Fill 1 -1", "Fill 2 -1", "Fill 4 -1",
        "Fill 5 -1", "Fill 3 -1", "Fill 6 -1", "Refresh 5"};
    struct Case {
        const char* what;
        HostRequest request;
        QStringList calls;
        QStringList boxes;
    };
    // Requests are read by position: first the target, then 1 for sent or 0 for posted, third the
    // message with 0 for the usual one, fifth the ad's id, sixth the code and last the raw target.
    // So "restore sent to the main window" asks for ad 31 and gives "Restore 4 31" in section 4.
    const Case cases[] = {
        {"reload posted to the application", {HOST_TO_APPLICATION, 0, 0, 0, 0, 7, 0}, reload, {}},
        {"reload sent to the application", {HOST_TO_APPLICATION, 1, 0, 0, 0, 7, 0}, {}, {}},
        {"reload posted to the main window", {HOST_TO_MAIN, 0, 0, 0, 0, 7, 0}, {}, {}},
        {"reload sent to the main window", {HOST_TO_MAIN, 1, 0, 0, 0, 7, 0}, {}, {}},
        {"restore sent to the main window", {HOST_TO_MAIN, 1, 0, 0, 31, 8, 0}, {"Restore 4 31"}, {}},
        {"restore posted to the main window", {HOST_TO_MAIN, 0, 0, 0, 32, 8, 0}, {"Restore 4 32"}, {}},
        {"restore posted to the application", {HOST_TO_APPLICATION, 0, 0, 0, 32, 8, 0}, {}, {}},
        {"error sent to the main window", {HOST_TO_MAIN, 1, 0, 0, 0, 9, 0}, {}, {"Error ocurred"}},
        {"error posted to the application", {HOST_TO_APPLICATION, 0, 0, 0, 0, 9, 0}, {}, {}},
        {"front posted to the main window", {HOST_TO_MAIN, 0, 0, 0, 0, 11, 0}, {"Front"}, {}},
        {"minimize sent to the main window", {HOST_TO_MAIN, 1, 0, 0, 0, 12, 0}, {"Minimize"}, {}},
        {"status after the splash", {HOST_TO_MAIN, 1, 0, 0, 0, 10, 0}, {}, {}},
        {"an unknown code", {HOST_TO_MAIN, 1, 0, 0, 0, 13, 0}, {}, {}},
        {"code 0", {HOST_TO_APPLICATION, 0, 0, 0, 0, 0, 0}, {}, {}},
        {"another message", {HOST_TO_MAIN, 1, VX_WM_USER + 1, 0, 0, 11, 0}, {}, {}},
        {"an unknown target", {HOST_TO_RAW, 1, 0, 0, 0, 11, 12345}, {}, {}},
        {"target 0", {HOST_TO_RAW, 0, 0, 0, 0, 11, 0}, {}, {}},
    };
    CurrentSection = 4;
    for (const Case& c : cases) {
        window.calls.clear();
        boxes.shown.clear();
        messenger.setRequests({c.request});
        messenger.makeRequests();
        if (!c.request.send) { // a post waits for the event loop
            EXPECT_TRUE(window.calls.isEmpty()) << c.what;
        }
        // Sent requests are drained too, so one that wrongly left something in the queue would
        // show up in its own case and not in the next.
        drainQueue();
        EXPECT_EQ(window.calls, c.calls) << c.what;
        EXPECT_EQ(boxes.texts(), c.boxes) << c.what;
        if (!c.boxes.isEmpty()) {
            EXPECT_EQ(boxes.shown[0].type, ftCustom);
            EXPECT_EQ(boxes.shown[0].buttons, TMsgDlgButtons({bOK}));
        }
    }
    // None of the requests above, known or unknown, may have unloaded the plug-in that made them.
    EXPECT_TRUE(loaded(messenger));
}

TEST_F(PluginHostRequests, AnUnloadPostedToTheApplicationRepaintsAroundIt)
{
    Plugin messenger(plugins, "host_messenger.vxp");
    Plugin idler(plugins, "host_idler.vxp");
    start(messenger);
    start(idler);
    // Sent, it does nothing; posted, the face is repainted before and after.
    messenger.setRequests({{HOST_TO_APPLICATION, 1, 0, 1, 0, 1, 0}});
    messenger.makeRequests();
    drainQueue();
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(plugins.manager.LoadedList().size(), 2);

    QList<bool> loadedAtRepaint;
    // Notes at each repaint whether the messenger is still loaded. True and then false fixes the
    // order: repaint, unload, repaint.
    window.onUpdateFace = [&] { loadedAtRepaint << loaded(messenger); };
    messenger.setRequests({{HOST_TO_APPLICATION, 0, 0, 1, 0, 1, 0}});
    messenger.makeRequests();
    EXPECT_TRUE(window.calls.isEmpty());
    drainQueue();
    EXPECT_EQ(window.calls, QStringList({"UpdateFace", "UpdateFace"}));
    EXPECT_EQ(loadedAtRepaint, QList<bool>({true, false}));
    EXPECT_FALSE(loaded(messenger));
    // The unload concerns only the plug-in that asked for it; the idler stays.
    EXPECT_EQ(plugins.loadedHandles(), QVector<void*>{idler.handle});

    // The same plug-in can start again afterwards.
    ASSERT_TRUE(plugins.manager.Run("Messenger", tmtExec));
    // The count goes on from the first start because the test's own handle kept the library, and
    // so its record, in memory across the unload.
    EXPECT_EQ(messenger.record().initCalls, 2);
}

namespace {
// What the hook needs and what it finds. The hook captures nothing, so it reaches this through its
// context pointer.
struct RunSpin {
    PluginFolder* plugins;
    FakeWindow* window;
    void* handle;
    // Both results begin as false, so the test also fails if the hook is never called.
    bool unloadSeenInside = false;
    bool stillLoadedInside = false;
};
} // namespace

TEST_F(PluginHostRequests, AnUnloadAskedForInsideRunWaitsUntilRunHasReturned)
{
    Plugin messenger(plugins, "host_messenger.vxp");
    // Run posts its own unload and then runs the event loop, as a modal
    // window shown from Run would.
    messenger.setRequests({{HOST_TO_APPLICATION, 0, 0, 1, 0, 1, 0}});
    // The test runs the plug-in by name itself instead of through start(), so the folder has to be
    // read here. The hook and the request must be in place before that run.
    plugins.load();
    RunSpin spin{&plugins, &window, messenger.handle};
    messenger.setHook(
        [](const char* event, const char*, void* context) {
            auto* s = static_cast<RunSpin*>(context);
            // One hook receives all of a plug-in's events, so it has to pick out its own.
            if (std::string(event) != "run")
                return;
            drainQueue();
            // The request was handled (the face repainted around it), the
            // library is still there.
            s->unloadSeenInside = s->window->calls.count(QStringLiteral("UpdateFace")) == 2;
            // inCall tells that Run is still on the stack. Closing the library now would take away
            // the code that Run has to return to, so the manager must put the unload off.
            s->stillLoadedInside = s->plugins->loaded(s->handle) && s->plugins->manager.inCall(s->handle);
        },
        &spin);
    plugins.manager.Run("Messenger", tmtExec);
    EXPECT_EQ(messenger.record().runCalls, 1);
    EXPECT_TRUE(spin.unloadSeenInside);
    EXPECT_TRUE(spin.stillLoadedInside);
    // Still two repaints, both from inside Run: the unload that was put off does not add a third.
    EXPECT_EQ(window.calls, QStringList({"UpdateFace", "UpdateFace"}));
    // The queue is not drained again, so the manager must have finished the delayed unload by the
    // time its own Run returned.
    EXPECT_FALSE(loaded(messenger));
    EXPECT_TRUE(plugins.manager.LoadedList().isEmpty());
}

TEST_F(PluginHostRequests, RequestsFromAnotherThreadAreHandledInOrderOnTheUserInterfaceThread)
{
    Plugin messenger(plugins, "host_messenger.vxp");
    start(messenger);
    messenger.setRequests({
        {HOST_TO_MAIN, 0, 0, 0, 0, 11, 0},
        {HOST_TO_MAIN, 1, 0, 0, 0, 12, 0}, // sent from there: queued as well
        {HOST_TO_APPLICATION, 1, 0, 0, 0, 7, 0}, // sent to the application: nothing
        {HOST_TO_MAIN, 0, 0, 0, 77, 8, 0},
        {HOST_TO_MAIN, 1, 0, 0, 0, 11, 0},
    });
    // The event loop does not run during join(), so a send from the worker must not wait for the
    // user interface thread; if it did, both threads would wait for ever.
    std::thread worker([&] { messenger.makeRequests(); });
    worker.join();
    EXPECT_TRUE(window.calls.isEmpty());
    drainQueue();
    // The order is the order of asking, sent and posted alike, with the reload sent to the
    // application dropped. Section 0 comes from SetUp and 77 from the request.
    EXPECT_EQ(window.calls, QStringList({"Front", "Minimize", "Restore 0 77", "Front"}));
    EXPECT_FALSE(window.offUiThread);
}

TEST_F(PluginHostRequests, RequestsStillQueuedWhenTheHostIsFreedAndLaterOnesDoNothing)
{
    Plugin messenger(plugins, "host_messenger.vxp");
    start(messenger);
    messenger.setRequests({{HOST_TO_MAIN, 0, 0, 0, 0, 11, 0}, {HOST_TO_APPLICATION, 0, 0, 0, 0, 7, 0}});
    // Two batches are queued, one from this thread and one from the worker, so both ways into the
    // queue are covered when the host goes.
    messenger.makeRequests();
    std::thread worker([&] { messenger.makeRequests(); });
    worker.join();
    host.reset();
    // The queued requests come up now, with the host already gone, and must not reach it or the
    // window.
    drainQueue();
    messenger.makeRequests(); // no host any more
    // The calls just before this were posts; this one is a send, which would otherwise act at once
    // and not through the queue.
    messenger.setRequests({{HOST_TO_MAIN, 1, 0, 0, 0, 12, 0}});
    messenger.makeRequests();
    drainQueue();
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST_F(PluginHostRequests, WatcherStatusGoesToTheSplashOnlyWhileItShows)
{
    Plugin watcher(plugins, "host_dbwatcher.vxp");
    Plugin messenger(plugins, "host_messenger.vxp");
    // The messenger runs first, so the first check below is about a missing watcher and not about
    // having no plug-in at all.
    start(messenger);
    struct Calls {
        TVXPlug* manager;
        void* handle;
        bool insideCall = false;
    } calls{&plugins.manager, watcher.handle};
    // Notes whether the manager counts the watcher as being in a call while its status is read,
    // which is what holds back an unload at that moment.
    watcher.setHook([](const char* event, const char*, void* context) {
        auto* c = static_cast<Calls*>(context);
        if (std::string(event) == "status")
            c->insideCall = c->manager->inCall(c->handle);
    }, &calls);
    watcher.setStatus("Проверка структуры базы: 3 из 7");

    // No watcher started yet: nothing.
    window.splashShown = true;
    // Calls the host's handler directly, since no started watcher could send the request yet.
    host->WMUser(0, VX_REQ_STATUS);
    EXPECT_TRUE(window.calls.isEmpty());

    // Its Run sends the request while the splash shows.
    watcher.setRequests({{HOST_TO_MAIN, 1, 0, 0, 0, 10, 0}});
    start(watcher);
    EXPECT_EQ(window.calls, QStringList{"Status Проверка структуры базы: 3 из 7"});
    EXPECT_EQ(watcher.record().statusCalls, 1);
    EXPECT_TRUE(calls.insideCall);

    // After the splash, the status is not even asked for.
    window.calls.clear();
    window.splashShown = false;
    // Asks twice, once through the plug-in and once directly. The status count staying at 1 shows
    // that the splash is checked before the plug-in is called.
    watcher.makeRequests();
    host->WMUser(0, VX_REQ_STATUS);
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(watcher.record().statusCalls, 1);
}

// ---- idle ----

TEST_F(PluginHostIdle, IdleCallsEveryStartedPluginInLoadingOrder)
{
    Plugin idler(plugins, "host_idler.vxp");
    Plugin messenger(plugins, "host_messenger.vxp");
    Plugin watcher(plugins, "host_dbwatcher.vxp");
    struct Order {
        TVXPlug* manager;
        QStringList names;
        bool allInside = true;
    } order{&plugins.manager, {}};
    // One hook and one context serve all three plug-ins, so names collects their calls in a single
    // sequence.
    const HostHook hook = [](const char* event, const char* name, void* context) {
        auto* o = static_cast<Order*>(context);
        if (std::string(event) != "idle")
            return;
        o->names << QString::fromUtf8(name);
        void* h = nullptr;
        // The hook is given only a name, so the handle is looked up in the manager. It stays null
        // if the name is not among the started plug-ins.
        o->manager->ExecuteLoaded(QString::fromUtf8(name), &h);
        // Once false it stays false, so a single idle call made outside the manager's guard fails
        // the test.
        o->allInside = o->allInside && h && o->manager->inCall(h);
    };
    for (const Plugin* p : {&watcher, &idler, &messenger})
        p->setHook(hook, &order);
    // Started in another order than they were copied and opened above, so the sequence expected
    // below follows the starts.
    start(watcher);
    start(idler);
    start(messenger);

    host->PluginIdle();
    EXPECT_EQ(order.names, QStringList({"DbWatcher", "Idler", "Messenger"}));
    EXPECT_TRUE(order.allInside);

    plugins.manager.UnloadLib(idler.handle);
    order.names.clear();
    host->PluginIdle();
    host->PluginIdle();
    EXPECT_EQ(order.names, QStringList({"DbWatcher", "Messenger", "DbWatcher", "Messenger"}));
    // One call from the first round and none after the unload. The record can still be read
    // because the test holds the library open.
    EXPECT_EQ(idler.record().idleCalls, 1);
}

// ---- runs by name ----

TEST_F(PluginHostRuns, NamedRunsWithAndWithoutTheRight)
{
    // The clerk may view the history, not manage the users.
    folder.sql("insert into users_rule (id_users, id_users_point, bit_read, bit_write) "
               "select 2, id, 'y', 'y' from users_point where ident = 'hist_view'");
    struct Case {
        const char* name;
        const char* right;
        const char* userId;
        const char* file;
        bool runs;
        const char* box;
    };
    // The first user holds every right. The second lacks manag_users, so the run is refused with a
    // message, but has hist_view from the insert above. An empty right asks for nothing, so the
    // last two run even with an empty user id.
    const Case cases[] = {
        {"users", "manag_users", "1", "host_users.vxp", true, nullptr},
        {"users", "manag_users", "2", "host_users.vxp", false,
            "Вы не имеете прав на совершение операции: \"Управление пользователями\""},
        {"History", "hist_view", "2", "host_history.vxp", true, nullptr},
        {"Users", "", "2", "host_Users_login.vxp", true, nullptr},
        {"Users", "", "", "host_Users_login.vxp", true, nullptr},
    };
    // Each case builds a host over a manager of its own, so the fixture's host is given up first.
    host.reset();
    for (const Case& c : cases) {
        // "users" and "Users" are one name to the manager: each case has a
        // folder of its own with its one plug-in.
        CurUserId = QString::fromUtf8(c.userId);
        // Declared before the plug-in and the host of this pass, so it is destroyed after both of
        // them.
        PluginFolder own;
        Plugin plugin(own, c.file);
        own.load();
        // Built after the folder is read and captured by reference in InfoFunc below, so it must
        // outlive any start made through this manager.
        PluginHost runs(window, own.manager);
        own.manager.InfoFunc = [&runs](TModuleType kind, const QString& name, int index,
                                   const QVector<TPluginEntry>& list, void* handle) {
            return runs.PluginInfo(kind, name, index, list, handle);
        };
        boxes.shown.clear();
        EXPECT_EQ(runs.RunNamed(c.name, c.right), c.runs) << c.name << " " << c.userId;
        // For a refused run the count must be 0: the right is checked before the plug-in runs, not
        // after.
        EXPECT_EQ(plugin.record().runCalls, c.runs ? 1 : 0) << c.name << " " << c.userId;
        EXPECT_EQ(boxes.texts(), c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList())
            << c.name << " " << c.userId;
        // Closes the plug-ins while the host that InfoFunc refers to still exists; at the end of
        // the pass the host goes before the manager.
        own.manager.CloseAll();
    }
    // A name no plug-in has: nothing, no message.
    PluginFolder own;
    // A plug-in that could be started is present, so the false below comes from the name and not
    // from an empty folder.
    Plugin users(own, "host_users.vxp");
    own.load();
    PluginHost runs(window, own.manager);
    // No right is named and no box may appear, so an unknown name is simply answered with false.
    EXPECT_FALSE(runs.RunNamed("settings"));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(users.record().runCalls, 0);
}
