#pragma once
// The local test gate (tools/testgate) run for one test: started on free
// 127.0.0.1 ports, scripted per request, and stopped at the end.
//
// Script answers by request kind ("links", "dispatcher", "account", "ad",
// "handbook", "notice", "other"), by exact path ("/vxgate/notice.php") or, for
// reference-table requests, by "handbook:" and the table name
// (handbookKey("s_town")); each request takes the next queued answer of its
// path, else of its table, else of its kind, else the gate's default answer.
// A reference-table answer is base64 of Windows-1251 text with CR LF line
// ends; by default an empty block, or with Options::referenceDb the table's
// rows of that SQLite file as DELETE and INSERT lines (see the head of
// tools/testgate/main.cpp). An answer is a JSON object:
//   status, body (UTF-8 text), body_base64 (exact bytes), content_type,
//   headers {name: value}, delay_ms, hang (until release()), close (end the
//   connection without an answer), cut_after (end the connection after that
//   many bytes of the answer, head included), trickle_ms (send the answer
//   one byte every that many milliseconds), messages (a vxanswer document
//   rendered from message objects: invnn, item_id, result, code, action, datetime,
//   group {area, id, name}, text, fulltext, techinfo, debuginfo, warnings
//   [{id, text}], notices [{id, text}], links [{site, link}]; texts may hold
//   $ID, $ACT, $AREA, $USER, $SITE_ID, $NOW taken from the ad post), sql (a
//   reference-table answer holding these statements between "@data_start"
//   and "@data_end"), block (a reference-table answer of exactly this text:
//   no markers or line ends added), base64_lines (the base64 of a
//   reference-table answer in lines of 76 characters separated by CR LF).
// Builders: handbookSql(statements, lines) and handbookBlock(text, lines)
// give the sql and block answers; characters Windows-1251 cannot hold
// become "?".
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vxtest {

struct GateRequest {
    qint64 id = 0;
    QString kind;
    QByteArray method;
    QByteArray target; // as in the request line
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order received
    QByteArray body;
    QByteArray raw; // request line, headers, empty line and body, as received

    // The value of the first header of that name (any case); empty when absent.
    QByteArray header(const char* name) const;
    bool hasHeader(const char* name) const;
};

struct ProxyHit {
    QByteArray method;
    QByteArray target;
    QByteArray authorization; // the Proxy-Authorization header as received
    bool authorized = false;
    bool forwarded = false;
};

class TestGate {
public:
    struct Options {
        bool proxy = false; // also run the proxy port
        QString proxyUser{}; // empty: the proxy asks for no credentials
        QString proxyPassword{};
        QString referenceDb{}; // an SQLite file the reference tables are served from
    };
    TestGate();
    explicit TestGate(const Options& options);
    ~TestGate();
    TestGate(const TestGate&) = delete;
    TestGate& operator=(const TestGate&) = delete;

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    int proxyPort() const { return m_proxyPort; }
    QString base() const; // "http://127.0.0.1:PORT"
    QString url(const QString& path) const { return base() + path; }
    // The default addresses the gate hands out.
    QString linksUrl() const;
    QString noticeUrl() const { return url(QStringLiteral("/vxgate/notice.php")); }
    QString handbookUrl() const { return url(QStringLiteral("/vxgate/handbook.php?")); }

    // Points [COMMON] GATE_HOST and SITE_DOMAIN of the current program folder's
    // settings file at this gate.
    void pointSettingsHere() const;
    // Writes this gate's proxy port with the given credentials into [CONNECT].
    void useAsProxy(const QString& user, const QString& password) const;

    void script(const QString& kindOrPath, const QJsonObject& answer);
    void script(const QString& kindOrPath, const QJsonArray& answers);
    void release();
    // Drops the scripts, the stored requests and ads, and ends every request
    // still held (hanging or trickling).
    void reset();
    int hungCount() const;
    // Waits until at least n requests hang; false on time-out.
    bool waitHung(int n, int timeoutMs = 10000) const;

    QList<GateRequest> requests(const QString& kind = QString()) const;
    QList<ProxyHit> proxyLog() const;
    QJsonArray ads() const;

    // Answer builders.
    static QJsonObject messages(const QJsonArray& list) { return QJsonObject{{"messages", list}}; }
    static QJsonObject bytes(const QByteArray& body, const QByteArray& contentType = "text/xml");
    static QJsonObject handbookSql(const QStringList& statements, bool base64Lines = false);
    static QJsonObject handbookBlock(const QString& text, bool base64Lines = false);
    static QString handbookKey(const QString& table) { return QStringLiteral("handbook:") + table; }

    // A 127.0.0.1 port that nothing listens on.
    static int closedPort();

private:
    QByteArray control(const QByteArray& method, const QString& path, const QByteArray& body = {}) const;
    void start(const Options& options);

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    int m_proxyPort = 0;
};

} // namespace vxtest
