#pragma once
// Text encodings the program meets: Windows-1251 (the gate, old databases and
// old settings files) and UTF-8.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>

namespace vx::codec {

// Windows-1251 bytes to text; every byte maps to a character.
QString fromCp1251(const QByteArray& bytes);
// Text to Windows-1251; characters the code page cannot hold become "?".
QByteArray toCp1251(const QString& text);
// True when every byte is ASCII (below 0x80). Asked of every cell a
// section's grid reads: eight bytes at a time, the last eight overlapping
// those seen before; a text shorter than eight as two overlapping halves.
inline bool isAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    const auto at = [p](qsizetype i, auto word) {
        std::memcpy(&word, p + i, sizeof word);
        return word;
    };
    if (n >= 8) {
        quint64 any = at(n - 8, quint64 {});
        for (qsizetype i = 0; i + 8 < n; i += 8)
            any |= at(i, quint64 {});
        return (any & 0x8080808080808080ULL) == 0;
    }
    if (n >= 4)
        return ((at(0, quint32 {}) | at(n - 4, quint32 {})) & 0x80808080U) == 0;
    if (n >= 2)
        return ((at(0, quint16 {}) | at(n - 2, quint16 {})) & 0x8080U) == 0;
    return n == 0 || uchar(p[0]) < 0x80;
}
// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool isWellFormedUtf8(QByteArrayView bytes);
inline bool isValidUtf8(QByteArrayView bytes) { return isAscii(bytes) || isWellFormedUtf8(bytes); }

} // namespace vx::codec
