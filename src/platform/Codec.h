#pragma once
// Text encodings the program meets: Windows-1251 (the gate, old databases and
// old settings files) and UTF-8.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vx::codec {

// Windows-1251 bytes to text; every byte maps to a character.
QString fromCp1251(const QByteArray& bytes);
// Text to Windows-1251; characters the code page cannot hold become "?".
QByteArray toCp1251(const QString& text);
// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(QByteArrayView bytes);

} // namespace vx::codec
