// Reading the gate's XML answer: every form of answer the gate sends, broken
// and hostile documents, encodings, the look-ups and the log.
#include "exchange/UnitServerAnswerParser.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/Xml.h"
#include "support/TestFolder.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryFile>

#include <functional>
#include <gtest/gtest.h>

using vx::TServerMessage;
using vx::TServerMessages;

namespace {

// Puts the line breaks around the inner part itself, so an empty inner part leaves exactly one
// "\n\n" in the result. The "names in any case" row relies on that pair: it replaces it with a
// message.
QByteArray utf8Answer(const QString& inner)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vxanswer>\n") + inner.toUtf8()
        + QByteArrayLiteral("\n</vxanswer>\n");
}

// Every text of every message, to show that some text appears nowhere.
QString everything(const TServerMessages& a)
{
    // The checks that some text was not let in are only as good as this list: a text left out here
    // could hold it unnoticed. A new text of a message, warning, notice or link belongs here too.
    QString all;
    for (int i = 0; i < a.MessagesCount(); ++i) {
        const TServerMessage* m = a.GetMessage(i);
        // The texts are joined without a separator. A match across two neighbours could at worst
        // fail a "does not contain" check wrongly; it cannot hide a text that is there.
        all += m->Invnn() + m->Item_id() + m->Result() + m->Code() + m->Action() + m->DateTime() + m->Text() + m->DetailText()
            + m->TechInfo() + m->DebugInfo() + m->Group().Area() + m->Group().Id() + m->Group().Name();
        for (int k = 0; k < m->WarningsCount(); ++k)
            all += m->GetWarning(k)->Id() + m->GetWarning(k)->Description();
        for (int k = 0; k < m->NoticesCount(); ++k)
            all += m->GetNotice(k)->Id() + m->GetNotice(k)->Description();
        for (int k = 0; k < m->LinksCount(); ++k)
            all += m->GetLink(k)->Site() + m->GetLink(k)->DirectLink();
    }
    return all;
}

// One row of the AnswerForms table: the bytes go through GetAnswer, then the return value, the
// message count and the optional check are compared in that order.
struct AnswerCase {
    const char* name;
    QByteArray bytes;
    // What GetAnswer must return. In the rows below 0 means the answer was read, even with no
    // message in it, and 3 means it was refused; 4, for no bytes at all, has its own test.
    int result;
    // Counted after a refusal as well. A message completed before a stray field stays (3 with 1
    // message), while one broken off inside its own element is not counted (3 with 0).
    int messages;
    // Left nullptr in rows where the return value and the count say enough, so the loop must test
    // it before calling.
    std::function<void(const TServerMessages&)> check;
};

// Holds each element the reader knows once, the short ones as plain text and the descriptive ones
// as CDATA. The row that uses it compares the values one by one, so a change here needs the same
// change there.
const QString FullMessage = QStringLiteral(
    "<message>\n"
    "  <invnn>17</invnn>\n  <item_id>900123</item_id>\n  <result>SUCCESS</result>\n  <code>200</code>\n"
    "  <action>add</action>\n  <datetime>2024-03-05 10:20:30</datetime>\n"
    "  <group area=\"auto\" id=\"main\"><![CDATA[Автомобили]]></group>\n"
    "  <text><![CDATA[Объявление добавлено]]></text>\n  <fulltext><![CDATA[Полный <b>текст</b>]]></fulltext>\n"
    "  <warning id=\"photo\"><![CDATA[Фото 3 слишком мало]]></warning>\n"
    "  <notice id=\"moderation\"><![CDATA[На проверке]]></notice>\n"
    "  <link site=\"tornavel\"><![CDATA[http://example.test/ad/900123]]></link>\n"
    "  <techinfo><![CDATA[{\"a\":1}]]></techinfo>\n  <debuginfo><![CDATA[0.02 s]]></debuginfo>\n"
    "</message>");

} // namespace

TEST(AnswerParser, AnswerForms)
{
    const QList<AnswerCase> cases = {
        {"success with site number and every field", utf8Answer(FullMessage), 0, 1,
         [](const TServerMessages& a) {
             const TServerMessage* m = a.GetMessage(0);
             EXPECT_EQ(m->Invnn(), "17");
             EXPECT_EQ(m->Item_id(), "900123");
             EXPECT_EQ(m->Result(), "SUCCESS");
             EXPECT_EQ(m->Code(), "200");
             EXPECT_EQ(m->Action(), "add");
             EXPECT_EQ(m->DateTime(), "2024-03-05 10:20:30");
             EXPECT_EQ(m->Group().Area(), "auto");
             EXPECT_EQ(m->Group().Id(), "main");
             EXPECT_EQ(m->Group().Name(), QStringLiteral("Автомобили"));
             EXPECT_EQ(m->Text(), QStringLiteral("Объявление добавлено"));
             // Markup inside CDATA is text: the tags come back as characters and do not become
             // elements.
             EXPECT_EQ(m->DetailText(), QStringLiteral("Полный <b>текст</b>"));
             EXPECT_EQ(m->TechInfo(), "{\"a\":1}");
             EXPECT_EQ(m->DebugInfo(), "0.02 s");
             // A failed ASSERT leaves just this lambda, which is enough to keep the next lines
             // from calling through a null warning.
             ASSERT_EQ(m->WarningsCount(), 1);
             EXPECT_EQ(m->GetWarning(0)->Id(), "photo");
             EXPECT_EQ(m->GetWarning(0)->Description(), QStringLiteral("Фото 3 слишком мало"));
             ASSERT_EQ(m->NoticesCount(), 1);
             EXPECT_EQ(m->GetNotice(0)->Id(), "moderation");
             ASSERT_EQ(m->LinksCount(), 1);
             EXPECT_EQ(m->GetLink(0)->Site(), "tornavel");
             EXPECT_EQ(m->GetLink(0)->DirectLink(), "http://example.test/ad/900123");
             // An index one past the end, like a negative one below, gives nullptr and not a
             // failure, so callers can probe without asking for the count.
             EXPECT_EQ(m->GetWarning(1), nullptr);
             EXPECT_EQ(m->GetLink(-1), nullptr);
             EXPECT_FALSE(a.HasErrors());
         }},
        {"success without site number",
         utf8Answer("<message><invnn>5</invnn><item_id></item_id><result>SUCCESS</result><action>update</action>"
                    "<group area=\"moto\" id=\"main\"><![CDATA[Мото]]></group></message>"),
         0, 1,
         [](const TServerMessages& a) {
             EXPECT_EQ(a.GetMessage(0)->Item_id(), "");
             EXPECT_EQ(a.GetMessage(0)->Invnn(), "5");
             // Both arguments are matched without regard to case: the answer holds "SUCCESS" and
             // "main".
             EXPECT_TRUE(a.HasResultId("success", "MAIN"));
         }},
        {"deletion",
         utf8Answer("<message><invnn>8</invnn><result>SUCCESS</result><action>del</action>"
                    "<group area=\"tyre\" id=\"main\"><![CDATA[Шины]]></group></message>"),
         0, 1,
         [](const TServerMessages& a) {
             // Finds the stored "del" although asked for "DEL". The ASSERT stands first because
             // the next line calls through the result.
             ASSERT_NE(a.FindMessageByAct("DEL"), nullptr);
             EXPECT_EQ(a.FindMessageByAct("DEL")->Invnn(), "8");
             EXPECT_EQ(a.FindMessageByAct(" del"), nullptr); // not trimmed
         }},
        {"several messages in document order, two warnings in one element",
         utf8Answer("<message><invnn>1</invnn><result>SUCCESS</result></message>"
                    "<message><invnn>2</invnn><result>SUCCESS</result>"
                    "<warning id=\"w\"><![CDATA[first]]><![CDATA[second]]></warning></message>"
                    "<message><invnn>3</invnn></message>"),
         0, 3,
         [](const TServerMessages& a) {
             EXPECT_EQ(a.GetMessage(0)->Invnn(), "1");
             EXPECT_EQ(a.GetMessage(1)->Invnn(), "2");
             EXPECT_EQ(a.GetMessage(2)->Invnn(), "3");
             // Each CDATA section of a warning element makes a warning of its own, so one element
             // with "first" and "second" gives two, both carrying the element's id "w".
             ASSERT_EQ(a.GetMessage(1)->WarningsCount(), 2);
             EXPECT_EQ(a.GetMessage(1)->GetWarning(0)->Id(), "w");
             EXPECT_EQ(a.GetMessage(1)->GetWarning(1)->Id(), "w");
             EXPECT_EQ(a.GetMessage(1)->GetWarning(1)->Description(), "second");
             EXPECT_EQ(a.GetMessage(3), nullptr);
         }},
        {"error of the ad itself (group main)",
         utf8Answer("<message><result>ERROR</result><group area=\"auto\" id=\"main\"><![CDATA[x]]></group>"
                    "<text><![CDATA[Не заполнена марка]]></text></message>"),
         0, 1,
         [](const TServerMessages& a) {
             EXPECT_TRUE(a.HasErrors());
             EXPECT_TRUE(a.HasResultId("error", "main"));
             // Asks for a message with this result whose group id is a different one. The single
             // message here is in group main, so the answer is the opposite of HasResultId; the
             // two area look-ups below pair up the same way.
             EXPECT_FALSE(a.HasResultNotId("error", "main"));
             EXPECT_TRUE(a.HasResultArea("ERROR", "auto"));
             EXPECT_FALSE(a.HasResultNotArea("ERROR", "auto"));
         }},
        {"error outside group main, the word in lower case with blanks",
         utf8Answer("<message><result>  error </result><group area=\"auto\" id=\"photo\"><![CDATA[x]]></group></message>"),
         0, 1,
         [](const TServerMessages& a) {
             // The stored word is "  error ": blanks around it and its case do not matter for the
             // result, unlike the blanks in an action passed to FindMessageByAct.
             EXPECT_TRUE(a.HasErrors());
             EXPECT_TRUE(a.HasResultNotId("error", "main"));
             EXPECT_FALSE(a.HasResultId("error", "main"));
         }},
        {"another word is no error",
         utf8Answer("<message><result>FAIL</result></message>"), 0, 1,
         [](const TServerMessages& a) { EXPECT_FALSE(a.HasErrors()); }},
        {"names in any case",
         utf8Answer("").replace("<vxanswer>", "<VXANSWER>").replace("</vxanswer>", "</VXANSWER>")
             .replace("\n\n", "<Message><INVNN>44</INVNN><Result>SUCCESS</Result>"
                              "<GROUP area=\"water\" id=\"main\"><![CDATA[Вода]]></GROUP></Message>"),
         0, 1,
         [](const TServerMessages& a) {
             // The root, message and field elements are all written in another case here, and the
             // values still land in their fields.
             EXPECT_EQ(a.GetMessage(0)->Invnn(), "44");
             EXPECT_EQ(a.GetMessage(0)->Group().Area(), "water");
         }},
        {"plain text in a text element is not read, CDATA is",
         utf8Answer("<message><text>plain</text><fulltext>plain<![CDATA[cdata]]></fulltext></message>"), 0, 1,
         [](const TServerMessages& a) {
             EXPECT_EQ(a.GetMessage(0)->Text(), "");
             // With plain text and CDATA in one element, the plain part is dropped and not joined
             // on: "cdata", not "plaincdata".
             EXPECT_EQ(a.GetMessage(0)->DetailText(), "cdata");
         }},
        {"group without CDATA or without an attribute stays empty",
         utf8Answer("<message><group area=\"auto\" id=\"main\"></group></message>"
                    "<message><group area=\"auto\"><![CDATA[x]]></group></message>"),
         0, 2,
         [](const TServerMessages& a) {
             // The first message has both attributes but no CDATA, the second has CDATA but no id.
             // In either case the whole group is left out, so the area "auto" is not kept on its
             // own.
             for (int i = 0; i < 2; ++i) {
                 EXPECT_EQ(a.GetMessage(i)->Group().Id(), "");
                 EXPECT_EQ(a.GetMessage(i)->Group().Area(), "");
             }
         }},
        {"a text field holding markup is not a text field",
         utf8Answer("<message><invnn>1<b/></invnn></message>"), 0, 1,
         [](const TServerMessages& a) { EXPECT_EQ(a.GetMessage(0)->Invnn(), ""); }},
        {"fields before the first message are ignored",
         QByteArrayLiteral("<root><invnn>0</invnn><vxanswer><invnn>9</invnn><text><![CDATA[early]]></text>"
                           "<message><invnn>1</invnn></message></vxanswer></root>"),
         0, 1,
         [](const TServerMessages& a) {
             // The values 0 and 9 and the text "early" stand before the message opens. None of
             // them may leak into it: it has its own number, and its text stays empty.
             EXPECT_EQ(a.GetMessage(0)->Invnn(), "1");
             EXPECT_EQ(a.GetMessage(0)->Text(), "");
         }},
        {"no vxanswer", QByteArrayLiteral("<answer><message><invnn>1</invnn></message></answer>"), 0, 0,
         [](const TServerMessages& a) {
             // A message under another root is not counted, yet the document is well-formed, so
             // the read still returns 0. The look-ups must then cope with an empty list.
             EXPECT_FALSE(a.HasErrors());
             EXPECT_EQ(a.FindMessageByAct("add"), nullptr);
             EXPECT_FALSE(a.HasResultNotId("", "main"));
         }},
        {"vxanswer without messages", utf8Answer(""), 0, 0, nullptr},
        {"a text field after a message, outside every message", utf8Answer(
             "<message><invnn>1</invnn></message><invnn>2</invnn>"), 3, 1, nullptr},
        {"a CDATA container after a message, outside every message", utf8Answer(
             "<message><invnn>1</invnn></message><text><![CDATA[stray]]></text>"), 3, 1, nullptr},
        {"broken XML", QByteArrayLiteral("<vxanswer><message><invnn>1</message></vxanswer>"), 3, 0, nullptr},
        {"an error page from the server", QByteArrayLiteral("<html><body>500 Internal Server Error<br></body></html>"), 3, 0, nullptr},
        {"plain text", QByteArrayLiteral("ok\nnotice_path=http://x/"), 3, 0, nullptr},
        {"blanks only", QByteArrayLiteral("   \r\n"), 3, 0, nullptr},
        {"Windows-1251 declaration",
         QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?><vxanswer><message><result>ERROR</result>")
             + vx::codec::toCp1251(QStringLiteral("<text><![CDATA[Ошибка: нет фото]]></text>"))
             + QByteArrayLiteral("</message></vxanswer>"),
         0, 1, [](const TServerMessages& a) { EXPECT_EQ(a.GetMessage(0)->Text(), QStringLiteral("Ошибка: нет фото")); }},
        {"Windows-1251 bytes declared as UTF-8 are not XML",
         QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><vxanswer><message>")
             + vx::codec::toCp1251(QStringLiteral("<text><![CDATA[Ошибка]]></text>")) + QByteArrayLiteral("</message></vxanswer>"),
         3, 0, nullptr},
        {"UTF-8 declaration",
         utf8Answer(QStringLiteral("<message><text><![CDATA[Готово – «ок»]]></text></message>")), 0, 1,
         [](const TServerMessages& a) { EXPECT_EQ(a.GetMessage(0)->Text(), QStringLiteral("Готово – «ок»")); }},
        {"an entity declared in the answer is not expanded",
         QByteArrayLiteral("<?xml version=\"1.0\"?><!DOCTYPE vxanswer [<!ENTITY x \"EXPANDED\">]>"
                           "<vxanswer><message><invnn>&x;</invnn><result>SUCCESS</result>"
                           "<group area=\"&x;\" id=\"main\"><![CDATA[g]]></group></message></vxanswer>"),
         0, 1,
         [](const TServerMessages& a) {
             // The reference is neither replaced nor kept as text, so the number reads as empty,
             // while the rest of the message is still read.
             EXPECT_EQ(a.GetMessage(0)->Invnn(), "");
             EXPECT_EQ(a.GetMessage(0)->Result(), "SUCCESS");
             // Looks beyond the number because the same entity also stands in the group's area
             // attribute, which takes another way through the reader.
             EXPECT_FALSE(everything(a).contains("EXPANDED"));
         }},
        {"predefined entities and character references are read",
         utf8Answer("<message><invnn>a&amp;b&#1071;</invnn></message>"), 0, 1,
         [](const TServerMessages& a) { EXPECT_EQ(a.GetMessage(0)->Invnn(), QStringLiteral("a&bЯ")); }},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each row, so that no message of one answer can be counted in the
        // next.
        TServerMessages answer;
        EXPECT_EQ(answer.GetAnswer(c.bytes), c.result);
        EXPECT_EQ(answer.MessagesCount(), c.messages);
        // The checks call through GetMessage(0) and its neighbours without testing for null, so
        // they run only when the count is the expected one; otherwise a wrong count would crash
        // the test instead of failing it.
        if (c.check && answer.MessagesCount() == c.messages)
            c.check(answer);
    }
}

TEST(AnswerParser, EmptyOrMissingAnswerIsFour)
{
    TServerMessages a;
    EXPECT_EQ(a.GetAnswer(QByteArray()), 4);
    TServerMessages b;
    // The cast picks the overload that takes a device; a missing device counts as an empty answer.
    EXPECT_EQ(b.GetAnswer(static_cast<QIODevice*>(nullptr)), 4);
    QBuffer empty;
    // The buffer is open and readable but holds no bytes, which must give the same 4 as having no
    // device.
    empty.open(QIODevice::ReadWrite);
    TServerMessages c;
    EXPECT_EQ(c.GetAnswer(&empty), 4);
}

TEST(AnswerParser, ReadsADeviceFromItsStartAndRewindsIt)
{
    QByteArray bytes = utf8Answer("<message><invnn>3</invnn></message>");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(bytes.size()); // left at the end by whoever wrote it
    TServerMessages a;
    // Reading from the current position would find nothing, as it is at the end; a result of 0
    // shows that the device is rewound first.
    EXPECT_EQ(a.GetAnswer(&buffer), 0);
    ASSERT_EQ(a.MessagesCount(), 1);
    EXPECT_EQ(a.GetMessage(0)->Invnn(), "3");
    // The position is back at 0, so the caller can read the same answer again.
    EXPECT_EQ(buffer.pos(), 0);
}

// Hostile documents: nothing is fetched from the disk or the network, and a
// nest of entities neither expands nor hangs the reader.
TEST(AnswerParser, ExternalEntitiesAndDtdsAreNeverLoaded)
{
    // The marker file must exist for as long as the documents are read, since QTemporaryFile
    // removes it when destroyed.
    QTemporaryFile secret;
    ASSERT_TRUE(secret.open());
    secret.write("TOPSECRET");
    // Without the flush the marker could still sit in the write buffer. A reader that did open the
    // file would then find nothing, and the test would pass for the wrong reason.
    secret.flush();
    QTemporaryFile dtd;
    ASSERT_TRUE(dtd.open());
    // The DTD itself declares the entity that points at the marker file, so loading the DTD would
    // give &ext; in the second document a meaning.
    dtd.write("<!ENTITY ext SYSTEM \"file://" + secret.fileName().toUtf8() + "\">");
    dtd.flush();
    const QByteArray fileUrl = "file://" + secret.fileName().toUtf8();
    // Each document tries another way out: an entity naming a file, a DTD on the disk, a parameter
    // entity pulled into the internal subset, and an entity naming a network address on the local
    // host.
    const QList<QPair<const char*, QByteArray>> docs = {
        {"external entity in the internal subset",
         "<?xml version=\"1.0\"?><!DOCTYPE vxanswer [<!ENTITY ext SYSTEM \"" + fileUrl + "\">]>"
         "<vxanswer><message><invnn>&ext;</invnn><text><![CDATA[t]]></text></message></vxanswer>"},
        {"external DTD", "<?xml version=\"1.0\"?><!DOCTYPE vxanswer SYSTEM \"file://" + dtd.fileName().toUtf8() + "\">"
                         "<vxanswer><message><invnn>&ext;</invnn></message></vxanswer>"},
        {"parameter entity", "<?xml version=\"1.0\"?><!DOCTYPE vxanswer [<!ENTITY % p SYSTEM \"" + fileUrl + "\"> %p;]>"
                             "<vxanswer><message><invnn>1</invnn></message></vxanswer>"},
        {"network entity", "<?xml version=\"1.0\"?><!DOCTYPE vxanswer [<!ENTITY n SYSTEM \"http://127.0.0.1:9/x\">]>"
                           "<vxanswer><message><invnn>&n;</invnn></message></vxanswer>"},
    };
    for (const auto& d : docs) {
        SCOPED_TRACE(d.first);
        TServerMessages a;
        const int r = a.GetAnswer(d.second);
        // Both outcomes are right: reading on with the reference left unresolved, or refusing the
        // document. What counts is that the marker does not appear.
        EXPECT_TRUE(r == 0 || r == 3);
        EXPECT_FALSE(everything(a).contains("TOPSECRET"));
        if (r == 0) {
            ASSERT_EQ(a.MessagesCount(), 1);
            EXPECT_NE(a.GetMessage(0)->Invnn(), "TOPSECRET");
        }
    }
}

TEST(AnswerParser, EntityBombNeitherExpandsNorHangs)
{
    QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE vxanswer [<!ENTITY a0 \"LOL\">";
    // Each level refers ten times to the one below: a1 stands for 10 copies of "LOL", a2 for 100,
    // and a11, the last one, for 10^11 copies, or 3 * 10^11 characters, from a document of little
    // more than a kilobyte.
    for (int i = 1; i < 12; ++i)
        doc += "<!ENTITY a" + QByteArray::number(i) + " \"" + QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    doc += "]><vxanswer><message><invnn>&a11;</invnn><result>SUCCESS</result></message></vxanswer>";
    QElapsedTimer t;
    t.start();
    TServerMessages a;
    const int r = a.GetAnswer(doc);
    // A wide limit that tells a hang from a read; it is no measure of speed.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(r == 0 || r == 3);
    // Expanding even one chain of references down to a0 would show here, so a partial expansion
    // fails too.
    EXPECT_FALSE(everything(a).contains("LOL"));
}

TEST(AnswerParser, XmlTreeKeepsCdataAndReferencesAsNodes)
{
    vx::xml::Document d;
    // One small document with a reference in an attribute, CDATA with blanks at its edges, a
    // declared entity and a processing instruction, so that each gives its own kind of node.
    ASSERT_TRUE(d.load("<!DOCTYPE r [<!ENTITY e \"x\">]><r a=\"1&amp;2\"> <c><![CDATA[ <raw> ]]></c><t>&e;</t><?pi data?></r>"));
    const vx::xml::Node* r = d.documentElement();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->children.size(), 3u); // the blank text between elements is dropped
    EXPECT_EQ(r->attribute("a"), "1&2");
    EXPECT_EQ(r->children[0]->children[0]->kind, vx::xml::NodeKind::CData);
    // Blanks inside CDATA are kept, unlike the blank text between elements.
    EXPECT_EQ(r->children[0]->children[0]->value, " <raw> ");
    EXPECT_EQ(r->children[1]->children[0]->kind, vx::xml::NodeKind::EntityReference);
    // The node stands for the reference alone; the declared value "x" is not hung below it.
    EXPECT_TRUE(r->children[1]->children[0]->children.empty());
    EXPECT_EQ(r->children[2]->kind, vx::xml::NodeKind::ProcessingInstruction);
    QString error;
    // A failed load into the same Document also drops the tree it held, as the null root below
    // shows. The checks through r therefore have to come before this line.
    EXPECT_FALSE(d.load("<r>", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(d.documentElement(), nullptr);
}

TEST(AnswerParser, ItemsOutliveTheAnswerThatMadeThem)
{
    // Holds the warning beyond the block below, at whose end the answer and its message are
    // destroyed; the item must stay alive through this pointer.
    vx::TServerWarningPtr kept;
    {
        TServerMessages a;
        ASSERT_EQ(a.GetAnswer(utf8Answer("<message><warning id=\"w\"><![CDATA[keep me]]></warning></message>")), 0);
        kept = a.GetMessage(0)->GetWarning(0);
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Description(), "keep me");
}

namespace {
// Gives the log a stamp known in advance, so the start of the file can be compared as text.
class FixedClock : public vx::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)); }
};
} // namespace

TEST(AnswerParser, LogHoldsTheAnswerAnEmptyEntryAndTheOutcome)
{
    vxtest::TestFolder folder(false);
    FixedClock fixed;
    // The clock is passed as a pointer to a local object, so it must be taken back before the test
    // returns. No ASSERT may stand between here and setClock(nullptr), or a failure would leave
    // the pointer dangling for later tests.
    vx::setClock(&fixed);
    const QByteArray answer = utf8Answer("<message><invnn>1</invnn></message>");
    {
        TServerMessages quiet;
        // Logging is off unless asked for. This has to run before the logged reads, since they
        // create the file whose absence is checked next.
        quiet.GetAnswer(answer);
    }
    EXPECT_FALSE(folder.exists("xml_log.txt"));

    TServerMessages a;
    // Must be set before GetAnswer, which writes the entries while reading.
    a.WriteLog = true;
    a.GetAnswer(answer);
    TServerMessages b;
    b.WriteLog = true;
    // Bytes that cannot be parsed are still logged as they came, followed by the outcome.
    b.GetAnswer(QByteArrayLiteral("<broken"));
    TServerMessages c;
    c.WriteLog = true;
    c.GetAnswer(QByteArray());
    vx::setClock(nullptr);

    const QByteArray log = folder.readFile("xml_log.txt");
    // Each entry: stamp + text + CR LF + CR LF.
    EXPECT_TRUE(log.endsWith("Empty answer\r\n\r\n"));
    EXPECT_TRUE(log.contains("Answer parsed successfully\r\n\r\n"));
    EXPECT_TRUE(log.contains("Incorrect answer\r\n\r\n"));
    // The answer goes in byte for byte. Its own line ends are bare LF, so it adds nothing to the
    // count of separators below.
    EXPECT_TRUE(log.contains(answer + "\r\n\r\n"));
    EXPECT_TRUE(log.contains("<broken\r\n\r\n"));
    // Three entries per answer, two for the empty one: 8 entries.
    EXPECT_EQ(log.count("\r\n\r\n"), 8);
    // The first entry is the raw answer, which follows the stamp without a blank. The date takes
    // the short format of the current locale, so it is built here and not written out.
    EXPECT_TRUE(log.startsWith(QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat).toLatin1() + " 10:20:30<?xml"));
}

// A message keeps its texts packed into one string: every text reads back as
// it was set, whatever its length (a length needs two units from 0x8000 on)
// and whichever others are empty, packed or not, in a copy, and after a text
// is set again once packed.
TEST(AnswerParser, MessageTextsReadBackAsSet)
{
    using Get = QString (TServerMessage::*)() const;
    using Set = void (TServerMessage::*)(const QString&);
    // The position of a pair is also the number that textOf turns into a letter, and the array
    // must stay as long as the lengths and the expected texts: ten.
    const std::pair<Get, Set> fields[] = {
        {&TServerMessage::Invnn, &TServerMessage::SetInvnn},
        {&TServerMessage::Item_id, &TServerMessage::SetItem_id},
        {&TServerMessage::Result, &TServerMessage::SetResult},
        {&TServerMessage::Code, &TServerMessage::SetCode},
        {&TServerMessage::Action, &TServerMessage::SetAction},
        {&TServerMessage::DateTime, &TServerMessage::SetDateTime},
        {&TServerMessage::Text, &TServerMessage::SetText},
        {&TServerMessage::DetailText, &TServerMessage::SetDetailText},
        {&TServerMessage::TechInfo, &TServerMessage::SetTechInfo},
        {&TServerMessage::DebugInfo, &TServerMessage::SetDebugInfo},
    };
    // Lies on both sides of the 0x8000 limit and also goes past 0xFFFF, with empty and very short
    // texts in between, so that a wrongly read length would shift the texts after it.
    const int lengths[] = {0, 1, 0x7FFF, 0x8000, 0x10001, 7, 0, 2, 0x12345, 3};
    // Gives each field its own letter, so a text read from a neighbour's place is noticed: field 2
    // with length 7 is six times "c" and then the surrogate unit. The group's name uses 11, a
    // letter no field has.
    auto textOf = [](int field, int length) {
        QString s(length, QChar(u'a' + field));
        // Keeps a text of length 1 recognisable by its letter, and an empty one from being indexed
        // at -1.
        if (length > 1)
            s[length - 1] = QChar(0xD83D); // a lone surrogate unit stays as it is
        return s;
    };
    // Ten turns bring each length to each field once. With shift 3, field 0 gets lengths[3],
    // 0x8000, and field 9 gets lengths[(9 + 3) % 10], 0x7FFF.
    for (int shift = 0; shift < 10; ++shift) {
        SCOPED_TRACE(shift);
        TServerMessage m;
        QString expected[10];
        for (int i = 0; i < 10; ++i) {
            expected[i] = textOf(i, lengths[(i + shift) % 10]);
            (m.*fields[i].second)(expected[i]);
        }
        // Odd turns leave the area out while the id and the name stay, so an empty text in the
        // group is covered as well.
        const QString area = shift % 2 ? QString() : QStringLiteral("auto");
        m.SetGroup(area, QStringLiteral("main"), textOf(11, lengths[shift]));
        // Takes the expected texts by reference, so the last call sees the text that is set again
        // further down.
        auto check = [&](const TServerMessage& x) {
            for (int i = 0; i < 10; ++i) {
                const Get get = fields[i].first;
                EXPECT_EQ((x.*get)(), expected[i]) << "field " << i;
            }
            EXPECT_EQ(x.Group().Area(), area);
            EXPECT_EQ(x.Group().Id(), "main");
            EXPECT_EQ(x.Group().Name(), textOf(11, lengths[shift]));
        };
        check(m);
        m.Pack();
        check(m);
        // Copied after packing, so the copy has to read its texts from the packed form.
        const TServerMessage copy = m;
        check(copy);
        // Changes the expectation together with the message. From here on it no longer fits the
        // copy, which is why the copy is not passed to check again.
        expected[shift] = QStringLiteral("again");
        (m.*fields[shift].second)(expected[shift]);
        // Packs a second time, now with a text of another length among the old ones; the others
        // must survive the rebuilding.
        m.Pack();
        check(m);
        // The copy must keep its old text. That one is empty or repeats a single letter, so it can
        // never equal "again" by chance.
        EXPECT_NE((copy.*fields[shift].first)(), expected[shift]);
    }
}
