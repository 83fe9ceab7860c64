#include "platform/Http.h"

#include "platform/Clock.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

namespace vx::http {

// The gate has always seen this user agent; it stays.
const char* const UserAgent = "Mozilla/4.0 (compatible; Synapse)";

namespace {

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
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

Response perform(const Request& request)
{
    Response response;
    auto cancelled = [&] { return request.cancel && request.cancel->load(); };
    if (cancelled()) {
        response.cancelled = true;
        response.error = QStringLiteral("cancelled");
        return response;
    }
    globalInit();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        response.error = QStringLiteral("the HTTP client could not be created");
        return response;
    }
    CURL* e = easy.get();
    Trace trace(request.tracePath, request.proxy);
    char errorText[CURL_ERROR_SIZE] = {0};

    const QByteArray url = request.url.toUtf8();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(e, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Addresses come from settings and from the gate's own answers: only web
    // addresses are requested, never a file or another protocol's server.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.inactivitySeconds));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.inactivitySeconds));
    const int totalSeconds = request.totalSeconds > 0 ? request.totalSeconds : request.inactivitySeconds;
    curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(totalSeconds));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeCallback);
    Sink sink{&response.body, request.maxAnswerBytes};
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    bool headEnded = false;
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &headEnded);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel));
    if (trace.active()) {
        curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, debugCallback);
        curl_easy_setopt(e, CURLOPT_DEBUGDATA, &trace);
        curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    }

    // An empty proxy switches off the proxy variables of the environment.
    const QByteArray proxy = request.proxy.host.isEmpty() ? QByteArray() : proxyAddress(request.proxy);
    const QByteArray proxyUser = request.proxy.user.toUtf8();
    const QByteArray proxyPassword = request.proxy.password.toUtf8();
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.constData());
    if (!proxy.isEmpty() && !request.proxy.user.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }

    // The headers of the client the gate has always seen: HTTP/1.0 asking
    // for keep-alive (600 s); no "Accept" and never "Expect: 100-continue".
    curl_slist* headerList = curl_slist_append(nullptr, "Expect:");
    headerList = curl_slist_append(headerList, "Accept:");
    headerList = curl_slist_append(headerList, "Connection: keep-alive");
    headerList = curl_slist_append(headerList, "Keep-Alive: 600");
    QByteArray contentType;
    if (request.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (!request.contentType.isEmpty()) {
            contentType = "Content-Type: " + request.contentType;
            headerList = curl_slist_append(headerList, contentType.constData());
        }
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    std::unique_ptr<curl_slist, ListDeleter> headers(headerList);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

    curl_multi_add_handle(multi.get(), e);
    const int waitMs = request.heartbeat ? qMax(1, request.heartbeatMs) : 50;
    int running = 1;
    // Once a stop is seen, the exchange has stopGraceMs left to complete.
    using SteadyClock = std::chrono::steady_clock;
    std::optional<SteadyClock::time_point> stopSeen;
    bool cut = false;
    while (running) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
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
        curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr);
        if (request.heartbeat)
            request.heartbeat();
    }

    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == e)
            code = msg->data.result;
    curl_multi_remove_handle(multi.get(), e);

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
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        response.exchanged = true;
        response.status = static_cast<int>(status);
        return response;
    }
    response.body.clear();
    response.cancelled = cancelled() || cut;
    response.error = cut ? QStringLiteral("cut: no answer %1 ms after the stop").arg(request.stopGraceMs)
        : response.cancelled ? QStringLiteral("cancelled")
        : errorText[0] ? QString::fromUtf8(errorText)
                       : QString::fromUtf8(curl_easy_strerror(code));
    trace.line("##", "Error: " + response.error.toUtf8(), true);
    return response;
}

} // namespace vx::http
