#include "sections/SqlLower.h"

#include "sections/DM.h"

#include <QByteArray>
#include <QVariant>

#include <sqlite3.h>

#include <vector>

namespace vx {

namespace {

// Replaces every "&#NNNN;" (decimal) by its character; anything else, a broken
// reference included, is kept as it is.
QString decodeReferences(const QString& s)
{
    if (!s.contains(QLatin1String("&#")))
        return s;
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        if (s[i] == QLatin1Char('&') && i + 1 < n && s[i + 1] == QLatin1Char('#')) {
            qsizetype j = i + 2;
            char32_t code = 0;
            bool valid = true;
            while (j < n && s[j].isDigit() && s[j].unicode() < 128) {
                code = code * 10 + static_cast<char32_t>(s[j].unicode() - '0');
                if (code > 0x10FFFF)
                    valid = false;
                ++j;
            }
            if (valid && j > i + 2 && j < n && s[j] == QLatin1Char(';') && code != 0) {
                out += QString::fromUcs4(&code, 1);
                i = j + 1;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// The text form SQLite gives a REAL.
QString realText(double d)
{
    QString t = QString::number(d, 'g', 15);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')) && !t.contains(QLatin1String("inf"))
        && !t.contains(QLatin1String("nan")))
        t += QStringLiteral(".0");
    return t;
}

// The lower-case form of UTF-8 bytes made of ASCII and the basic Cyrillic
// letters (U+0400 to U+045F), written to out (as long as the bytes); false,
// with out unspecified, for any other byte, a broken sequence or an "&#":
// those go the general way. For these letters lower-casing maps one letter
// to one letter of the same length.
bool lowerSimple(const unsigned char* p, int n, char* out)
{
    for (int i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == '&' && i + 1 < n && p[i + 1] == '#')
                return false;
            out[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            continue;
        }
        if (i + 1 >= n || p[i + 1] < 0x80 || p[i + 1] > 0xBF)
            return false;
        const unsigned char t = p[i + 1];
        if (c == 0xD0) {
            if (t <= 0x8F) { // U+0400..U+040F -> U+0450..U+045F
                out[i] = char(0xD1);
                out[i + 1] = char(t + 0x10);
            } else if (t <= 0x9F) { // U+0410..U+041F -> U+0430..U+043F
                out[i] = char(0xD0);
                out[i + 1] = char(t + 0x20);
            } else if (t <= 0xAF) { // U+0420..U+042F -> U+0440..U+044F
                out[i] = char(0xD1);
                out[i + 1] = char(t - 0x20);
            } else { // U+0430..U+043F, lower already
                out[i] = char(c);
                out[i + 1] = char(t);
            }
        } else if (c == 0xD1 && t <= 0x9F) { // U+0440..U+045F, lower already
            out[i] = char(c);
            out[i + 1] = char(t);
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

// lower() as SQLite calls it. Texts, blobs and whole numbers made of ASCII
// and basic Cyrillic letters are lowered byte by byte; anything else is
// decoded to Unicode and back, as LowerForSearch does.
void sqlLower(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1) {
        RunScalarFunction(ctx, argc, argv, SqlLowerValue);
        return;
    }
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (type == SQLITE_FLOAT) {
        RunScalarFunction(ctx, argc, argv, SqlLowerValue);
        return;
    }
    const auto* p = static_cast<const unsigned char*>(
        type == SQLITE_BLOB ? sqlite3_value_blob(v) : static_cast<const void*>(sqlite3_value_text(v)));
    const int n = sqlite3_value_bytes(v);
    if (!p || n == 0) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    thread_local std::vector<char> buffer;
    buffer.resize(size_t(n));
    if (lowerSimple(p, n, buffer.data())) {
        sqlite3_result_text(ctx, buffer.data(), n, SQLITE_TRANSIENT);
        return;
    }
    const QByteArray out = LowerForSearch(QString::fromUtf8(reinterpret_cast<const char*>(p), n)).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

} // namespace

QString LowerForSearch(const QString& text)
{
    return decodeReferences(text).toLower();
}

QVariant SqlLowerValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    QString text;
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        text = QString::fromUtf8(v.toByteArray());
        break;
    case QMetaType::Double:
        text = realText(v.toDouble());
        break;
    default:
        text = v.toString();
    }
    return QVariant(LowerForSearch(text));
}

bool RegisterSqlLower(Database& db)
{
    return RegisterSqlLowerOn(db.handle());
}

bool RegisterSqlLowerOn(sqlite3* db)
{
    // The same value for the same argument, and harmless wherever a schema
    // may use it: SQLite may then compute it once for a constant argument.
    return db
        && sqlite3_create_function_v2(db, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
               sqlLower, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

} // namespace vx
