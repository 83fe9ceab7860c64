#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>

namespace vx {

namespace {
QString& overrideDir()
{
    static QString dir;
    return dir;
}
QString withSlash(QString d)
{
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}
} // namespace

QString ProgramDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

void setProgramDir(const QString& dir)
{
    overrideDir() = dir.isEmpty() ? QString() : withSlash(QDir(dir).absolutePath());
}

QString NativeSeparators(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString ProgramPath(const QString& relative)
{
    QString rel = NativeSeparators(relative);
    if (QDir::isAbsolutePath(rel))
        return rel;
    return ProgramDir() + rel;
}

} // namespace vx
