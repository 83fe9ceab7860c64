// The sending under hard conditions: a gate that drops the connection while
// answering, answers in unusual encodings or of great size, photos that are
// gone or broken, texts the code page cannot hold, rows removed while their
// post is in flight, and a proxy that refuses the credentials.
#include "exchange/SendFixture.h"

#include "mainwindow/Settings.h"
#include "platform/Codec.h"
#include "sections/DM.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

using namespace vxtest;

namespace {

QByteArray answerOf(const QString& invnn, const QString& itemId, const QString& text)
{
    return QStringLiteral("<vxanswer><message><invnn>%1</invnn><item_id>%2</item_id><result>SUCCESS</result>"
                          "<action>add</action><group area=\"auto\" id=\"main\"><![CDATA[auto]]></group>"
                          "<text><![CDATA[%3]]></text></message></vxanswer>")
        .arg(invnn, itemId, text)
        .toUtf8();
}

QByteArray utf16le(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

} // namespace

// The gate drops the connection before its answer is complete: nothing was
// read, so the ad is reported as not connected, keeps its waiting state and
// is not posted again by this sending; the next ad goes.
TEST(SendHardship, ConnectionDroppedWhileAnswering)
{
    struct Case {
        const char* name;
        QJsonObject answer;
    };
    const Case cases[] = {
        {"closed without a byte", QJsonObject{{"close", true}}},
        {"within the status line", QJsonObject{{"cut_after", 9}}},
        {"within the headers", QJsonObject{{"cut_after", 40}}},
        {"within the body", QJsonObject{{"cut_after", 160}}},
        {"after a hang", QJsonObject{{"hang", true}, {"cut_after", 160}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        const QString a = f.addAd(0), b = f.addAd(0);
        f.gate.script("ad", QJsonArray{c.answer});
        auto t = f.makeThread();
        if (c.answer.contains("hang")) {
            t->Resume();
            ASSERT_TRUE(f.gate.waitHung(1));
            f.gate.release();
        }
        f.run(*t);
        EXPECT_EQ(f.gate.requests("ad").size(), 2) << f.lines().join("\n").toStdString();
        EXPECT_EQ(f.value("autobase", a, "local_value"), "0");
        EXPECT_EQ(f.value("autobase", a, "id_tnv"), "");
        EXPECT_EQ(f.value("autobase", b, "local_value"), "1");
        EXPECT_EQ(f.summary->CurrentForAdd(), 1);
        EXPECT_EQ(f.lines().count("Соединение с сервером не установлено"), 1);
        EXPECT_EQ(f.lines().last(), "Передача данных завершена");
    }
}

// The encoding of an answer is the one its byte-order mark or declaration
// names; a text in Windows-1251, UTF-8 with a mark, or UTF-16 reads the same.
// Bytes that do not fit what is declared are no XML and are sent again.
TEST(SendHardship, AnswerEncodings)
{
    const QString text = QStringLiteral("Принято, ёЁ №");
    enum Bytes { Utf8, Utf8Mark, Cp1251, Utf16Mark };
    struct Case {
        const char* name;
        const char* declaration;
        Bytes bytes;
        bool read;
    };
    const Case cases[] = {
        {"UTF-8 without declaration", "", Utf8, true},
        {"UTF-8 mark, no declaration", "", Utf8Mark, true},
        {"UTF-8 mark and declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?>", Utf8Mark, true},
        {"Windows-1251 declared", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>", Cp1251, true},
        {"Windows-1251 declared in capitals", "<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>", Cp1251, true},
        {"UTF-8 mark before a Windows-1251 declaration", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>",
         Utf8Mark, true},
        {"UTF-16 with its mark", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>", Utf16Mark, true},
        {"Windows-1251 bytes without declaration", "", Cp1251, false},
        {"Windows-1251 bytes declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", Cp1251, false},
        {"an encoding nobody knows", "<?xml version=\"1.0\" encoding=\"x-no-such\"?>", Utf8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        const QString a = f.addAd(0);
        const QString doc = QString::fromLatin1(c.declaration) + QString::fromUtf8(answerOf(a, "5150", text));
        QByteArray bytes;
        switch (c.bytes) {
        case Utf8: bytes = doc.toUtf8(); break;
        case Utf8Mark: bytes = "\xEF\xBB\xBF" + doc.toUtf8(); break;
        case Cp1251: bytes = vx::codec::toCp1251(doc); break;
        case Utf16Mark: bytes = utf16le(doc); break;
        }
        f.gate.script("ad", QJsonArray{TestGate::bytes(bytes), TestGate::bytes(bytes), TestGate::bytes(bytes)});
        auto t = f.makeThread();
        f.run(*t);
        if (c.read) {
            EXPECT_EQ(f.gate.requests("ad").size(), 1);
            EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
            EXPECT_EQ(f.value("autobase", a, "id_tnv"), "5150");
            EXPECT_TRUE(f.lines().contains("Раздел: Автомобили, объявление № " + a + " " + text))
                << f.lines().join("\n").toStdString();
        } else {
            EXPECT_EQ(f.gate.requests("ad").size(), 3);
            EXPECT_EQ(f.value("autobase", a, "local_value"), "0");
            EXPECT_TRUE(f.lines().contains("Получены не корректные данные."));
        }
    }
}

// A very large answer (a long text and hundreds of messages about other ads)
// is read and written back like a small one.
TEST(SendHardship, HugeAnswer)
{
    SendFixture f;
    const QString a = f.addAd(0), b = f.addAd(0);
    QByteArray bytes = "<vxanswer>";
    for (int i = 0; i < 400; ++i)
        bytes += "<message><invnn>" + QByteArray::number(900000 + i)
            + "</invnn><item_id>1</item_id><result>SUCCESS</result><action>add</action>"
              "<group area=\"auto\" id=\"main\"><![CDATA[auto]]></group><text>x</text></message>";
    bytes += "<message><invnn>" + a.toLatin1()
        + "</invnn><item_id>77</item_id><result>SUCCESS</result><action>add</action>"
          "<group area=\"auto\" id=\"main\"><![CDATA[auto]]></group><text><![CDATA["
        + QByteArray(4 * 1024 * 1024, 'w') + "]]></text></message></vxanswer>";
    f.gate.script("ad", QJsonArray{TestGate::bytes(bytes)});
    auto t = f.makeThread();
    f.run(*t);
    EXPECT_EQ(f.gate.requests("ad").size(), 2);
    EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
    EXPECT_EQ(f.value("autobase", a, "id_tnv"), "77");
    EXPECT_EQ(f.value("autobase", b, "local_value"), "1");
    EXPECT_EQ(f.summary->CurrentForAdd(), 2);
    EXPECT_EQ(f.lines().last(), "Передача данных завершена");
}

// Photos that vanished from the disk or are broken never stop an ad: what
// can be read goes, the rest is left out, and the count says what went.
TEST(SendHardship, BrokenPhotos)
{
    SendFixture f;
    const QByteArray good = jpegOf(1600, 1200);
    f.writePhoto(0, "good.jpg", good);
    f.writePhoto(0, "empty.jpg", QByteArray());
    f.writePhoto(0, "head.jpg", good.left(300));   // the header and no picture data
    f.writePhoto(0, "soi.jpg", QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(5000, '\x11'));
    f.writePhoto(0, "png.jpg", QByteArray("\x89PNG\r\n\x1A\n") + QByteArray(100, '\0'));
    // A header that claims a picture of 60000 x 60000 pixels.
    QByteArray giant = jpegOf(64, 48);
    const qsizetype sof = giant.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    giant[sof + 5] = char(0xEA);
    giant[sof + 6] = char(0x60);
    giant[sof + 7] = char(0xEA);
    giant[sof + 8] = char(0x60);
    f.writePhoto(0, "giant.jpg", giant);
    QDir().mkpath(vx::ProgramPath(vx::PhotoFolders[0] + "dir.jpg"));
    const QString a = f.addAd(0);
    f.folder.sql("update autobase set photo = 'gone.jpg;empty.jpg;head.jpg;soi.jpg;png.jpg;giant.jpg;dir.jpg;"
                 "good.jpg' where id = " + a);
    auto t = f.makeThread();
    f.run(*t);
    ASSERT_EQ(f.gate.requests("ad").size(), 1);
    const QByteArray body = f.gate.requests("ad").first().body;
    EXPECT_EQ(body.count("&FOTO[]="), 1);
    EXPECT_EQ(f.summary->CurrentForAddPhoto(), 1);
    EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
}

// Characters that Windows-1251 cannot hold go as "?", one per character,
// in the values and in the sender's name; the others keep their code.
TEST(SendHardship, CharactersOutsideTheCodePage)
{
    SendFixture f;
    const QString a = f.addAd(4);
    f.folder.sql(QStringLiteral("update halfbase set note = '日本 € 😀 ё\u00A0ü' where id = ") + a);
    auto t = f.makeThread();
    t->UserName = QStringLiteral("Ива😀н");
    t->Lname = QStringLiteral("中");
    f.run(*t);
    ASSERT_EQ(f.gate.requests("ad").size(), 1);
    const QByteArray body = f.gate.requests("ad").first().body;
    EXPECT_EQ(field(body, "NOTE").toStdString(), "??%20%88%20?%20%B8%A0?");
    EXPECT_EQ(field(body, "NAME").toStdString(), "%C8%E2%E0?%ED");
    EXPECT_EQ(field(body, "LNAME").toStdString(), "?");
    EXPECT_EQ(f.value("halfbase", a, "local_value"), "1");
}

// A row removed while its post is in flight: the answer finds no row and
// changes none; the sending goes on with the next ad.
TEST(SendHardship, RowRemovedWhileInFlight)
{
    SendFixture f;
    const QString a = f.addAd(0), b = f.addAd(0);
    f.gate.script("ad", QJsonArray{QJsonObject{{"hang", true}}});
    auto t = f.makeThread();
    t->Resume();
    ASSERT_TRUE(f.gate.waitHung(1));
    f.folder.sql("delete from autobase where id = " + a);
    f.gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.receiver.ends > 0; }, 30000));
    t->wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.folder.scalar("select count(*) from autobase where id = " + a), "0");
    EXPECT_EQ(f.value("autobase", b, "local_value"), "1");
    EXPECT_EQ(f.posted(), QStringList({"auto/" + a + "/add", "auto/" + b + "/add"}));
}

// A proxy that refuses the credentials forwards nothing: its refusal page is
// no gate answer, so no ad is taken as sent and the sending stops.
TEST(SendHardship, ProxyRefusesTheCredentials)
{
    SendFixture f;
    TestGate proxied({true, "alice", "right"});
    ASSERT_TRUE(proxied.running());
    proxied.useAsProxy("alice", "wrong");
    const QString a = f.addAd(0), b = f.addAd(0);
    auto t = f.makeThread();
    t->NoPartsUrl = proxied.noticeUrl();
    f.run(*t);
    const auto hits = proxied.proxyLog();
    EXPECT_FALSE(hits.isEmpty());
    for (const auto& hit : hits) {
        EXPECT_FALSE(hit.authorized);
        EXPECT_FALSE(hit.forwarded);
    }
    EXPECT_TRUE(proxied.requests("ad").isEmpty());
    EXPECT_EQ(f.value("autobase", a, "local_value"), "0");
    EXPECT_EQ(f.value("autobase", b, "local_value"), "0");
    EXPECT_EQ(f.summary->CurrentForAdd(), 0);
    EXPECT_EQ(f.lines().last(), "Передача данных завершена");
    EXPECT_TRUE(f.lines().contains("Получены не корректные данные.")) << f.lines().join("\n").toStdString();
}

// A gate address that is no web address (the links answer names it) is
// never requested: a file holding a success answer must not mark the ad as
// sent.
TEST(SendHardship, OnlyWebAddressesAreRequested)
{
    SendFixture f;
    const QString a = f.addAd(0);
    f.folder.writeFile("answer.xml", answerOf(a, "4242", "Принято"));
    const QString file = vx::ProgramPath("answer.xml");
    for (const QString& url : {"file://" + file, QString("ftp://127.0.0.1:%1/x").arg(f.gate.port()),
             QString("gopher://127.0.0.1:%1/_x").arg(f.gate.port())}) {
        SCOPED_TRACE(url.toStdString());
        vx::http::Request request;
        request.url = url;
        const vx::http::Response response = vx::http::perform(request);
        EXPECT_FALSE(response.exchanged);
        EXPECT_TRUE(response.body.isEmpty());
    }
    auto t = f.makeThread();
    t->NoPartsUrl = "file://" + file;
    f.run(*t);
    EXPECT_EQ(f.value("autobase", a, "local_value"), "0");
    EXPECT_EQ(f.value("autobase", a, "id_tnv"), "");
    EXPECT_EQ(f.summary->CurrentForAdd(), 0);
    EXPECT_TRUE(f.lines().contains("Соединение с сервером не установлено"));
}

// An answer that takes the ad ("main", with its site number) and carries an
// error of another group: the sending stops as for any such error, but the
// ad is written back, so the next sending does not post it a second time.
TEST(SendHardship, AdTakenBesideAnError)
{
    SendFixture f;
    const QString a = f.addAd(0), b = f.addAd(0);
    auto msg = [](const QString& group, const QString& itemId, const QString& result) {
        return QJsonObject{{"invnn", "$ID"}, {"item_id", itemId}, {"result", result}, {"action", "add"},
            {"group", QJsonObject{{"area", "auto"}, {"id", group}, {"name", "auto"}}}, {"text", "Ответ"}};
    };
    f.gate.script("ad", TestGate::messages({msg("main", "900", "SUCCESS"), msg("billing", "", "ERROR")}));
    auto t = f.makeThread();
    f.run(*t);
    EXPECT_EQ(f.posted(), QStringList({"auto/" + a + "/add"}));
    EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
    EXPECT_EQ(f.value("autobase", a, "id_tnv"), "900");
    EXPECT_EQ(f.value("autobase", b, "local_value"), "0");

    f.receiver.ends = 0;
    auto second = f.makeThread();
    f.run(*second);
    EXPECT_EQ(f.posted(), QStringList({"auto/" + a + "/add", "auto/" + b + "/add"}));
    EXPECT_EQ(f.value("autobase", b, "local_value"), "1");
}

// Answers built to exhaust the reader: nesting far beyond any answer's and a
// text section past the reader's 10 MB limit are unreadable (3), never a
// crash of the recursive walk or an exhausted memory.
TEST(SendHardship, AnswersBeyondTheReadersLimits)
{
    const QByteArray deep = "<vxanswer>" + QByteArray("<a>").repeated(200000) + QByteArray("</a>").repeated(200000)
        + "</vxanswer>";
    vx::TServerMessages nested;
    EXPECT_EQ(nested.GetAnswer(deep), 3);
    EXPECT_EQ(nested.MessagesCount(), 0);

    const QByteArray longText = "<vxanswer><message><invnn>1</invnn><text><![CDATA[" + QByteArray(12 * 1024 * 1024, 'x')
        + "]]></text></message></vxanswer>";
    vx::TServerMessages big;
    EXPECT_EQ(big.GetAnswer(longText), 3);
}

// An answer past the size limit ends the call without an exchange, so a gate
// that never stops sending can neither hold the sending nor fill the memory;
// an answer of exactly the limit is read.
TEST(SendHardship, AnswerPastTheSizeLimit)
{
    TestGate gate;
    const QByteArray body(5000, 'a');
    struct Case {
        qint64 limit;
        bool exchanged;
    };
    for (const Case& c : {Case{4999, false}, Case{5000, true}, Case{-1, true}}) {
        SCOPED_TRACE(c.limit);
        gate.script("ad", TestGate::bytes(body, "text/plain"));
        vx::http::Request request;
        request.method = "POST";
        request.url = gate.noticeUrl();
        request.body = "DATA_TRANS_START=1";
        request.maxAnswerBytes = c.limit;
        const vx::http::Response response = vx::http::perform(request);
        EXPECT_EQ(response.exchanged, c.exchanged);
        EXPECT_EQ(response.body, c.exchanged ? body : QByteArray());
        if (!c.exchanged) {
            EXPECT_TRUE(response.error.contains("exceeds 4999 bytes")) << response.error.toStdString();
        }
    }
}
