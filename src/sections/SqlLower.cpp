#include "sections/SqlLower.h"

#include "sections/DM.h"

#include <QByteArray>
#include <QVariant>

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
    return db.createFunction(QStringLiteral("lower"), SqlLowerValue);
}

} // namespace vx
