// The local test gate speaks the gate's protocol: the other exchange tests
// and a trial on one machine rely on its default and scripted answers.
#include "exchange/UnitTransmit.h"
#include "support/TestFolder.h"
#include "support/TestGate.h"

#include <QJsonArray>
#include <QJsonObject>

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
