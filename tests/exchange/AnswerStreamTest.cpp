// The answer is read piece by piece, as a stream: values longer than a piece,
// encodings converted across pieces, and the forms in which where a node
// stands decides what it fills (nested containers and messages, nodes that
// break a text).
#include "exchange/UnitServerAnswerParser.h"
#include "platform/Codec.h"

#include <QList>

#include <functional>
#include <gtest/gtest.h>

using vx::TServerMessages;

namespace {

// Supplies the UTF-8 declaration and the root, so a case spells out only its messages. Cases that
// need another encoding, a DOCTYPE or a different root write the whole document themselves.
QByteArray inVxanswer(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vxanswer>" + inner + "</vxanswer>";
}

struct StreamCase {
    const char* name;
    QByteArray bytes;
    // Expected return value of GetAnswer; 0 goes with the cases whose messages are kept, 3 with
    // the broken one.
    int result;
    int messages;
    // Looks into the messages once their number is right. It may be null, as in the broken case,
    // which leaves no message to look at.
    std::function<void(const TServerMessages&)> check;
};

} // namespace

TEST(AnswerStream, FormsReadAsAWhole)
{
    // 100000 digits are 100000 bytes. The 60000 letters below take two bytes each in UTF-8, 120000
    // in all, but one byte each in Windows-1251, so the same text tests both encodings at
    // different lengths.
    const QByteArray longNumber(100000, '7');
    const QString longText = QString(60000, QChar(0x0416)); // "Ж"
    // The first two checks capture longNumber and longText by reference, so both must be declared
    // before the list and outlive the loop over it.
    const QList<StreamCase> cases = {
        {"values longer than a piece of the reading",
         inVxanswer("<message><invnn>" + longNumber + "</invnn><text><![CDATA[" + longText.toUtf8()
             + "]]></text></message>"),
         0, 1,
         [&](const TServerMessages& a) {
             EXPECT_EQ(a.GetMessage(0)->Invnn(), QString::fromLatin1(longNumber));
             EXPECT_EQ(a.GetMessage(0)->Text(), longText);
         }},
        {"a Windows-1251 answer longer than a piece",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?><vxanswer><message><text><![CDATA["
             + vx::codec::toCp1251(longText) + "]]></text><invnn>" + vx::codec::toCp1251(QStringLiteral("№5"))
             + "</invnn></message></vxanswer>",
         0, 1,
         [&](const TServerMessages& a) {
             EXPECT_EQ(a.GetMessage(0)->Text(), longText);
             // A short value outside ASCII after the long one shows that the conversion still
             // works once the long text has been read.
             EXPECT_EQ(a.GetMessage(0)->Invnn(), QStringLiteral("№5"));
         }},
        {"a UTF-8 mark outweighs a Windows-1251 declaration",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?><vxanswer><message><text><![CDATA["
             + QStringLiteral("Готово").toUtf8() + "]]></text></message></vxanswer>",
         0, 1, [](const TServerMessages& a) { EXPECT_EQ(a.GetMessage(0)->Text(), QStringLiteral("Готово")); }},
        {"a group inside a group: the inner one is current",
         inVxanswer("<message><group area=\"auto\" id=\"main\"><group area=\"moto\" id=\"photo\"><![CDATA[inner]]>"
                    "</group><![CDATA[outer]]></group></message>"),
         0, 1,
         [](const TServerMessages& a) {
             EXPECT_EQ(a.GetMessage(0)->Group().Area(), "moto");
             EXPECT_EQ(a.GetMessage(0)->Group().Id(), "photo");
             // The outer text comes after the inner group has closed, yet it does not replace
             // "inner": closing a nested group does not make the outer one current again, unlike
             // nested messages below.
             EXPECT_EQ(a.GetMessage(0)->Group().Name(), "inner");
         }},
        {"a CDATA section after its container has closed",
         inVxanswer("<message><text><![CDATA[kept]]></text><![CDATA[stray]]></message>"), 0, 1,
         [](const TServerMessages& a) { EXPECT_EQ(a.GetMessage(0)->Text(), "kept"); }},
        {"a message inside a message: the outer one is current again after it",
         inVxanswer("<message><invnn>1</invnn><message><invnn>2</invnn></message><result>ERROR</result></message>"),
         0, 2,
         [](const TServerMessages& a) {
             // Messages are numbered in the order they start, so the outer one is 0 although it
             // ends last. Its result comes after the inner message closed and still lands in
             // message 0.
             EXPECT_EQ(a.GetMessage(0)->Invnn(), "1");
             EXPECT_EQ(a.GetMessage(0)->Result(), "ERROR");
             EXPECT_EQ(a.GetMessage(1)->Invnn(), "2");
             EXPECT_EQ(a.GetMessage(1)->Result(), "");
         }},
        {"a processing instruction named message starts an empty message",
         inVxanswer("<message><invnn>1</invnn></message><?message x?>"), 0, 2,
         [](const TServerMessages& a) { EXPECT_EQ(a.GetMessage(1)->Invnn(), ""); }},
        {"a comment, an element or a declared entity in a text field leaves it empty; character references do not",
         "<!DOCTYPE vxanswer [<!ENTITY e \"E\">]><vxanswer><message><invnn>1<!--c-->2</invnn><code>3<b/></code>"
         "<action>a&e;</action><result>S&amp;&#85;</result></message></vxanswer>",
         0, 1,
         [](const TServerMessages& a) {
             // The comment splits the value, and the field ends up empty, not "1" or "12".
             EXPECT_EQ(a.GetMessage(0)->Invnn(), "");
             EXPECT_EQ(a.GetMessage(0)->Code(), "");
             EXPECT_EQ(a.GetMessage(0)->Action(), "");
             // &amp; gives "&" and &#85; gives "U", so both join the text around them without
             // breaking it.
             EXPECT_EQ(a.GetMessage(0)->Result(), "S&U");
         }},
        {"blanks around a value stay, a field of blanks only is empty",
         inVxanswer("<message><invnn> 12 </invnn><item_id> \n </item_id></message>"), 0, 1,
         [](const TServerMessages& a) {
             EXPECT_EQ(a.GetMessage(0)->Invnn(), " 12 ");
             // Space, line break, space: with nothing else in the field, no blank is kept, while
             // the blanks around 12 above are.
             EXPECT_EQ(a.GetMessage(0)->Item_id(), "");
         }},
        {"an attribute holding references",
         "<!DOCTYPE vxanswer [<!ENTITY e \"E\">]><vxanswer><message><link site=\"a&amp;b&e;&#67;\"><![CDATA[u]]>"
         "</link></message></vxanswer>",
         0, 1, [](const TServerMessages& a) { EXPECT_EQ(a.GetMessage(0)->GetLink(0)->Site(), "a&b&e;C"); }},
        {"the answer root after other elements, messages after it closed",
         "<r><x><message><invnn>0</invnn></message></x><vxanswer/><message><invnn>1</invnn></message></r>", 0, 1,
         [](const TServerMessages& a) { EXPECT_EQ(a.GetMessage(0)->Invnn(), "1"); }},
        {"broken after many messages: none of them counts",
         inVxanswer(QByteArray("<message><invnn>1</invnn></message>").repeated(500)).chopped(3), 3, 0, nullptr},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so messages of an earlier document cannot add to the count.
        TServerMessages answer;
        // In the last case three bytes are missing from the root's end tag. All 500 messages
        // before it are complete, yet the result is 3 and the count 0.
        EXPECT_EQ(answer.GetAnswer(c.bytes), c.result);
        EXPECT_EQ(answer.MessagesCount(), c.messages);
        // EXPECT_EQ does not stop the test, so the count is tested again here: a check that asks
        // for message 1 must not run when there are fewer messages.
        if (c.check && answer.MessagesCount() == c.messages)
            c.check(answer);
    }
}
