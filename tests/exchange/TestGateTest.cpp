// The local test gate speaks the gate's protocol: the other exchange tests
// and a trial on one machine rely on its default and scripted answers.
#include "exchange/UnitTransmit.h"
#include "platform/Codec.h"
#include "support/TestFolder.h"
#include "support/TestGate.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace vx;
using vxtest::TestFolder;
using vxtest::TestGate;

namespace {
QByteArray post(const QString& url, const QByteArray& body)
{
    QByteArray data = body;
    QByteArray out;
    TMySend send;
    EXPECT_TRUE(send.HTTP_POST(url, data, nullptr, out));
    return out;
}

// Runs SQL on a database file, making it when missing.
void execFile(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The rows of a query as text, each column through SQL's quote().
QStringList dump(const QString& path, const QString& query)
{
    QStringList out;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    else
        ADD_FAILURE() << "cannot read " << path.toStdString() << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// The reference-table answer of the gate: the base64 of its data block, one
// line or lines of 76 characters separated by CR LF. Gives the decoded bytes.
QByteArray decodedAnswer(const QByteArray& body, bool lines)
{
    QByteArray joined;
    if (lines) {
        const QList<QByteArray> parts = body.split('\n');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QByteArray part = parts[i];
            const bool last = i + 1 == parts.size();
            if (!last) {
                EXPECT_TRUE(part.endsWith('\r')) << "line " << i << " does not end in CR LF";
                part.chop(1);
            }
            EXPECT_FALSE(part.contains('\r')) << "line " << i;
            EXPECT_LE(part.size(), 76) << "line " << i;
            if (!last) {
                EXPECT_EQ(part.size(), 76) << "line " << i << " is short";
            }
            joined += part;
        }
    } else {
        EXPECT_FALSE(body.contains('\r') || body.contains('\n')) << "plain base64 is one line";
        joined = body;
    }
    const auto result = QByteArray::fromBase64Encoding(joined, QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_TRUE(bool(result)) << "not base64: " << body.toStdString();
    return result.decoded;
}

// A data block of Windows-1251 lines as the gate writes it.
QByteArray dataBlock(const QList<QByteArray>& lines)
{
    QByteArray out = "@data_start\r\n";
    for (const QByteArray& line : lines)
        out += line + "\r\n";
    return out + "@data_end\r\n";
}
} // namespace

TEST(TestGateTest, DefaultAnswers)
{
    TestFolder folder(false);
    TestGate gate;
    ASSERT_TRUE(gate.running());
    gate.pointSettingsHere();
    TMySend send;

    QByteArray links;
    ASSERT_TRUE(send.HTTP_GET(DispatcherLinksAddress(), links));
    EXPECT_TRUE(links.startsWith("ok\r\n"));
    EXPECT_TRUE(links.contains("\r\nnotice_path=" + gate.noticeUrl().toUtf8() + "\r\n"));
    EXPECT_TRUE(links.contains("\r\nupdate_path=" + gate.handbookUrl().toUtf8() + "\r\n"));
    EXPECT_TRUE(links.contains("\r\ndispather_path=" + DispatcherLinksAddress().toUtf8() + "\r\n"));
    QByteArray none, dispatcher;
    ASSERT_TRUE(HttpPostStream(DispatcherLinksAddress(), none, dispatcher));
    EXPECT_EQ(dispatcher, links);

    const QByteArray account = post(gate.noticeUrl(),
        "ACT=get_status_money&TYPE_DATA=billing&period=1&USER=D1U1&base_tables[]=auto&base_tables[]=moto"
        "&counts[]=3&counts[]=1");
    EXPECT_TRUE(account.contains("<action>account</action>"));
    EXPECT_TRUE(account.contains("<action>detail</action>"));
    EXPECT_TRUE(account.contains("\"auto\":{\"cash\":{\"atom_cost\":\"0\",\"cost\":\"0\",\"count\":0}"));
    EXPECT_TRUE(account.contains("\"free\":{\"atom_cost\":\"0\",\"cost\":\"0\",\"count\":3}"));
    EXPECT_TRUE(account.contains("\"free\":{\"atom_cost\":\"0\",\"cost\":\"0\",\"count\":1}"));

    // New ads get new numbers; the same ad keeps its number when changed.
    struct Ad {
        QByteArray fields;
        QByteArray area;
        QByteArray number;
    };
    const Ad ads[] = {
        {"TYPE_DATA=auto&ACT=add&ID=15", "auto", "100001"},
        {"TYPE_DATA=tyre&ACT=add&ID=15&ID_S_TYPETYRE=2", "wheel", "100002"},
        {"TYPE_DATA=auto&ACT=update&ID=15", "auto", "100001"},
        {"TYPE_DATA=half&ACT=add&ID=3", "half", "100003"},
        {"TYPE_DATA=auto&ACT=del&ID=15", "auto", "100001"},
    };
    for (const Ad& ad : ads) {
        SCOPED_TRACE(ad.fields.toStdString());
        const QByteArray answer = post(gate.noticeUrl(), "DATA_TRANS_START=1&USER=D1U1&" + ad.fields + "&FOTO[]=QQ==");
        EXPECT_TRUE(answer.contains("<vxanswer>"));
        EXPECT_TRUE(answer.contains("<invnn>" + ad.fields.mid(ad.fields.indexOf("&ID=") + 4).split('&')[0] + "</invnn>"));
        EXPECT_TRUE(answer.contains("<item_id>" + ad.number + "</item_id>"));
        EXPECT_TRUE(answer.contains("<result>SUCCESS</result>"));
        EXPECT_TRUE(answer.contains("<group area=\"" + ad.area + "\" id=\"main\">"));
    }
    EXPECT_EQ(gate.ads().size(), 3);
    EXPECT_EQ(gate.requests("ad").size(), 5);
    EXPECT_EQ(gate.requests("account").size(), 1);

    QByteArray handbook;
    ASSERT_TRUE(HttpGetLogged(gate.handbookUrl() + "act=data_get&table_name=s_town", handbook));
    EXPECT_EQ(QByteArray::fromBase64(handbook), "@data_start\r\n@data_end\r\n");
}

TEST(TestGateTest, ScriptedAnswers)
{
    TestFolder folder(false);
    TestGate gate;
    ASSERT_TRUE(gate.running());
    const QJsonObject message{{"invnn", "$ID"}, {"item_id", "$SITE_ID"}, {"result", "ERROR"}, {"action", "$ACT"},
        {"group", QJsonObject{{"area", "$AREA"}, {"id", "photo"}, {"name", "Фото ]]> и <b>"}}},
        {"text", "Ошибка"}, {"techinfo", QJsonObject{{"money", "12.5"}}},
        {"warnings", QJsonArray{QJsonObject{{"id", "w1"}, {"text", "раз"}}, QJsonObject{{"id", "w1"}, {"text", "два"}}}},
        {"links", QJsonArray{QJsonObject{{"site", "pay"}, {"link", "http://pay/?a=1&b=2"}}}}};
    gate.script("ad", QJsonArray{TestGate::messages(QJsonArray{message}), QJsonObject{{"status", 500}, {"body", "x"}}});
    gate.script("/vxgate/notice.php", QJsonObject{{"body", "by path first"}});
    gate.script("handbook", QJsonObject{{"sql", QJsonArray{"INSERT INTO s_town (id, name) VALUES (1, \\\"A\\\");"}}});

    const QByteArray body = "DATA_TRANS_START=1&USER=D1U1&TYPE_DATA=moto&ACT=add&ID=9";
    EXPECT_EQ(post(gate.noticeUrl(), body), "by path first");
    const QByteArray answer = post(gate.noticeUrl(), body);
    EXPECT_TRUE(answer.contains("<invnn>9</invnn>"));
    EXPECT_TRUE(answer.contains("<item_id>100001</item_id>"));
    EXPECT_TRUE(answer.contains("<group area=\"moto\" id=\"photo\"><![CDATA[Фото ]]]]><![CDATA[> и <b>]]></group>"));
    EXPECT_TRUE(answer.contains("<warning id=\"w1\"><![CDATA[раз]]></warning>\n<warning id=\"w1\"><![CDATA[два]]></warning>"));
    EXPECT_TRUE(answer.contains("<link site=\"pay\"><![CDATA[http://pay/?a=1&b=2]]></link>"));
    EXPECT_TRUE(answer.contains("<techinfo><![CDATA[{\"money\":\"12.5\"}]]></techinfo>"));
    EXPECT_EQ(post(gate.noticeUrl(), body), "x");
    EXPECT_TRUE(post(gate.noticeUrl(), body).contains("<result>SUCCESS</result>")) << "the script ran out";

    QByteArray handbook;
    ASSERT_TRUE(HttpGetLogged(gate.handbookUrl() + "table_name=s_town", handbook));
    EXPECT_EQ(QByteArray::fromBase64(handbook),
        "@data_start\r\nINSERT INTO s_town (id, name) VALUES (1, \\\"A\\\");\r\n@data_end\r\n");
}

// Reference-table answers, in the order one gate gives them: a request takes
// the next answer queued for its path, else for "handbook:" and its table,
// else for its kind, else the rows of the reference file.
TEST(TestGateTest, ReferenceTableAnswers)
{
    TestFolder folder(false);
    const QString reference = folder.file(QStringLiteral("reference.sqlite"));
    // Rows made out of id order: answers list them by rowid. The file's table
    // has no name_jp column.
    execFile(reference,
        "CREATE TABLE s_town (id INTEGER PRIMARY KEY, name TEXT, name_en TEXT, name_ru TEXT);"
        "INSERT INTO s_town VALUES (2, 'Мос\"ква', 'Moscow', NULL);"
        "INSERT INTO s_town VALUES (1, 'Тверь', NULL, 'Тверь');"
        "CREATE TABLE s_color (id INTEGER PRIMARY KEY, name TEXT);");
    TestGate gate({.referenceDb = reference});
    ASSERT_TRUE(gate.running());

    const QString longName = QString(QStringLiteral("Москва-")).repeated(20);
    const QByteArray longName1251 = QByteArray("\xcc\xee\xf1\xea\xe2\xe0-").repeated(20);
    const QByteArray rows = dataBlock({"DELETE FROM s_town",
        "INSERT INTO s_town (name_en, id, name) VALUES (NULL, \"1\", \"\xd2\xe2\xe5\xf0\xfc\")",
        "INSERT INTO s_town (name_en, id, name) VALUES (\"Moscow\", \"2\", \"\xcc\xee\xf1\\\"\xea\xe2\xe0\")"});
    const QString townFields = QStringLiteral("table_name=s_town&fields[]=name_en&fields[]=id&fields[]=name_jp&fields[]=name");
    auto sql = [](const QString& line) { return TestGate::handbookSql({line}); };

    struct Case {
        const char* what;
        QList<QPair<QString, QJsonObject>> scripts; // queued before the request
        QString query;
        bool lines;
        QByteArray expected;
    };
    const Case cases[] = {
        {"Russian statement, plain base64", {{"handbook", sql("INSERT INTO s_town (id, name) VALUES (\"7\", \"Москва\")")}},
            "table_name=s_town&fields[]=id", false,
            dataBlock({"INSERT INTO s_town (id, name) VALUES (\"7\", \"\xcc\xee\xf1\xea\xe2\xe0\")"})},
        {"long statement in 76-character lines",
            {{"handbook", TestGate::handbookSql({"INSERT INTO s_town (name) VALUES (\"" + longName + "\")", "-- two"}, true)}},
            "table_name=s_town", true,
            dataBlock({"INSERT INTO s_town (name) VALUES (\"" + longName1251 + "\")", "-- two"})},
        {"the table's script before the kind's",
            {{"handbook", sql("-- kind")}, {TestGate::handbookKey("s_color"), sql("-- s_color")}},
            "table_name=s_color&fields[]=id", false, dataBlock({"-- s_color"})},
        {"the kind's script once the table's is used", {}, "table_name=s_color&fields[]=id", false, dataBlock({"-- kind"})},
        {"the path's script before the table's",
            {{"/vxgate/handbook.php", sql("-- path")}, {TestGate::handbookKey("s_town"), sql("-- s_town")}},
            "table_name=s_town", false, dataBlock({"-- path"})},
        {"the table's script once the path's is used", {}, "table_name=s_town", false, dataBlock({"-- s_town"})},
        {"another table's script is not taken", {{TestGate::handbookKey("s_marks"), sql("-- s_marks")}}, townFields,
            false, rows},
        {"the table's script for its table", {}, "table_name=s_marks", false, dataBlock({"-- s_marks"})},
        {"block sent as it stands",
            {{"handbook", TestGate::handbookBlock("@DATA_START\nINSERT\rМосква\r\n@data_end")}}, "table_name=s_town",
            false, "@DATA_START\nINSERT\r\xcc\xee\xf1\xea\xe2\xe0\r\n@data_end"},
        {"characters outside the code page become ?", {{"handbook", TestGate::handbookBlock("Tōkyō €№")}},
            "table_name=s_town", false, "T?ky? \x88\xb9"},
        {"reference rows in 76-character lines", {{TestGate::handbookKey("s_town"), QJsonObject{{"base64_lines", true}}}},
            townFields, true, rows},
        {"a table the reference file lacks", {}, "table_name=s_nothing&fields[]=id&fields[]=name", false, dataBlock({})},
        {"a table with none of the fields", {}, "table_name=s_town&fields[]=name_jp", false, dataBlock({})},
        {"an empty table", {}, "table_name=s_color&fields[]=id&fields[]=name", false, dataBlock({"DELETE FROM s_color"})},
    };
    TMySend send;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [key, answer] : c.scripts)
            gate.script(key, answer);
        QByteArray body;
        ASSERT_TRUE(send.HTTP_GET(gate.handbookUrl() + c.query, body));
        EXPECT_EQ(decodedAnswer(body, c.lines), c.expected);
        if (c.lines) {
            EXPECT_GT(body.count("\r\n"), 0) << "the fixture is too short to need a second line";
        }
    }
}

// Whatever the reference file holds, the lines served run after the reader's
// one rewrite (backslash and double quote to two double quotes) and give back
// the same values.
TEST(TestGateTest, ReferenceRowsRunAsServed)
{
    TestFolder folder; // the program's database, from the shipped schema
    const QString reference = folder.file(QStringLiteral("reference.sqlite"));
    execFile(reference, "CREATE TABLE s_town (id INTEGER PRIMARY KEY, name TEXT, name_en TEXT, name_ru TEXT)");
    const QString values[] = {
        QStringLiteral("Мос\"ква"),         // an inner double quote
        QStringLiteral("a\\\"b"),           // a backslash before a double quote
        QStringLiteral("ends in \\"),       // a backslash before the closing quote
        QStringLiteral("two\r\nlines"),      // line breaks would split the statement
        QStringLiteral("lf\nonly\rcr"),
        QStringLiteral("Tōkyō € №"),         // partly outside Windows-1251
        QStringLiteral("name"),              // a column's name
        QStringLiteral("it's ''quoted''"),
        QStringLiteral(""),
    };
    int id = 0;
    for (const QString& v : values) {
        QString literal = v;
        execFile(reference, QStringLiteral("INSERT INTO s_town VALUES (%1, '%2', NULL, X'00ff41')")
                                .arg(++id)
                                .arg(literal.replace(QLatin1Char('\''), QStringLiteral("''"))));
    }
    TestGate gate({.referenceDb = reference});
    ASSERT_TRUE(gate.running());
    QByteArray body;
    ASSERT_TRUE(TMySend().HTTP_GET(
        gate.handbookUrl() + "table_name=s_town&fields[]=id&fields[]=name&fields[]=name_en&fields[]=name_ru", body));

    // The lines between the markers, split at CR LF, LF or CR, rewritten and
    // run one by one on the program's database.
    const QString text = vx::codec::fromCp1251(QByteArray::fromBase64(body));
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    ASSERT_EQ(lines.value(0), QStringLiteral("@data_start"));
    const qsizetype end = lines.lastIndexOf(QStringLiteral("@data_end"));
    ASSERT_EQ(end, qsizetype(std::size(values)) + 2) << text.toStdString();
    lines = lines.mid(1, end - 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder.dbPath().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    for (QString line : lines) {
        line.replace(QStringLiteral("\\\""), QStringLiteral("\"\""));
        sqlite3_stmt* s = nullptr;
        const char* tail = nullptr;
        const QByteArray utf8 = line.toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(db, utf8.constData(), -1, &s, &tail), SQLITE_OK)
            << line.toStdString() << ": " << sqlite3_errmsg(db);
        EXPECT_EQ(QByteArray(tail).trimmed(), QByteArray()) << "one statement per line: " << line.toStdString();
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << line.toStdString() << ": " << sqlite3_errmsg(db);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);

    const QString rowsQuery =
        QStringLiteral("SELECT quote(id)||','||quote(name)||','||quote(name_en)||','||quote(name_ru) FROM s_town ORDER BY id");
    const QStringList served = dump(folder.dbPath(), rowsQuery);
    EXPECT_EQ(served.size(), qsizetype(std::size(values)));
    EXPECT_EQ(served, dump(reference, rowsQuery));
    EXPECT_EQ(dump(folder.dbPath(), QStringLiteral("SELECT count(*) FROM s_town WHERE name_jp IS NOT NULL")),
        QStringList{QStringLiteral("0")});
}

TEST(TestGateTest, ReferenceFileThatIsNoDatabase)
{
    TestFolder folder(false);
    folder.writeFile(QStringLiteral("not.sqlite"), "just some text, long enough to be no database header at all....");
    for (const QString& file : {folder.file(QStringLiteral("missing.sqlite")), folder.file(QStringLiteral("not.sqlite"))}) {
        SCOPED_TRACE(file.toStdString());
        QProcess gate;
        gate.start(QStringLiteral(VX_TESTGATE), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"),
                                                     folder.file(QStringLiteral("gate.sqlite")),
                                                     QStringLiteral("--reference-db"), file});
        ASSERT_TRUE(gate.waitForFinished(15000));
        EXPECT_EQ(gate.exitCode(), 1);
        EXPECT_FALSE(gate.readAllStandardOutput().contains("ready"));
        EXPECT_FALSE(QFileInfo::exists(file) && file.endsWith(QLatin1String("missing.sqlite"))) << "the file was made";
    }
}
