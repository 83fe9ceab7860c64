/*
 * Each function builds its own IniFile on the same path, so this code keeps no settings in memory
 * between calls. Reads turn the stored "##" back into CR LF, while writes pass the text on to
 * IniFile as it is.
 */
#include "mainwindow/Settings.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace vx {

QString SettingsFilePath() { return DataPath(QStringLiteral("VxOffline.ini")); }

QString InfoGet(const QString& section, const QString& key, const QString& def)
{
    // With "-1" as default, an absent key "Width" yields "Width".
    const QString fallback = def == QLatin1String("-1") ? key : def;
    IniFile ini(SettingsFilePath());
    // Returning here leaves the fallback untouched: a "##" in a default is not turned into a line
    // break.
    if (!ini.keyExists(section, key))
        return fallback;
    QString v = ini.readString(section, key, fallback);
    v.replace(QStringLiteral("##"), QStringLiteral("\r\n"));
    return v;
}

QHash<QString, QString> InfoSection(const QString& section)
{
    QHash<QString, QString> values = IniFile(SettingsFilePath()).sectionValues(section);
    for (QString& v : values)
        v.replace(QStringLiteral("##"), QStringLiteral("\r\n"));
    return values;
}

void InfoSaveAll(const QString& section, const QList<std::pair<QString, QString>>& values)
{
    IniFile(SettingsFilePath()).writeStrings(section, values);
}

bool InfoExists(const QString& section, const QString& key) { return IniFile(SettingsFilePath()).keyExists(section, key); }

void InfoSave(const QString& section, const QString& key, const QString& text)
{
    IniFile(SettingsFilePath()).writeString(section, key, text);
}

} // namespace vx
