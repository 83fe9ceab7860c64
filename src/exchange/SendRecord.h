#pragma once
// The record of the sending, kept beside the database ("data.vdb-sent"):
// what the site has of the ads, whatever becomes of the database.
//
// - Before an ad is posted, the record notes it as going out, with the
//   fingerprint of its row as posted, and that note is on the disk before
//   the post begins. A post that ends with no answer (the program killed,
//   the connection cut after the request went out) leaves the note: the ad
//   is in doubt. The sending does not post it again on its own; the user is
//   told which ads they are, looks on the site, and says whether to post
//   them again.
// - Every ad the gate takes is noted with its site number and the
//   fingerprint of what was posted. Its mark goes into its row only while the
//   row is still what was posted; a row changed since gets the site number
//   and goes on waiting as a change, so the change reaches the site.
// - A mark that cannot be written into its row at once (another connection
//   holding the write lock) stays noted, on the disk, and is written before
//   anything else is posted: at the next post of the same sending, at the
//   next sending or at the next start.
// - The acceptances are kept as far back as the oldest daily copy of the
//   database: after a restore from a copy, the ads taken since get their site
//   numbers and marks back, and are not posted a second time.
//
// The file is a list of lines, each a JSON object, only ever added to while
// a sending goes, and rewritten whole (old acceptances dropped) at its start.
// A last line cut short is an addition the system never finished: it is
// left out. The file of the marks kept by earlier versions ({"marks":[...]})
// is read too.
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>

namespace vx {

class AppendFile;
class Database;
class TServerMessages;

struct RSentMark {
    QString table;  // the ad table
    QString id;     // the ad's local id (the answer's invnn)
    QString value;  // local_value: "1", or "2" for an ad taken without a site number
    QString siteId; // id_tnv; not written for a deletion
    bool deletion = false;
    // The ad's row as it was posted (RowFingerprint); empty: the row as it
    // stands when the mark is written.
    QByteArray fingerprint;
    bool operator==(const RSentMark&) const = default;
};

// The marks an answer gives: those of its "main" messages that are not
// refusals, for the table of the ad just posted.
QVector<RSentMark> MarksOfAnswer(const TServerMessages& answer, const QString& postedTable);

// Whether the table is an ad table an answer may mark.
bool MarkableTable(const QString& table);

// The fingerprint of an ad row: every column but its sending state
// (local_value) and site number (id_tnv). Empty when there is no such row.
// Throws SqlError.
QByteArray RowFingerprint(Database& db, const QString& table, const QString& id);

enum class MarkOutcome {
    Marked,    // the row is what was posted: marked as sent
    Changed,   // changed since: it got its site number and waits to send the change
    Untouched, // no such row, or one changed since that no longer waits
};
// Writes the marks into their rows, all or none, as one transaction; a mark
// without a fingerprint gets that of its row as it stands. Returns the
// outcome of each mark. Throws SqlError.
QVector<MarkOutcome> WriteSentMarks(Database& db, QVector<RSentMark>& marks);

// One ad of the record.
struct RSendEntry {
    QString table, id;
    int section = -1;
    // The gate's latest acceptance of the ad.
    bool accepted = false;
    RSentMark mark;
    qint64 acceptedAt = 0; // seconds since 1970
    bool applied = true;   // its mark is in the row
    // A post noted as going out after it, not yet answered.
    bool out = false;
    QByteArray outFingerprint;
    qint64 outAt = 0;
};

class TSendRecord {
public:
    // The largest record read.
    static constexpr qint64 MaxBytes = 32 * 1024 * 1024;

    explicit TSendRecord(QString dbPath);
    ~TSendRecord();

    static QString PathOf(const QString& dbPath); // dbPath + "-sent"
    QString path() const { return PathOf(m_db); }

    // Reads the file (none: an empty record). False with the reason, in the
    // user's words, when it cannot be read; the record is then empty.
    bool Load(QString* why);
    const QMap<QPair<QString, QString>, RSendEntry>& entries() const { return m_entries; }
    // The ads whose post was cut short.
    QVector<RSendEntry> InDoubt() const;
    // The acceptances whose marks are not in their rows.
    QVector<RSentMark> Unapplied() const;

    // Additions, each first in memory, then at the end of the file; false
    // with the reason when the file refused it. Durable ones are on the disk
    // when they return.
    bool NoteOut(const QString& table, const QString& id, int section, const QByteArray& fingerprint, QString* why);
    bool NoteAccepted(const QVector<RSentMark>& marks, bool applied, bool durable, QString* why);
    bool NoteApplied(const QVector<RSentMark>& marks, QString* why);
    // The post was answered without the ad taken, or the ad no longer waits.
    bool NoteSettled(const QString& table, const QString& id, QString* why);

    // Every acceptance counts as not written into its row (after the
    // database was put back from a copy).
    void ForgetApplied();
    // Rewrites the file whole, on the disk, without the acceptances older
    // than keepSince (seconds since 1970) that are written into their rows
    // and without the settled ads; no entry left: the file goes.
    bool Rewrite(qint64 keepSince, QString* why);

private:
    bool add(const QByteArray& line, bool durable, QString* why);
    bool apply(const QByteArray& line, int* legacy);

    QString m_db;
    QMap<QPair<QString, QString>, RSendEntry> m_entries;
    std::unique_ptr<AppendFile> m_file;
};

// The message of a record that cannot be read: the file, why, and what it
// stops.
QString UnreadableRecordText(const QString& path, const QString& why);
// The question that sets such a file aside; newPath is where it goes.
QString SetAsideRecordQuestion(const QString& path, const QString& why, const QString& newPath);
// The name a file set aside gets: path + ".unread-YYYYMMDD-HHMMSS", made
// unique.
QString SetAsideName(const QString& path);
// Meets the record of the database file, on the windows' thread: a record
// that cannot be read is told, with the way out (the yes/no that sets it
// aside, naming the risk). True when the record can be read (or was set
// aside).
bool OfferSetAsideUnreadableRecord(const QString& dbPath);

// The seconds since 1970 from which acceptances are kept: the time the
// oldest daily copy of the database was made, a day more for the clock's
// sake, and never less than eight days back. On the windows' thread (it
// reads local times).
qint64 KeepAcceptancesSince(const QString& dbPath);

// Writes the acceptances of the record whose marks are not in their rows
// and settles the posts noted as going out whose rows took their marks or
// no longer wait. The connection must not be inside a transaction. False
// with the reason, worded for the user.
bool WriteKeptMarks(Database& db, TSendRecord& record, QString* error = nullptr);
// The same for the connection's database file, the record read first and
// rewritten after; at the start of the program.
bool WriteKeptMarks(Database& db, QString* error = nullptr);
// After the database file was put back from a copy: every acceptance the
// record keeps is written again into its row (as far as the row is still
// what was posted), so that nothing the site has is posted again.
bool ReapplyAcceptances(Database& db, QString* error = nullptr);
// The message of kept marks that could not be written.
QString KeptMarksRefusedText(const QString& reason);

// What a seller knows an ad by: the first filled columns of its section's
// grid, with their captions ("Марка: Toyota, Модель: Camry, ..."). Empty when
// the row cannot be read.
QString AdTitle(Database& db, int section, const QString& id);
// The line that names an ad in doubt.
QString InDoubtAdText(const RSendEntry& entry, const QString& title);
// The status line of an ad in doubt that the sending leaves alone.
QString InDoubtSkippedText(const RSendEntry& entry, const QString& title);
// Asks the user, on the windows' thread, whether to post again the ads in
// doubt of the record of the connection's database; the keys
// ("table/id") of the ads to post again. None when there are none, or when
// the record cannot be read.
QSet<QString> ConfirmInDoubtAds(Database& db);
QString InDoubtQuestion(const QStringList& adLines);
inline QString RecordKey(const QString& table, const QString& id) { return table + QLatin1Char('/') + id; }

} // namespace vx
