#include "platform/Codec.h"
#include "platform/Format.h"
#include "platform/VolumeId.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vx;

TEST(Codec, Cp1251RoundTripAndUnmappableCharacters)
{
    const QString text = QStringLiteral("Ёжик в тумане №5 — «цена» €");
    EXPECT_EQ(codec::fromCp1251(codec::toCp1251(text)), text);
    EXPECT_EQ(codec::toCp1251(QStringLiteral("Я")), QByteArray("\xDF"));
    EXPECT_EQ(codec::toCp1251(QStringLiteral("a日b😀c")), QByteArray("a?b?c"));
    EXPECT_EQ(codec::fromCp1251(QByteArray("\xC0\xE1\xE2")), QStringLiteral("Абв"));
}

TEST(Codec, Utf8Validity)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"plain ascii", true},
        {QStringLiteral("Привет").toUtf8(), true},
        {"\xCF\xF0\xE8", false},          // Windows-1251 "При"
        {"\xC0\x80", false},              // overlong
        {"\xED\xA0\x80", false},          // surrogate
        {"\xE2\x82", false},              // cut short
        {QStringLiteral("😀").toUtf8(), true},
        // The ends of each length's range, and what lies just beyond them.
        {"\xC2\x80", true},                    // U+0080
        {"\xC1\xBF", false},                   // overlong U+007F
        {"\xE0\xA0\x80", true},                // U+0800
        {"\xE0\x9F\xBF", false},               // overlong U+07FF
        {"\xED\x9F\xBF", true},                // U+D7FF
        {"\xEE\x80\x80", true},                // U+E000
        {"\xEF\xBF\xBF", true},                // U+FFFF
        {"\xF0\x90\x80\x80", true},            // U+10000
        {"\xF0\x8F\xBF\xBF", false},           // overlong U+FFFF
        {"\xF4\x8F\xBF\xBF", true},            // U+10FFFF
        {"\xF4\x90\x80\x80", false},           // beyond U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xF0\x90\x80", false},               // cut short
        {"\xD0\x9F\x41", true},                // "ПA"
        {"\xD0\x41", false},                   // no continuation
        {"longer than eight ascii bytes \xD0\x9F and after them eight more", true},
        {"longer than eight ascii bytes \xD0 and after them eight more", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(codec::isValidUtf8(c.bytes), c.valid);
    }
}

// A byte of 0x80 or above at any place of a text of 0 to 24 bytes, which
// the look eight bytes at a time and at the overlapping ends must find; the
// bytes on either side of the text are not its own.
TEST(Codec, AsciiAtEveryLengthAndPlace)
{
    for (int n = 0; n <= 24; ++n) {
        const QByteArray framed = "\xD0" + QByteArray(n, 'a') + "\x80";
        const QByteArrayView text(framed.constData() + 1, n);
        EXPECT_TRUE(codec::isAscii(text)) << n;
        EXPECT_TRUE(codec::isValidUtf8(text)) << n;
        for (int at = 0; at < n; ++at) {
            SCOPED_TRACE(testing::Message() << n << " bytes, the high one at " << at);
            QByteArray high = framed;
            high[at + 1] = char(0x80);
            const QByteArrayView highText(high.constData() + 1, n);
            EXPECT_FALSE(codec::isAscii(highText));
            EXPECT_FALSE(codec::isValidUtf8(highText)); // a lone continuation byte
            high[at + 1] = char(0x7F);
            EXPECT_TRUE(codec::isAscii(highText));
        }
    }
}

TEST(Format, DayNumberText)
{
    struct Case {
        QDateTime when;
        QString text;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "0"},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), "2"},
        {QDateTime(QDate(2026, 12, 12), QTime(12, 0)), "46368,5"},
        {QDateTime(QDate(2026, 12, 12), QTime(6, 0)), "46368,25"},
        {QDateTime(QDate(2026, 12, 12), QTime(0, 0, 1)), "46368,0000115741"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DayNumberText(c.when), c.text);
        double back = 0;
        ASSERT_TRUE(StrToFloat(c.text, &back));
        EXPECT_EQ(DayNumberToDateTime(back).toString(Qt::ISODate), c.when.toString(Qt::ISODate));
    }
    EXPECT_EQ(FloatToStr(1500), "1500");
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
}

// Stored day texts that are no day: no date shown, whatever the number.
TEST(Format, DayNumbersThatAreNoDayGiveNoDate)
{
    for (const char* text : {"1e308", "-1e308", "inf", "-inf", "nan", "1E+20", "3000001"}) {
        SCOPED_TRACE(text);
        double v = 0;
        ASSERT_TRUE(StrToFloat(QString::fromLatin1(text), &v));
        EXPECT_FALSE(DayNumberToDateTime(v).isValid());
        EXPECT_TRUE(DayNumberToDateTime(v).toString(QStringLiteral("dd.MM.yyyy")).isEmpty());
    }
    // The far ends that are still days.
    EXPECT_EQ(DayNumberToDateTime(2958465).toString(Qt::ISODate).toStdString(), "9999-12-31T00:00:00");
    EXPECT_EQ(DayNumberToDateTime(-693593).toString(Qt::ISODate).toStdString(), "0001-01-01T00:00:00");
}

TEST(Identity, VolumeSerialIsEightHexDigits)
{
    const QString serial = VolumeSerial("/");
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}$").match(serial).hasMatch()) << serial.toStdString();
    EXPECT_EQ(VolumeSerial("/"), serial);
    EXPECT_TRUE(VolumeSerial("/no/such/path").isEmpty());
}
