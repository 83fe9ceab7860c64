#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace vx {

const char* const InstalledMark = ".installed";
const char* const DataTemplates[2] = {"db/data.vdb", "VxOffline.ini"};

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

// The user's own data folder; made (0700) when missing.
QString userDataDir()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString dir = QDir::cleanPath(base + QStringLiteral("/vxoffline"));
    if (!QFileInfo(dir).isDir()) {
        QDir().mkpath(base);
        ::mkdir(QFile::encodeName(dir).constData(), 0700);
    }
    return withSlash(dir);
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

QString DataDirFor(const QString& programDir)
{
    const QString program = withSlash(programDir);
    const bool apart = QFileInfo::exists(program + QLatin1String(InstalledMark))
        || ::access(QFile::encodeName(program).constData(), W_OK | X_OK) != 0;
    return apart ? userDataDir() : program;
}

QString DataDir() { return DataDirFor(ProgramDir()); }

bool DataApart() { return DataDir() != ProgramDir(); }

QString DataPath(const QString& relative)
{
    QString rel = NativeSeparators(relative);
    if (QDir::isAbsolutePath(rel))
        return rel;
    return DataDir() + rel;
}

void SeedDataDir()
{
    const QString data = DataDir();
    const QString program = ProgramDir();
    if (data == program)
        return;
    for (const char* name : DataTemplates) {
        const QString target = data + QLatin1String(name);
        const QString source = program + QLatin1String(name);
        if (QFileInfo::exists(target) || !QFileInfo(source).isFile())
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QString part = target + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(source, part))
            continue;
        QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
        if (!QFile::rename(part, target))
            QFile::remove(part);
    }
}

} // namespace vx
