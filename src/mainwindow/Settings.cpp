#include "mainwindow/Settings.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace vx {

QString SettingsFilePath() { return DataPath(QStringLiteral("VxOffline.ini")); }

QString InfoGet(const QString& section, const QString& key, const QString& def)
{
    const QString fallback = def == QLatin1String("-1") ? key : def;
    IniFile ini(SettingsFilePath());
    if (!ini.keyExists(section, key))
        return fallback;
    QString v = ini.readString(section, key, fallback);
    v.replace(QStringLiteral("##"), QStringLiteral("\r\n"));
    return v;
}

bool InfoExists(const QString& section, const QString& key) { return IniFile(SettingsFilePath()).keyExists(section, key); }

void InfoSave(const QString& section, const QString& key, const QString& text)
{
    IniFile(SettingsFilePath()).writeString(section, key, text);
}

} // namespace vx
