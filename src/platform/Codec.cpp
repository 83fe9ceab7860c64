/*
 * Converts between Windows-1251 bytes and UTF-16 text through one 128-entry table, indexed
 * directly for decoding and through a hash built from it for encoding; ASCII bypasses the table
 * both ways. The conversions replace what has no counterpart, while the separate UTF-8 check only
 * answers yes or no.
 */
#include "platform/Codec.h"

#include <QHash>

#include <cstring>

namespace vx::codec {

namespace {
// Characters of bytes 0x80..0xFF; 0 marks the one unassigned byte (0x98).
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Built from kHigh on the first call and then kept: 0x0410 at index 64 gives the byte 0xC0.
const QHash<char16_t, char>& reverseTable()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 128; ++i)
            if (kHigh[i])
                t.insert(kHigh[i], static_cast<char>(0x80 + i));
        return t;
    }();
    return table;
}
} // namespace

QString fromCp1251(const QByteArray& bytes)
{
    // Each byte gives exactly one UTF-16 unit, so the size is known beforehand and the loop fills
    // all of the uninitialized room.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (char c : bytes) {
        // Where char is signed, 0xC0 would be negative without this cast, pass the test below 0x80
        // and miss the table.
        const auto b = static_cast<unsigned char>(c);
        *to++ = b < 0x80 ? char16_t(b) : (kHigh[b - 0x80] ? kHigh[b - 0x80] : char16_t(0x0098));
    }
    return out;
}

QByteArray toCp1251(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    const auto& rev = reverseTable();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        // The low half of a pair is stepped over here; a lone surrogate is not in the table and
        // gives its own "?".
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character outside the code page: one "?"
        const auto it = rev.constFind(u);
        out += it != rev.constEnd() ? it.value() : '?';
    }
    return out;
}

bool isWellFormedUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    const auto continues = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    // ASCII up to the first other byte eight bytes at a time; from there on
    // a character at a time (short texts mixing ASCII and Cyrillic).
    while (end - p >= 8) {
        quint64 word = 0;
        // Copying allows any alignment; the mask then tests the top bit of all eight bytes at
        // once, whatever the byte order.
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            break;
        p += 8;
    }
    while (p < end) {
        const unsigned char c = *p;
        // Each multibyte branch tests this first, so a sequence cut off at the end is refused
        // before reading past it.
        const qsizetype left = end - p;
        if (c < 0x80) {
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (left < 2 || !continues(p[1]))
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // Neither overlong (below U+0800) nor a surrogate (U+D800-U+DFFF).
            if (left < 3 || !continues(p[1]) || !continues(p[2]) || (c == 0xE0 && p[1] < 0xA0)
                || (c == 0xED && p[1] >= 0xA0))
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // Neither overlong (below U+10000) nor beyond U+10FFFF.
            if (left < 4 || !continues(p[1]) || !continues(p[2]) || !continues(p[3]) || (c == 0xF0 && p[1] < 0x90)
                || (c == 0xF4 && p[1] >= 0x90))
                return false;
            p += 4;
        } else {
            // Stray continuation bytes, C0 and C1 (which could only start overlong forms) and F5
            // to FF cannot begin a character.
            return false;
        }
    }
    return true;
}

} // namespace vx::codec
