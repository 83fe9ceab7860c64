// Stopping a sending whose request the gate never completes, and the proxy's
// user information kept out of every log of the program folder.
#include "exchange/SendFixture.h"

#include "exchange/UnitTransmit.h"
#include "mainwindow/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>

using namespace vxtest;

namespace {

// Answers that keep the request open: silence, or one byte every 2 s.
struct Holding {
    const char* name;
    QJsonObject answer;
    bool hangs; // the gate counts it as hanging (else it trickles)
};

const Holding holdings[] = {
    {"silent", QJsonObject{{"hang", true}}, true},
    {"trickling", QJsonObject{{"trickle_ms", 2000}}, false},
};

// Starts a sending of two waiting ads and waits until the gate holds the
// first one's request.
void startHeld(SendFixture& f, vx::TSendNotice& t, const Holding& h)
{
    f.gate.script("ad", QJsonArray{h.answer});
    t.Resume();
    if (h.hangs)
        ASSERT_TRUE(f.gate.waitHung(1, 30000));
    else
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.gate.requests("ad").size() == 1; }, 30000));
}

// Stops the sending while the gate holds the first ad's request, then lets
// the gate answer well within the grace, and waits for the thread's end.
void stopThenAnswer(SendFixture& f, vx::TSendNotice& t)
{
    t.StopGraceMs = 600000;
    ASSERT_NO_FATAL_FAILURE(startHeld(f, t, holdings[0]));
    t.Terminate();
    f.gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.receiver.ends > 0; }, 30000));
    t.wait();
}

} // namespace

// A stop during a request the gate holds open ends the sending once the
// stop's grace is over: the ad keeps waiting as after no answer at all, and
// nothing else is sent.
TEST(SendStop, HeldRequestIsCutAfterTheStop)
{
    for (const Holding& h : holdings) {
        SCOPED_TRACE(h.name);
        SendFixture f;
        const QString a = f.addAd(0), b = f.addAd(0);
        auto t = f.makeThread();
        t->StopGraceMs = 1000;
        ASSERT_NO_FATAL_FAILURE(startHeld(f, *t, h));
        t->Terminate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.receiver.ends > 0; }, 30000));
        t->wait();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.gate.requests("ad").size(), 1);
        for (const QString& id : {a, b}) {
            EXPECT_EQ(f.value("autobase", id, "local_value"), "0");
            EXPECT_EQ(f.value("autobase", id, "id_tnv"), "");
        }
        EXPECT_TRUE(f.lines().contains("Соединение с сервером не установлено"));
        EXPECT_EQ(f.lines().last(), "Передача данных завершена");
        f.gate.release();
    }
}

// The same with the grace the program really gives (10 s).
TEST(SendStop, RealGraceEndsASilentRequest)
{
    SendFixture f;
    const QString a = f.addAd(0);
    auto t = f.makeThread();
    ASSERT_EQ(t->StopGraceMs, 10000);
    ASSERT_NO_FATAL_FAILURE(startHeld(f, *t, holdings[0]));
    t->Terminate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.receiver.ends > 0; }, 60000));
    t->wait();
    EXPECT_EQ(f.value("autobase", a, "local_value"), "0");
    f.gate.release();
}

// An answer that comes within the grace is still taken and written back.
TEST(SendStop, AnswerWithinTheGraceIsWrittenBack)
{
    SendFixture f;
    const QString a = f.addAd(0), b = f.addAd(0);
    auto t = f.makeThread();
    ASSERT_NO_FATAL_FAILURE(stopThenAnswer(f, *t));
    EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
    EXPECT_FALSE(f.value("autobase", a, "id_tnv").isEmpty());
    EXPECT_EQ(f.value("autobase", b, "local_value"), "0");
    EXPECT_EQ(f.gate.requests("ad").size(), 1);
}

// A stop also forbids the copy to the second site.
TEST(SendStop, NoCopyToTheSecondSiteAfterTheStop)
{
    SendFixture f;
    f.addAd(0);
    vx::InfoSave("Plus", "Enabled", "on");
    vx::InfoSave("Plus", "OtherSite", f.gate.url("/mirror/notice.php"));
    auto t = f.makeThread();
    ASSERT_NO_FATAL_FAILURE(stopThenAnswer(f, *t));
    for (const GateRequest& r : f.gate.requests())
        EXPECT_NE(r.path, "/mirror/notice.php");
    EXPECT_EQ(f.gate.requests("ad").size(), 1);
}

// A proxy address carrying user information ("user:pass@") is used as it
// stands, but neither the user nor the password reaches any file the program
// writes beside it: the traffic traces, the sending log or any other.
TEST(SendLogs, ProxyUserInformationNeverReachesTheLogs)
{
    struct Case {
        const char* name;
        QString address; // %1: the proxy port
        bool portApart;  // the port goes to ProxyPort
        QStringList secrets;
    };
    const QStringList plain{"vxuser", "vxpass"};
    const Case cases[] = {
        {"user and password", "http://vxuser:vxpass@127.0.0.1", true, plain},
        {"user only", "http://vxuser@127.0.0.1", true, {"vxuser"}},
        {"percent-encoded", "http://vx%75ser:vx%40pass@127.0.0.1", true, {"vx%75ser", "vxuser", "vx%40pass", "vx@pass"}},
        {"https", "https://vxuser:vxpass@127.0.0.1", true, plain},
        {"no scheme", "vxuser:vxpass@127.0.0.1", true, plain},
        {"port in the address", "http://vxuser:vxpass@127.0.0.1:%1", false, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        TestGate proxy({true, {}, {}});
        ASSERT_TRUE(proxy.running());
        const QString port = QString::number(proxy.proxyPort());
        vx::InfoSave("CONNECT", "ProxyServer", c.portApart ? c.address : c.address.arg(port));
        vx::InfoSave("CONNECT", "ProxyPort", c.portApart ? port : QString());
        vx::InfoSave("TRACE", "WRITE_LOG", "yes");
        f.addAd(0);
        auto t = f.makeThread();
        t->DoWriteToLog = true;
        f.run(*t);
        QByteArray handbook;
        vx::HttpGetLogged(f.gate.handbookUrl(), handbook);

        ASSERT_TRUE(f.folder.exists("socket_log.txt"));
        ASSERT_TRUE(f.folder.exists("handbook_log.txt"));
        if (QByteArray(c.name) != "https") {
            EXPECT_EQ(proxy.proxyLog().size(), 2) << "the post and the GET went through the proxy";
        }
        QDirIterator it(f.folder.path(), QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(f.folder.path()).relativeFilePath(path);
            // The settings file keeps the address as typed; the database is no log.
            if (name == "VxOffline.ini" || name.startsWith("db/"))
                continue;
            ++files;
            const QByteArray bytes = f.folder.readFile(name);
            for (const QString& secret : c.secrets)
                EXPECT_FALSE(bytes.contains(secret.toUtf8())) << name.toStdString() << " holds " << secret.toStdString();
        }
        EXPECT_GE(files, 3);
    }
}
