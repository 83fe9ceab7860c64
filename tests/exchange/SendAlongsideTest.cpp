// The sending while the rest of the program goes on: saves of the windows'
// thread that fail and are taken back, a plug-in reading through the
// program's connection at every idle moment, and a transaction left open on
// that connection.
#include "exchange/SendFixture.h"

#include "exchange/SendRecord.h"

#include "platform/Clock.h"
#include "plugins/HostPlugins.h"
#include "sections/Records.h"
#include "support/OtherProgram.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <functional>

using namespace vxtest;

namespace {

// The system's time; but the first call on the windows' thread after arm()
// runs the hook first. A save asks for the time inside its transaction.
class HookedClock : public vx::Clock {
public:
    HookedClock() { vx::setClock(this); }
    ~HookedClock() override { vx::setClock(nullptr); }
    void arm(std::function<void()> hook) { m_hook = std::move(hook); }
    QDateTime now() const override
    {
        if (QThread::currentThread() == qApp->thread() && m_hook)
            std::exchange(m_hook, nullptr)();
        return QDateTime::currentDateTime();
    }

private:
    mutable std::function<void()> m_hook;
};

// A connection of the test's own that tells whether any connection holds
// the database's write lock, by trying to take it without waiting.
class LockProbe {
public:
    explicit LockProbe(const QString& path)
    {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~LockProbe() { sqlite3_close(m_db); }
    bool writeLockTaken() const
    {
        if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return true;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

private:
    sqlite3* m_db = nullptr;
};

// Runs the event loop as the program's runs, waiting between events (the
// moments the plug-ins get their idle calls), until done() or the limit;
// whether done().
bool runUntil(const std::function<bool()>& done, int limitMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(10);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

// Runs a sending (started already or not) to its end event.
bool runToEnd(SendFixture& f, vx::TSendNotice& t)
{
    t.Resume();
    const bool ended = runUntil([&] { return f.receiver.ends > 0; }, 60000);
    t.wait();
    QCoreApplication::processEvents();
    return ended;
}

// The ids of the car ads the gate received, in order.
QStringList postedCarIds(const TestGate& gate)
{
    QStringList ids;
    for (const GateRequest& r : gate.requests("ad"))
        ids << QString::fromLatin1(field(r.body, "ID"));
    return ids;
}

// The site numbers the gate gave, by ad id.
QHash<QString, QString> siteNumbers(const TestGate& gate)
{
    QHash<QString, QString> numbers;
    for (const QJsonValue& v : gate.ads()) {
        const QJsonObject ad = v.toObject();
        numbers.insert(ad["local_id"].toVariant().toString(), ad["site_id"].toVariant().toString());
    }
    return numbers;
}

// Every one of the car ads marked as sent, with the site number the gate gave it.
void expectMarkedWithTheirNumbers(const SendFixture& f, const QStringList& ids)
{
    const QHash<QString, QString> numbers = siteNumbers(f.gate);
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(f.value("autobase", id, "local_value"), "1");
        EXPECT_FALSE(numbers.value(id).isEmpty());
        EXPECT_EQ(f.value("autobase", id, "id_tnv"), numbers.value(id));
    }
}


// The program's plug-in manager and services on the main window, over its
// "Plug-ins/" folder.
struct MainPlugins {
    explicit MainPlugins(SendFixture& f)
        : main(*f.main)
        , dir(f.folder.file("Plug-ins") + '/')
    {
        QDir().mkpath(dir);
        main.CreatePlugins();
    }
    ~MainPlugins()
    {
        main.PluginServices.reset();
        main.PlugManager.reset();
    }
    vx::TFrmMain& main;
    QString dir;
};

} // namespace

// Every save the windows' thread makes while an answer comes in is refused
// and taken back, the answer's mark being written meanwhile: the marks stay,
// and a second sending finds nothing left to send.
TEST(SendAlongside, SavesTakenBackNeverTakeTheMarksWithThem)
{
    SendFixture f;
    ScriptedMessages boxes;
    constexpr int ads = 40;
    QStringList ids;
    QJsonArray held;
    for (int i = 0; i < ads; ++i) {
        ids << f.addAd(0);
        held.append(QJsonObject{{"hang", true}});
    }
    f.gate.script("ad", held);
    // Every save of an ad fails at its history copy.
    f.folder.sql("CREATE TRIGGER no_copy BEFORE INSERT ON autobase_res BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    HookedClock clock;
    const LockProbe probe(f.folder.dbPath());
    auto t = f.makeThread();
    t->Resume();
    for (int i = 0; i < ads; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(f.gate.waitHung(1, 60000));
        // Inside the save's transaction the gate answers the held post; the
        // save goes on once that answer's mark is being written (someone
        // holds the write lock) or the sending has gone past it.
        clock.arm([&] {
            f.gate.release();
            const QDeadlineTimer limit(60000);
            while (!limit.hasExpired() && !probe.writeLockTaken() && f.gate.hungCount() == 0 && !t->isFinished())
                QThread::msleep(2);
        });
        QString hash;
        EXPECT_FALSE(vx::CreateNotice(0, "model", "\"Kept back\"", hash));
    }
    ASSERT_TRUE(runToEnd(f, *t));

    EXPECT_EQ(boxes.shown.size(), ads);
    EXPECT_EQ(f.folder.scalar("select count(*) from autobase"), QString::number(ads));
    EXPECT_EQ(postedCarIds(f.gate), ids);
    EXPECT_EQ(f.summary->CurrentForAdd(), ads);
    expectMarkedWithTheirNumbers(f, ids);

    f.receiver.ends = 0;
    auto again = f.makeThread();
    ASSERT_TRUE(runToEnd(f, *again));
    EXPECT_EQ(postedCarIds(f.gate), ids) << "every ad reached the gate once";
}

// A plug-in reads every car ad through the connection it was given at each
// idle moment of the program while the sending goes on: all ads go and are
// marked, and every read of the plug-in succeeds.
TEST(SendAlongside, APluginReadingThroughTheProgramsConnection)
{
    SendFixture f;
    MainPlugins plugins(f);
    Plugin reader(plugins.dir, "host_reader.vxp");
    ASSERT_TRUE(startPlugin(*plugins.main.PlugManager, plugins.dir, reader));
    ASSERT_EQ(reader.record().connection, f.dm.DB1.handle());
    constexpr int ads = 100;
    QStringList ids;
    for (int i = 0; i < ads; ++i)
        ids << f.addAd(0);
    f.gate.script("ad", QJsonObject{{"hang", true}});
    auto t = f.makeThread();
    t->Resume();
    ASSERT_TRUE(f.gate.waitHung(1));
    // The plug-in reads while the sending is under way.
    const int before = reader.record().idleReads;
    ASSERT_TRUE(runUntil([&] { return reader.record().idleReads > before; }, 30000));
    f.gate.release();
    ASSERT_TRUE(runToEnd(f, *t));

    EXPECT_EQ(postedCarIds(f.gate), ids);
    EXPECT_EQ(f.summary->CurrentForAdd(), ads);
    EXPECT_EQ(f.folder.scalar("select count(*) from autobase where local_value = '1' and id_tnv > 0"),
        QString::number(ads));
    EXPECT_EQ(reader.record().idleReadErrors, 0) << reader.record().idleError;
    EXPECT_GT(reader.record().idleReads, before);
}

// A car ad added inside a transaction of the program's connection that is
// still open when the sending reads its rows: a rollback leaves nothing on
// the site, and the committed ad goes as ever.
TEST(SendAlongside, OnlyCommittedAdsAreSent)
{
    SendFixture f;
    const QString kept = f.addAd(0);
    f.dm.DB1.exec("BEGIN IMMEDIATE");
    f.dm.DB1.exec("insert into autobase (id_user, local_param, local_value, saled, photo) "
                  "values ('D1U1', 'add', '0', '0', '')");
    auto t = f.makeThread();
    t->Resume();
    // The rows are read before the status names the first of them.
    ASSERT_TRUE(runUntil([&] { return f.summary->StatusStr().endsWith("№" + kept); }, 30000));
    f.dm.DB1.exec("ROLLBACK");
    ASSERT_TRUE(runToEnd(f, *t));
    EXPECT_EQ(postedCarIds(f.gate), QStringList{kept});
    EXPECT_EQ(f.value("autobase", kept, "local_value"), "1");
}

// A write transaction kept open on the program's connection (a plug-in's,
// say) when the sending starts or while an ad is posted: the sending waits
// for it a bounded time, then stops and says why. No ad goes whose mark
// could not be stored, but the one already posted, and that one is not
// reported as sent: its mark is kept for later.
TEST(SendAlongside, ATransactionLeftOpenOnTheProgramsConnection)
{
    struct Case {
        const char* name;
        bool whilePosting;
    };
    for (const Case& c : {Case{"open before the sending", false}, Case{"opened while the first ad is posted", true}}) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        const QString a = f.addAd(0), b = f.addAd(0);
        auto t = f.makeThread();
        t->DbWaitMs = 200;
        if (c.whilePosting) {
            f.gate.script("ad", QJsonObject{{"hang", true}});
            t->Resume();
            ASSERT_TRUE(f.gate.waitHung(1));
            f.dm.DB1.exec("BEGIN IMMEDIATE");
            f.gate.release();
        } else {
            f.dm.DB1.exec("BEGIN IMMEDIATE");
            t->Resume();
        }
        ASSERT_TRUE(runToEnd(f, *t));
        f.dm.DB1.exec("COMMIT");

        const QString refusal = c.whilePosting ? vx::KeptMarkText(a, SQLITE_BUSY, "database is locked")
                                               : vx::DatabaseRefusedText(SQLITE_BUSY, "database is locked");
        EXPECT_TRUE(f.lines().contains(refusal)) << f.lines().join("\n").toStdString();
        EXPECT_EQ(f.lines().last(), "Передача данных завершена");
        EXPECT_EQ(postedCarIds(f.gate), c.whilePosting ? QStringList{a} : QStringList{});
        EXPECT_EQ(f.summary->CurrentForAdd(), 0);
        EXPECT_EQ(f.value("autobase", a, "local_value"), "0");
        EXPECT_EQ(f.value("autobase", b, "local_value"), "0");
    }
}

// What keeps an accepted ad's mark from its row while its answer comes in:
// a plug-in's read left stepped on the program's connection, another
// program's read transaction, a write on the program's connection longer
// than the sending waits. Over two sendings every ad reaches the gate once
// and ends marked with its site number; a mark that could not be written is
// kept, said so, and written before the next post.
TEST(SendAlongside, AnAcceptedAdReachesTheGateOnce)
{
    enum class Hold { SteppedRead, OtherProgramsRead, ProgramsWrite };
    struct Case {
        const char* name;
        Hold hold;
    };
    for (const Case& c : {Case{"a plug-in's read left stepped on the program's connection", Hold::SteppedRead},
             Case{"another program's read transaction", Hold::OtherProgramsRead},
             Case{"a write on the program's connection", Hold::ProgramsWrite}}) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        MainPlugins plugins(f);
        Plugin stepper(plugins.dir, "host_stepper.vxp");
        const QStringList ids{f.addAd(0), f.addAd(0), f.addAd(0)};
        f.gate.script("ad", QJsonObject{{"hang", true}});
        auto t = f.makeThread();
        t->DbWaitMs = 200;
        t->Resume();
        ASSERT_TRUE(f.gate.waitHung(1));
        std::unique_ptr<OtherProgram> reader;
        switch (c.hold) {
        case Hold::SteppedRead:
            ASSERT_TRUE(startPlugin(*plugins.main.PlugManager, plugins.dir, stepper));
            ASSERT_EQ(stepper.record().connection, f.dm.DB1.handle());
            ASSERT_EQ(stepper.record().heldStep, SQLITE_ROW);
            break;
        case Hold::OtherProgramsRead:
            reader = std::make_unique<OtherProgram>(f.folder.dbPath(), "BEGIN; SELECT count(*) FROM autobase");
            break;
        case Hold::ProgramsWrite:
            f.dm.DB1.exec("BEGIN IMMEDIATE");
            break;
        }
        f.gate.release();
        ASSERT_TRUE(runToEnd(f, *t));
        if (c.hold == Hold::ProgramsWrite) {
            EXPECT_TRUE(f.lines().contains(vx::KeptMarkText(ids[0], SQLITE_BUSY, "database is locked")))
                << f.lines().join("\n").toStdString();
            EXPECT_EQ(keptMarks(f), 1);
            EXPECT_EQ(postedCarIds(f.gate), QStringList{ids[0]});
            f.dm.DB1.exec("COMMIT");
        } else {
            EXPECT_EQ(postedCarIds(f.gate), ids);
        }

        // The reads stay through the next sending.
        f.receiver.ends = 0;
        auto again = f.makeThread();
        again->DbWaitMs = 200;
        ASSERT_TRUE(runToEnd(f, *again));
        if (c.hold == Hold::SteppedRead)
            stepper.fn<void (*)()>("host_release_statement")();
        reader.reset();

        EXPECT_EQ(postedCarIds(f.gate), ids) << "every ad reached the gate once";
        expectMarkedWithTheirNumbers(f, ids);
        EXPECT_EQ(keptMarks(f), 0);
    }
}

// The child process of the tests that kill a sending (startSendingChild):
// a sending of the ads of its folder (VX_KILLED_FOLDER) to its gate
// (VX_KILLED_GATE), with the program's connection and section model, until
// the test kills it.
TEST(SendKilledChild, Sending)
{
    const QString folder = qEnvironmentVariable("VX_KILLED_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "the child of the tests that kill a sending";
    SectionFixture f(folder);
    vx::TSendNotice t;
    t.DoWriteToLog = false;
    t.ProgramId = "D1U1";
    t.SqliteDBInt = &f.dm.DB1;
    t.NoPartsUrl = qEnvironmentVariable("VX_KILLED_GATE");
    t.DbWaitMs = 600000;
    t.Resume();
    t.wait();
}

// The program is killed after the gate took an ad and before its mark got
// into its row (another connection writing meanwhile). The next start, or
// the next sending, writes the mark before anything is posted, and the ad
// never reaches the gate again.
TEST(SendKilled, TheMarkOfAnAcceptedAdOutlivesTheProgram)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "written at the next start" : "written by the next sending");
        SendFixture f;
        const QString a = f.addAd(0), b = f.addAd(0);
        f.gate.script("ad", QJsonObject{{"hang", true}});
        QProcess child;
        startSendingChild(child, f);
        ASSERT_TRUE(child.waitForStarted(30000));
        ASSERT_TRUE(f.gate.waitHung(1, 120000));
        f.dm.DB1.exec("BEGIN IMMEDIATE");
        f.gate.release();
        const bool kept = runUntil([&] { return keptMarks(f) > 0; }, 120000);
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        f.dm.DB1.exec("ROLLBACK");
        ASSERT_TRUE(kept) << "the mark was never kept";
        EXPECT_EQ(f.value("autobase", a, "local_value"), "0");

        if (atStart) {
            f.dm.DB1.close();
            vxtest::ScriptedMessages boxes;
            ASSERT_EQ(f.main->SetupDB(), vx::DbFileState::Sound);
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("\n").toStdString();
            EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
            EXPECT_EQ(keptMarks(f), 0);
        }
        auto t = f.makeThread();
        ASSERT_TRUE(runToEnd(f, *t));
        EXPECT_EQ(postedCarIds(f.gate), (QStringList{a, b}));
        expectMarkedWithTheirNumbers(f, {a, b});
        EXPECT_EQ(keptMarks(f), 0);
    }
}
