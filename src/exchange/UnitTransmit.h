#pragma once
// Transport to the site's gate: the proxy settings of [CONNECT], the blocking
// requests every exchange goes through, and the base64 layout of photos in an
// ad post.
#include "platform/Http.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace vx {

// The proxy settings, a window onto [CONNECT] of the settings file: reading
// any property reads all four keys again, writing one stores it and then
// writes all four fields back (the others as last read). Missing keys read
// as empty.
class TProxyParam {
public:
    TProxyParam(); // runs LoadSettings

    void LoadSettings();
    void SaveSettings();

    QString Host();
    QString Port();
    QString User();
    QString Password();
    void SetHost(const QString& value);
    void SetPort(const QString& value);
    void SetUser(const QString& value);
    void SetPassword(const QString& value);

private:
    QString fPort;
    QString fUser;
    QString fHost;
    QString fPassword;
};

// Empty when the libraries an exchange needs can be had: the HTTP library
// and, with `answers`, the XML library that reads the gate's answers.
// Otherwise the message for the user naming the first that cannot: an action
// shows it once and ends, instead of blaming the server.
QString ExchangeLibraryProblem(bool answers);

// Proxy rule of TMySend and of the sending thread: a host that is blank after
// trimming means no proxy.
http::Proxy ProxyForSend(const QString& host, const QString& port, const QString& user, const QString& password);
// Proxy rule of HttpPostStream and HttpGetLogged: only an empty host means no
// proxy (a host of blanks is tried, and fails).
http::Proxy ProxyForStream(TProxyParam& settings);

// How a window waits for a request it runs on the user-interface thread:
// the events it lets run meanwhile, and its stop flag. Setting the flag (from
// an event that runs there, or from any thread) ends the request at once: it
// counts as no exchange.
struct RequestWait {
    std::function<void()> heartbeat; // empty: the caller just waits
    const std::atomic<bool>* stop = nullptr;
};

// Form POST and GET from the user-interface thread; the window stays alive
// while they wait (events are processed about every 6 ms).
class TMySend {
public:
    // stop: the window's stop flag, which ends a pending call when set;
    // none: the object's own flag, set by Cancel.
    explicit TMySend(const std::atomic<bool>* stop = nullptr) : m_stop(stop ? stop : &m_cancel) {}
    TMySend(const TMySend&) = delete;
    TMySend& operator=(const TMySend&) = delete;

    // Posts Data as "application/x-www-form-urlencoded" (callers convert text
    // with codec::toCp1251). Data is emptied whatever the outcome. True: an
    // HTTP exchange took place, whatever the status; DataOut then holds the
    // answer body. False: no exchange; DataOut untouched. Proxy nullptr: the
    // settings of [CONNECT].
    bool HTTP_POST(const QString& url, QByteArray& Data, TProxyParam* Proxy, QByteArray& DataOut);
    // GET; on True DataOut holds the answer body, on False it is untouched.
    bool HTTP_GET(const QString& url, QByteArray& DataOut, TProxyParam* Proxy = nullptr);

    // Ends a pending call, and every later one, of an object made without a
    // stop flag (from any thread).
    void Cancel() { m_cancel = true; }

private:
    http::Response run(http::Request request, TProxyParam* proxy);
    std::atomic<bool> m_cancel{false};
    const std::atomic<bool>* m_stop;
};

// POST of the whole Source as "Application/octet-stream"; Source is emptied
// after it. On True Answer is the body and Status (when given) the HTTP
// status. Redirects to http and https addresses are followed. The wait's
// heartbeat runs on the calling thread while the request is pending (a window
// keeps itself alive there), and its stop flag ends the request.
bool HttpPostStream(const QString& url, QByteArray& Source, QByteArray& Answer, int* Status = nullptr,
    const RequestWait& wait = {});
// GET that appends its traffic trace to "handbook_log.txt", whatever the
// logging switch says; otherwise as HttpPostStream.
bool HttpGetLogged(const QString& url, QByteArray& Answer, int* Status = nullptr, const RequestWait& wait = {});

// Appends the base64 text of Input to Output in the layout of MIME bodies:
// lines of 76 characters each followed by CR LF, the last (shorter) line
// without one; an input whose length is a non-zero multiple of 2736 bytes
// ends with CR LF; an empty input writes nothing.
void EncodePhotoStream(const QByteArray& Input, QByteArray& Output);

// "socket_log.txt" in the data folder when [TRACE] WRITE_LOG is "yes",
// else empty (no trace).
QString SocketTracePath();
// "handbook_log.txt" in the data folder.
QString HandbookTracePath();

// The gate: [COMMON] GATE_HOST (scheme and host, default the local test gate
// "http://127.0.0.1:8080", without a final "/") and SITE_DOMAIN (default
// "127.0.0.1").
QString GateHost();
QString SiteDomain();
// The links address: GateHost + "/vxgate/gate.php" with for, object, ver,
// type and answer_version.
QString DispatcherLinksAddress();

} // namespace vx
