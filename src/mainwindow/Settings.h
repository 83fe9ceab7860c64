#pragma once
// The program's settings file "VxOffline.ini" in the program folder.
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace vx {

QString SettingsFilePath();

// The value of the key; when absent the default, except that the default
// "-1" stands for the key's own name. A stored "##" reads as a line break.
QString InfoGet(const QString& section, const QString& key, const QString& def);
// True when the settings file has the key.
bool InfoExists(const QString& section, const QString& key);
// Writes the value, line breaks stored as "##"; reaches the disk at once.
// Throws IniWriteError naming the file when it cannot be written.
void InfoSave(const QString& section, const QString& key, const QString& text);
// Every key of a section with its value as InfoGet reads it, by the key in
// lower case: one reading of the file for many keys.
QHash<QString, QString> InfoSection(const QString& section);
// Writes several keys of a section as InfoSave writes each, with one writing
// of the file.
void InfoSaveAll(const QString& section, const QList<std::pair<QString, QString>>& values);

} // namespace vx
