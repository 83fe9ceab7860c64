#pragma once
// The program's settings file "VxOffline.ini" in the program folder.
#include <QString>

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

} // namespace vx
