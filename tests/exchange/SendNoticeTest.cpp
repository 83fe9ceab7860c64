// The ad sender: the post of one ad, its photos, the write-back of the gate's
// answer, and whole sendings against the local test gate.
#include "exchange/SendFixture.h"
#include "sections/Records.h"
#include "support/ScriptedMessages.h"
#include "support/StandInLibrary.h"

#include "mainwindow/Settings.h"
#include "mainwindow/Volumes.h"
#include "platform/Codec.h"
#include "platform/Http.h"
#include "platform/Xml.h"
#include "sections/DM.h"
#include "sections/SectionSql.h"
#include "sections/TransParams.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <functional>

using namespace vxtest;

namespace {

vx::Query rowOf(vx::Database& db, int section, vx::SendPass pass = vx::SendPass::Add)
{
    return vx::Query(db.select(vx::PendingRowSql(section, pass), {QStringLiteral("D1U1")}));
}

vx::RSendHead head()
{
    return {"D1U1", "Иван", "O&B", "RU", "VO 3.2.8", "01.02.25"};
}

QJsonObject message(const QString& area, const QString& id, const QString& invnn, const QString& itemId,
    const QString& action = "add", const QString& result = "SUCCESS")
{
    return QJsonObject{{"invnn", invnn}, {"item_id", itemId}, {"result", result}, {"action", action},
        {"datetime", "2024-03-05 10:20:30"}, {"group", QJsonObject{{"area", area}, {"id", id}, {"name", area}}},
        {"text", "Принято"}};
}

} // namespace

// The exact bytes of one post: the head, the map of the section in order,
// each value percent-encoded.
TEST(SendPost, HalfCutPostBytes)
{
    SendFixture f;
    const QString id = f.addAd(4);
    f.folder.sql("update halfbase set note = 'Кузов a&b=c 5% #1+', saled = '0', ayear = 2001 where id = " + id);
    vx::Query row = rowOf(f.dm.DB1, 4);
    ASSERT_FALSE(row.Eof());
    const vx::RNoticePost post = vx::BuildNoticePost(head(), 4, row, f.dm.DB1);
    EXPECT_EQ(post.Body.toStdString(),
        ("DATA_TRANS_START=1&USER=D1U1&NAME=%C8%E2%E0%ED&LNAME=O%26B&LANG=RU&VERSION=VO 3.2.8 [01.02.25]"
         "&TYPE_DATA=half&ACT=add&NOTE=%CA%F3%E7%EE%E2%20a%26b%3Dc%205%25%20%231%2B&BODY=&ENGINE=&ORIGCODE="
         "&SALED=0&L_S_FIRMS=&NAME_FIRMS=&L_S_MARKS=&NAME_MARKS=&TRANSTYPE=&NAME_TRANS=&L_S_TOWN=&NAME_TOWN="
         "&L_FIRMS=&CONTACT=&AYEAR=2001&MAINCONTACT=&ID_USER=D1U1&ID=" + id + "&VIDEO_URL=&USE_=&ID_S_PRESENCE="
         "&NAME_PRESENCE=")
            .toStdString());
    EXPECT_EQ(post.PhotoCount, 0);
}

// Every section: the post carries every key of its map in map order, and the
// send query yields every mapped column (a missing one would skip each ad).
TEST(SendPost, EverySectionPostsItsWholeMap)
{
    SendFixture f;
    for (int k = 0; k < vx::SectionCount; ++k) {
        SCOPED_TRACE(k);
        const QString id = f.addAd(k);
        vx::Query row = rowOf(f.dm.DB1, k);
        ASSERT_FALSE(row.Eof());
        EXPECT_EQ(row.FieldByName("id").asString(), id);
        vx::RNoticePost post;
        ASSERT_NO_THROW(post = vx::BuildNoticePost(head(), k, row, f.dm.DB1));
        const auto fields = formFields(post.Body);
        QStringList keys;
        for (int i = 6; i < fields.size(); ++i)
            keys << QString::fromLatin1(fields[i].first);
        QStringList expected;
        for (const vx::RTransParams& p : vx::TransParams[k])
            expected << (p.ParamField.isEmpty() ? p.ParamName.left(p.ParamName.indexOf('=') + 1) : p.ParamName);
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(field(post.Body, "ID"), id.toLatin1());
        EXPECT_EQ(field(post.Body, "ACT"), QByteArray("add"));
        EXPECT_EQ(field(post.Body, "TYPE_DATA"), vx::GateTypeData[k].toLatin1());
    }
}

TEST(SendPost, CarAudioOptionsFollowTheirKey)
{
    SendFixture f;
    const QString id = f.addAd(11);
    f.folder.sql("update basesound set hash = 'H1' where id = " + id
        + "; insert into basesound_options (hash_basesound, id_s_sound_options) values ('H1', 3), ('H1', 7), "
          "('H2', 9);");
    vx::Query row = rowOf(f.dm.DB1, 11);
    const QByteArray body = vx::BuildNoticePost(head(), 11, row, f.dm.DB1).Body;
    EXPECT_TRUE(body.contains("&SOUND_OPTIONS_ID[]=3&SOUND_OPTIONS_ID[]=7&VIDEO_URL="));

    f.folder.sql("delete from basesound_options");
    vx::Query again = rowOf(f.dm.DB1, 11);
    EXPECT_TRUE(vx::BuildNoticePost(head(), 11, again, f.dm.DB1).Body.contains("&SOUND_OPTIONS_ID[]=&VIDEO_URL="));
}

// An ad stored with its options, then saved with others: each post carries
// exactly the options the ad has at that moment.
TEST(SendPost, CarAudioPostCarriesTheStoredOptions)
{
    SendFixture f;
    vxtest::ScriptedMessages boxes;
    auto options = [](const QList<int>& ids) {
        vx::AdRows rows{"basesound_options", "hash_basesound", {}};
        for (int id : ids)
            rows.rows << QStringList{QString("id_s_sound_options|%1").arg(id)};
        return rows;
    };
    auto sent = [&] {
        vx::Query row = rowOf(f.dm.DB1, 11);
        QByteArrayList ids;
        for (const auto& fl : formFields(vx::BuildNoticePost(head(), 11, row, f.dm.DB1).Body))
            if (fl.first == "SOUND_OPTIONS_ID[]=")
                ids << fl.second;
        return ids;
    };
    QString hash;
    ASSERT_TRUE(vx::CreateNotice(11, "id_user|local_param|local_value|saled|photo|model",
        "\"D1U1\"|\"add\"|\"0\"|\"0\"|\"\"|\"Kenwood\"", hash, options({4, 8})));
    EXPECT_EQ(sent(), QByteArrayList({"4", "8"}));
    vx::RowSel[11].currRow = 1; // the stored ad, the section's only row
    ASSERT_EQ(vx::SelectedAdId(11), f.folder.scalar("select id from basesound where hash = '" + hash + "'"));
    ASSERT_TRUE(vx::SaveNotice(11, "model", "\"Kenwood 2\"", options({5})));
    EXPECT_EQ(sent(), QByteArrayList({"5"}));
}

// Photos wider than 1024 pixels go 800 pixels wide; others go unchanged;
// something that is no JPEG goes not at all.
TEST(SendPost, PhotoReduction)
{
    struct Case {
        int w, h;
        int outW, outH;
        bool unchanged;
    };
    const Case cases[] = {
        {1600, 1200, 800, 600, false},
        {1024, 768, 1024, 768, true},
        {1025, 100, 800, 78, false},
        {3000, 2250, 800, 600, false},
        // the height from the photo's own size, halves rounded to even
        {1600, 1201, 800, 600, false},
        {1600, 1203, 800, 602, false},
        {1027, 333, 800, 259, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(c.w).arg(c.h).toStdString());
        const QByteArray in = jpegOf(c.w, c.h);
        const QByteArray out = vx::ScaleJpeg(in);
        const QImage image = vx::jpeg::decode(out);
        EXPECT_EQ(image.width(), c.outW);
        EXPECT_EQ(image.height(), c.outH);
        EXPECT_EQ(out == in, c.unchanged);
    }
    EXPECT_TRUE(vx::ScaleJpeg("not a picture").isEmpty());
    EXPECT_TRUE(vx::ScaleJpeg(jpegOf(2000, 1000).left(200)).isEmpty());
}

// The base64 text keeps its line breaks, and a "+" of it is sent as "%2B",
// so that the gate's form decoding returns the photo's exact bytes.
TEST(SendPost, PhotoTextSurvivesFormDecoding)
{
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += char(0xFB ^ (i * 7)); // many "+" and "/" in base64
    const QByteArray text = vx::EncodePhotoText(bytes);
    EXPECT_FALSE(text.contains('+'));
    EXPECT_TRUE(text.contains("%2B"));
    EXPECT_TRUE(text.contains("\r\n"));
    QByteArray decoded = text;
    decoded.replace("%2B", "+");
    decoded.replace("\r\n", "");
    EXPECT_EQ(QByteArray::fromBase64(decoded), bytes);
}

// Which actions carry photos, and which files make it into the post.
TEST(SendPost, PhotosByActionAndFile)
{
    SendFixture f;
    f.writePhoto(0, "a.jpg", jpegOf(1600, 1200));
    f.writePhoto(0, "b.jpg", jpegOf(200, 100));
    f.writePhoto(0, "bad.jpg", "garbage");
    struct Case {
        const char* param;
        int photos;
    };
    const Case cases[] = {{"add", 2}, {"update_photo", 2}, {"update_p", 2}, {"update", 0}, {"del", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        f.folder.sql("delete from autobase");
        const QString id = f.addAd(0, "D1U1", c.param);
        f.folder.sql("update autobase set photo = 'a.jpg;missing.jpg;bad.jpg b.jpg' where id = " + id);
        const vx::SendPass pass = QString(c.param) == "add" ? vx::SendPass::Add
            : QString(c.param) == "del"                      ? vx::SendPass::Del
                                                             : vx::SendPass::Update;
        vx::Query row = rowOf(f.dm.DB1, 0, pass);
        ASSERT_FALSE(row.Eof());
        const vx::RNoticePost post = vx::BuildNoticePost(head(), 0, row, f.dm.DB1);
        EXPECT_EQ(post.PhotoCount, c.photos);
        EXPECT_EQ(post.Body.count("&FOTO[]="), c.photos);
        if (c.photos == 2) {
            // The first photo is the reduced a.jpg.
            QByteArray first = post.Body.mid(post.Body.indexOf("&FOTO[]=") + 8);
            first = first.left(first.indexOf("&FOTO[]="));
            first.replace("%2B", "+");
            const QImage image = vx::jpeg::decode(QByteArray::fromBase64(first.replace("\r\n", "")));
            EXPECT_EQ(image.size(), QSize(800, 600));
        }
    }
}

// The write-back of an answer: by invnn and only in the table of the ad just
// posted; the gate's values are bound, never spliced into the SQL.
TEST(SendWriteBack, AnswerCases)
{
    SendFixture f;
    const QString a = f.addAd(0), b = f.addAd(0), half = f.addAd(4), moto = f.addAd(2);
    struct Case {
        const char* name;
        QJsonArray messages;
        QString posted;       // the table of the ad just posted
        QString table, row;   // the row looked at afterwards
        QString localValue, idTnv;
        int changed;
    };
    const Case cases[] = {
        {"number given", {message("auto", "main", a, "555")}, "autobase", "autobase", a, "1", "555", 1},
        {"no number", {message("auto", "main", a, "")}, "autobase", "autobase", a, "2", "", 1},
        {"delete keeps the number", {message("auto", "main", b, "", "del")}, "autobase", "autobase", b, "1", "77", 1},
        {"other group", {message("auto", "photo", a, "9")}, "autobase", "autobase", a, "0", "", 0},
        {"no group id", {message("auto", "", a, "9")}, "autobase", "autobase", a, "0", "", 0},
        {"group id in capitals", {message("auto", "MAIN", a, "9")}, "autobase", "autobase", a, "0", "", 0},
        {"area of another table", {message("moto", "main", moto, "9")}, "autobase", "motobase", moto, "0", "", 0},
        {"half-cut area", {message("half", "main", half, "12")}, "halfbase", "halfbase", half, "1", "12", 1},
        {"unknown area", {message("space", "main", a, "9")}, "autobase", "autobase", a, "0", "", 0},
        {"refused", {message("auto", "main", a, "9", "add", "ERROR")}, "autobase", "autobase", a, "0", "", 0},
        {"two ads", {message("auto", "main", a, "1"), message("auto", "main", b, "2")}, "autobase", "autobase", b,
            "1", "2", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.folder.sql("update autobase set local_value = '0', id_tnv = NULL; update autobase set id_tnv = 77 where id = "
            + b + "; update halfbase set local_value = '0'; update motobase set local_value = '0', id_tnv = NULL;");
        QByteArray xml = QByteArray("<vxanswer>");
        for (const QJsonValue& v : c.messages) {
            const QJsonObject m = v.toObject();
            const QJsonObject g = m["group"].toObject();
            xml += "<message><invnn>" + m["invnn"].toString().toUtf8() + "</invnn><item_id>"
                + m["item_id"].toString().toUtf8() + "</item_id><result>" + m["result"].toString().toUtf8()
                + "</result><action>" + m["action"].toString().toUtf8() + "</action><group area='"
                + g["area"].toString().toUtf8() + "' id='" + g["id"].toString().toUtf8()
                + "'><![CDATA[x]]></group></message>";
        }
        xml += "</vxanswer>";
        vx::TServerMessages answer;
        ASSERT_EQ(answer.GetAnswer(xml), 0);
        EXPECT_EQ(vx::WriteBackAnswer(f.dm.DB1, answer, c.posted), c.changed);
        EXPECT_EQ(f.value(c.table, c.row, "local_value"), c.localValue);
        if (c.changed) {
            EXPECT_EQ(f.value(c.table, c.row, "id_tnv"), c.idTnv);
        }
    }
}

TEST(SendWriteBack, HostileInvnnChangesNothing)
{
    SendFixture f;
    const QString a = f.addAd(0);
    f.addAd(0);
    const QString invnns[] = {a + "\" OR \"1\"=\"1", a + "'; DROP TABLE autobase; --", "1 OR 1=1", "\"", ""};
    for (const QString& invnn : invnns) {
        SCOPED_TRACE(invnn.toStdString());
        vx::TServerMessages answer;
        answer.AddMessage();
        vx::TServerMessage* m = answer.GetMessage(0);
        m->SetInvnn(invnn);
        m->SetItem_id("5\", local_value = \"9");
        m->SetResult("SUCCESS");
        m->SetAction("add");
        m->SetGroup("auto", "main", "x");
        EXPECT_EQ(vx::WriteBackAnswer(f.dm.DB1, answer, "autobase"), 0);
        EXPECT_EQ(f.folder.scalar("select count(*) from autobase where local_value = '0'"), "2");
    }
}

// ---- whole sendings against the test gate ----

// Only the logged-in identity's ads go, in the passes add, update, del; the
// answers are written back and counted.
TEST(SendThread, SendsTheIdentitysAdsAndWritesBack)
{
    SendFixture f;
    const QString car = f.addAd(0);
    const QString other = f.addAd(0, "D9U9");
    const QString wheel = f.addAd(9, "D1U1", "update");
    const QString half = f.addAd(4, "D1U1", "del");
    const QString done = f.addAd(1, "D1U1", "add", "1");
    f.writePhoto(0, "p.jpg", jpegOf(100, 80));
    f.folder.sql("update autobase set photo = 'p.jpg' where id = " + car);
    auto t = f.makeThread();
    f.run(*t);
    EXPECT_EQ(f.receiver.ends, 1);
    EXPECT_EQ(f.receiver.wParam, 2);
    EXPECT_EQ(f.posted(), QStringList({"auto/" + car + "/add", "tyre/" + wheel + "/update", "half/" + half + "/del"}));
    EXPECT_EQ(f.value("autobase", car, "local_value"), "1");
    EXPECT_FALSE(f.value("autobase", car, "id_tnv").isEmpty());
    EXPECT_EQ(f.value("autobase", other, "local_value"), "0");
    EXPECT_EQ(f.value("basetyre", wheel, "local_value"), "1");
    EXPECT_EQ(f.value("halfbase", half, "local_value"), "1");
    EXPECT_EQ(f.value("specbase", done, "local_value"), "1");
    EXPECT_EQ(f.summary->CurrentForAdd(), 1);
    EXPECT_EQ(f.summary->CurrentForEdit(), 1);
    EXPECT_EQ(f.summary->CurrentForDelete(), 1);
    EXPECT_EQ(f.summary->CurrentForAddPhoto(), 1);
    EXPECT_EQ(f.lines().last(), "Передача данных завершена");
    EXPECT_TRUE(f.lines().contains("Раздел: Автомобили, объявление № " + car + " Объявление принято"));
    EXPECT_EQ(f.list->GetMessage(f.list->Count() - 1)->MesType(), "warning");
}

TEST(SendThread, WithoutNewAdsTheAddPassIsSkipped)
{
    SendFixture f;
    f.addAd(0);
    const QString upd = f.addAd(0, "D1U1", "update_p");
    auto t = f.makeThread();
    t->SendNew = false;
    f.run(*t);
    EXPECT_EQ(f.posted(), QStringList({"auto/" + upd + "/update%5Fp"})); // "_" goes encoded
}

// Answers that cannot be used: retries, giving up, errors by group, no
// connection. Each case posts two ads of section 0.
TEST(SendThread, AnswerFailures)
{
    const QJsonObject html = TestGate::bytes("<html><body>500</body>", "text/html");
    const QJsonObject empty{{"body", ""}};
    const QJsonObject ok; // the gate's own answer
    const QJsonObject mainError = TestGate::messages({message("auto", "main", "$ID", "", "add", "ERROR")});
    const QJsonObject otherError = TestGate::messages({message("auto", "billing", "$ID", "", "add", "ERROR")});
    struct Case {
        const char* name;
        QJsonArray script;
        int requests;
        int firstSent;  // local_value of the first ad afterwards
        int secondSent; // of the second
        int counted;
        const char* line;
        int started; // "Передача объявления начата": once per ad, not per retry
    };
    const Case cases[] = {
        {"unreadable once", {html, ok, ok}, 3, 1, 1, 2, "", 2},
        {"unreadable three times", {html, html, html}, 3, 0, 0, 0, "Получены не корректные данные.", 1},
        {"empty four times", {empty, empty, empty, empty, ok, ok}, 6, 1, 1, 2, "", 2},
        {"empty five times", {empty, empty, empty, empty, empty}, 5, 0, 0, 0, "Сервер не ответил вовремя.", 1},
        {"empty then unreadable", {empty, html, html}, 3, 0, 0, 0, "Получены не корректные данные.", 1},
        {"error of the ad", {mainError, ok}, 2, 0, 1, 1, "", 2},
        {"error of another group", {otherError, ok}, 1, 0, 0, 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        const QString a = f.addAd(0), b = f.addAd(0);
        f.gate.script("ad", c.script);
        auto t = f.makeThread();
        f.run(*t);
        EXPECT_EQ(f.gate.requests("ad").size(), c.requests);
        EXPECT_EQ(f.value("autobase", a, "local_value"), QString::number(c.firstSent));
        EXPECT_EQ(f.value("autobase", b, "local_value"), QString::number(c.secondSent));
        EXPECT_EQ(f.summary->CurrentForAdd(), c.counted);
        if (*c.line) {
            EXPECT_TRUE(f.lines().contains(c.line));
        }
        EXPECT_EQ(f.lines().count("Передача объявления начата"), c.started);
        EXPECT_EQ(f.lines().last(), "Передача данных завершена");
    }
}

// The request made again after an answer that could not be read: the
// thread holds nothing of that answer any more, so that a large broken answer
// is not kept beside the next one.
TEST(SendThread, RetryHoldsNothingOfTheUnreadableAnswer)
{
    SendFixture f;
    f.addAd(0);
    auto t = f.makeThread();
    const QByteArray unreadable = "<vxanswer><message><invnn>1</invnn><result>SUCC";
    QList<bool> heldAtEachRequest;
    t->PostHook = [&](const QString&, const QByteArray&, QByteArray* out) {
        heldAtEachRequest << !unreadable.isDetached();
        *out = heldAtEachRequest.size() == 1 ? unreadable : QByteArray("<vxanswer/>");
        return true;
    };
    f.run(*t);
    EXPECT_EQ(heldAtEachRequest, QList<bool>({false, false}));
    EXPECT_EQ(f.summary->CurrentForAdd(), 1);
}

TEST(SendThread, NoConnectionSkipsEachAd)
{
    SendFixture f;
    f.addAd(0);
    f.addAd(0);
    auto t = f.makeThread();
    t->NoPartsUrl = QString("http://127.0.0.1:%1/vxgate/notice.php").arg(TestGate::closedPort());
    f.run(*t);
    EXPECT_EQ(f.lines().count("Соединение с сервером не установлено"), 2);
    EXPECT_EQ(f.summary->CurrentForAdd(), 0);
}

TEST(SendThread, NoGateLinkSendsNothing)
{
    SendFixture f;
    f.addAd(0);
    auto t = f.makeThread();
    t->NoPartsUrl = "  ";
    f.run(*t);
    EXPECT_TRUE(f.gate.requests("ad").isEmpty());
    EXPECT_EQ(f.lines(), QStringList({"Передача данных завершена"}));
}

// A library the thread cannot have, missing, of a build that lacks
// functions or of one whose calls fail: said once, naming it, and no ad is tried, rather than a failed
// connection or an unreadable answer for each of five ads.
TEST(SendThread, AMissingLibraryIsNamedOnceAndNoAdIsTried)
{
    struct Case {
        const char* name;
        void (*use)(const char*);
        QString file;
    };
    const Case cases[] = {
        {"HTTP library missing", vx::http::useLibraryFile, StandInLibrary::missing()},
        {"HTTP library lacking functions", vx::http::useLibraryFile, StandInLibrary::brokenBuild()},
        {"XML library lacking functions", vx::xml::useLibraryFile, StandInLibrary::brokenBuild()},
        {"HTTP library failing", vx::http::useLibraryFile, StandInLibrary::failingBuild()},
        {"XML library failing", vx::xml::useLibraryFile, StandInLibrary::failingBuild()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        const QString first = f.addAd(0);
        for (int i = 0; i < 4; ++i)
            f.addAd(2);
        StandInLibrary standIn(c.use, c.file);
        auto t = f.makeThread();
        f.run(*t);
        const QStringList named = f.lines().filter("Не удалось загрузить библиотеку " + c.file);
        EXPECT_EQ(named.size(), 1) << f.lines().join("\n").toStdString();
        EXPECT_EQ(f.lines().last(), "Передача данных завершена");
        EXPECT_EQ(f.lines().size(), 2) << f.lines().join("\n").toStdString();
        EXPECT_TRUE(f.gate.requests("ad").isEmpty());
        EXPECT_EQ(f.value("autobase", first, "local_value"), "0");
        EXPECT_EQ(f.summary->CurrentForAdd(), 0);
    }
}

// A stop before the start: the end event comes at once, nothing is sent.
TEST(SendThread, StopBeforeStart)
{
    SendFixture f;
    f.addAd(0);
    auto t = f.makeThread();
    t->Terminate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.receiver.ends == 1; }, 30000));
    EXPECT_FALSE(t->isRunning());
    t->Terminate();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.receiver.ends, 1);
    EXPECT_TRUE(f.gate.requests().isEmpty());
}

// A stop while an ad is in flight: its answer is still written back (the site
// has it), no further ad and no retry is sent, and the end follows.
TEST(SendThread, StopDuringARequest)
{
    const QJsonObject hangOk{{"hang", true}};
    const QJsonObject hangHtml{{"hang", true}, {"body", "<html>"}};
    struct Case {
        const char* name;
        QJsonObject first;
        QString firstValue;
    };
    const Case cases[] = {{"answer read", hangOk, "1"}, {"answer unreadable", hangHtml, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        const QString a = f.addAd(0), b = f.addAd(0);
        f.gate.script("ad", QJsonArray{c.first});
        auto t = f.makeThread();
        t->Resume();
        ASSERT_TRUE(f.gate.waitHung(1));
        t->Terminate();
        f.gate.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.receiver.ends > 0; }, 30000));
        t->wait();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.gate.requests("ad").size(), 1);
        EXPECT_EQ(f.value("autobase", a, "local_value"), c.firstValue);
        EXPECT_EQ(f.value("autobase", b, "local_value"), "0");
        EXPECT_EQ(f.lines().last(), "Передача данных завершена");
    }
}

// A stop after the end changes nothing and posts no second end.
TEST(SendThread, StopAfterTheEnd)
{
    SendFixture f;
    const QString a = f.addAd(0);
    auto t = f.makeThread();
    f.run(*t);
    t->Terminate();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.receiver.ends, 1);
    EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
}

// The copy of every post to a second site, and when there is none.
TEST(SendThread, MirrorPost)
{
    struct Case {
        const char* enabled;
        const char* other; // nullptr: key missing
        int mirrored;
    };
    const Case cases[] = {
        {"on", "MIRROR", 1}, {" on ", "MIRROR", 1}, {"off", "MIRROR", 0}, {"on", nullptr, 0},
        {"on", "", 0}, {"on", "  ", 0}, {"on", "none", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.enabled) + "/" + (c.other ? c.other : "(missing)"));
        SendFixture f;
        f.addAd(0);
        vx::InfoSave("Plus", "Enabled", c.enabled);
        if (c.other)
            vx::InfoSave("Plus", "OtherSite",
                QString(c.other) == "MIRROR" ? f.gate.url("/mirror/notice.php") : QString(c.other));
        auto t = f.makeThread();
        f.run(*t);
        int mirror = 0;
        for (const GateRequest& r : f.gate.requests())
            if (r.path == "/mirror/notice.php") {
                ++mirror;
                EXPECT_EQ(r.body, f.gate.requests("ad").first().body);
            }
        EXPECT_EQ(mirror, c.mirrored);
        EXPECT_EQ(f.lines().contains("Передача на дополнительный сервер"), c.mirrored > 0);
        EXPECT_EQ(f.summary->CurrentForAdd(), 1);
    }
}

// An ad that cannot be read is skipped with an error line; the others go.
TEST(SendThread, UnreadableAdIsSkipped)
{
    SendFixture f;
    const QString car = f.addAd(0);
    const QString moto = f.addAd(2);
    vx::TransParams[0].push_back({"NO_SUCH=", "no_such_column", ""});
    auto t = f.makeThread();
    f.run(*t);
    vx::FillTransParams(0);
    EXPECT_EQ(f.posted(), QStringList({"moto/" + moto + "/add"}));
    bool found = false;
    for (int i = 0; i < f.list->Count(); ++i)
        if (f.list->GetMessage(i)->MesType() == "error" && f.list->GetMessage(i)->ShortMessage().contains(car))
            found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(f.value("autobase", car, "local_value"), "0");
}

// Every value of a post comes from the column its map entry names: each
// mapped column of the ad table gets a value of its own, and the key of each
// entry carries exactly that value (a joined name of the same spelling, or a
// column read under another key, would show here).
TEST(SendPost, MapValuesComeFromTheirColumns)
{
    SendFixture f;
    const QStringList fixed = {"id", "local_param", "local_value", "id_user", "hash", "photo", "id_s_typetyre"};
    for (int k = 0; k < vx::SectionCount; ++k) {
        SCOPED_TRACE(k);
        const QString table = vx::SectionTables[k];
        const QString id = f.addAd(k);
        QStringList columns;
        const auto info = f.dm.DB1.select("PRAGMA table_info(" + table + ")");
        for (const auto& row : info->data)
            columns << row.value(1).toString().toLower();
        QMap<QString, QString> given; // column -> value
        for (const vx::RTransParams& p : vx::TransParams[k]) {
            const QString column = p.ParamField.trimmed().toLower();
            if (columns.contains(column) && !fixed.contains(column) && !given.contains(column))
                given[column] = QString("v%1x%2").arg(k).arg(given.size());
        }
        ASSERT_GT(given.size(), 5);
        QStringList sets;
        for (auto it = given.begin(); it != given.end(); ++it)
            sets << it.key() + " = '" + it.value() + "'";
        f.folder.sql("update " + table + " set " + sets.join(", ") + " where id = " + id);

        vx::Query row = rowOf(f.dm.DB1, k);
        ASSERT_FALSE(row.Eof());
        const auto fields = formFields(vx::BuildNoticePost(head(), k, row, f.dm.DB1).Body);
        ASSERT_EQ(fields.size(), 6 + vx::TransParams[k].size());
        for (int i = 0; i < vx::TransParams[k].size(); ++i) {
            const vx::RTransParams& p = vx::TransParams[k][i];
            const QString column = p.ParamField.trimmed().toLower();
            SCOPED_TRACE(p.ParamName.toStdString());
            if (given.contains(column)) {
                EXPECT_EQ(fields[6 + i].second, given[column].toLatin1());
            }
        }
    }
}

// One ad of every section through the gate: the gate receives exactly the
// built post as a form POST, a gate that decodes the form reads the stored
// texts and photo bytes, and the number the gate gives comes back into the
// row of the right table.
TEST(SendThread, EverySectionThroughTheGate)
{
    SendFixture f;
    ASSERT_TRUE(vx::BuildVolumes()); // the section captions of the progress status
    const QString note = QStringLiteral("Кузов a&b=c+d #1 50% ok");
    const QByteArray photo = jpegOf(1600, 1200);
    f.writePhoto(0, "p.jpg", photo);
    QStringList ids;
    QList<QByteArray> expected;
    for (int k = 0; k < vx::SectionCount; ++k) {
        const QString id = f.addAd(k);
        ids << id;
        for (const vx::RTransParams& p : vx::TransParams[k])
            if (p.ParamName == "NOTE=" && !p.ParamField.isEmpty())
                f.folder.sql("update " + vx::SectionTables[k] + " set " + p.ParamField + " = '" + note + "' where id = " + id);
    }
    f.folder.sql("update autobase set photo = 'p.jpg' where id = " + ids[0]);
    f.folder.sql("update basesound set hash = 'H1' where id = " + ids[11]
        + "; insert into basesound_options (hash_basesound, id_s_sound_options) values ('H1', 4), ('H1', 8)");
    const vx::RSendHead sendHead{"D1U1", "Иван", "Петров", "RU", "VO 3.2.8", "01.02.25"};
    for (int k = 0; k < vx::SectionCount; ++k) {
        vx::Query row = rowOf(f.dm.DB1, k);
        expected << vx::BuildNoticePost(sendHead, k, row, f.dm.DB1).Body;
    }
    auto t = f.makeThread();
    f.run(*t);

    const QList<GateRequest> got = f.gate.requests("ad");
    ASSERT_EQ(got.size(), vx::SectionCount);
    const QJsonArray ads = f.gate.ads();
    for (int k = 0; k < vx::SectionCount; ++k) {
        SCOPED_TRACE(k);
        const GateRequest& r = got[k];
        EXPECT_TRUE(r.raw.startsWith("POST /vxgate/notice.php HTTP/1.0\r\n"));
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(r.header("Content-Length"), QByteArray::number(expected[k].size()));
        EXPECT_TRUE(r.body == expected[k]) << r.body.left(300).toStdString();
        EXPECT_TRUE(r.raw.endsWith("\r\n\r\n" + expected[k]));
        EXPECT_EQ(field(r.body, "ID"), ids[k].toLatin1());
        EXPECT_EQ(vx::codec::fromCp1251(QByteArray::fromPercentEncoding(field(r.body, "NAME"))), QStringLiteral("Иван"));
        if (field(r.body, "NOTE") != "<absent>") {
            EXPECT_EQ(vx::codec::fromCp1251(QByteArray::fromPercentEncoding(field(r.body, "NOTE"))), note);
        }
        // The gate's number for this ad, written into this section's table.
        QString siteId;
        for (const QJsonValue& v : ads) {
            const QJsonObject ad = v.toObject();
            if (ad["local_id"].toString() == ids[k] && ad["type_data"].toString() == vx::GateTypeData[k])
                siteId = QString::number(qint64(ad["site_id"].toDouble()));
        }
        ASSERT_FALSE(siteId.isEmpty());
        EXPECT_EQ(f.value(vx::SectionTables[k], ids[k], "local_value"), "1");
        EXPECT_EQ(f.value(vx::SectionTables[k], ids[k], "id_tnv"), siteId);
    }
    EXPECT_TRUE(got[11].body.contains("&SOUND_OPTIONS_ID[]=4&SOUND_OPTIONS_ID[]=8&VIDEO_URL="));
    // The photo, as a gate that decodes the form body reads it.
    const QList<QByteArray> parts = got[0].body.split('&');
    QList<QByteArray> photos;
    for (const QByteArray& part : parts)
        if (part.startsWith("FOTO[]="))
            photos << QByteArray::fromBase64(QByteArray::fromPercentEncoding(part.mid(7)).replace("\r\n", ""));
    ASSERT_EQ(photos.size(), 1);
    EXPECT_EQ(vx::jpeg::decode(photos[0]).size(), QSize(800, 600));
    EXPECT_EQ(f.summary->CurrentForAdd(), vx::SectionCount);
    EXPECT_EQ(f.summary->CurrentForAddPhoto(), 1);
    // The progress status names the section and the ad last sent.
    const QString caption = vx::SectionCaption(13);
    EXPECT_FALSE(caption.isEmpty());
    EXPECT_EQ(f.summary->StatusStr(), "Раздел: " + caption + " объявление №" + ids[13]);
}

// The answer forms of the gate for the ad just posted (ad "A" of autobase),
// with the rows they write back: "B", a sent ad of the same table, and "M",
// a sent ad of motobase with the same id as "A".
TEST(SendThread, AnswerCasesThroughTheGate)
{
    auto msg = [](const QString& area, const QString& group, const QString& invnn, const QString& itemId,
                   const QString& action = "$ACT", const QString& result = "SUCCESS") {
        return QJsonObject{{"invnn", invnn}, {"item_id", itemId}, {"result", result}, {"action", action},
            {"datetime", "2024-03-05 10:20:30"}, {"group", QJsonObject{{"area", area}, {"id", group}, {"name", area}}},
            {"text", "Ответ"}};
    };
    QJsonObject warned = msg("auto", "main", "$ID", "901");
    warned["warnings"] = QJsonArray{QJsonObject{{"id", "photo"}, {"text", "Фото мало"}}};
    struct Case {
        const char* name;
        const char* param;    // of A
        std::function<QJsonArray(const QString& b)> answer;
        QString aValue, aTnv; // A afterwards; aTnv "-" not looked at
        QString bValue, bTnv;
        QString mValue;
        QString lineType;     // of the gate message's line
        int counted;
    };
    const Case cases[] = {
        {"site number", "add", [&](const QString&) { return QJsonArray{msg("auto", "main", "$ID", "900")}; },
            "1", "900", "2", "", "2", "success", 1},
        {"no site number", "add", [&](const QString&) { return QJsonArray{msg("auto", "main", "$ID", "")}; },
            "2", "", "2", "", "2", "success", 1},
        {"warning", "add", [&](const QString&) { return QJsonArray{warned}; }, "1", "901", "2", "", "2", "warning", 1},
        {"deletion keeps the number", "del",
            [&](const QString&) { return QJsonArray{msg("auto", "main", "$ID", "", "del")}; }, "1", "77", "2", "", "2",
            "success", 1},
        {"several messages", "update",
            [&](const QString& b) { return QJsonArray{msg("auto", "main", "$ID", "11"), msg("auto", "main", b, "12")}; },
            "1", "11", "1", "12", "2", "success", 1},
        {"same id, another table", "add",
            [&](const QString&) { return QJsonArray{msg("moto", "main", "$ID", "55")}; }, "0", "77", "2", "", "2",
            "success", 1},
        {"another group", "add", [&](const QString&) { return QJsonArray{msg("auto", "photo", "$ID", "56")}; }, "0",
            "77", "2", "", "2", "success", 1},
        {"error of the ad", "add",
            [&](const QString&) { return QJsonArray{msg("auto", "main", "$ID", "", "add", "ERROR")}; }, "0", "77", "2",
            "", "2", "error", 0},
        {"invnn carrying SQL", "add",
            [&](const QString&) { return QJsonArray{msg("auto", "main", "$ID\" OR \"1\"=\"1", "57")}; }, "0", "77",
            "2", "", "2", "success", 1},
        {"invnn carrying a statement", "add",
            [&](const QString&) { return QJsonArray{msg("auto", "main", "$ID; DELETE FROM autobase; --", "58")}; },
            "0", "77", "2", "", "2", "success", 1},
        {"item_id carrying quotes and SQL", "add",
            [&](const QString&) {
                return QJsonArray{msg("auto", "main", "$ID", "5\", local_value = \"9'; DROP TABLE autobase; --")};
            },
            "1", "5\", local_value = \"9'; DROP TABLE autobase; --", "2", "", "2", "success", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        const QString a = f.addAd(0, "D1U1", c.param, "0", "0", "77");
        const QString b = f.addAd(0, "D1U1", "add", "2");
        const QString m = f.addAd(2, "D1U1", "add", "2");
        ASSERT_EQ(m, a);
        f.gate.script("ad", TestGate::messages(c.answer(b)));
        auto t = f.makeThread();
        f.run(*t);
        ASSERT_EQ(f.gate.requests("ad").size(), 1);
        EXPECT_EQ(f.folder.scalar("select count(*) from sqlite_master where name = 'autobase'"), "1");
        EXPECT_EQ(f.folder.scalar("select count(*) from autobase"), "2");
        EXPECT_EQ(f.value("autobase", a, "local_value"), c.aValue);
        EXPECT_EQ(f.value("autobase", a, "id_tnv"), c.aTnv);
        EXPECT_EQ(f.value("autobase", b, "local_value"), c.bValue);
        EXPECT_EQ(f.value("autobase", b, "id_tnv"), c.bTnv);
        EXPECT_EQ(f.value("motobase", m, "local_value"), c.mValue);
        EXPECT_EQ(f.value("motobase", m, "id_tnv"), "");
        int counted = 0;
        switch (QByteArray(c.param) == "add" ? 0 : QByteArray(c.param) == "del" ? 2 : 1) {
        case 0: counted = f.summary->CurrentForAdd(); break;
        case 1: counted = f.summary->CurrentForEdit(); break;
        default: counted = f.summary->CurrentForDelete(); break;
        }
        EXPECT_EQ(counted, c.counted);
        // The lines: start, the gate's message(s), the end.
        ASSERT_GE(f.list->Count(), 3);
        EXPECT_EQ(f.list->GetMessage(0)->ShortMessage(), "Передача объявления начата");
        EXPECT_EQ(f.list->GetMessage(1)->MesType(), c.lineType);
        EXPECT_TRUE(f.list->GetMessage(1)->ShortMessage().endsWith(" Ответ") || f.list->GetMessage(1)->ShortMessage() == "Ответ");
        EXPECT_EQ(f.lines().last(), "Передача данных завершена");
    }
}

// The thread goes through the proxy of [CONNECT] with its credentials, and
// with logging on writes the traffic trace (credentials masked) and its
// set-up lines; with logging off it writes neither file.
TEST(SendThread, ProxyWithCredentialsAndLogs)
{
    struct Case {
        const char* name;
        bool proxy;
        bool log;
    };
    for (const Case& c : {Case{"proxy, logging", true, true}, Case{"direct, no logging", false, false}}) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        TestGate proxied({true, "alice", "pr0xy-pw"});
        ASSERT_TRUE(proxied.running());
        const QString a = f.addAd(0);
        if (c.proxy) {
            proxied.useAsProxy("alice", "pr0xy-pw");
        }
        auto t = f.makeThread();
        t->NoPartsUrl = proxied.noticeUrl();
        t->DoWriteToLog = c.log;
        f.run(*t);
        EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
        const auto hits = proxied.proxyLog();
        ASSERT_EQ(hits.size(), c.proxy ? 1 : 0);
        if (c.proxy) {
            EXPECT_TRUE(hits[0].authorized);
            EXPECT_TRUE(hits[0].forwarded);
            EXPECT_EQ(hits[0].target, "http://127.0.0.1:" + QByteArray::number(proxied.port()) + "/vxgate/notice.php");
        }
        ASSERT_EQ(proxied.requests("ad").size(), 1);
        EXPECT_FALSE(proxied.requests("ad")[0].hasHeader("Proxy-Authorization"));

        EXPECT_EQ(f.folder.exists("socket_log.txt"), c.log);
        EXPECT_EQ(f.folder.exists("send_log.txt"), c.log);
        if (!c.log)
            continue;
        const QByteArray trace = f.folder.readFile("socket_log.txt");
        EXPECT_TRUE(trace.contains("-> POST http://127.0.0.1:" + QByteArray::number(proxied.port())
            + "/vxgate/notice.php HTTP/1.0"));
        EXPECT_TRUE(trace.contains("-> DATA_TRANS_START=1&USER=D1U1"));
        EXPECT_FALSE(trace.contains("pr0xy-pw"));
        EXPECT_FALSE(trace.contains("alice"));
        EXPECT_FALSE(trace.contains(QByteArray("alice:pr0xy-pw").toBase64()));
        const QByteArray log = f.folder.readFile("send_log.txt");
        QStringList texts;
        for (QByteArray entry : log.split('\n')) {
            entry = entry.trimmed();
            if (!entry.isEmpty())
                texts << QString::fromLatin1(entry.mid(entry.indexOf("SendNotice ::")));
        }
        EXPECT_EQ(texts, QStringList({"SendNotice :: HTTPSend :: Create debug object",
                             "SendNotice :: HTTPSend :: Set hooks", "SendNotice :: HTTPSend :: Set hooks completed"}));
        EXPECT_EQ(log.count("\r\n\r\n"), 3) << "an empty line after every entry";
    }
}
