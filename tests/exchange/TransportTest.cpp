// The gate transport against the local test gate: what the gate receives,
// proxies, failures, cancelling, the traffic trace and the proxy settings.
#include "exchange/UnitTransmit.h"
#include "mainwindow/Settings.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "support/TestFolder.h"
#include "support/TestGate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace vx;
using vxtest::GateRequest;
using vxtest::TestFolder;
using vxtest::TestGate;

namespace {

void setProxy(const QString& host, const QString& port, const QString& user, const QString& password)
{
    InfoSave("CONNECT", "ProxyServer", host);
    InfoSave("CONNECT", "ProxyPort", port);
    InfoSave("CONNECT", "ProxyUsername", user);
    InfoSave("CONNECT", "ProxyPassword", password);
}

// Sets environment variables for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, QByteArray>> vars)
    {
        for (const auto& [name, value] : vars) {
            m_old.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, value);
        }
    }
    ~ScopedEnv()
    {
        for (const auto& o : m_old) {
            if (o.set)
                qputenv(o.name, o.value);
            else
                qunsetenv(o.name);
        }
    }

private:
    struct Old {
        const char* name;
        QByteArray value;
        bool set;
    };
    QList<Old> m_old;
};

class FixedClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 2, 1), QTime(10, 20, 30, 456)); }
};

} // namespace

// The bytes the gate receives: request line, the headers that matter, the
// body in Windows-1251 and never "Expect: 100-continue".
TEST(TransportTest, GateReceivesTheExactRequest)
{
    TestFolder folder(false);
    TestGate gate;
    ASSERT_TRUE(gate.running());
    const QString text = QStringLiteral("DATA_TRANS_START=1&NAME=Пётр&NOTE=цена 100€, ✓ 汉");
    const QByteArray cp1251 = codec::toCp1251(text);
    ASSERT_TRUE(cp1251.endsWith("? ?")); // characters the code page lacks

    struct Case {
        const char* name;
        std::function<bool(QByteArray& answer)> call;
        QByteArray requestLine;
        QByteArray contentType; // empty: no Content-Type, no body
        QByteArray body;
    };
    const QByteArray gatePath = "/vxgate/gate.php?for=vxoffline&object=links&ver=127.0.0.1&type=plain_text&answer_version=1";
    const QByteArray large = "DATA_TRANS_START=1&FOTO[]=" + QByteArray(2 * 1024 * 1024, 'Q');
    const Case cases[] = {
        {"TMySend GET", [&](QByteArray& a) { TMySend s; return s.HTTP_GET(gate.linksUrl(), a); },
            "GET " + gatePath + " HTTP/1.0", {}, {}},
        {"TMySend POST",
            [&](QByteArray& a) {
                TMySend s;
                QByteArray data = codec::toCp1251(text);
                const bool ok = s.HTTP_POST(gate.noticeUrl(), data, nullptr, a);
                EXPECT_TRUE(data.isEmpty()) << "the body is emptied after the request";
                return ok;
            },
            "POST /vxgate/notice.php HTTP/1.0", "application/x-www-form-urlencoded", cp1251},
        {"HttpPostStream",
            [&](QByteArray& a) {
                QByteArray data = codec::toCp1251(text);
                const bool ok = HttpPostStream(gate.noticeUrl(), data, a);
                EXPECT_TRUE(data.isEmpty());
                return ok;
            },
            "POST /vxgate/notice.php HTTP/1.0", "Application/octet-stream", cp1251},
        {"HttpPostStream, empty body (the dispatcher)",
            [&](QByteArray& a) {
                QByteArray none;
                return HttpPostStream(gate.linksUrl(), none, a);
            },
            "POST " + gatePath + " HTTP/1.0", "Application/octet-stream", ""},
        {"HttpGetLogged", [&](QByteArray& a) { return HttpGetLogged(gate.handbookUrl() + "table_name=s_town", a); },
            "GET /vxgate/handbook.php?table_name=s_town HTTP/1.0", {}, {}},
        // A body of the size of an ad with photos: the client would otherwise
        // ask for "100-continue" and wait for the gate's go-ahead.
        {"TMySend POST of 2 MB",
            [&](QByteArray& a) {
                TMySend s;
                QByteArray data = large;
                return s.HTTP_POST(gate.noticeUrl(), data, nullptr, a);
            },
            "POST /vxgate/notice.php HTTP/1.0", "application/x-www-form-urlencoded", large},
        {"HttpPostStream of 2 MB",
            [&](QByteArray& a) {
                QByteArray data = large;
                return HttpPostStream(gate.noticeUrl(), data, a);
            },
            "POST /vxgate/notice.php HTTP/1.0", "Application/octet-stream", large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gate.reset();
        QByteArray answer = "old";
        ASSERT_TRUE(c.call(answer));
        EXPECT_NE(answer, "old");
        const QList<GateRequest> got = gate.requests();
        ASSERT_EQ(got.size(), 1);
        const GateRequest& r = got[0];
        EXPECT_TRUE(r.raw.startsWith(c.requestLine + "\r\n")) << r.raw.left(200).toStdString();
        // Exactly these headers, each once: no Expect, no Accept, no
        // chunking, no proxy credentials.
        QStringList names;
        for (const auto& h : r.headers)
            names << QString::fromLatin1(h.first).toLower();
        names.sort();
        QStringList expected{"connection", "host", "keep-alive", "user-agent"};
        if (!c.contentType.isEmpty())
            expected << "content-length" << "content-type";
        expected.sort();
        EXPECT_EQ(names.join(u',').toStdString(), expected.join(u',').toStdString()) << r.raw.left(400).toStdString();
        EXPECT_EQ(r.header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(gate.port()));
        EXPECT_EQ(r.header("User-Agent"), QByteArray(http::UserAgent));
        EXPECT_EQ(r.header("Connection"), "keep-alive");
        EXPECT_EQ(r.header("Keep-Alive"), "600");
        EXPECT_EQ(r.header("Content-Type"), c.contentType);
        if (!c.contentType.isEmpty()) {
            EXPECT_EQ(r.header("Content-Length"), QByteArray::number(c.body.size()));
        }
        EXPECT_TRUE(r.body == c.body) << "body of " << r.body.size() << " bytes";
        EXPECT_TRUE(r.raw.endsWith("\r\n\r\n" + c.body));
        EXPECT_EQ(r.raw.size(), r.raw.indexOf("\r\n\r\n") + 4 + c.body.size());
    }
}

// Any HTTP answer is an exchange (its page reaches the caller); no answer at
// all leaves the caller's buffer untouched.
TEST(TransportTest, AnswersAndFailures)
{
    TestFolder folder(false);
    TestGate gate;
    ASSERT_TRUE(gate.running());
    struct Case {
        const char* name;
        QJsonObject answer; // empty: the gate's own
        bool refused;       // a port nothing listens on
        bool exchanged;
        QByteArray body;
    };
    const Case cases[] = {
        {"404 page", {{"status", 404}, {"body", "<html>Не найдено</html>"}}, false, true, "<html>Не найдено</html>"},
        {"500 page", {{"status", 500}, {"body", "oops"}}, false, true, "oops"},
        {"empty answer", {{"body", ""}}, false, true, ""},
        {"binary answer", TestGate::bytes(QByteArray("\x00\xff\r\n", 4)), false, true, QByteArray("\x00\xff\r\n", 4)},
        {"connection closed without an answer", {{"close", true}}, false, false, "untouched"},
        {"refused connection", {}, true, false, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString url = c.refused ? QStringLiteral("http://127.0.0.1:%1/vxgate/notice.php").arg(TestGate::closedPort())
                                      : gate.noticeUrl();
        for (const char* method : {"GET", "POST"}) {
            SCOPED_TRACE(method);
            if (!c.answer.isEmpty())
                gate.script("/vxgate/notice.php", c.answer);
            QByteArray out = "untouched";
            TMySend send;
            bool ok = false;
            if (QByteArray(method) == "GET") {
                ok = send.HTTP_GET(url, out);
            } else {
                QByteArray data = "ACT=get_status_money";
                ok = send.HTTP_POST(url, data, nullptr, out);
                EXPECT_TRUE(data.isEmpty());
            }
            EXPECT_EQ(ok, c.exchanged);
            EXPECT_EQ(out, c.body);
        }
    }
}

// The proxy of [CONNECT] carries the request with its Basic credentials; a
// wrong password gets the proxy's 407 page; the gate sees no credentials.
TEST(TransportTest, ProxyWithCredentials)
{
    TestFolder folder(false);
    TestGate gate({true, "alice", "s3cr3t"});
    ASSERT_TRUE(gate.running());
    ASSERT_GT(gate.proxyPort(), 0);
    const QString proxyPort = QString::number(gate.proxyPort());
    struct Case {
        const char* name;
        QString user, password;
        bool reachesGate;
    };
    const Case cases[] = {
        {"right credentials", "alice", "s3cr3t", true},
        {"wrong password", "alice", "wrong", false},
        {"no credentials", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gate.reset();
        setProxy("127.0.0.1", proxyPort, c.user, c.password);
        for (const char* method : {"GET", "POST"}) {
            SCOPED_TRACE(method);
            QByteArray out;
            TMySend send;
            QByteArray data = "ACT=get_status_money";
            const bool ok = QByteArray(method) == "GET" ? send.HTTP_GET(gate.linksUrl(), out)
                                                        : send.HTTP_POST(gate.noticeUrl(), data, nullptr, out);
            EXPECT_TRUE(ok) << "a proxy's refusal is an HTTP answer too";
            if (c.reachesGate)
                EXPECT_FALSE(out.contains("proxy credentials required"));
            else
                EXPECT_EQ(out, "proxy credentials required");
        }
        const auto hits = gate.proxyLog();
        ASSERT_EQ(hits.size(), 2);
        for (const auto& hit : hits) {
            EXPECT_TRUE(hit.target.startsWith("http://127.0.0.1:" + QByteArray::number(gate.port()) + "/vxgate/"));
            EXPECT_EQ(hit.authorized, c.reachesGate);
            if (!c.user.isEmpty())
                EXPECT_EQ(hit.authorization, "Basic " + (c.user + ":" + c.password).toUtf8().toBase64());
            else
                EXPECT_TRUE(hit.authorization.isEmpty());
        }
        const auto got = gate.requests();
        ASSERT_EQ(got.size(), c.reachesGate ? 2 : 0);
        for (const auto& r : got)
            EXPECT_FALSE(r.hasHeader("Proxy-Authorization"));
    }
}

// Which requests use the proxy: TMySend ignores a host of blanks, the stream
// requests try it; an unreachable proxy fails every request.
TEST(TransportTest, ProxyRules)
{
    TestFolder folder(false);
    TestGate gate;
    ASSERT_TRUE(gate.running());
    struct Case {
        const char* name;
        QString host, port;
        bool sendOk;   // TMySend.HTTP_GET
        bool streamOk; // HttpGetLogged
    };
    const QString closed = QString::number(TestGate::closedPort());
    const Case cases[] = {
        {"no proxy", "", "", true, true},
        // The settings file reads values trimmed, so blanks are no proxy.
        {"host of blanks", "   ", "3128", true, true},
        {"unreachable proxy", "127.0.0.1", closed, false, false},
        {"port that is no number", "127.0.0.1", "abc", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gate.reset();
        setProxy(c.host, c.port, "", "");
        QByteArray a, b;
        TMySend send;
        EXPECT_EQ(send.HTTP_GET(gate.linksUrl(), a), c.sendOk);
        EXPECT_EQ(HttpGetLogged(gate.linksUrl(), b), c.streamOk);
        EXPECT_EQ(gate.requests().size(), int(c.sendOk) + int(c.streamOk));
    }
}

// With no proxy set, the proxy variables of the environment do not apply.
TEST(TransportTest, EnvironmentProxyIsIgnored)
{
    TestFolder folder(false);
    TestGate gate({true, "", ""});
    ASSERT_TRUE(gate.running());
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(gate.proxyPort());
    ScopedEnv env({{"http_proxy", proxy}, {"HTTP_PROXY", proxy}, {"ALL_PROXY", proxy}, {"all_proxy", proxy},
        {"no_proxy", ""}, {"NO_PROXY", ""}});
    QByteArray out;
    TMySend send;
    ASSERT_TRUE(send.HTTP_GET(gate.linksUrl(), out));
    QByteArray data;
    ASSERT_TRUE(HttpPostStream(gate.linksUrl(), data, out));
    ASSERT_TRUE(HttpGetLogged(gate.linksUrl(), out));
    EXPECT_TRUE(gate.proxyLog().isEmpty());
    EXPECT_EQ(gate.requests().size(), 3);
}

// A request that hangs ends soon after a cancel from another thread, and the
// caller's buffer stays untouched.
TEST(TransportTest, HangCancelledFromAnotherThread)
{
    TestFolder folder(false);
    TestGate gate;
    ASSERT_TRUE(gate.running());
    for (const char* via : {"TMySend", "perform"}) {
        SCOPED_TRACE(via);
        gate.script("links", QJsonObject{{"hang", true}, {"body", "late"}});
        TMySend send;
        std::atomic<bool> cancel{false};
        std::thread stopper([&] {
            if (gate.waitHung(1))
                QThread::msleep(50);
            send.Cancel();
            cancel = true;
        });
        QElapsedTimer t;
        t.start();
        QByteArray out = "untouched";
        bool ok = true;
        bool cancelled = false;
        if (QByteArray(via) == "TMySend") {
            ok = send.HTTP_GET(gate.linksUrl(), out);
        } else {
            http::Request r;
            r.url = gate.linksUrl();
            r.cancel = &cancel;
            const http::Response answer = http::perform(r);
            ok = answer.exchanged;
            cancelled = answer.cancelled;
            EXPECT_TRUE(cancelled);
        }
        stopper.join();
        EXPECT_FALSE(ok);
        EXPECT_EQ(out, "untouched");
        EXPECT_LT(t.elapsed(), 8000);
        gate.release();
    }
    // A flag already set: nothing is sent at all.
    gate.reset();
    std::atomic<bool> stopped{true};
    http::Request r;
    r.url = gate.linksUrl();
    r.cancel = &stopped;
    EXPECT_TRUE(http::perform(r).cancelled);
    EXPECT_TRUE(gate.requests().isEmpty());
}

// The time-out counts silence, not the whole request: a silent gate fails
// the request after the time-out, a slower answer within it arrives.
TEST(TransportTest, InactivityTimeout)
{
    TestFolder folder(false);
    TestGate gate;
    ASSERT_TRUE(gate.running());
    gate.script("links", QJsonObject{{"hang", true}});
    http::Request r;
    r.url = gate.linksUrl();
    r.inactivitySeconds = 1;
    QElapsedTimer t;
    t.start();
    const http::Response silent = http::perform(r);
    EXPECT_FALSE(silent.exchanged);
    EXPECT_FALSE(silent.cancelled);
    EXPECT_LT(t.elapsed(), 6000);
    gate.release();

    gate.script("links", QJsonObject{{"delay_ms", 300}, {"body", "ok"}});
    r.inactivitySeconds = 3;
    const http::Response slow = http::perform(r);
    EXPECT_TRUE(slow.exchanged);
    EXPECT_EQ(slow.body, "ok");
}

// The time-out also bounds the whole request: a gate that trickles its
// answer byte by byte, never silent for long, is cut at the time-out.
TEST(TransportTest, TricklingAnswerEndsAtTheTimeOut)
{
    TestFolder folder(false);
    TestGate gate;
    ASSERT_TRUE(gate.running());
    gate.script("links", QJsonObject{{"trickle_ms", 100}, {"body", QString(1000, QLatin1Char('x'))}});
    http::Request r;
    r.url = gate.linksUrl();
    r.inactivitySeconds = 2;
    const http::Response answer = http::perform(r);
    EXPECT_FALSE(answer.exchanged);
    EXPECT_FALSE(answer.cancelled);
    EXPECT_TRUE(answer.body.isEmpty());
    EXPECT_TRUE(answer.error.contains("timed out", Qt::CaseInsensitive)) << answer.error.toStdString();
}

// After a stop the exchange under way may still complete within its grace;
// one that does not is cut, without an answer.
TEST(TransportTest, StopGivesTheExchangeItsGraceThenCutsIt)
{
    TestFolder folder(false);
    TestGate gate;
    ASSERT_TRUE(gate.running());
    struct Case {
        const char* name;
        QJsonObject answer;
        int graceMs;
        bool exchanged;
    };
    const Case cases[] = {
        {"silent", QJsonObject{{"hang", true}}, 300, false},
        {"trickling", QJsonObject{{"trickle_ms", 200}, {"body", QString(1000, QLatin1Char('x'))}}, 300, false},
        {"answers within the grace", QJsonObject{{"body", "ok"}}, 600000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gate.script("links", c.answer);
        const std::atomic<bool> stop{true};
        http::Request r;
        r.url = gate.linksUrl();
        r.stop = &stop;
        r.stopGraceMs = c.graceMs;
        const http::Response answer = http::perform(r);
        EXPECT_EQ(answer.exchanged, c.exchanged);
        EXPECT_EQ(answer.cancelled, !c.exchanged);
        EXPECT_EQ(answer.body, c.exchanged ? QByteArray("ok") : QByteArray());
        gate.release();
    }
    EXPECT_EQ(gate.requests("links").size(), 3) << "a stop does not keep a request from being sent";
}

// The user information of a proxy address ("user:pass@host") never reaches
// the trace, in whatever form the client writes it.
TEST(TransportTest, TraceMasksUserInformationOfTheProxyAddress)
{
    TestFolder folder(false);
    TestGate gate({true, {}, {}});
    ASSERT_TRUE(gate.running());
    http::Request r;
    r.url = gate.linksUrl();
    r.proxy = {QStringLiteral("http://ann%2Eb:p%40ss@127.0.0.1"), QString::number(gate.proxyPort()), {}, {}};
    r.tracePath = folder.file("socket_log.txt");
    ASSERT_TRUE(http::perform(r).exchanged);
    const auto hits = gate.proxyLog();
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].authorization, "Basic " + QByteArray("ann.b:p@ss").toBase64()) << "the credentials are used";
    const QByteArray trace = folder.readFile("socket_log.txt");
    ASSERT_FALSE(trace.isEmpty());
    for (const char* secret : {"ann%2Eb", "ann.b", "p%40ss", "p@ss"})
        EXPECT_FALSE(trace.contains(secret)) << secret;
    EXPECT_FALSE(trace.contains(QByteArray("ann.b:p@ss").toBase64()));
}

// TMySend keeps the user-interface thread's events flowing while it waits.
TEST(TransportTest, WindowStaysAliveWhileWaiting)
{
    TestFolder folder(false);
    TestGate gate;
    ASSERT_TRUE(gate.running());
    gate.script("links", QJsonObject{{"delay_ms", 400}, {"body", "ok"}});
    bool fired = false;
    QTimer::singleShot(50, [&] { fired = true; });
    QByteArray out;
    TMySend send;
    ASSERT_TRUE(send.HTTP_GET(gate.linksUrl(), out));
    EXPECT_TRUE(fired);
    EXPECT_EQ(out, "ok");
}

// The trace: dated lines for events, bytes out and in; the proxy's
// credentials never written.
TEST(TransportTest, TraceMasksProxyCredentials)
{
    TestFolder folder(false);
    TestGate gate({true, "alice", "s3cr3t-pw"});
    ASSERT_TRUE(gate.running());
    FixedClock fixed;
    setClock(&fixed);
    http::Request r;
    r.method = "POST";
    r.url = gate.noticeUrl();
    r.body = "DATA_TRANS_START=1&ID=7&ACT=add&TYPE_DATA=auto";
    r.contentType = "application/x-www-form-urlencoded";
    r.proxy = {"127.0.0.1", QString::number(gate.proxyPort()), "alice", "s3cr3t-pw"};
    r.tracePath = folder.file("socket_log.txt");
    const http::Response answer = http::perform(r);
    setClock(nullptr);
    ASSERT_TRUE(answer.exchanged);
    EXPECT_EQ(answer.status, 200);

    const QByteArray trace = folder.readFile("socket_log.txt");
    ASSERT_FALSE(trace.isEmpty());
    EXPECT_FALSE(trace.contains("s3cr3t-pw"));
    EXPECT_FALSE(trace.contains("alice"));
    EXPECT_FALSE(trace.contains(QByteArray("alice:s3cr3t-pw").toBase64()));
    EXPECT_TRUE(trace.contains("Proxy-Authorization: Basic ***"));
    const QList<QByteArray> lines = trace.split('\n');
    int out = 0, in = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.startsWith("01.02.2024 10:20:30.456 ")) << line.toStdString();
        EXPECT_TRUE(line.endsWith('\r')) << "one line per event";
        out += line.startsWith("01.02.2024 10:20:30.456 -> ");
        in += line.startsWith("01.02.2024 10:20:30.456 <- ");
    }
    EXPECT_TRUE(trace.contains("-> POST http://127.0.0.1:" + QByteArray::number(gate.port()) + "/vxgate/notice.php HTTP/1.0"));
    EXPECT_TRUE(trace.contains("-> DATA_TRANS_START=1&ID=7&ACT=add&TYPE_DATA=auto"));
    EXPECT_TRUE(trace.contains("<- <?xml"));
    EXPECT_GE(out, 2);
    EXPECT_GE(in, 2);

    // A failure is traced too, and a second call appends.
    r.url = QStringLiteral("http://127.0.0.1:%1/").arg(TestGate::closedPort());
    r.proxy = {};
    EXPECT_FALSE(http::perform(r).exchanged);
    const QByteArray more = folder.readFile("socket_log.txt");
    EXPECT_TRUE(more.startsWith(trace));
    EXPECT_TRUE(more.mid(trace.size()).contains("Error: "));
}

// Where the traces go: "socket_log.txt" only with [TRACE] WRITE_LOG "yes";
// the reference update's GET always writes "handbook_log.txt".
TEST(TransportTest, TraceFiles)
{
    TestFolder folder(false);
    TestGate gate;
    ASSERT_TRUE(gate.running());
    struct Case {
        const char* writeLog; // nullptr: key missing
        bool socketLog;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"no", false}, Case{"YES", false}, Case{"yes", true}}) {
        SCOPED_TRACE(c.writeLog ? c.writeLog : "missing");
        if (c.writeLog)
            InfoSave("TRACE", "WRITE_LOG", c.writeLog);
        EXPECT_EQ(SocketTracePath(), c.socketLog ? folder.file("socket_log.txt") : QString());
    }
    InfoSave("TRACE", "WRITE_LOG", "no");
    QByteArray out;
    ASSERT_TRUE(HttpGetLogged(gate.handbookUrl() + "table_name=s_town", out));
    EXPECT_TRUE(folder.readFile("handbook_log.txt").contains("-> GET /vxgate/handbook.php?table_name=s_town HTTP/1.0"));
    EXPECT_FALSE(folder.exists("socket_log.txt"));
    TMySend send;
    ASSERT_TRUE(send.HTTP_GET(gate.linksUrl(), out));
    EXPECT_FALSE(folder.exists("socket_log.txt")) << "TMySend writes no trace";
}

TEST(TransportTest, ProxyParamReadsAndWritesTheSettingsFile)
{
    TestFolder folder(false);
    {
        SCOPED_TRACE("no [CONNECT] section");
        TProxyParam p;
        EXPECT_EQ(p.Host(), "");
        EXPECT_EQ(p.Port(), "");
        EXPECT_EQ(p.User(), "");
        EXPECT_EQ(p.Password(), "");
        EXPECT_FALSE(folder.readFile("VxOffline.ini").contains("CONNECT"));
    }
    setProxy("proxy.local", "3128", "bob", "pw");
    TProxyParam p;
    {
        SCOPED_TRACE("every read reloads");
        InfoSave("CONNECT", "ProxyServer", "other.local");
        EXPECT_EQ(p.Host(), "other.local");
        InfoSave("connect", "proxyport", "8080"); // names compare without case
        EXPECT_EQ(p.Port(), "8080");
    }
    {
        SCOPED_TRACE("writing one rewrites all four as last read");
        InfoSave("CONNECT", "ProxyUsername", "changed-outside");
        p.SetHost("new.local");
        EXPECT_EQ(InfoGet("CONNECT", "ProxyServer", "-"), "new.local");
        EXPECT_EQ(InfoGet("CONNECT", "ProxyPort", "-"), "8080");
        EXPECT_EQ(InfoGet("CONNECT", "ProxyUsername", "-"), "bob");
        EXPECT_EQ(InfoGet("CONNECT", "ProxyPassword", "-"), "pw");
    }
    {
        SCOPED_TRACE("values with separators and comment signs");
        TProxyParam q;
        q.SetPassword("p=w;#x[]");
        EXPECT_EQ(TProxyParam().Password(), "p=w;#x[]");
    }
}

TEST(TransportTest, ProxyForSendAndForStream)
{
    TestFolder folder(false);
    EXPECT_TRUE(ProxyForSend("  ", "1", "u", "p").host.isEmpty());
    const http::Proxy set = ProxyForSend(" h ", "1", "u", "p");
    EXPECT_EQ(set.host, " h ");
    EXPECT_EQ(set.port, "1");
    setProxy("h", "1", "u", "p");
    TProxyParam set2;
    EXPECT_EQ(ProxyForStream(set2).host, "h");
    EXPECT_EQ(ProxyForStream(set2).password, "p");
    setProxy("", "1", "u", "p");
    TProxyParam none;
    EXPECT_TRUE(ProxyForStream(none).host.isEmpty());
}

TEST(TransportTest, EncodePhotoStreamLayout)
{
    struct Case {
        int size;
        int lines;     // lines of 76 characters or less
        bool finalCrLf;
    };
    const Case cases[] = {
        {0, 0, false}, {1, 1, false}, {56, 1, false}, {57, 1, false}, {58, 2, false}, {114, 2, false},
        {2735, 48, false}, {2736, 48, true}, {2737, 49, false}, {5472, 96, true}, {5473, 97, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        QByteArray input(c.size, Qt::Uninitialized);
        for (int i = 0; i < c.size; ++i)
            input[i] = char((i * 37 + 11) & 0xff);
        QByteArray out = "head";
        EncodePhotoStream(input, out);
        ASSERT_TRUE(out.startsWith("head"));
        const QByteArray text = out.mid(4);
        EXPECT_EQ(text.endsWith("\r\n"), c.finalCrLf);
        QList<QByteArray> lines = text.split('\n');
        if (text.endsWith("\r\n") || text.isEmpty())
            lines.removeLast();
        EXPECT_EQ(lines.size(), c.lines);
        for (int i = 0; i < lines.size(); ++i) {
            const bool last = i == lines.size() - 1;
            QByteArray line = lines[i];
            if (!last || c.finalCrLf) {
                ASSERT_TRUE(line.endsWith('\r'));
                line.chop(1);
            }
            if (!last) {
                EXPECT_EQ(line.size(), 76);
            }
            EXPECT_LE(line.size(), 76);
        }
        EXPECT_EQ(QByteArray::fromBase64(QByteArray(text).replace("\r\n", "")), input);
    }
    QByteArray one;
    EncodePhotoStream("A", one);
    EXPECT_EQ(one, "QQ==");
}

TEST(TransportTest, GateAddresses)
{
    TestFolder folder(false);
    EXPECT_EQ(DispatcherLinksAddress(), "http://127.0.0.1:8080/vxgate/gate.php?for=vxoffline&object=links&ver=127.0.0.1"
                                        "&type=plain_text&answer_version=1");
    InfoSave("COMMON", "GATE_HOST", "http://gate.example//");
    InfoSave("COMMON", "SITE_DOMAIN", "example");
    EXPECT_EQ(GateHost(), "http://gate.example");
    EXPECT_EQ(DispatcherLinksAddress(),
        "http://gate.example/vxgate/gate.php?for=vxoffline&object=links&ver=example&type=plain_text&answer_version=1");
}
