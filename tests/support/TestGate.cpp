/*
 * Runs the test gate as a child process and steers it over HTTP. start() launches it and learns
 * its ports from what it prints; from then on scripting, releasing, resetting and reading its logs
 * go through control(), with JSON as the common format. The port must be known before any of that
 * works, since the addresses are built from it. Failures to start or to reach the gate are added
 * to the running test without stopping it, so callers still get a value back, often an empty one.
 */
#include "support/TestGate.h"

#include "mainwindow/Settings.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTcpServer>
#include <QThread>

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace vxtest {

// Names compare without regard to case, as HTTP has it, and the first match wins when a header is
// repeated. An absent header and one with an empty value look the same here; hasHeader() tells
// them apart.
QByteArray GateRequest::header(const char* name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool GateRequest::hasHeader(const char* name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TestGate::TestGate() { start(Options{}); }
TestGate::TestGate(const Options& options) { start(options); }

void TestGate::start(const Options& options)
{
    // Port 0 leaves the choice of a free port to the system, so gates running side by side do not
    // collide. The number taken is read from the output below.
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"),
        m_dir.filePath(QStringLiteral("gate.sqlite"))};
    if (options.proxy) {
        args << QStringLiteral("--proxy-port") << QStringLiteral("0");
        if (!options.proxyUser.isEmpty())
            args << QStringLiteral("--proxy-user") << options.proxyUser << QStringLiteral("--proxy-pass")
                 << options.proxyPassword;
    }
    if (!options.referenceDb.isEmpty())
        args << QStringLiteral("--reference-db") << options.referenceDb;
    // Error text kept apart cannot break up the lines parsed below, and can still be quoted when
    // no port arrives.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(VX_TESTGATE), args);
    if (!m_process.waitForStarted(10000)) {
        ADD_FAILURE() << "the test gate did not start: " << m_process.errorString().toStdString();
        return;
    }
    QByteArray out;
    const QDeadlineTimer deadline(15000);
    // The output may come in pieces, so it is gathered until "ready" has arrived. The 15 s cover
    // the whole loop, not each wait; qMax keeps the wait at 1 ms or more if the deadline passes
    // just after the check.
    while (!out.contains("ready\n") && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        out += m_process.readAllStandardOutput();
    }
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (line.startsWith("gate ") && parts.size() == 2)
            m_port = parts[1].toInt();
        else if (line.startsWith("proxy ") && parts.size() == 2)
            m_proxyPort = parts[1].toInt();
    }
    if (m_port <= 0)
        ADD_FAILURE() << "the test gate did not report its port: " << out.toStdString()
                      << m_process.readAllStandardError().toStdString();
}

TestGate::~TestGate()
{
    // A gate that has already ended is not asked to quit, as the refused connection would make
    // control() fail the test.
    if (m_process.state() == QProcess::NotRunning)
        return;
    if (m_port > 0)
        control("POST", QStringLiteral("/__quit"));
    // Without a port no request to quit was sent, so such a gate gets these 5 s and is then
    // killed. The second wait collects the killed process.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString TestGate::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

QString TestGate::linksUrl() const
{
    return url(QStringLiteral("/vxgate/gate.php?for=vxoffline&object=links&ver=127.0.0.1&type=plain_text&answer_version=1"));
}

void TestGate::pointSettingsHere() const
{
    vx::InfoSave(QStringLiteral("COMMON"), QStringLiteral("GATE_HOST"), base());
    vx::InfoSave(QStringLiteral("COMMON"), QStringLiteral("SITE_DOMAIN"), QStringLiteral("127.0.0.1"));
}

void TestGate::useAsProxy(const QString& user, const QString& password) const
{
    // Makes sense only for a gate started with options.proxy, as start() asks for a proxy port
    // only then. The settings are not put back here.
    vx::InfoSave(QStringLiteral("CONNECT"), QStringLiteral("ProxyServer"), QStringLiteral("127.0.0.1"));
    vx::InfoSave(QStringLiteral("CONNECT"), QStringLiteral("ProxyPort"), QString::number(proxyPort()));
    vx::InfoSave(QStringLiteral("CONNECT"), QStringLiteral("ProxyUsername"), user);
    vx::InfoSave(QStringLiteral("CONNECT"), QStringLiteral("ProxyPassword"), password);
}

namespace {
size_t collect(char* data, size_t size, size_t count, void* user)
{
    // libcurl may deliver one answer in several calls, hence the append. Returning any other
    // number than the bytes received would abort the transfer.
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
    return size * count;
}
} // namespace

// Talks to the control port with libcurl directly, never through the code
// under test, and never through a proxy of the environment.
QByteArray TestGate::control(const QByteArray& method, const QString& path, const QByteArray& body) const
{
    QByteArray answer;
    CURL* e = curl_easy_init();
    const QByteArray address = url(path).toUtf8();
    curl_easy_setopt(e, CURLOPT_URL, address.constData());
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    // Keeps libcurl from using signals for its timeouts, which do not go well with threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &answer);
    // A name with no value removes the header. libcurl could otherwise send it with a larger body
    // and wait for the server's go-ahead first.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    // Any method but "POST" goes out as a GET, without the body. libcurl does not copy the body
    // given here, so it has to live until the transfer is over.
    if (method == "POST") {
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    }
    const CURLcode code = curl_easy_perform(e);
    curl_slist_free_all(headers);
    curl_easy_cleanup(e);
    // Only a failed transfer counts: an HTTP error status passes as success, and its body is
    // returned like any other.
    if (code != CURLE_OK)
        ADD_FAILURE() << "test gate control " << path.toStdString() << ": " << curl_easy_strerror(code);
    return answer;
}

void TestGate::script(const QString& kindOrPath, const QJsonObject& answer)
{
    script(kindOrPath, QJsonArray{answer});
}

void TestGate::script(const QString& kindOrPath, const QJsonArray& answers)
{
    // One format serves both overloads: a single answer for "links" is sent as {"links":[{...}]}.
    const QJsonObject o{{kindOrPath, answers}};
    control("POST", QStringLiteral("/__script"), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void TestGate::release() { control("POST", QStringLiteral("/__release")); }
void TestGate::reset() { control("POST", QStringLiteral("/__reset")); }

int TestGate::hungCount() const
{
    // An answer that is not the expected JSON gives 0, the same as no request held.
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/__hung"))).object().value(QStringLiteral("hung")).toInt();
}

bool TestGate::waitHung(int n, int timeoutMs) const
{
    // With a timeout of 0 the gate is never asked and the result is false. The deadline is checked
    // between questions only, so a slow answer can carry the call past it.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (hungCount() >= n)
            return true;
        // Sleeps without running Qt events, so a request that needs this thread's event loop makes
        // no progress meanwhile.
        QThread::msleep(20);
    }
    return false;
}

QList<GateRequest> TestGate::requests(const QString& kind) const
{
    QList<GateRequest> out;
    const QJsonArray rows = QJsonDocument::fromJson(control("GET", QStringLiteral("/__requests"))).array();
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        GateRequest r;
        r.id = qint64(o[QStringLiteral("id")].toDouble());
        r.kind = o[QStringLiteral("kind")].toString();
        // An empty kind lets every request through; the others are dropped before their headers
        // and bodies are decoded.
        if (!kind.isEmpty() && r.kind != kind)
            continue;
        r.method = o[QStringLiteral("method")].toString().toLatin1();
        r.target = o[QStringLiteral("target")].toString().toLatin1();
        r.path = o[QStringLiteral("path")].toString();
        r.query = o[QStringLiteral("query")].toString();
        for (const QJsonValue& h : QJsonDocument::fromJson(o[QStringLiteral("headers")].toString().toUtf8()).array())
            r.headers.append({h.toArray().at(0).toString().toLatin1(), h.toArray().at(1).toString().toLatin1()});
        // Base64 carries bytes that a JSON string could not hold unchanged.
        r.body = QByteArray::fromBase64(o[QStringLiteral("body_base64")].toString().toLatin1());
        r.raw = QByteArray::fromBase64(o[QStringLiteral("raw_base64")].toString().toLatin1());
        out.append(r);
    }
    return out;
}

QList<ProxyHit> TestGate::proxyLog() const
{
    QList<ProxyHit> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(control("GET", QStringLiteral("/__proxylog"))).array()) {
        const QJsonObject o = v.toObject();
        // The values follow the order of ProxyHit's fields. The two flags are read as numbers,
        // since toBool() would give false for a JSON 1.
        out.append({o[QStringLiteral("method")].toString().toLatin1(), o[QStringLiteral("target")].toString().toLatin1(),
            o[QStringLiteral("proxy_authorization")].toString().toLatin1(), o[QStringLiteral("authorized")].toDouble() != 0,
            o[QStringLiteral("forwarded")].toDouble() != 0});
    }
    return out;
}

QJsonArray TestGate::ads() const { return QJsonDocument::fromJson(control("GET", QStringLiteral("/__ads"))).array(); }

QJsonObject TestGate::bytes(const QByteArray& body, const QByteArray& contentType)
{
    // Only builds the answer; it takes effect once handed to script(). The same goes for the two
    // handbook helpers below.
    return QJsonObject{{"body_base64", QString::fromLatin1(body.toBase64())}, {"content_type", QString::fromLatin1(contentType)}};
}

QJsonObject TestGate::handbookSql(const QStringList& statements, bool base64Lines)
{
    return QJsonObject{{"sql", QJsonArray::fromStringList(statements)}, {"base64_lines", base64Lines}};
}

QJsonObject TestGate::handbookBlock(const QString& text, bool base64Lines)
{
    return QJsonObject{{"block", text}, {"base64_lines", base64Lines}};
}

int TestGate::closedPort()
{
    QTcpServer probe;
    // The system picks a free port, and closing the server leaves nobody listening on it. It is
    // free only as of this moment, so use it soon.
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace vxtest
