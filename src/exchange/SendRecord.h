#pragma once
// The record of the sending, kept beside the database ("data.vdb-sent"):
// what the site has of the ads, whatever becomes of the database.
//
// The record is an SQLite database of its own (write-ahead log, commits that
// must last flushed to the disk), one row an ad:
// - Before an ad is posted, its post is noted as going out (the pass, the
//   fingerprint of its row as posted, what the seller knows the ad by), and
//   that note is on the disk before the post begins. A post that ends with no
//   answer leaves the note: the ad is in doubt. A new ad in doubt is not
//   posted again on its own: the user is told which ads they are, looks on
//   the site, and says whether to post them again. A change or a deletion in
//   doubt places nothing twice and is simply sent again.
// - Every ad the gate takes is noted with its site number, the fingerprint
//   of what was posted and a number in the order of the acceptances.
// - The database keeps, in the same transaction as the marks it takes, the
//   number of the last acceptance it took ("def" row "send_seq"), and the
//   identity of the record it belongs to ("def" row "send_record"); a copy
//   or a restore of the database keeps both.
// - Whenever the record meets the database (each start, each sending), the
//   acceptances after the database's number are written into their rows, as
//   far as a row is still what was posted (a row changed since gets its
//   site number and goes on waiting as a change). However the database came
//   back (a restore from a copy, by the program or by hand, a power cut that
//   took the last marks), nothing the site has is posted again, and the ads
//   the site has that the database lacks are named.
// - A record of another database is told and set aside, never applied.
// - Acceptances are kept as far back as the oldest daily copy of the
//   database (at least eight days); older ones are dropped at a sending's
//   start, the rest left as it is.
//
// The files of earlier versions at the same name (a list of JSON lines, or
// the kept marks {"marks":[...]}) are read once and converted.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <stdexcept>

namespace vx {

class Database;
struct Rows;
class TServerMessages;
enum class SendPass;

struct RSentMark {
    QString table;  // the ad table
    QString id;     // the ad's local id (the answer's invnn)
    QString value;  // local_value: "1", or "2" for an ad taken without a site number
    QString siteId; // id_tnv; not written for a deletion
    bool deletion = false;
    // The ad's row as it was posted (RowFingerprint); empty: the row as it
    // stands when the mark is written.
    QByteArray fingerprint;
    // A mark kept by an earlier version, which kept no fingerprint: when it
    // was kept, as a day number (the datein of a row saved at that moment).
    // Its row is taken as posted while it was not saved since.
    double keptDay = 0;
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
// The same fingerprint of the table's row that a row read with the table's
// columns last (as "SELECT ..., bs.* FROM table bs" reads it) ends with: the
// row read once gives both. Empty when the row's last columns are not
// exactly the table's, in their order. Throws SqlError.
QByteArray RowFingerprintAtEnd(Database& db, const QString& table, const Rows& rows, int r);

enum class MarkOutcome {
    Marked,    // the row is what was posted: marked as sent
    Changed,   // changed since: it got its site number and waits to send the change
    Untouched, // a row changed since that no longer waits
    Missing,   // no such row
};
// What the database notes with the marks it takes: the number of the last
// acceptance, and the identity of the record they come from (taken by a
// database that has none yet).
struct RTaken {
    qint64 seq = 0;
    QString record;
};
// Writes the marks into their rows, all or none, as one transaction; a mark
// without a fingerprint (and not kept by an earlier version) gets that of its
// row as it stands. With taken, the database notes it in the same
// transaction. Only exact: a row changed since is left alone. Returns the
// outcome of each mark. Throws SqlError.
QVector<MarkOutcome> WriteSentMarks(Database& db, QVector<RSentMark>& marks, const RTaken& taken = {},
    bool onlyExact = false);

// The number of the last acceptance of the record that the database took,
// and the identity of the record it belongs to (empty: none yet). Throw
// SqlError.
qint64 DatabaseSendSeq(Database& db);
QString DatabaseRecordIdentity(Database& db);

// An ad of the record.
struct RRecordAd {
    QString table, id;
    int section = -1;
    QString title; // what the seller knows the ad by, when it was posted
};

// A post noted as going out and not answered.
struct RPostOut {
    RRecordAd ad;
    int pass = 0; // SendPass; an earlier version's note: -1 (taken as a new ad)
    QByteArray fingerprint;
    qint64 at = 0; // seconds since 1970
    bool newAd() const;
};

// The gate's latest acceptance of an ad.
struct RAcceptance {
    RRecordAd ad;
    qint64 seq = 0;
    RSentMark mark;
    qint64 at = 0; // seconds since 1970
};

// A failure of the record's own file: the reason, in the user's words.
class RecordError : public std::runtime_error {
public:
    explicit RecordError(const QString& reason)
        : std::runtime_error(reason.toStdString())
        , m_reason(reason)
    {
    }
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

class TSendRecord {
public:
    explicit TSendRecord(QString dbPath);
    ~TSendRecord();
    TSendRecord(const TSendRecord&) = delete;
    TSendRecord& operator=(const TSendRecord&) = delete;

    static QString PathOf(const QString& dbPath); // dbPath + "-sent"
    QString path() const { return PathOf(m_db); }
    const QString& databasePath() const { return m_db; }

    // Opens the record, made when there is none; an earlier version's file
    // is converted first (on the windows' thread: it reads local times).
    // False with the reason, in the user's words, when it cannot be read or
    // made.
    bool Open(QString* why);
    bool isOpen() const { return m_conn != nullptr; }
    void Close();

    // The reads and Bind throw RecordError.
    // The identity of the database the record belongs to; empty when it
    // belongs to none yet.
    QString Identity();
    void Bind(const QString& identity);
    // Whether a database was seen with the record's identity.
    bool SeenTaken();
    void NoteSeenTaken();
    // The same once a database took marks with the record's identity (noted
    // once a run of the record).
    void NoteTaken()
    {
        if (!m_takenNoted && !SeenTaken())
            NoteSeenTaken();
        m_takenNoted = true;
    }
    // What the database notes when it takes acceptances up to seq.
    RTaken Taken(qint64 seq) const { return RTaken{seq, m_identity}; }

    // The posts going out, not answered.
    QVector<RPostOut> InDoubt();
    // The acceptances numbered after seq, in their order.
    QVector<RAcceptance> AcceptancesAfter(qint64 seq);
    // Every acceptance of an ad that the site keeps (not a deletion).
    QVector<RAcceptance> AdsOnSite();
    // The highest ad id of the table the record names.
    qint64 HighestId(const QString& table);
    // New acceptances are numbered after this one at least (the number the
    // database took last).
    void NumberAfter(qint64 seq) { m_seqFloor = std::max(m_seqFloor, seq); }

    // Notes, each one commit. NoteOut is on the disk when it returns; the
    // others reach the disk with the next one that is, or Flush. False with
    // the reason when the record refused it.
    bool NoteOut(const RPostOut& post, QString* why);
    // Numbers the acceptances (seq, each as the marks go) and ends the ad's
    // post going out.
    bool NoteAccepted(const QVector<RSentMark>& marks, const RRecordAd& posted, qint64* lastSeq, QString* why);
    // The post was answered without the ad taken, or never went out, or the
    // ad no longer waits.
    bool NoteSettled(const QString& table, const QString& id, QString* why);
    bool Flush(QString* why);
    // Drops the acceptances the database took (up to seq) that are older
    // than keepSince (seconds since 1970), as long as no post goes out for
    // them.
    bool DropOld(qint64 keepSince, qint64 seq, QString* why);
    bool HasOld(qint64 keepSince, qint64 seq);

    // Moves the file (and its log) aside under a new name, given back.
    bool SetAside(const QString& tag, QString* newPath, QString* error);

private:
    bool convertEarlier(const QByteArray& bytes, qint64 keptAt, QString* why);
    std::shared_ptr<Rows> read(const QString& sql, const QVariantList& binds = {}); // throws RecordError

    QString m_db;
    std::unique_ptr<Database> m_conn;
    qint64 m_seqFloor = 0;
    QString m_identity; // as read or bound last
    bool m_takenNoted = false;
};

// ---- the files of earlier versions ----

// One ad of an earlier version's record.
struct REarlierEntry {
    QString table, id;
    int section = -1;
    bool out = false; // a post going out, not answered
    QByteArray outFingerprint;
    qint64 outAt = 0;
    bool accepted = false;
    RSentMark mark; // no fingerprint for a kept mark of the {"marks":...} file
    qint64 acceptedAt = 0;
    bool operator==(const REarlierEntry&) const = default;
};
// Reads an earlier version's record (JSON lines, or the kept marks). A last
// line cut short is an addition never finished, and left out. False with the
// reason, in the user's words, when it cannot be read.
bool ReadEarlierRecord(const QByteArray& bytes, QVector<REarlierEntry>* entries, QString* why);

// ---- the record meeting the database ----

struct RMeeting {
    // The meeting failed on the record's file, not on the database.
    bool recordRefused = false;
    // The record found belonged to another database: set aside here.
    QString foreignAside;
    // Ads the site has that the database lacks (a restore, by hand or not).
    QVector<RAcceptance> lost;
    // Marks kept by an earlier version whose rows were saved since: they got
    // their site numbers and wait to send the change.
    QVector<RRecordAd> changedSinceKept;
    // New ads in doubt that still wait.
    QVector<RPostOut> inDoubt;
};
enum MeetFlag {
    MeetAtSending = 1, // old acceptances are dropped
};
// Meets the record with the database: binds them when new, sets aside a
// record of another database, writes the acceptances the database has not
// taken, settles the posts whose ads took their marks or no longer wait.
// The connection must not be inside a transaction. False with the reason,
// worded for the user.
bool MeetSendRecord(Database& db, TSendRecord& record, RMeeting* meeting, int flags, qint64 keepSince,
    QString* error);

// On the windows' thread, at the start of the program: the record of the
// connection's database is opened and met; what the user must know (a
// record that cannot be read, with the way out; one of another database;
// ads the site has that the database lacks; kept marks of changed ads) is
// told; the ad ids the site has are kept from new ads (ReserveAdIds).
// lostTold: the ads lost by a restore were already named.
void MeetSendRecordAtStart(Database& db, bool lostTold);

// The message of a record that cannot be read: the file, why, and what it
// stops.
QString UnreadableRecordText(const QString& path, const QString& why);
// The question that sets such a file aside; newPath is where it goes.
QString SetAsideRecordQuestion(const QString& path, const QString& why, const QString& newPath);
// The name a file set aside gets: path + "." + tag + "-YYYYMMDD-HHMMSS",
// made unique.
QString SetAsideName(const QString& path, const QString& tag = QStringLiteral("unread"));
// Opens the record of the database file, on the windows' thread: a record
// that cannot be read is told, with the way out (the yes/no that sets it
// aside, naming the risk; "Нет" is what Enter says). True when the record
// can be read (or was set aside).
bool OfferSetAsideUnreadableRecord(const QString& dbPath);
// The message of a record that belonged to another database.
QString ForeignRecordText(const QString& path, const QString& aside);
// The message naming the ads the site has that the database lacks.
QString LostAdsText(const QVector<RAcceptance>& lost, bool restoring);
// The ads the site has that a copy of the database lacks (for the restore
// offer); none when the record or the copy cannot be read.
QVector<RAcceptance> AdsLostByCopy(const QString& dbPath, const QString& copyPath);
// The message of a record that cannot be read or written just now.
QString RecordUnwritableText(const QString& path, const QString& reason);
// The message of kept marks whose ads were saved since.
QString ChangedSinceKeptText(const QVector<RRecordAd>& ads);

// The seconds since 1970 from which acceptances are kept: the time the
// oldest daily copy of the database was made, a day more for the clock's
// sake, and never less than eight days back. On the windows' thread (it
// reads local times).
qint64 KeepAcceptancesSince(const QString& dbPath);

// The message of acceptances the database could not take.
QString KeptMarksRefusedText(const QString& reason);

// What a seller knows an ad by: the first filled columns of its section's
// grid, with their captions ("Марка: Toyota, Модель: Camry, ..."). Empty when
// the row cannot be read.
QString AdTitle(Database& db, int section, const QString& id);
// The caption of the section as the gate's lines name it ("Автомобили").
QString SectionAreaCaption(int section);
// The words that name an ad of the record: "Раздел: Автомобили, объявление
// № 5 (Марка: ...)".
QString RecordAdText(const RRecordAd& ad);
// The status line of an ad in doubt that the sending leaves alone.
QString InDoubtSkippedText(const RRecordAd& ad);
// Asks the user, on the windows' thread, whether to post again the new ads
// in doubt of the record of the connection's database ("Нет" is what Enter
// says); the keys ("table/id") of the ads to post again in *resend, those
// left alone in *held. False when there were none to ask about.
bool ConfirmInDoubtAds(Database& db, QSet<QString>* resend, QSet<QString>* held = nullptr);
QString InDoubtQuestion(const QStringList& adLines);
inline QString RecordKey(const QString& table, const QString& id) { return table + QLatin1Char('/') + id; }

} // namespace vx
