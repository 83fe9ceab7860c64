#pragma once
#include <QString>

namespace vx {

// The program folder: the executable's folder unless set explicitly (tests).
// Always ends with "/".
QString ProgramDir();
void setProgramDir(const QString& dir);

// A path below the program folder. Stored relative paths use "\" as the
// separator (settings, section folders); they are turned into "/" here.
QString ProgramPath(const QString& relative);

// "\" to "/", for relative paths kept in the stored form.
QString NativeSeparators(QString path);

} // namespace vx
