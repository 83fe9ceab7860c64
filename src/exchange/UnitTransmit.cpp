/*
 * Sends blocking HTTP requests through http::perform and prepares what goes into them: proxy
 * settings, gate addresses, trace paths and photo text. Form requests pass through TMySend::run
 * and stream requests through performStream; both look up the proxy anew for the request, then
 * hand back the answer's body if an exchange took place. A false result therefore means that no
 * exchange happened, while an HTTP error status still counts as true.
 */
#include "exchange/UnitTransmit.h"

#include "mainwindow/Settings.h"
#include "platform/Paths.h"
#include "platform/Xml.h"

#include <QCoreApplication>

namespace vx {

namespace {
const QString Connect = QStringLiteral("CONNECT");
QString readConnect(const char* key) { return InfoGet(Connect, QString::fromLatin1(key), QString()); }
} // namespace

// ---- TProxyParam ----

TProxyParam::TProxyParam() { LoadSettings(); }

// Overwrites the four fields, so a value put into a field but not yet saved would be lost; the
// setters therefore save at once.
void TProxyParam::LoadSettings()
{
    fPort = readConnect("ProxyPort");
    fUser = readConnect("ProxyUsername");
    fPassword = readConnect("ProxyPassword");
    fHost = readConnect("ProxyServer");
}

void TProxyParam::SaveSettings()
{
    InfoSave(Connect, QStringLiteral("ProxyPort"), fPort);
    InfoSave(Connect, QStringLiteral("ProxyUsername"), fUser);
    InfoSave(Connect, QStringLiteral("ProxyPassword"), fPassword);
    InfoSave(Connect, QStringLiteral("ProxyServer"), fHost);
}

QString TProxyParam::Host() { LoadSettings(); return fHost; }
QString TProxyParam::Port() { LoadSettings(); return fPort; }
QString TProxyParam::User() { LoadSettings(); return fUser; }
QString TProxyParam::Password() { LoadSettings(); return fPassword; }
void TProxyParam::SetHost(const QString& value) { fHost = value; SaveSettings(); }
void TProxyParam::SetPort(const QString& value) { fPort = value; SaveSettings(); }
void TProxyParam::SetUser(const QString& value) { fUser = value; SaveSettings(); }
void TProxyParam::SetPassword(const QString& value) { fPassword = value; SaveSettings(); }

QString ExchangeLibraryProblem(bool answers)
{
    QString problem = http::libraryProblem();
    // The XML library is asked only when the HTTP one raised no problem, so the first message is
    // never replaced by the second.
    if (problem.isEmpty() && answers)
        problem = xml::libraryProblem();
    return problem;
}

http::Proxy ProxyForSend(const QString& host, const QString& port, const QString& user, const QString& password)
{
    // Trimming serves the test alone; a host that passes it is handed on as it was given.
    if (host.trimmed().isEmpty())
        return {};
    return {host, port, user, password};
}

http::Proxy ProxyForStream(TProxyParam& settings)
{
    // Kept in a variable because the getters below read the settings again: the host that was
    // tested is then the host that is used.
    const QString host = settings.Host();
    if (host.isEmpty())
        return {};
    return {host, settings.Port(), settings.User(), settings.Password()};
}

// ---- TMySend ----

http::Response TMySend::run(http::Request request, TProxyParam* proxy)
{
    TProxyParam own;
    TProxyParam& p = proxy ? *proxy : own;
    const QString host = p.Host();
    request.proxy = ProxyForSend(host, p.Port(), p.User(), p.Password());
    // Points at the window's flag or at m_cancel, so whichever it is must outlive the call. It is
    // a pointer so that a change made during the request is seen.
    request.cancel = m_stop;
    // Slots and timers of the application can run in here before the call returns. A caller must
    // expect its window's state to have changed meanwhile, or the same command to have been
    // started again.
    request.heartbeat = [] { QCoreApplication::processEvents(); };
    request.heartbeatMs = 6;
    return http::perform(request);
}

bool TMySend::HTTP_POST(const QString& url, QByteArray& Data, TProxyParam* Proxy, QByteArray& DataOut)
{
    http::Request request;
    request.method = "POST";
    request.url = url;
    request.body = Data;
    request.contentType = "application/x-www-form-urlencoded";
    const http::Response answer = run(std::move(request), Proxy);
    // Comes before the test so that both outcomes leave Data empty; the request had its own copy
    // of the body.
    Data.clear();
    if (!answer.exchanged)
        return false;
    DataOut = answer.body;
    return true;
}

bool TMySend::HTTP_GET(const QString& url, QByteArray& DataOut, TProxyParam* Proxy)
{
    http::Request request;
    request.url = url;
    const http::Response answer = run(std::move(request), Proxy);
    if (!answer.exchanged)
        return false;
    DataOut = answer.body;
    return true;
}

// ---- stream requests ----

namespace {

// Answer and Status are written only after an exchange. A 404, for example, returns true with 404
// in Status, so callers that care must look at the status too.
bool performStream(http::Request request, QByteArray& Answer, int* Status, const RequestWait& wait)
{
    TProxyParam settings;
    request.proxy = ProxyForStream(settings);
    request.followRedirects = true;
    request.cancel = wait.stop;
    // Without a heartbeat function both fields keep the defaults of http::Request.
    if (wait.heartbeat) {
        request.heartbeat = wait.heartbeat;
        request.heartbeatMs = 20;
    }
    const http::Response answer = http::perform(request);
    if (!answer.exchanged)
        return false;
    Answer = answer.body;
    if (Status)
        *Status = answer.status;
    return true;
}

} // namespace

bool HttpPostStream(const QString& url, QByteArray& Source, QByteArray& Answer, int* Status, const RequestWait& wait)
{
    http::Request request;
    request.method = "POST";
    request.url = url;
    request.body = Source;
    request.contentType = "Application/octet-stream";
    // The body keeps its bytes, since a QByteArray copy is independent of later changes to Source.
    // Source stays empty on failure as well, so a caller that wants to retry needs its own copy.
    Source.clear();
    return performStream(std::move(request), Answer, Status, wait);
}

bool HttpGetLogged(const QString& url, QByteArray& Answer, int* Status, const RequestWait& wait)
{
    http::Request request;
    request.url = url;
    request.tracePath = HandbookTracePath();
    return performStream(std::move(request), Answer, Status, wait);
}

// ---- photos ----

void EncodePhotoStream(const QByteArray& Input, QByteArray& Output)
{
    // 57 is a multiple of 3, so a full line encodes to 57 / 3 * 4 = 76 characters with no "="
    // padding in the middle of the text.
    constexpr qsizetype LineBytes = 57; // 76 characters of base64
    for (qsizetype pos = 0; pos < Input.size(); pos += LineBytes) {
        const qsizetype n = qMin(LineBytes, Input.size() - pos);
        Output += Input.mid(pos, n).toBase64();
        // A full line ends with CR LF unless it is the last one of a block
        // that is not full: only full 2736-byte blocks end with CR LF.
        const bool last = pos + n >= Input.size();
        // 2736 is 48 lines of 57 bytes. 100 bytes give 76 characters, CR LF, then 60 characters
        // for the other 43 bytes and no line end; 114 bytes give two full lines with CR LF after
        // the first only; 2736 bytes give 48 lines that all end with CR LF.
        if (n == LineBytes && (!last || Input.size() % 2736 == 0))
            Output += "\r\n";
    }
}

// ---- paths and addresses ----

QString SocketTracePath()
{
    if (InfoGet(QStringLiteral("TRACE"), QStringLiteral("WRITE_LOG"), QStringLiteral("no")) != QLatin1String("yes"))
        return QString();
    return DataPath(QStringLiteral("socket_log.txt"));
}

QString HandbookTracePath() { return DataPath(QStringLiteral("handbook_log.txt")); }

QString GateHost()
{
    QString host = InfoGet(QStringLiteral("COMMON"), QStringLiteral("GATE_HOST"), QStringLiteral("http://127.0.0.1:8080"));
    // Callers append paths that begin with "/", so final slashes are cut, however many there are,
    // to avoid a double one.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

QString SiteDomain() { return InfoGet(QStringLiteral("COMMON"), QStringLiteral("SITE_DOMAIN"), QStringLiteral("127.0.0.1")); }

QString DispatcherLinksAddress()
{
    return GateHost() + QStringLiteral("/vxgate/gate.php?for=vxoffline&object=links&ver=") + SiteDomain()
        + QStringLiteral("&type=plain_text&answer_version=1");
}

} // namespace vx
