#include "sections/Backups.h"

#include "exchange/SendRecord.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "platform/Clock.h"
#include "sections/DM.h"
#include "sections/DbCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

using SteadyClock = std::chrono::steady_clock;

const QString StampFormat = QStringLiteral("yyyyMMdd-HHmmss");
const QString TempSuffix = QStringLiteral(".tmp");
// Pages copied while the database's read lock is held once: a writer of
// the program waits at most for one such step.
constexpr int PagesPerStep = 1024;
// How long the copy waits, in all, for the locks of other connections.
constexpr auto LockWaitLimit = std::chrono::seconds(60);
// A copy restarted this often by writes meanwhile copies the rest at once.
constexpr int RestartsBeforeOneStep = 20;

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

bool syncPath(const QString& path, bool folder, QString* error)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0 || ::fsync(fd) != 0) {
        if (error)
            *error = path + QStringLiteral(": ") + systemError();
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool renamePath(const QString& from, const QString& to, QString* error)
{
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) == 0)
        return true;
    if (error)
        *error = from + QStringLiteral(" -> ") + to + QStringLiteral(": ") + systemError();
    return false;
}

struct LockWait {
    const std::atomic<bool>* stop;
    SteadyClock::time_point until;
    bool stopped() const { return stop && stop->load(); }
    bool over() const { return stopped() || SteadyClock::now() >= until; }
};

int waitForLock(void* data, int)
{
    if (static_cast<LockWait*>(data)->over())
        return 0;
    sqlite3_sleep(10);
    return 1;
}

class Handle {
public:
    Handle(const QString& path, int flags)
    {
        m_rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    ~Handle() { sqlite3_close(m_db); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    sqlite3* get() const { return m_db; }
    bool ok() const { return m_rc == SQLITE_OK; }
    QString message() const { return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_rc)); }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_OK;
};

// Whether the file is a whole database of the program: every page reads
// and the table def is there. Empty when it is, else why not.
QString checkWhole(sqlite3* db)
{
    try {
        const auto check = SelectOn(db, QStringLiteral("PRAGMA quick_check"));
        QStringList problems;
        for (const auto& row : check->data)
            problems << row.value(0).toString();
        if (problems != QStringList{QStringLiteral("ok")})
            return problems.join(QLatin1Char('\n'));
        const auto def = SelectOn(db, QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'def' COLLATE NOCASE"));
        if (def->data.isEmpty() || def->data.first().value(0).toInt() == 0)
            return QStringLiteral("no table def");
    } catch (const SqlError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QString checkCopyAt(const QString& path, bool readOnly)
{
    if (!QFileInfo(path).isFile())
        return path + QStringLiteral(": no file");
    Handle db(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (!db.ok())
        return path + QStringLiteral(": ") + db.message();
    if (!readOnly) {
        // A copy of a database in WAL mode says so in its header: the copy
        // is one file that needs no log beside it.
        try {
            SelectOn(db.get(), QStringLiteral("PRAGMA journal_mode = DELETE"));
        } catch (const SqlError& e) {
            return path + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    const QString problem = checkWhole(db.get());
    return problem.isEmpty() ? QString() : path + QStringLiteral(": ") + problem;
}

// Copies a file's bytes to a file for its owner alone (a database holds the
// users' passwords) and flushes them to the disk.
bool copyDurably(const QString& from, const QString& to, QString* error)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = from + QStringLiteral(": ") + in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = to + QStringLiteral(": ") + out.errorString();
        return false;
    }
    if (::fchmod(out.handle(), 0600) != 0) {
        *error = to + QStringLiteral(": ") + systemError();
        return false;
    }
    QByteArray block;
    while (!in.atEnd()) {
        block = in.read(1 << 20);
        if (block.isEmpty() && in.error() != QFileDevice::NoError) {
            *error = from + QStringLiteral(": ") + in.errorString();
            return false;
        }
        if (out.write(block) != block.size()) {
            *error = to + QStringLiteral(": ") + out.errorString();
            return false;
        }
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        *error = to + QStringLiteral(": ") + systemError();
        return false;
    }
    return true;
}

// Journal files SQLite keeps beside a database.
const QStringList JournalSuffixes = {QStringLiteral("-journal"), QStringLiteral("-wal")};
const QString IndexSuffix = QStringLiteral("-shm");

} // namespace

DatabaseBackups::DatabaseBackups(QString dbPath)
    : m_db(std::move(dbPath))
{
}

QString DatabaseBackups::folder() const
{
    return QFileInfo(m_db).absolutePath() + QStringLiteral("/backups/");
}

namespace {

// How much of the name is a copy's own name, the database's name with the
// time it was made ("data-20241231-235959.vdb"); its stamp into *stamp.
// -1 when the name does not start so.
qsizetype copyNameLength(const QString& db, const QString& name, QString* stamp)
{
    const QFileInfo info(db);
    const QString base = info.completeBaseName() + QLatin1Char('-');
    const QString suffix = info.suffix();
    if (!name.startsWith(base))
        return -1;
    const qsizetype at = base.size();
    const qsizetype stampLength = StampFormat.size(); // "yyyyMMdd-HHmmss"
    if (name.size() < at + stampLength)
        return -1;
    for (qsizetype i = 0; i < stampLength; ++i) {
        const QChar c = name[at + i];
        const bool wanted = i == 8 ? c == QLatin1Char('-') : (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!wanted)
            return -1;
    }
    qsizetype end = at + stampLength;
    if (!suffix.isEmpty()) {
        if (!QStringView(name).mid(end).startsWith(QString(QLatin1Char('.') + suffix)))
            return -1;
        end += 1 + suffix.size();
    }
    if (stamp)
        *stamp = name.mid(at, stampLength);
    return end;
}

QString nameFor(const QString& db, const QDateTime& made)
{
    const QFileInfo info(db);
    const QString suffix = info.suffix();
    return info.completeBaseName() + QLatin1Char('-') + made.toString(StampFormat)
        + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

} // namespace

QList<BackupCopy> DatabaseBackups::list() const
{
    struct Listed {
        BackupCopy copy;
        QDateTime written;
    };
    QList<Listed> listed;
    const QDir dir(folder());
    const QDate today = clock().now().date();
    // The time a file was written comes from the system's clock.
    const QDateTime systemNow = QDateTime::currentDateTime();
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name | QDir::Reversed)) {
        const QString name = info.fileName();
        QString stamp;
        if (copyNameLength(m_db, name, &stamp) != name.size())
            continue;
        const QDateTime made = QDateTime::fromString(stamp, StampFormat);
        if (!made.isValid())
            continue;
        const QDateTime written = info.lastModified();
        listed.append({{info.filePath(), made, made.date() > today || written > systemNow.addSecs(60)}, written});
    }
    // Newest written first; those ahead of today after all others. Files
    // written at one moment keep the order of their names.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.copy.ahead != b.copy.ahead)
            return !a.copy.ahead;
        return a.written > b.written;
    });
    QList<BackupCopy> copies;
    for (const Listed& l : listed)
        copies.append(l.copy);
    return copies;
}

QList<BackupCopy> DatabaseBackups::ahead() const
{
    QList<BackupCopy> copies;
    for (const BackupCopy& c : list())
        if (c.ahead)
            copies.append(c);
    return copies;
}

bool DatabaseBackups::madeOn(const QDate& day) const
{
    for (const BackupCopy& c : list())
        if (c.made.date() == day)
            return true;
    return false;
}

QString DatabaseBackups::make(const QDateTime& now, const std::atomic<bool>* stop, bool* databaseDamaged) const
{
    if (databaseDamaged)
        *databaseDamaged = false;
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        return dir + QStringLiteral(": the folder cannot be made");
    // What a copy cut short left behind, and SQLite's files beside it.
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        const qsizetype own = copyNameLength(m_db, name, nullptr);
        if (own >= 0 && QStringView(name).mid(own).startsWith(TempSuffix))
            QFile::remove(dir + name);
    }

    const QString target = dir + nameFor(m_db, now);
    const QString temp = target + TempSuffix;
    const auto dropTemp = [&] {
        for (const QString& s : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), IndexSuffix})
            QFile::remove(temp + s);
    };
    // The copy holds what the database holds (the users' passwords too):
    // made its owner's alone before the engine writes into it.
    dropTemp();
    if (const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        fd >= 0)
        ::close(fd);
    QString error;
    int copyCode = SQLITE_OK; // the engine's answer to the copy's last step
    {
        LockWait wait {stop, SteadyClock::now() + LockWaitLimit};
        // It never writes to the database; it may read a journal or a WAL.
        Handle source(m_db, SQLITE_OPEN_READWRITE);
        Handle copy(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!source.ok())
            error = m_db + QStringLiteral(": ") + source.message();
        else if (!copy.ok())
            error = temp + QStringLiteral(": ") + copy.message();
        else {
            sqlite3_busy_handler(source.get(), waitForLock, &wait);
            // The copy is checked and flushed as a whole below.
            sqlite3_exec(copy.get(), "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
            sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
            if (!backup)
                error = temp + QStringLiteral(": ") + copy.message();
            else {
                int rc = SQLITE_OK;
                int restarts = 0;
                int remaining = -1;
                for (;;) {
                    rc = sqlite3_backup_step(backup, restarts >= RestartsBeforeOneStep ? -1 : PagesPerStep);
                    if (rc == SQLITE_DONE)
                        break;
                    if (wait.stopped()) {
                        error = QStringLiteral("stopped");
                        break;
                    }
                    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                        if (wait.over()) {
                            error = m_db + QStringLiteral(": held by another connection");
                            break;
                        }
                        sqlite3_sleep(10);
                        continue;
                    }
                    if (rc != SQLITE_OK)
                        break;
                    // Written to by another connection meanwhile, the copy starts again.
                    const int left = sqlite3_backup_remaining(backup);
                    if (remaining >= 0 && left > remaining)
                        ++restarts;
                    remaining = left;
                }
                const int finish = sqlite3_backup_finish(backup);
                copyCode = rc;
                if (error.isEmpty() && (rc != SQLITE_DONE || finish != SQLITE_OK))
                    error = temp + QStringLiteral(": ") + copy.message();
            }
        }
    }
    if (error.isEmpty() && afterCopy)
        afterCopy(temp);
    bool copyRead = true;
    if (error.isEmpty()) {
        error = checkCopyAt(temp, false);
        copyRead = error.isEmpty();
    }
    // A copy that does not read, or a copy the engine gave up as damaged:
    // is it the database that does not read whole?
    const int primary = copyCode & 0xff;
    if ((!copyRead || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) && databaseDamaged) {
        const QString own = checkCopyAt(m_db, true);
        if (!own.isEmpty()) {
            *databaseDamaged = true;
            error += QStringLiteral("; the database itself: ") + own;
        }
    }
    if (error.isEmpty())
        syncPath(temp, false, &error);
    if (error.isEmpty())
        renamePath(temp, target, &error);
    if (!error.isEmpty()) {
        dropTemp();
        return error;
    }
    syncPath(dir, true, nullptr);
    // The oldest go, never the copy just made, whatever the others are named.
    QList<BackupCopy> copies = list();
    copies.removeIf([&](const BackupCopy& c) { return QFileInfo(c.path) == QFileInfo(target); });
    for (qsizetype i = Kept - 1; i < copies.size(); ++i)
        QFile::remove(copies[i].path);
    return {};
}

std::optional<BackupCopy> DatabaseBackups::newestSound() const
{
    for (const BackupCopy& c : list())
        if (checkCopyAt(c.path, true).isEmpty())
            return c;
    return std::nullopt;
}

bool DatabaseBackups::restore(const BackupCopy& copy, const QDateTime& now, QString* keptAs, QString* error) const
{
    QString kept = m_db + QStringLiteral(".damaged-") + now.toString(StampFormat);
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = m_db + QStringLiteral(".damaged-") + now.toString(StampFormat) + QLatin1Char('-') + QString::number(n);
    // The copy comes in beside the file first: a failed copy changes nothing.
    const QString incoming = m_db + QStringLiteral(".restoring");
    if (!copyDurably(copy.path, incoming, error)) {
        QFile::remove(incoming);
        return false;
    }
    // The journals of the damaged file go with it: left beside the copy,
    // SQLite would play them into it. An empty one (what any read of a file
    // in WAL mode leaves) holds nothing of it and is removed.
    QStringList moved;
    bool ok = true;
    for (const QString& s : JournalSuffixes) {
        const QFileInfo journal(m_db + s);
        if (!journal.exists())
            continue;
        if (journal.size() == 0 && QFile::remove(m_db + s))
            continue;
        if (!renamePath(m_db + s, kept + s, error)) {
            ok = false;
            break;
        }
        moved << s;
    }
    if (ok && !renamePath(m_db, kept, error))
        ok = false;
    if (ok) {
        QFile::remove(m_db + IndexSuffix);
        ok = renamePath(incoming, m_db, error);
        if (!ok)
            renamePath(kept, m_db, nullptr);
    }
    if (!ok) {
        for (const QString& s : moved)
            renamePath(kept + s, m_db + s, nullptr);
        QFile::remove(incoming);
        return false;
    }
    syncPath(QFileInfo(m_db).absolutePath(), true, nullptr);
    *keptAs = kept;
    return true;
}

// ---- the copy of the day ----

namespace {
const QString FailedSection = QStringLiteral("BACKUP");
const QString FailedKey = QStringLiteral("Failed");
const QString AheadKey = QStringLiteral("Ahead");
} // namespace

DailyBackup::DailyBackup(const QString& dbPath, QObject* parent)
    : QObject(parent)
    , m_backups(dbPath)
{
}

DailyBackup::~DailyBackup()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void DailyBackup::atStart()
{
    if (running())
        return;
    const QDateTime now = clock().now();
    if (m_backups.madeOn(now.date()))
        return;
    m_thread = std::thread([this, now] {
        m_result = m_backups.make(now, &m_stop, &m_damaged);
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
    });
}

void DailyBackup::atClose()
{
    m_closing = true;
    deliver();
    // No copy can be made of a database this run found damaged, and the run
    // has told of it.
    if (m_damageTold || DamageMet())
        return;
    const QDateTime now = clock().now();
    if (m_backups.madeOn(now.date()))
        return;
    // The program's windows are gone: damage the copy meets is told here, in
    // the words of a program that is closing, not by the watch's hook.
    const DamageHook running = setDamageHook(nullptr);
    const QString error = m_backups.make(now, &m_stop, &m_damaged);
    setDamageHook(running);
    report(error);
    emit finished(error);
}

void DailyBackup::deliver()
{
    if (m_thread.joinable())
        m_thread.join();
    if (!m_result)
        return;
    const QString error = *m_result;
    m_result.reset();
    report(error);
    emit finished(error);
}

void DailyBackup::report(const QString& error)
{
    const bool told = InfoGet(FailedSection, FailedKey, QStringLiteral("0")) == QLatin1String("1");
    if (error.isEmpty()) {
        if (told)
            InfoSave(FailedSection, FailedKey, QStringLiteral("0"));
        tellAhead();
        return;
    }
    WriteToLogSQ(QStringLiteral("backup copy not made: ") + error);
    if (m_damaged) {
        // No fault of the disk's or the folder's: the database does not read
        // whole. The next start reads it whole and offers a copy in its place.
        m_damaged = false;
        NoteDamageMet(m_backups.database(), error);
        // A run tells of it once. While the program runs, the watch over its
        // database has told of it when the copy read the database itself,
        // or before.
        if (m_damageTold || (!m_closing && DamageMet()))
            return;
        m_damageTold = true;
        SkinMessageDlg(m_closing ? BackupOfDamagedAtCloseText(m_backups.database())
                                 : BackupOfDamagedText(m_backups.database()),
            ftError, {bOK});
        return;
    }
    if (told)
        return;
    InfoSave(FailedSection, FailedKey, QStringLiteral("1"));
    SkinMessageDlg(BackupFailedText(m_backups.folder()), ftWarning, {bOK});
}

void DailyBackup::tellAhead()
{
    // Told once, until no such copy is left.
    const QList<BackupCopy> ahead = m_backups.ahead();
    const bool told = InfoGet(FailedSection, AheadKey, QStringLiteral("0")) == QLatin1String("1");
    if (ahead.isEmpty() == !told)
        return;
    InfoSave(FailedSection, AheadKey, ahead.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    if (!ahead.isEmpty())
        SkinMessageDlg(AheadCopiesText(m_backups.folder(), ahead), ftWarning, {bOK});
}

// ---- the damaged database ----

bool OfferBackupForDamagedDatabase(const QString& dbPath)
{
    const DatabaseBackups backups(dbPath);
    const std::optional<BackupCopy> copy = backups.newestSound();
    if (!copy) {
        const QList<BackupCopy> spoilt = backups.list();
        SkinMessageDlg(spoilt.isEmpty() ? NoBackupText(dbPath, backups.folder()) : DamagedBackupsText(dbPath, spoilt),
            ftError, {bOK});
        return false;
    }
    // The ads sent since the copy was made stay on the site: they are named.
    const QVector<RAcceptance> lost = AdsLostByCopy(dbPath, copy->path);
    if (SkinMessageDlg(RestoreOfferText(*copy, lost.isEmpty() ? QString() : LostAdsText(lost, true)), ftConfirmation,
            {bYes, bNo})
        != mrYes)
        return false;
    QString kept, error;
    if (!backups.restore(*copy, clock().now(), &kept, &error)) {
        WriteToLogSQ(QStringLiteral("restore from the backup copy failed: ") + error);
        SkinMessageDlg(RestoreFailedText(*copy), ftError, {bOK});
        return false;
    }
    SkinMessageDlg(RestoredText(*copy, kept), ftInformation, {bOK});
    return true;
}

namespace {
QString madeText(const BackupCopy& copy) { return copy.made.toString(QStringLiteral("dd.MM.yyyy HH:mm")); }
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }
} // namespace

QString BackupFailedText(const QString& folder)
{
    return QStringLiteral("Не удалось сделать резервную копию базы данных в папке %1.\r\n"
                          "Проверьте, что на диске есть свободное место и в эту папку можно записывать.")
        .arg(shown(folder));
}

QString RestoreOfferText(const BackupCopy& copy, const QString& lost)
{
    return QStringLiteral("База данных повреждена и не может быть прочитана.\r\n"
                          "Последняя резервная копия: %1 от %2.\r\n"
                          "Изменения, сделанные после %2, будут потеряны. Поврежденный файл останется в папке базы данных.\r\n")
            .arg(shown(copy.path), madeText(copy))
        + (lost.isEmpty() ? QString() : lost + QStringLiteral("\r\n"))
        + QStringLiteral("Восстановить базу данных из этой копии? Иначе программа будет закрыта");
}

QString NoBackupText(const QString& dbPath, const QString& folder)
{
    return QStringLiteral("База данных повреждена и не может быть прочитана.\r\n"
                          "Резервных копий базы данных в папке %1 нет.\r\n"
                          "Восстановите файл %2 из своей копии. Программа будет закрыта")
        .arg(shown(folder), shown(dbPath));
}

QString DamagedBackupsText(const QString& dbPath, const QList<BackupCopy>& copies)
{
    const QString copiesLine = copies.size() == 1
        ? QStringLiteral("Единственная резервная копия %1 тоже повреждена.").arg(shown(copies.first().path))
        : QStringLiteral("Все резервные копии в папке %1 тоже повреждены.")
              .arg(shown(QFileInfo(copies.first().path).absolutePath() + QLatin1Char('/')));
    return QStringLiteral("База данных повреждена и не может быть прочитана.\r\n%1\r\n"
                          "Восстановите файл %2 из своей копии. Программа будет закрыта")
        .arg(copiesLine, shown(dbPath));
}

QString BackupOfDamagedText(const QString& dbPath)
{
    return QStringLiteral("Не удалось сделать резервную копию: база данных %1 повреждена, часть ее не читается.\r\n"
                          "Закройте программу и запустите ее снова: при запуске она проверит файл "
                          "и предложит восстановить его из резервной копии.")
        .arg(shown(dbPath));
}

QString BackupOfDamagedAtCloseText(const QString& dbPath)
{
    return QStringLiteral("Не удалось сделать резервную копию: база данных %1 повреждена, часть ее не читается.\r\n"
                          "При следующем запуске программа проверит файл и предложит восстановить его из резервной копии.")
        .arg(shown(dbPath));
}

QString AheadCopiesText(const QString& folder, const QList<BackupCopy>& copies)
{
    QStringList names;
    for (const BackupCopy& c : copies)
        names << QFileInfo(c.path).fileName();
    return QStringLiteral("В папке %1 есть резервные копии, помеченные более поздней датой, чем сегодня: %2.\r\n"
                          "Вероятно, часы компьютера тогда спешили. Эти копии считаются самыми старыми: "
                          "они не предлагаются первыми для восстановления и удаляются первыми. "
                          "Проверьте дату и время компьютера.")
        .arg(shown(folder), names.join(QStringLiteral(", ")));
}

QString RestoredText(const BackupCopy& copy, const QString& keptAs)
{
    return QStringLiteral("База данных восстановлена из резервной копии от %1.\r\n"
                          "Поврежденный файл сохранен как %2")
        .arg(madeText(copy), shown(keptAs));
}

QString RestoreFailedText(const BackupCopy& copy)
{
    return QStringLiteral("Не удалось восстановить базу данных из резервной копии %1. Программа будет закрыта")
        .arg(shown(copy.path));
}

} // namespace vx
