#pragma once
// Texts a seller may type or paste that look like the character references
// older databases and the gate store, or that hold characters nobody sees.
// None holds "|" (the dialogs refuse it) or blanks at its ends (the dialogs'
// values are trimmed).
#include <QChar>
#include <QString>
#include <QStringList>

#include <string>

namespace vxtest {

inline const QChar kNul(u'\0');
inline const QChar kBom(u'\xFEFF');

inline QStringList typedTexts()
{
    return {
        "&#1040;",
        "&#",
        "&#8470; 5",
        "&#0;",
        "&#72;abc",
        "&#-5;",
        QString("a") + kNul + "b",
        QString("&#") + kNul + "9",
        QString(kBom) + "x",
        QString(kBom) + kBom + "&#1040;",
        QStringLiteral("😀 Ω"),
        QStringLiteral("&#😀"),
        QStringLiteral("&#😀;"),
        "&#\"1\"; 'a' ,=[x]",
        "&amp;&#",
        "plain, \"quoted\" and 'single'",
    };
}

// The text for a test's trace: characters outside printable ASCII as \uXXXX.
inline std::string visible(const QString& s)
{
    std::string out;
    for (QChar c : s)
        out += c.unicode() < 32 || c.unicode() > 126 ? "\\u" + QString::number(c.unicode(), 16).toStdString()
                                                     : std::string(1, char(c.unicode()));
    return out;
}

} // namespace vxtest
