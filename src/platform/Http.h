#pragma once
// Blocking HTTP requests (libcurl). One call makes one request on a client of
// its own and returns when the exchange is over, failed or was cancelled.
//
// - The proxy is always set explicitly: with no proxy host the request goes
//   directly, so the http_proxy/HTTP_PROXY/ALL_PROXY variables of the
//   environment never apply.
// - The time-out bounds the request twice: it fails when no byte moved for
//   `inactivitySeconds`, and it never runs longer than `totalSeconds` in all
//   (a gate that trickles its answer byte by byte cannot hold the caller).
// - HTTP/1.0 with "Connection: keep-alive" and "Keep-Alive: 600"; no
//   "Accept" and no "Expect: 100-continue" is sent.
// - The traffic trace, when a file is named, gets one line per client event
//   and per block of bytes sent ("->") or received ("<-"), each beginning
//   with the date and time; the proxy's user name and password never appear
//   in it, nor the user information of any address (written "***").
// - Only http and https addresses are requested; any other scheme fails
//   without an exchange.
// - The call can be cancelled from another thread through an atomic flag, or
//   asked to stop: a stopped request may still complete, but is cut when its
//   answer has not arrived `stopGraceMs` after the stop was seen.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace vx::http {

struct Proxy {
    QString host; // empty: no proxy, the request goes directly
    QString port; // as typed; empty: the proxy scheme's default port
    QString user; // empty: no proxy authentication
    QString password;
};

struct Request {
    QByteArray method = "GET"; // "GET" or "POST"
    QString url;
    QByteArray body;        // POST only; sent as it is (callers convert text)
    QByteArray contentType; // POST only
    Proxy proxy;
    // Trace file; empty: no trace. Lines are appended.
    QString tracePath;
    // Set from any thread to end the call; the result then has cancelled set.
    const std::atomic<bool>* cancel = nullptr;
    // Set from any thread to ask the call to end soon: the exchange under way
    // may still complete within stopGraceMs; then it is cut (cancelled set).
    const std::atomic<bool>* stop = nullptr;
    int stopGraceMs = 10000;
    // Called on the calling thread about every heartbeatMs while the request
    // is pending (the user-interface thread processes its events there).
    std::function<void()> heartbeat;
    int heartbeatMs = 6;
    // Follow the answer's redirects (to http and https addresses only, at
    // most five); otherwise a redirect is the answer.
    bool followRedirects = false;
    int inactivitySeconds = 360;
    // The longest the whole call may take; 0: as long as inactivitySeconds.
    int totalSeconds = 0;
    // An answer growing past this many bytes ends the call without an
    // exchange (a gate that never stops sending cannot hold the caller or
    // fill the memory). No answer of the gate comes near it.
    qint64 maxAnswerBytes = 64 * 1024 * 1024;
};

struct Response {
    bool exchanged = false; // an HTTP answer arrived, whatever its status
    bool cancelled = false;
    // Some of the request went out: without an answer, the server may still
    // have received it whole and acted on it.
    bool requestSent = false;
    int status = 0;
    QByteArray body;
    QString error; // why there was no exchange
};

Response perform(const Request& request);

// Empty when the HTTP library can be had (it is opened now when it is not
// yet); otherwise the message for the user that names the library and why it
// cannot be had. Once it could not, it never can in this process.
QString libraryProblem();
// For tests: the file the HTTP library is opened from for the requests that
// begin from now on (a stand-in build); null: the library's own soname again.
void useLibraryFile(const char* file);

// The user agent every request carries.
extern const char* const UserAgent;

} // namespace vx::http
