#pragma once
// Texts a seller may type or paste that look like the character references
// older databases and the gate store, or that hold characters nobody sees.
// None holds "|" (the dialogs refuse it) or blanks at its ends (the dialogs'
// values are trimmed).
#include <QChar>
#include <QString>
#include <QStringList>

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

} // namespace vxtest
