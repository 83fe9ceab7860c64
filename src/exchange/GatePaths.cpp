/*
 * Parses the gate's plain-text answers and uses one to refresh the stored gate addresses.
 * UpdateGatePaths posts an empty body to the stored dispatcher address, gives the answer to
 * OkAnswer and saves the paths it names. The dispatcher's own address is among them, so an answer
 * can change where the next request goes.
 */
#include "exchange/GatePaths.h"

#include "exchange/UnitTransmit.h"
#include "mainwindow/Settings.h"

#include <QRegularExpression>
#include <QStringList>

namespace vx {

bool OkAnswer::read(const QByteArray& answer)
{
    m_values.clear();
    QByteArray text = answer;
    // A gate script saved with a byte order mark sends it before "ok".
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    // CR LF stands first so that the pair counts as one line end, not two.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = QString::fromUtf8(text).split(lineEnd);
    if (lines.isEmpty() || lines.first().trimmed().toLower() != QLatin1String("ok"))
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) or without a name (0). The first "=" splits, so
        // "news_path=a?b=c" gives the value "a?b=c".
        if (eq <= 0)
            continue;
        m_values.append({lines[i].left(eq).trimmed(), lines[i].mid(eq + 1).trimmed()});
    }
    return true;
}

bool OkAnswer::has(const QString& name) const
{
    for (const auto& v : m_values)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString OkAnswer::value(const QString& name) const
{
    for (const auto& v : m_values)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0)
            return v.second;
    return QString();
}

void UpdateGatePaths(const RequestWait& wait)
{
    const QString address = InfoGet(QStringLiteral("COMMON"), QStringLiteral("DISPATHER_PATH"), QStringLiteral("1"));
    if (address == QLatin1String("1"))
        return;
    try {
        QByteArray none;
        QByteArray answer;
        int status = 0;
        if (!HttpPostStream(address, none, answer, &status, wait) || status >= 400)
            return;
        OkAnswer paths;
        if (!paths.read(answer))
            return;
        for (const char* name : {"notice_path", "news_path", "dispather_path"}) {
            const QString key = QString::fromLatin1(name);
            // value() is empty both for a missing line and for "news_path=", so has() decides: the
            // first keeps the stored path, the second overwrites it with an empty one.
            if (paths.has(key))
                InfoSave(QStringLiteral("COMMON"), key.toUpper(), paths.value(key));
        }
        if (paths.has(QStringLiteral("update_path")))
            InfoSave(QStringLiteral("HANDBOOK"), QStringLiteral("UPDATE_PATH"), paths.value(QStringLiteral("update_path")));
    } catch (const std::exception&) {
        // The dispatcher never stops what it serves: the stored paths stay.
    }
}

} // namespace vx
