#include "platform/Paths.h"

#include "platform/DurableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <fcntl.h>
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

// The user's own data folder's path, as it is or will be.
QString userDataPath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/vxoffline"));
}

// The user's own data folder; made (0700) when missing.
QString userDataDir()
{
    const QString dir = userDataPath();
    if (!QFileInfo(dir).isDir()) {
        QDir().mkpath(QFileInfo(dir).path());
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
    // The rights the program writes with: its effective ones.
    const bool apart = QFileInfo::exists(program + QLatin1String(InstalledMark))
        || ::faccessat(AT_FDCWD, QFile::encodeName(program).constData(), W_OK | X_OK, AT_EACCESS) != 0;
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

namespace {

int openFile(const QString& path, int flags, sqlite3** db)
{
    *db = nullptr;
    return sqlite3_open_v2(QFile::encodeName(path).constData(), db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
}

// Copies the database through SQLite, so that what waits beside it (changes
// committed into its log, a write cut short in its journal) comes along: the
// file and those beside it are copied as they are beside the target, where
// SQLite opens them and finishes what waits, and SQLite's backup makes the
// target from that. Nothing is made beside the source, which may be a
// folder the user only reads. False when no copy could be made.
bool copyDatabase(const QString& source, const QString& target)
{
    static const char* const beside[] = {"", "-journal", "-wal", "-shm"};
    const auto dropBeside = [](const QString& file) {
        for (const char* s : beside)
            QFile::remove(file + QLatin1String(s));
    };
    const QString staged = target + QStringLiteral(".log");
    dropBeside(target);
    dropBeside(staged);
    bool ok = true;
    for (const char* s : {"", "-journal", "-wal"}) {
        const QString from = source + QLatin1String(s);
        if (!ok || (*s && !QFileInfo::exists(from)))
            continue;
        ok = QFile::copy(from, staged + QLatin1String(s));
        QFile::setPermissions(staged + QLatin1String(s), QFile::ReadOwner | QFile::WriteOwner);
    }
    sqlite3* in = nullptr;
    sqlite3* out = nullptr;
    ok = ok && openFile(staged, SQLITE_OPEN_READWRITE, &in) == SQLITE_OK
        && sqlite3_exec(in, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK
        && openFile(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &out) == SQLITE_OK;
    if (ok) {
        sqlite3_backup* backup = sqlite3_backup_init(out, "main", in, "main");
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
    }
    sqlite3_close(out);
    sqlite3_close(in);
    dropBeside(staged);
    // The target is one file: what SQLite left beside it goes.
    for (const char* s : {"-journal", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(s));
    if (!ok)
        dropBeside(target);
    return ok;
}

// Copies the record of the sending kept beside the database (the name the
// record gives it: the database's name and "-sent"), an SQLite file as the
// database is copied, a file of an earlier version as it is. True when there
// is none, or it was copied.
bool copyRecordBeside(const QString& sourceDb, const QString& targetDb)
{
    const QString source = sourceDb + QStringLiteral("-sent");
    const QString target = targetDb + QStringLiteral("-sent");
    if (!QFileInfo(source).isFile())
        return true;
    QFile file(source);
    const bool sqlite = file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
    file.close();
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!(sqlite ? copyDatabase(source, part) : QFile::copy(source, part)))
        return false;
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(target);
    return QFile::rename(part, target) || (QFile::remove(part), false);
}

// The databases each portable program folder used at its last start, one
// "program folder<TAB>database" a line, in the user's own data folder.
QString lastUsedFile() { return userDataPath() + QStringLiteral("/last-database.txt"); }

QHash<QString, QString> lastUsed()
{
    QHash<QString, QString> used;
    QByteArray text;
    bool missing = false;
    if (!ReadSmallFile(lastUsedFile(), 1024 * 1024, &text, &missing, nullptr))
        return used;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            used.insert(QFile::decodeName(line.left(tab)), QFile::decodeName(line.mid(tab + 1)));
    }
    return used;
}

void saveLastUsed(const QHash<QString, QString>& used)
{
    userDataDir();
    QByteArray text;
    for (auto it = used.begin(); it != used.end(); ++it)
        text += QFile::encodeName(it.key()) + '\t' + QFile::encodeName(it.value()) + '\n';
    ReplaceFileWhole(lastUsedFile(), text, false, nullptr);
}

} // namespace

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
        const bool database = QLatin1String(name) == QLatin1String(DataTemplates[0]);
        // The record of the sending goes with its database, before it: a
        // database never stands without the record of what its ads are on
        // the site.
        if (database && !copyRecordBeside(source, target))
            continue;
        if (!(database ? copyDatabase(source, part) : QFile::copy(source, part)))
            continue;
        QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
        if (!QFile::rename(part, target))
            QFile::remove(part);
    }
}

OtherDatabase OtherDatabaseOfLastStart(const QString& used)
{
    const QString program = ProgramDir();
    if (QFileInfo::exists(program + QLatin1String(InstalledMark)))
        return {};
    const QString programDb = program + QLatin1String(DataTemplates[0]);
    QHash<QString, QString> record = lastUsed();
    QString last = record.value(program);
    const bool recorded = !last.isEmpty();
    // Never recorded: the last start used the program folder's own, unless
    // this is the first start of all.
    if (!recorded && used != programDb && QFileInfo::exists(programDb))
        last = programDb;
    if (last.isEmpty() ? used == programDb : last == used)
        return {};
    record.insert(program, used);
    saveLastUsed(record);
    if (last == used || !QFileInfo::exists(last))
        return {};
    return {last, recorded};
}

} // namespace vx
