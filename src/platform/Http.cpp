#include "platform/Http.h"

#include "platform/Clock.h"
#include "platform/LateLibrary.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace vx::http {

// The gate has always seen this user agent; it stays.
const char* const UserAgent = "Mozilla/4.0 (compatible; Synapse)";

namespace {

// The functions of libcurl the requests call. The library is opened at the
// first request, not when the program starts.
#define VX_CURL_FUNCTIONS(F) \
    F(curl_global_init) \
    F(curl_easy_init) F(curl_easy_cleanup) F(curl_easy_setopt) F(curl_easy_getinfo) F(curl_easy_strerror) \
    F(curl_slist_append) F(curl_slist_free_all) \
    F(curl_multi_init) F(curl_multi_cleanup) F(curl_multi_add_handle) F(curl_multi_remove_handle) \
    F(curl_multi_perform) F(curl_multi_poll) F(curl_multi_info_read)

struct Curl {
    VX_CURL_FUNCTIONS(VX_LATE_MEMBER)
    bool resolve(LateLibrary& library, QString* error) { return true VX_CURL_FUNCTIONS(VX_LATE_RESOLVE); }
};

// The library's set-up, and a client made and given an address, without an
// exchange: a library whose calls fail is told as such once, not as a
// connection that failed at every request.
bool curlWorks(const Curl& c, QString* why)
{
    if (const CURLcode code = c.curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        *why = QStringLiteral("curl_global_init вернула %1").arg(int(code));
        return false;
    }
    CURL* easy = c.curl_easy_init();
    if (!easy) {
        *why = QStringLiteral("curl_easy_init не создает клиента");
        return false;
    }
    CURLM* multi = c.curl_multi_init();
    bool ok = false;
    if (!multi) {
        *why = QStringLiteral("curl_multi_init не создает клиента");
    } else if (const CURLcode code = c.curl_easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1/"); code != CURLE_OK) {
        *why = QStringLiteral("curl_easy_setopt вернула %1").arg(int(code));
    } else if (const CURLMcode added = c.curl_multi_add_handle(multi, easy); added != CURLM_OK) {
        *why = QStringLiteral("curl_multi_add_handle вернула %1").arg(int(added));
    } else {
        c.curl_multi_remove_handle(multi, easy);
        ok = true;
    }
    if (multi)
        c.curl_multi_cleanup(multi);
    c.curl_easy_cleanup(easy);
    return ok;
}

LateTable<Curl>& curlTable()
{
    // Never destroyed: a request may still run on another thread at exit.
    static auto* const table = new LateTable<Curl>(VX_LIBCURL_SONAME, "libcurl4", nullptr, curlWorks);
    return *table;
}

// Null, with the reason, when libcurl cannot be had.
const Curl* curl(QString* error) { return curlTable().get(error); }

// The traffic trace of one call.
class Trace {
public:
    Trace(const QString& path, const Proxy& proxy)
    {
        if (path.isEmpty())
            return;
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        QList<QString> secrets{proxy.password, proxy.user};
        // Credentials may also stand in the proxy address itself
        // ("http://user:pass@host"); the client sends them as they are there.
        const QString info = userInfo(proxy.host);
        if (!info.isEmpty()) {
            const qsizetype colon = info.indexOf(QLatin1Char(':'));
            secrets << info << info.left(colon) << (colon < 0 ? QString() : info.mid(colon + 1));
        }
        for (const QString& s : secrets) {
            if (s.isEmpty())
                continue;
            const QByteArray raw = s.toUtf8();
            for (const QByteArray& form : {raw, QByteArray::fromPercentEncoding(raw)})
                if (!form.isEmpty() && !m_secrets.contains(form))
                    m_secrets << form;
        }
        // Longest first, so that a user name inside the password cannot leave
        // a piece of it.
        std::sort(m_secrets.begin(), m_secrets.end(),
            [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
    }

    // The user information of an address ("user:pass" of
    // "http://user:pass@host:port/"); empty when it has none.
    static QString userInfo(const QString& address)
    {
        QString rest = address.trimmed();
        const qsizetype scheme = rest.indexOf(QLatin1String("://"));
        if (scheme >= 0)
            rest = rest.mid(scheme + 3);
        const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
        if (end >= 0)
            rest.truncate(end);
        const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
        return at < 0 ? QString() : rest.left(at);
    }

    bool active() const { return m_file.isOpen(); }

    void line(const char* marker, QByteArray text, bool mask)
    {
        if (!active())
            return;
        if (mask) {
            static const QRegularExpression auth(QStringLiteral("(Proxy-Authorization:[ \\t]*[^ \\t\\r\\n]+[ \\t]+)[^\\r\\n]*"),
                QRegularExpression::CaseInsensitiveOption);
            // The client names the user it authenticates as.
            static const QRegularExpression user(QStringLiteral("(with user ')[^'\\r\\n]*'"),
                QRegularExpression::CaseInsensitiveOption);
            text = QString::fromLatin1(text)
                       .replace(auth, QStringLiteral("\\1***"))
                       .replace(user, QStringLiteral("\\1***'"))
                       .toLatin1();
            for (const QByteArray& s : m_secrets)
                text.replace(s, "***");
        }
        // Whatever address the line holds, its user information is masked.
        if (text.contains('@')) {
            static const QRegularExpression info(
                QStringLiteral("([A-Za-z][A-Za-z0-9+.\\-]*://)[^\\s/?#@'\"<>]*@"));
            text = QString::fromLatin1(text).replace(info, QStringLiteral("\\1***@")).toLatin1();
        }
        text.replace("\r", "\\r").replace("\n", "\\n");
        QByteArray out = vx::clock().now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")).toLatin1();
        out += ' ';
        out += marker;
        out += ' ';
        out += text;
        out += "\r\n";
        m_file.write(out);
        m_file.flush();
    }

private:
    QFile m_file;
    QList<QByteArray> m_secrets;
};

int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* trace = static_cast<Trace*>(user);
    QByteArray bytes(data, static_cast<qsizetype>(size));
    switch (type) {
    case CURLINFO_TEXT:
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        trace->line("##", bytes, true);
        break;
    case CURLINFO_HEADER_OUT:
        trace->line("->", bytes, true);
        break;
    case CURLINFO_HEADER_IN:
        trace->line("<-", bytes, true);
        break;
    case CURLINFO_DATA_OUT:
        trace->line("->", bytes, false);
        break;
    case CURLINFO_DATA_IN:
        trace->line("<-", bytes, false);
        break;
    default:
        break;
    }
    return 0;
}

struct Sink {
    QByteArray* body;
    qint64 limit;
    bool overflow = false;
};

size_t writeCallback(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const qint64 n = static_cast<qint64>(size * count);
    if (sink->limit >= 0 && sink->body->size() + n > sink->limit) {
        sink->overflow = true;
        return 0; // ends the transfer
    }
    sink->body->append(data, static_cast<qsizetype>(n));
    return size * count;
}

// Notes the blank line that ends the answer's header section.
size_t headerCallback(char* data, size_t size, size_t count, void* user)
{
    const size_t n = size * count;
    const QByteArray line = QByteArray::fromRawData(data, static_cast<qsizetype>(n));
    if (line == "\r\n" || line == "\n")
        *static_cast<bool*>(user) = true;
    return n;
}

int progressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

struct EasyDeleter {
    const Curl* c;
    void operator()(CURL* e) const { c->curl_easy_cleanup(e); }
};
struct MultiDeleter {
    const Curl* c;
    void operator()(CURLM* m) const { c->curl_multi_cleanup(m); }
};
struct ListDeleter {
    const Curl* c;
    void operator()(curl_slist* l) const { c->curl_slist_free_all(l); }
};

QByteArray proxyAddress(const Proxy& proxy)
{
    QByteArray address = proxy.host.toUtf8();
    if (!address.contains("://"))
        address.prepend("http://");
    if (!proxy.port.isEmpty())
        address += ':' + proxy.port.toUtf8();
    return address;
}

} // namespace

QString libraryProblem() { return curlTable().problem(); }

void useLibraryFile(const char* file) { curlTable().useFile(file); }

Response perform(const Request& request)
{
    Response response;
    auto cancelled = [&] { return request.cancel && request.cancel->load(); };
    if (cancelled()) {
        response.cancelled = true;
        response.error = QStringLiteral("cancelled");
        return response;
    }
    const Curl* const c = curl(&response.error);
    if (!c)
        return response;
    std::unique_ptr<CURL, EasyDeleter> easy(c->curl_easy_init(), EasyDeleter{c});
    std::unique_ptr<CURLM, MultiDeleter> multi(c->curl_multi_init(), MultiDeleter{c});
    if (!easy || !multi) {
        response.error = QStringLiteral("the HTTP client could not be created");
        return response;
    }
    CURL* e = easy.get();
    Trace trace(request.tracePath, request.proxy);
    char errorText[CURL_ERROR_SIZE] = {0};

    const QByteArray url = request.url.toUtf8();
    c->curl_easy_setopt(e, CURLOPT_URL, url.constData());
    c->curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    c->curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    c->curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    c->curl_easy_setopt(e, CURLOPT_USERAGENT, UserAgent);
    c->curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    c->curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Addresses come from settings and from the gate's own answers: only web
    // addresses are requested, never a file or another protocol's server.
    c->curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    c->curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c->curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.inactivitySeconds));
    c->curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    c->curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.inactivitySeconds));
    const int totalSeconds = request.totalSeconds > 0 ? request.totalSeconds : request.inactivitySeconds;
    c->curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(totalSeconds));
    c->curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeCallback);
    Sink sink{&response.body, request.maxAnswerBytes};
    c->curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    bool headEnded = false;
    c->curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, headerCallback);
    c->curl_easy_setopt(e, CURLOPT_HEADERDATA, &headEnded);
    c->curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    c->curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progressCallback);
    c->curl_easy_setopt(e, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel));
    if (trace.active()) {
        c->curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, debugCallback);
        c->curl_easy_setopt(e, CURLOPT_DEBUGDATA, &trace);
        c->curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    }

    // An empty proxy switches off the proxy variables of the environment.
    const QByteArray proxy = request.proxy.host.isEmpty() ? QByteArray() : proxyAddress(request.proxy);
    const QByteArray proxyUser = request.proxy.user.toUtf8();
    const QByteArray proxyPassword = request.proxy.password.toUtf8();
    c->curl_easy_setopt(e, CURLOPT_PROXY, proxy.constData());
    if (!proxy.isEmpty() && !request.proxy.user.isEmpty()) {
        c->curl_easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        c->curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        c->curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }

    // The headers of the client the gate has always seen: HTTP/1.0 asking
    // for keep-alive (600 s); no "Accept" and never "Expect: 100-continue".
    curl_slist* headerList = c->curl_slist_append(nullptr, "Expect:");
    headerList = c->curl_slist_append(headerList, "Accept:");
    headerList = c->curl_slist_append(headerList, "Connection: keep-alive");
    headerList = c->curl_slist_append(headerList, "Keep-Alive: 600");
    QByteArray contentType;
    if (request.method == "POST") {
        c->curl_easy_setopt(e, CURLOPT_POST, 1L);
        c->curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.constData());
        c->curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (!request.contentType.isEmpty()) {
            contentType = "Content-Type: " + request.contentType;
            headerList = c->curl_slist_append(headerList, contentType.constData());
        }
    } else {
        c->curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    std::unique_ptr<curl_slist, ListDeleter> headers(headerList, ListDeleter{c});
    c->curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

    c->curl_multi_add_handle(multi.get(), e);
    const int waitMs = request.heartbeat ? qMax(1, request.heartbeatMs) : 50;
    int running = 1;
    // Once a stop is seen, the exchange has stopGraceMs left to complete.
    using SteadyClock = std::chrono::steady_clock;
    std::optional<SteadyClock::time_point> stopSeen;
    bool cut = false;
    while (running) {
        if (c->curl_multi_perform(multi.get(), &running) != CURLM_OK)
            break;
        if (!running)
            break;
        if (cancelled())
            break;
        if (request.stop && request.stop->load()) {
            const auto now = SteadyClock::now();
            if (!stopSeen)
                stopSeen = now;
            if (now - *stopSeen >= std::chrono::milliseconds(qMax(0, request.stopGraceMs))) {
                cut = true;
                break;
            }
        }
        c->curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr);
        if (request.heartbeat)
            request.heartbeat();
    }

    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    int left = 0;
    while (CURLMsg* msg = c->curl_multi_info_read(multi.get(), &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == e)
            code = msg->data.result;
    long requestBytes = 0;
    if (c->curl_easy_getinfo(e, CURLINFO_REQUEST_SIZE, &requestBytes) == CURLE_OK)
        response.requestSent = requestBytes > 0;
    c->curl_multi_remove_handle(multi.get(), e);

    // A connection that ends inside the header section brought no answer,
    // though the client takes what it got for one.
    if (code == CURLE_OK && !headEnded) {
        code = CURLE_PARTIAL_FILE;
        std::snprintf(errorText, sizeof errorText, "the connection ended inside the answer's headers");
    }
    if (sink.overflow)
        std::snprintf(errorText, sizeof errorText, "the answer exceeds %lld bytes",
            static_cast<long long>(request.maxAnswerBytes));
    if (code == CURLE_OK) {
        long status = 0;
        c->curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        response.exchanged = true;
        response.status = static_cast<int>(status);
        return response;
    }
    response.body.clear();
    response.cancelled = cancelled() || cut;
    response.error = cut ? QStringLiteral("cut: no answer %1 ms after the stop").arg(request.stopGraceMs)
        : response.cancelled ? QStringLiteral("cancelled")
        : errorText[0] ? QString::fromUtf8(errorText)
                       : QString::fromUtf8(c->curl_easy_strerror(code));
    trace.line("##", "Error: " + response.error.toUtf8(), true);
    return response;
}

} // namespace vx::http
