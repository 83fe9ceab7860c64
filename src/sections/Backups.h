#pragma once
// The database's daily copies, in "backups/" beside the database file, and
// the way back from a damaged file to the newest of them.
//
// A copy is made on a connection of its own with SQLite's online backup, so
// it is consistent whatever the program's connection does meanwhile; it is
// written under a temporary name, read whole (quick_check), flushed to the
// disk and only then given its name "<base>-YYYYMMDD-HHMMSS.<suffix>". A copy
// cut short (a full disk, a stopped process) keeps its temporary name: it is
// never listed and the next copy removes it. The newest Kept copies stay,
// newest by when they were written, never by their names: a copy named for a
// day after the clock's today (the clock ran ahead once) counts as the
// oldest, and the copy just made always stays.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace vx {

struct BackupCopy {
    QString path;
    QDateTime made;      // from its name
    bool ahead = false;  // named for a later day than today, or written later than now
};

class DatabaseBackups {
public:
    static constexpr int Kept = 7;

    explicit DatabaseBackups(QString dbPath);

    const QString& database() const { return m_db; }
    // "backups/" beside the database file; ends with "/".
    QString folder() const;
    // The finished copies, newest first: by the time each was written,
    // those made ahead of today last.
    QList<BackupCopy> list() const;
    // The copies named for a day after today's.
    QList<BackupCopy> ahead() const;
    bool madeOn(const QDate& day) const;

    // Makes a copy named after now and keeps the newest Kept. Blocks; any
    // thread. Empty on success, else what went wrong (for the log). Locks of
    // other connections are waited for while stop stays false, up to a limit.
    // A copy that fails because the database itself does not read whole sets
    // *databaseDamaged.
    QString make(const QDateTime& now, const std::atomic<bool>* stop = nullptr, bool* databaseDamaged = nullptr) const;

    // The newest copy that reads whole.
    std::optional<BackupCopy> newestSound() const;

    // Puts the copy in place of the database file, which is not open. The
    // file there and its journals are kept beside it under a new name
    // (keptAs), never deleted (empty journals, which hold nothing, are
    // removed); the copy comes in under a temporary name, for its owner
    // alone (0600), and is renamed into place. On failure the file there is
    // left as it was.
    bool restore(const BackupCopy& copy, const QDateTime& now, QString* keptAs, QString* error) const;

    // Runs between the copy and its check, on the file under its temporary
    // name (tests spoil it there).
    std::function<void(const QString& tempPath)> afterCopy;

private:
    QString m_db;
};

// The copy of the day for the running program. At the start a copy is made
// unless one of today is there, on a thread of its own, so the windows go on
// meanwhile; at the close the same, waited for (the program has no window
// then). A copy that fails is written to the log every time and told to the
// user once: the settings file remembers that it was told until a copy
// succeeds again. A database that does not read whole is told of once a run
// (by the watch over the program's database while the program runs), and the
// close tries no copy of it.
class DailyBackup : public QObject {
    Q_OBJECT
public:
    explicit DailyBackup(const QString& dbPath, QObject* parent = nullptr);
    ~DailyBackup() override; // a copy still being made is stopped and removed

    void atStart();
    void atClose();
    bool running() const { return m_thread.joinable(); }

    DatabaseBackups& backups() { return m_backups; }

signals:
    // A copy was tried; error is empty when it was made.
    void finished(const QString& error);

private:
    void deliver();
    void report(const QString& error);
    void tellAhead();

    DatabaseBackups m_backups;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::optional<QString> m_result; // written by the thread before it posts
    bool m_damaged = false;          // the same
    bool m_damageTold = false;       // this run told that the database is damaged
    bool m_closing = false;          // atClose has begun: the windows are gone
};

// The damaged database at the start: offers the newest sound copy in its
// place (yes/no), or says that there is none. True when the copy was put in
// place and the start may go on; the messages are shown here.
bool OfferBackupForDamagedDatabase(const QString& dbPath);

// The texts of the backups.
QString BackupFailedText(const QString& folder);
// lost: the words naming the ads the site has that the copy lacks, if any.
QString RestoreOfferText(const BackupCopy& copy, const QString& lost = QString());
QString NoBackupText(const QString& dbPath, const QString& folder);
QString DamagedBackupsText(const QString& dbPath, const QList<BackupCopy>& copies);
QString BackupOfDamagedText(const QString& dbPath);
QString BackupOfDamagedAtCloseText(const QString& dbPath);
QString AheadCopiesText(const QString& folder, const QList<BackupCopy>& copies);
QString RestoredText(const BackupCopy& copy, const QString& keptAs);
QString RestoreFailedText(const BackupCopy& copy);

} // namespace vx
