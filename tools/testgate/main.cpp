// vx_testgate: a local stand-in for the site's HTTP gate.
//
//   vx_testgate [--port N] [--db FILE] [--proxy-port N] [--proxy-user U] [--proxy-pass P]
//               [--reference-db FILE]
//
// Listens on 127.0.0.1 only (port 0: any free port). Prints one line per
// listening socket, "gate 127.0.0.1:PORT" and "proxy 127.0.0.1:PORT", then
// "ready". Every request to the gate is stored, raw bytes included, in the
// SQLite file (default "testgate.sqlite"); new ads get site numbers there.
//
// Gate paths (the answers when nothing is scripted):
//   GET  /vxgate/gate.php?...        "links": "ok" and name=value lines
//   POST /vxgate/gate.php?...        "dispatcher": the same lines
//   POST /vxgate/notice.php          "account" (ACT=get_status_money...) or
//                                    "ad" (DATA_TRANS_START=1...): a vxanswer
//   GET  /vxgate/handbook.php?...    "handbook" (also /vqoffline/gate.php):
//                                    a reference-table answer (below)
//
// A reference-table answer is base64 of Windows-1251 text with CR LF line
// ends: "@data_start", the statements, "@data_end". By default the block is
// empty. With --reference-db FILE (an SQLite file, opened read-only) the
// request's table_name is looked up among FILE's tables and the block holds
// "DELETE FROM <table>" and one "INSERT INTO <table> (<fields>) VALUES (...)"
// per row of FILE's table in rowid order. The fields are the request's
// fields[] values in their order, leaving out those FILE's table lacks (the
// receiving table then gives them their defaults); when none is left, or the
// table is not in FILE, the block is empty. Values: NULL as NULL, a blob as
// X'..', any other value in double quotes with an inner double quote written
// as \" (the reader turns \" into "" before it runs the line); a text that
// cannot stand on one such line (a line break, a backslash at its end, a
// character Windows-1251 cannot hold) as CAST(X'<its UTF-8 bytes>' AS TEXT).
//
// Control (never stored):
//   POST /__script   {"<kind, handbook:<table> or /path>": [response, ...], ...}:
//                    queued answers; a request takes the next one of its path,
//                    else (a reference-table request) of "handbook:" and its
//                    table_name, else of its kind, else the default answer
//   POST /__release  sends the answers of every hanging request
//   POST /__reset    drops scripts, hanging and trickling requests (their
//                    connections end), stored requests, ads
//   GET  /__requests stored requests as JSON (body and raw in base64)
//   GET  /__proxylog what the proxy saw, as JSON
//   GET  /__ads      the ads with their site numbers, as JSON
//   GET  /__hung     {"hung": number of requests waiting for a release}
//   POST /__quit     ends the server
//
// A scripted response: {"status": 200, "body": "text", "body_base64": "...",
// "content_type": "...", "headers": {...}, "delay_ms": 0, "hang": false,
// "close": false, "messages": [...], "sql": [...], "block": "text",
// "base64_lines": false}. "close" ends the connection without an answer
// (after the release when "hang" is set).
// "cut_after": N sends only the first N bytes of the answer (status line and
// headers included), then ends the connection. "trickle_ms": N sends the
// answer one byte every N milliseconds (after the release when "hang" is set).
// "messages" renders a vxanswer document; every text in it may hold $ID,
// $ACT, $AREA, $USER (from the ad post), $SITE_ID (the ad's site number,
// given on first use) and $NOW. A message: invnn, item_id, result, code,
// action, datetime, group {area, id, name}, text, fulltext, techinfo (text or
// JSON), debuginfo, warnings [{id, text}], notices [{id, text}], links [{site,
// link}]. "sql" renders a reference-table answer from the statements given;
// "block" sends its text as it stands (no markers or line ends added) in
// Windows-1251 and base64, so odd line ends and markers can be tried; a
// character Windows-1251 cannot hold becomes "?". "base64_lines": true puts
// the base64 of a reference-table answer (scripted or default) in lines of 76
// characters separated by CR LF; otherwise it is one line.
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "platform/Codec.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <memory>

namespace {

// ---------------------------------------------------------------- storage

class Store {
public:
    bool open(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            return false;
        exec("PRAGMA journal_mode=WAL;"
             "CREATE TABLE IF NOT EXISTS requests (id INTEGER PRIMARY KEY AUTOINCREMENT, received_at TEXT, kind TEXT,"
             " method TEXT, target TEXT, path TEXT, query TEXT, headers TEXT, body BLOB, raw BLOB);"
             "CREATE TABLE IF NOT EXISTS proxy_log (id INTEGER PRIMARY KEY AUTOINCREMENT, received_at TEXT,"
             " method TEXT, target TEXT, proxy_authorization TEXT, authorized INTEGER, forwarded INTEGER);"
             "CREATE TABLE IF NOT EXISTS ads (site_id INTEGER PRIMARY KEY AUTOINCREMENT, user TEXT, type_data TEXT,"
             " local_id TEXT, area TEXT, action TEXT, deleted INTEGER DEFAULT 0, updated_at TEXT);");
        seedNumbers();
        return true;
    }
    ~Store()
    {
        if (m_db)
            sqlite3_close(m_db);
    }

    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    void reset()
    {
        exec("DELETE FROM requests; DELETE FROM proxy_log; DELETE FROM ads; DELETE FROM sqlite_sequence;");
        seedNumbers();
    }

    void addRequest(const QString& kind, const QByteArray& method, const QByteArray& target, const QString& path,
        const QString& query, const QByteArray& headersJson, const QByteArray& body, const QByteArray& raw)
    {
        Stmt s(m_db, "INSERT INTO requests (received_at, kind, method, target, path, query, headers, body, raw)"
                     " VALUES (?,?,?,?,?,?,?,?,?)");
        s.text(1, now());
        s.text(2, kind);
        s.text(3, QString::fromLatin1(method));
        s.text(4, QString::fromLatin1(target));
        s.text(5, path);
        s.text(6, query);
        s.text(7, QString::fromUtf8(headersJson));
        s.blob(8, body);
        s.blob(9, raw);
        s.step();
    }

    void addProxyLog(const QByteArray& method, const QByteArray& target, const QByteArray& auth, bool authorized,
        bool forwarded)
    {
        Stmt s(m_db, "INSERT INTO proxy_log (received_at, method, target, proxy_authorization, authorized, forwarded)"
                     " VALUES (?,?,?,?,?,?)");
        s.text(1, now());
        s.text(2, QString::fromLatin1(method));
        s.text(3, QString::fromLatin1(target));
        s.text(4, QString::fromLatin1(auth));
        s.integer(5, authorized);
        s.integer(6, forwarded);
        s.step();
    }

    // The site number of the ad: the one it has, or a new one.
    qint64 siteNumber(const QString& user, const QString& type, const QString& localId, const QString& area,
        const QString& action)
    {
        {
            Stmt s(m_db, "SELECT site_id FROM ads WHERE user=? AND type_data=? AND local_id=? AND area=?");
            s.text(1, user);
            s.text(2, type);
            s.text(3, localId);
            s.text(4, area);
            if (s.step() == SQLITE_ROW) {
                const qint64 id = sqlite3_column_int64(s.get(), 0);
                Stmt u(m_db, "UPDATE ads SET action=?, deleted=?, updated_at=? WHERE site_id=?");
                u.text(1, action);
                u.integer(2, action == QLatin1String("del"));
                u.text(3, now());
                u.integer(4, id);
                u.step();
                return id;
            }
        }
        Stmt s(m_db, "INSERT INTO ads (user, type_data, local_id, area, action, deleted, updated_at)"
                     " VALUES (?,?,?,?,?,?,?)");
        s.text(1, user);
        s.text(2, type);
        s.text(3, localId);
        s.text(4, area);
        s.text(5, action);
        s.integer(6, action == QLatin1String("del"));
        s.text(7, now());
        s.step();
        return sqlite3_last_insert_rowid(m_db);
    }

    QJsonArray rows(const char* sql)
    {
        QJsonArray out;
        Stmt s(m_db, sql);
        while (s.step() == SQLITE_ROW) {
            QJsonObject row;
            for (int c = 0; c < sqlite3_column_count(s.get()); ++c) {
                const QString name = QString::fromUtf8(sqlite3_column_name(s.get(), c));
                switch (sqlite3_column_type(s.get(), c)) {
                case SQLITE_INTEGER: row[name] = double(sqlite3_column_int64(s.get(), c)); break;
                case SQLITE_NULL: row[name] = QJsonValue(); break;
                case SQLITE_BLOB: {
                    const auto* p = static_cast<const char*>(sqlite3_column_blob(s.get(), c));
                    const QByteArray bytes(p, sqlite3_column_bytes(s.get(), c));
                    row[name + QStringLiteral("_base64")] = QString::fromLatin1(bytes.toBase64());
                    break;
                }
                default:
                    row[name] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), c)));
                }
            }
            out.append(row);
        }
        return out;
    }

private:
    class Stmt {
    public:
        Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_s, nullptr); }
        ~Stmt() { sqlite3_finalize(m_s); }
        void text(int i, const QString& v)
        {
            const QByteArray b = v.toUtf8();
            sqlite3_bind_text(m_s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        void blob(int i, const QByteArray& v) { sqlite3_bind_blob(m_s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT); }
        void integer(int i, qint64 v) { sqlite3_bind_int64(m_s, i, v); }
        int step() { return m_s ? sqlite3_step(m_s) : SQLITE_ERROR; }
        sqlite3_stmt* get() const { return m_s; }

    private:
        sqlite3_stmt* m_s = nullptr;
    };

    // Site numbers start above 100000, so they never look like local ids.
    void seedNumbers()
    {
        exec("INSERT INTO sqlite_sequence (name, seq) SELECT 'ads', 100000"
             " WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name='ads');");
    }
    static QString now() { return QDateTime::currentDateTime().toString(Qt::ISODateWithMs); }

    sqlite3* m_db = nullptr;
};

// ---------------------------------------------------------------- HTTP

struct HttpRequest {
    QByteArray method;
    QByteArray target;
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray head; // request line and headers with the empty line
    QByteArray body;

    QByteArray header(const char* name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

// Reads one request from the bytes received so far. 1: complete, 0: more
// bytes needed, -1: malformed.
int parseRequest(const QByteArray& buffer, HttpRequest& r)
{
    // A request line starts with a method word; anything else (a TLS
    // handshake sent to the plain port, say) is refused at once.
    if (!buffer.isEmpty() && !std::isalpha(static_cast<unsigned char>(buffer[0])))
        return -1;
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return buffer.size() > 65536 ? -1 : 0;
    r.head = buffer.left(end + 4);
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3)
        return -1;
    r.method = first[0];
    r.target = first[1];
    r.version = first[2];
    r.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return -1;
        r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    if (!r.header("Transfer-Encoding").isEmpty())
        return -1; // the program always sends a length
    bool ok = true;
    const QByteArray length = r.header("Content-Length");
    const qint64 n = length.isEmpty() ? 0 : length.toLongLong(&ok);
    if (!ok || n < 0)
        return -1;
    if (buffer.size() - r.head.size() < n)
        return 0;
    r.body = buffer.mid(r.head.size(), n);
    return 1;
}

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
    }
}

QByteArray responseBytes(int status, const QByteArray& contentType, const QByteArray& body,
    const QList<QPair<QByteArray, QByteArray>>& extra = {})
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& h : extra)
        out += h.first + ": " + h.second + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}

void sendAndClose(QTcpSocket* socket, const QByteArray& bytes)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(bytes);
    socket->disconnectFromHost();
}

// Splits a form body into its fields (values kept as sent, not decoded).
QMultiMap<QString, QByteArray> formFields(const QByteArray& body)
{
    QMultiMap<QString, QByteArray> fields;
    for (const QByteArray& part : body.split('&')) {
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            fields.insert(QString::fromLatin1(part), QByteArray());
        else
            fields.insert(QString::fromLatin1(part.left(eq)), part.mid(eq + 1));
    }
    return fields;
}

QByteArray percentDecoded(const QByteArray& value) { return QByteArray::fromPercentEncoding(value); }

// ---------------------------------------------------------------- answers

QString cdata(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + t + QStringLiteral("]]>");
}

QString xmlEscape(const QString& text) { return text.toHtmlEscaped(); }

struct AdContext {
    QString id, act, area, user, type;
    QString siteId; // given on first use
    std::function<QString()> assign;

    QString expand(QString text)
    {
        if (text.contains(QLatin1String("$SITE_ID"))) {
            if (siteId.isEmpty() && assign)
                siteId = assign();
            text.replace(QLatin1String("$SITE_ID"), siteId);
        }
        text.replace(QLatin1String("$ID"), id);
        text.replace(QLatin1String("$ACT"), act);
        text.replace(QLatin1String("$AREA"), area);
        text.replace(QLatin1String("$USER"), user);
        text.replace(QLatin1String("$NOW"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        return text;
    }
};

QString jsonText(const QJsonValue& v)
{
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QByteArray renderAnswer(const QJsonArray& messages, AdContext& ctx)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vxanswer>\n");
    for (const QJsonValue& mv : messages) {
        const QJsonObject m = mv.toObject();
        x += QStringLiteral("<message>\n");
        for (const char* field : {"invnn", "item_id", "result", "code", "action", "datetime"}) {
            const QString key = QString::fromLatin1(field);
            if (m.contains(key))
                x += QStringLiteral("<%1>%2</%1>\n").arg(key, xmlEscape(ctx.expand(jsonText(m[key]))));
        }
        if (m.contains(QStringLiteral("group"))) {
            const QJsonObject g = m[QStringLiteral("group")].toObject();
            x += QStringLiteral("<group area=\"%1\" id=\"%2\">%3</group>\n")
                     .arg(xmlEscape(ctx.expand(g[QStringLiteral("area")].toString())),
                         xmlEscape(ctx.expand(g[QStringLiteral("id")].toString())),
                         cdata(ctx.expand(g[QStringLiteral("name")].toString())));
        }
        for (const char* field : {"text", "fulltext", "techinfo", "debuginfo"}) {
            const QString key = QString::fromLatin1(field);
            if (m.contains(key))
                x += QStringLiteral("<%1>%2</%1>\n").arg(key, cdata(ctx.expand(jsonText(m[key]))));
        }
        for (const auto& [list, element] : {std::pair{"warnings", "warning"}, std::pair{"notices", "notice"}}) {
            for (const QJsonValue& wv : m[QString::fromLatin1(list)].toArray()) {
                const QJsonObject w = wv.toObject();
                x += QStringLiteral("<%1 id=\"%2\">%3</%1>\n")
                         .arg(QString::fromLatin1(element), xmlEscape(ctx.expand(w[QStringLiteral("id")].toString())),
                             cdata(ctx.expand(w[QStringLiteral("text")].toString())));
            }
        }
        for (const QJsonValue& lv : m[QStringLiteral("links")].toArray()) {
            const QJsonObject l = lv.toObject();
            x += QStringLiteral("<link site=\"%1\">%2</link>\n")
                     .arg(xmlEscape(ctx.expand(l[QStringLiteral("site")].toString())),
                         cdata(ctx.expand(l[QStringLiteral("link")].toString())));
        }
        x += QStringLiteral("</message>\n");
    }
    x += QStringLiteral("</vxanswer>\n");
    return x.toUtf8();
}

// ---------------------------------------------------------------- reference tables

// Windows-1251 bytes of the text in base64: one line, or lines of 76
// characters separated by CR LF.
QByteArray encodeHandbook(const QString& text, bool lines)
{
    const QByteArray base64 = vx::codec::toCp1251(text).toBase64();
    if (!lines)
        return base64;
    QByteArray out;
    for (qsizetype i = 0; i < base64.size(); i += 76) {
        if (i > 0)
            out += "\r\n";
        out += base64.mid(i, 76);
    }
    return out;
}

QString dataBlock(const QStringList& statements)
{
    QString text = QStringLiteral("@data_start\r\n");
    for (const QString& s : statements)
        text += s + QStringLiteral("\r\n");
    return text + QStringLiteral("@data_end\r\n");
}

// The values of one name in the query of a request target, percent-decoded,
// in order ("fields[]" may come several times; nothing needs to be encoded).
QStringList queryValues(const QByteArray& target, const QByteArray& name)
{
    QStringList out;
    const qsizetype mark = target.indexOf('?');
    if (mark < 0)
        return out;
    for (const QByteArray& part : target.mid(mark + 1).split('&')) {
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = part.left(eq < 0 ? part.size() : eq);
        if (QByteArray::fromPercentEncoding(key) == name)
            out << QString::fromUtf8(QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : part.mid(eq + 1)));
    }
    return out;
}

// The tables of a reference file served as DELETE and INSERT lines.
class ReferenceFile {
public:
    ~ReferenceFile()
    {
        if (m_db)
            sqlite3_close(m_db);
    }
    bool open(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return false;
        // Reading the schema fails for a file that is no database.
        return sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    bool isOpen() const { return m_db != nullptr; }

    // The statements for the table and the fields asked for; none when the
    // table is unknown or has none of the fields.
    QStringList statements(const QString& table, const QStringList& fields) const
    {
        const QString name = tableNamed(table);
        if (name.isEmpty())
            return {};
        const QStringList columns = columnsOf(name);
        QStringList used;
        for (const QString& f : fields)
            for (const QString& c : columns)
                if (c.compare(f, Qt::CaseInsensitive) == 0) {
                    used << f;
                    break;
                }
        if (used.isEmpty())
            return {};
        QStringList selected;
        for (const QString& f : used)
            selected << quoted(f);
        const QString select = QStringLiteral("SELECT %1 FROM %2").arg(selected.join(QStringLiteral(", ")), quoted(name));
        sqlite3_stmt* s = nullptr;
        // Rows in rowid order; a table without rowids in its own order.
        if (sqlite3_prepare_v2(m_db, (select + QStringLiteral(" ORDER BY rowid")).toUtf8().constData(), -1, &s, nullptr)
            != SQLITE_OK) {
            sqlite3_finalize(s);
            s = nullptr;
            if (sqlite3_prepare_v2(m_db, select.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
                sqlite3_finalize(s);
                return {};
            }
        }
        QStringList out{QStringLiteral("DELETE FROM ") + table};
        const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table, used.join(QStringLiteral(", ")));
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList values;
            for (int c = 0; c < int(used.size()); ++c)
                values << valueText(s, c);
            out << head + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        sqlite3_finalize(s);
        return out;
    }

private:
    static QString quoted(const QString& identifier)
    {
        QString q = identifier;
        return QLatin1Char('"') + q.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }

    static QString hex(const QByteArray& bytes) { return QStringLiteral("X'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\''); }

    static QString valueText(sqlite3_stmt* s, int c)
    {
        switch (sqlite3_column_type(s, c)) {
        case SQLITE_NULL: return QStringLiteral("NULL");
        case SQLITE_BLOB:
            return hex(QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c)));
        default: break;
        }
        const QString v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
        const bool oneLine = !v.contains(QLatin1Char('\r')) && !v.contains(QLatin1Char('\n'))
            && !v.endsWith(QLatin1Char('\\')) && vx::codec::fromCp1251(vx::codec::toCp1251(v)) == v;
        if (!oneLine)
            return QStringLiteral("CAST(") + hex(v.toUtf8()) + QStringLiteral(" AS TEXT)");
        QString inner = v;
        return QLatin1Char('"') + inner.replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
    }

    QString tableNamed(const QString& table) const
    {
        sqlite3_stmt* s = nullptr;
        QString name;
        if (sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE", -1,
                &s, nullptr)
            == SQLITE_OK) {
            const QByteArray t = table.toUtf8();
            sqlite3_bind_text(s, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW)
                name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        }
        sqlite3_finalize(s);
        return name;
    }

    QStringList columnsOf(const QString& table) const
    {
        sqlite3_stmt* s = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(m_db, "SELECT name FROM pragma_table_info(?1)", -1, &s, nullptr) == SQLITE_OK) {
            const QByteArray t = table.toUtf8();
            sqlite3_bind_text(s, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        }
        sqlite3_finalize(s);
        return out;
    }

    sqlite3* m_db = nullptr;
};

// The section word of the gate for an ad post.
QString areaOf(const QMultiMap<QString, QByteArray>& fields)
{
    const QString type = QString::fromLatin1(fields.value(QStringLiteral("TYPE_DATA")));
    if (type == QLatin1String("tyre")) {
        const QByteArray kind = fields.value(QStringLiteral("ID_S_TYPETYRE"));
        if (kind == "2")
            return QStringLiteral("wheel");
        if (kind == "3")
            return QStringLiteral("tyre_wheel");
    }
    return type;
}

// ---------------------------------------------------------------- server

class Gate : public QObject {
public:
    Store store;
    QByteArray proxyUser;
    QByteArray proxyPass;
    ReferenceFile reference;
    QHash<QString, QList<QJsonObject>> scripts;

    struct Hanging {
        QPointer<QTcpSocket> socket;
        QJsonObject response;
        HttpRequest request;
        QString kind;
    };
    QList<Hanging> hanging;
    // Connections still trickling their answer.
    QList<QPointer<QTcpSocket>> trickling;

    void acceptGate(QTcpServer* server)
    {
        connect(server, &QTcpServer::newConnection, this, [this, server] {
            while (QTcpSocket* s = server->nextPendingConnection())
                watch(s, false);
        });
    }
    void acceptProxy(QTcpServer* server)
    {
        connect(server, &QTcpServer::newConnection, this, [this, server] {
            while (QTcpSocket* s = server->nextPendingConnection())
                watch(s, true);
        });
    }

private:
    void watch(QTcpSocket* socket, bool proxy)
    {
        auto buffer = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [=, this] {
            if (*done)
                return;
            *buffer += socket->readAll();
            HttpRequest r;
            const int state = parseRequest(*buffer, r);
            if (state == 0)
                return;
            *done = true;
            if (state < 0) {
                sendAndClose(socket, responseBytes(400, "text/plain", "bad request"));
                return;
            }
            if (proxy)
                handleProxy(socket, r);
            else
                handleGate(socket, r);
        });
    }

    static QString pathOf(const QByteArray& target, QString* query)
    {
        QUrl url = QUrl::fromEncoded(target.startsWith("http://") ? target : "http://gate" + target);
        if (query)
            *query = url.query(QUrl::FullyEncoded);
        return url.path();
    }

    static QString kindOf(const HttpRequest& r, const QString& path)
    {
        if (path.endsWith(QLatin1String("/vxgate/gate.php")))
            return r.method == "POST" ? QStringLiteral("dispatcher") : QStringLiteral("links");
        if (path.endsWith(QLatin1String("/vxgate/notice.php"))) {
            if (r.body.startsWith("DATA_TRANS_START=1"))
                return QStringLiteral("ad");
            if (r.body.startsWith("ACT=get_status_money") || r.body.contains("TYPE_DATA=billing"))
                return QStringLiteral("account");
            return QStringLiteral("notice");
        }
        if (path.endsWith(QLatin1String("/vxgate/handbook.php")) || path.endsWith(QLatin1String("/vqoffline/gate.php")))
            return QStringLiteral("handbook");
        return QStringLiteral("other");
    }

    void handleGate(QTcpSocket* socket, const HttpRequest& r)
    {
        QString query;
        const QString path = pathOf(r.target, &query);
        if (path.startsWith(QLatin1String("/__"))) {
            control(socket, r, path);
            return;
        }
        const QString kind = kindOf(r, path);
        QJsonArray headers;
        for (const auto& h : r.headers)
            headers.append(QJsonArray{QString::fromLatin1(h.first), QString::fromLatin1(h.second)});
        store.addRequest(kind, r.method, r.target, path, query, QJsonDocument(headers).toJson(QJsonDocument::Compact),
            r.body, r.head + r.body);

        QJsonObject response;
        QStringList keys{path};
        if (kind == QLatin1String("handbook"))
            for (const QString& table : queryValues(r.target, "table_name"))
                keys << QStringLiteral("handbook:") + table;
        keys << kind;
        for (const QString& key : keys) {
            auto it = scripts.find(key);
            if (it != scripts.end() && !it->isEmpty()) {
                response = it->takeFirst();
                break;
            }
        }
        const int delay = response.value(QStringLiteral("delay_ms")).toInt();
        if (response.value(QStringLiteral("hang")).toBool()) {
            hanging.append({socket, response, r, kind});
            return;
        }
        if (delay > 0) {
            QPointer<QTcpSocket> s(socket);
            QTimer::singleShot(delay, this, [=, this] { answer(s, r, kind, response); });
            return;
        }
        answer(socket, r, kind, response);
    }

    void answer(QTcpSocket* socket, const HttpRequest& r, const QString& kind, const QJsonObject& scripted)
    {
        if (!socket)
            return;
        if (scripted.value(QStringLiteral("close")).toBool()) {
            socket->disconnectFromHost();
            return;
        }
        const QMultiMap<QString, QByteArray> fields = formFields(r.body);
        AdContext ctx;
        if (kind == QLatin1String("ad")) {
            ctx.id = QString::fromLatin1(percentDecoded(fields.value(QStringLiteral("ID"))));
            ctx.act = QString::fromLatin1(percentDecoded(fields.value(QStringLiteral("ACT"))));
            ctx.user = QString::fromLatin1(percentDecoded(fields.value(QStringLiteral("USER"))));
            ctx.type = QString::fromLatin1(fields.value(QStringLiteral("TYPE_DATA")));
            ctx.area = areaOf(fields);
            ctx.assign = [this, ctx] {
                return QString::number(store.siteNumber(ctx.user, ctx.type, ctx.id, ctx.area, ctx.act));
            };
        }
        int status = 200;
        QByteArray contentType = "text/plain; charset=utf-8";
        QByteArray body;
        const bool lines = scripted.value(QStringLiteral("base64_lines")).toBool();
        const bool given = scripted.contains(QStringLiteral("messages")) || scripted.contains(QStringLiteral("sql"))
            || scripted.contains(QStringLiteral("block")) || scripted.contains(QStringLiteral("body"))
            || scripted.contains(QStringLiteral("body_base64"));
        if (!given) {
            body = defaultBody(r, kind, ctx, &status, &contentType, lines);
        } else if (scripted.contains(QStringLiteral("messages"))) {
            body = renderAnswer(scripted[QStringLiteral("messages")].toArray(), ctx);
            contentType = "text/xml; charset=utf-8";
        } else if (scripted.contains(QStringLiteral("sql"))) {
            QStringList statements;
            for (const QJsonValue& v : scripted[QStringLiteral("sql")].toArray())
                statements << v.toString();
            body = encodeHandbook(dataBlock(statements), lines);
        } else if (scripted.contains(QStringLiteral("block"))) {
            body = encodeHandbook(scripted[QStringLiteral("block")].toString(), lines);
        } else if (scripted.contains(QStringLiteral("body_base64"))) {
            body = QByteArray::fromBase64(scripted[QStringLiteral("body_base64")].toString().toLatin1());
        } else {
            body = scripted[QStringLiteral("body")].toString().toUtf8();
        }
        if (scripted.contains(QStringLiteral("status")))
            status = scripted[QStringLiteral("status")].toInt();
        if (scripted.contains(QStringLiteral("content_type")))
            contentType = scripted[QStringLiteral("content_type")].toString().toLatin1();
        QList<QPair<QByteArray, QByteArray>> extra;
        const QJsonObject headers = scripted[QStringLiteral("headers")].toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            extra.append({it.key().toLatin1(), it.value().toString().toLatin1()});
        QByteArray bytes = responseBytes(status, contentType, body, extra);
        // "cut_after": the connection drops after that many bytes of the
        // answer (head included), as when the gate dies while answering.
        if (scripted.contains(QStringLiteral("cut_after")))
            bytes.truncate(qMax(0, scripted[QStringLiteral("cut_after")].toInt()));
        // "trickle_ms": one byte of the answer every that many milliseconds,
        // as a gate that keeps the connection alive without ever answering.
        if (const int every = scripted.value(QStringLiteral("trickle_ms")).toInt(); every > 0) {
            trickle(socket, bytes, every);
            return;
        }
        sendAndClose(socket, bytes);
    }

    void trickle(QTcpSocket* socket, const QByteArray& bytes, int every)
    {
        trickling.removeAll(nullptr);
        trickling.append(socket);
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QPointer<QTcpSocket> s(socket);
        connect(timer, &QTimer::timeout, socket, [=] {
            if (!s || s->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            if (*sent >= bytes.size()) {
                timer->stop();
                s->disconnectFromHost();
                return;
            }
            s->write(bytes.mid((*sent)++, 1));
            s->flush();
        });
        timer->start(every);
    }

    QByteArray defaultBody(const HttpRequest& r, const QString& kind, AdContext& ctx, int* status, QByteArray* contentType,
        bool base64Lines)
    {
        const QByteArray host = r.header("Host").isEmpty() ? QByteArray("127.0.0.1") : r.header("Host");
        const QByteArray base = "http://" + host;
        if (kind == QLatin1String("links") || kind == QLatin1String("dispatcher")) {
            QString ver = QStringLiteral("127.0.0.1");
            QString query;
            pathOf(r.target, &query);
            const QUrlQuery q(query);
            if (q.hasQueryItem(QStringLiteral("ver")))
                ver = q.queryItemValue(QStringLiteral("ver"));
            return "ok\r\nnotice_path=" + base + "/vxgate/notice.php\r\nnews_path=" + base
                + "/vxgate/news.php\r\ndispather_path=" + base
                + "/vxgate/gate.php?for=vxoffline&object=links&ver=" + ver.toUtf8()
                + "&type=plain_text&answer_version=1\r\nupdate_path=" + base + "/vxgate/handbook.php?\r\n";
        }
        if (kind == QLatin1String("ad")) {
            *contentType = "text/xml; charset=utf-8";
            const bool del = ctx.act == QLatin1String("del");
            QJsonObject m{{"invnn", "$ID"}, {"item_id", "$SITE_ID"}, {"result", "SUCCESS"}, {"code", "0"},
                {"action", "$ACT"}, {"datetime", "$NOW"},
                {"group", QJsonObject{{"area", "$AREA"}, {"id", "main"}, {"name", "$AREA"}}},
                {"text", del ? QStringLiteral("Объявление удалено") : QStringLiteral("Объявление принято")}};
            return renderAnswer(QJsonArray{m}, ctx);
        }
        if (kind == QLatin1String("account")) {
            *contentType = "text/xml; charset=utf-8";
            const QMultiMap<QString, QByteArray> fields = formFields(r.body);
            const QList<QByteArray> tables = fields.values(QStringLiteral("base_tables[]"));
            const QList<QByteArray> counts = fields.values(QStringLiteral("counts[]"));
            QJsonObject summary;
            // QMultiMap::values lists the newest first; the pairs match by position.
            for (qsizetype i = 0; i < tables.size() && i < counts.size(); ++i) {
                const QJsonObject zero{{"count", 0}, {"cost", "0"}, {"atom_cost", "0"}};
                summary[QString::fromLatin1(tables[i])] = QJsonObject{
                    {"free", QJsonObject{{"count", counts[i].toInt()}, {"cost", "0"}, {"atom_cost", "0"}}},
                    {"cash", zero}, {"cred", zero}};
            }
            const QJsonObject account{{"added_count", 0}, {"money", "1000.00"}, {"currency_id", 1},
                {"currency_name", QStringLiteral("руб.")}};
            const QJsonObject detail{{"result", "1"}, {"posible", "ok"}, {"cost", "0"}, {"currency_id", 1},
                {"currency_name", QStringLiteral("руб.")}, {"summary", summary}};
            const QJsonArray messages{
                QJsonObject{{"result", "SUCCESS"}, {"action", "account"}, {"datetime", "$NOW"},
                    {"group", QJsonObject{{"area", "billing"}, {"id", "account"}, {"name", "billing"}}},
                    {"techinfo", account}},
                QJsonObject{{"result", "SUCCESS"}, {"action", "detail"}, {"datetime", "$NOW"},
                    {"group", QJsonObject{{"area", "billing"}, {"id", "detail"}, {"name", "billing"}}},
                    {"techinfo", detail}}};
            return renderAnswer(messages, ctx);
        }
        if (kind == QLatin1String("handbook")) {
            QStringList statements;
            if (reference.isOpen())
                statements = reference.statements(queryValues(r.target, "table_name").value(0),
                    queryValues(r.target, "fields[]"));
            return encodeHandbook(dataBlock(statements), base64Lines);
        }
        *status = 404;
        return "Not found";
    }

    void control(QTcpSocket* socket, const HttpRequest& r, const QString& path)
    {
        auto json = [&](const QJsonValue& v) {
            const QByteArray body = v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                                : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
            sendAndClose(socket, responseBytes(200, "application/json", body));
        };
        if (path == QLatin1String("/__script")) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
            if (!doc.isObject()) {
                sendAndClose(socket, responseBytes(400, "text/plain", error.errorString().toUtf8()));
                return;
            }
            const QJsonObject o = doc.object();
            for (auto it = o.begin(); it != o.end(); ++it)
                for (const QJsonValue& v : it.value().toArray())
                    scripts[it.key()].append(v.toObject());
            json(QJsonObject{{"ok", true}});
        } else if (path == QLatin1String("/__release")) {
            const QList<Hanging> waiting = std::exchange(hanging, {});
            for (const Hanging& h : waiting) {
                QJsonObject response = h.response;
                response.remove(QStringLiteral("hang"));
                answer(h.socket, h.request, h.kind, response);
            }
            json(QJsonObject{{"released", int(waiting.size())}});
        } else if (path == QLatin1String("/__reset")) {
            scripts.clear();
            for (const Hanging& h : std::exchange(hanging, {}))
                if (h.socket)
                    h.socket->abort();
            for (const QPointer<QTcpSocket>& t : std::exchange(trickling, {}))
                if (t)
                    t->abort();
            store.reset();
            json(QJsonObject{{"ok", true}});
        } else if (path == QLatin1String("/__requests")) {
            json(store.rows("SELECT id, received_at, kind, method, target, path, query, headers, body, raw"
                            " FROM requests ORDER BY id"));
        } else if (path == QLatin1String("/__proxylog")) {
            json(store.rows("SELECT * FROM proxy_log ORDER BY id"));
        } else if (path == QLatin1String("/__ads")) {
            json(store.rows("SELECT * FROM ads ORDER BY site_id"));
        } else if (path == QLatin1String("/__hung")) {
            int n = 0;
            for (const Hanging& h : hanging)
                n += h.socket && h.socket->state() == QAbstractSocket::ConnectedState;
            json(QJsonObject{{"hung", n}});
        } else if (path == QLatin1String("/__quit")) {
            json(QJsonObject{{"ok", true}});
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        } else {
            sendAndClose(socket, responseBytes(404, "text/plain", "unknown control"));
        }
    }

    // A forward proxy for absolute-form requests to loopback addresses only.
    void handleProxy(QTcpSocket* socket, const HttpRequest& r)
    {
        const QByteArray auth = r.header("Proxy-Authorization");
        const bool authorized = proxyUser.isEmpty() || auth == "Basic " + (proxyUser + ':' + proxyPass).toBase64();
        if (!authorized) {
            store.addProxyLog(r.method, r.target, auth, false, false);
            sendAndClose(socket, responseBytes(407, "text/plain", "proxy credentials required",
                                     {{"Proxy-Authenticate", "Basic realm=\"vx_testgate\""}}));
            return;
        }
        const QUrl url = QUrl::fromEncoded(r.target);
        const QString host = url.host();
        const bool loopback = host == QLatin1String("localhost") || host.startsWith(QLatin1String("127."));
        if (url.scheme() != QLatin1String("http") || !loopback || url.port() <= 0) {
            store.addProxyLog(r.method, r.target, auth, true, false);
            sendAndClose(socket, responseBytes(502, "text/plain", "only http://127.x.x.x:port targets"));
            return;
        }
        store.addProxyLog(r.method, r.target, auth, true, true);
        QByteArray out = r.method + ' ' + url.path(QUrl::FullyEncoded).toLatin1();
        if (url.hasQuery())
            out += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        out += ' ' + r.version + "\r\n";
        for (const auto& h : r.headers)
            if (h.first.compare("Proxy-Authorization", Qt::CaseInsensitive) != 0
                && h.first.compare("Proxy-Connection", Qt::CaseInsensitive) != 0)
                out += h.first + ": " + h.second + "\r\n";
        out += "\r\n" + r.body;

        auto* upstream = new QTcpSocket(this);
        QPointer<QTcpSocket> client(socket);
        connect(upstream, &QTcpSocket::connected, upstream, [upstream, out] { upstream->write(out); });
        connect(upstream, &QTcpSocket::readyRead, upstream, [upstream, client] {
            const QByteArray bytes = upstream->readAll();
            if (client)
                client->write(bytes);
        });
        connect(upstream, &QTcpSocket::disconnected, upstream, [upstream, client] {
            if (client) {
                client->write(upstream->readAll());
                client->disconnectFromHost();
            }
            upstream->deleteLater();
        });
        connect(upstream, &QTcpSocket::errorOccurred, upstream, [upstream, client](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError)
                return;
            if (client && upstream->state() != QAbstractSocket::ConnectedState)
                sendAndClose(client, responseBytes(502, "text/plain", upstream->errorString().toUtf8()));
            upstream->deleteLater();
        });
        connect(socket, &QTcpSocket::disconnected, upstream, [upstream] { upstream->abort(); });
        upstream->connectToHost(host, quint16(url.port()));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int port = 8080;
    int proxyPort = -1;
    QString dbPath = QStringLiteral("testgate.sqlite");
    QString referencePath;
    Gate gate;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--port")) {
            port = next.toInt();
            ++i;
        } else if (a == QLatin1String("--db")) {
            dbPath = next;
            ++i;
        } else if (a == QLatin1String("--proxy-port")) {
            proxyPort = next.toInt();
            ++i;
        } else if (a == QLatin1String("--proxy-user")) {
            gate.proxyUser = next.toUtf8();
            ++i;
        } else if (a == QLatin1String("--proxy-pass")) {
            gate.proxyPass = next.toUtf8();
            ++i;
        } else if (a == QLatin1String("--reference-db")) {
            referencePath = next;
            ++i;
        } else {
            std::fprintf(stderr,
                "usage: vx_testgate [--port N] [--db FILE] [--proxy-port N] [--proxy-user U] [--proxy-pass P]"
                " [--reference-db FILE]\n");
            return 2;
        }
    }
    if (!gate.store.open(dbPath)) {
        std::fprintf(stderr, "vx_testgate: cannot open %s\n", qPrintable(dbPath));
        return 1;
    }
    if (!referencePath.isEmpty() && !gate.reference.open(referencePath)) {
        std::fprintf(stderr, "vx_testgate: cannot read %s\n", qPrintable(referencePath));
        return 1;
    }
    QTcpServer server;
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), quint16(port))) {
        std::fprintf(stderr, "vx_testgate: cannot listen on 127.0.0.1:%d: %s\n", port, qPrintable(server.errorString()));
        return 1;
    }
    gate.acceptGate(&server);
    std::printf("gate 127.0.0.1:%d\n", int(server.serverPort()));
    QTcpServer proxy;
    if (proxyPort >= 0) {
        if (!proxy.listen(QHostAddress(QHostAddress::LocalHost), quint16(proxyPort))) {
            std::fprintf(stderr, "vx_testgate: cannot listen on 127.0.0.1:%d: %s\n", proxyPort,
                qPrintable(proxy.errorString()));
            return 1;
        }
        gate.acceptProxy(&proxy);
        std::printf("proxy 127.0.0.1:%d\n", int(proxy.serverPort()));
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
