#pragma once
// The ad sender: a worker thread that posts every waiting ad of the logged-in
// identity to the gate, one form POST per ad, in three passes (new, changed,
// deleted ads) over the 14 sections, reads the gate's answer and writes the
// outcome (sending state and the ad's number on the site) back into the ad
// rows.
//
// The pieces that need no thread (the row queries, the post of one ad, the
// photo reduction, the write-back) are free functions so that the send
// dialog, the tests and the benchmarks use them directly.
//
// The thread works with bound values on a connection of its own to the
// program's database file, so that what it reads is committed and the marks
// it writes are never part of a transaction of the windows' thread (nor of a
// plug-in's on the program's connection), whose rollback would take them
// back. Everything it shows goes to the send dialog's progress table and
// status list through queued calls; its end reaches the dialog as the event
// TSendEndEvent (type 0x8004), the last thing the thread does.
#include "exchange/UnitMessageList.h"
#include "exchange/UnitServerAnswerParser.h"
#include "platform/Http.h"

#include <QByteArray>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

namespace vx {

class Database;
class Query;
class TSendRecord;
struct RPostOut;
class TSendSummary;

// ---- the pending ads ----

enum class SendPass { Add, Update, Del };

// The test of a pass on a row: "(LOCAL_PARAM = "add")" and the like.
QString PassTest(SendPass pass);
// The condition of a pass, appended after " (LOCAL_VALUE=0 ) ".
QString PassCondition(SendPass pass);
// The rows of a section that wait in a pass, for one identity (bind 1).
QString PendingRowSql(int section, SendPass pass);
// One row of a section that waits in a pass, by its id (bind 2) for one
// identity (bind 1).
QString PendingRowByIdSql(int section, SendPass pass);
// The rows of an ad table that wait in any pass, for one identity (bind 1):
// columns "section" (the section whose rows the row is among, -1 for none),
// "local_param" and "photo". Empty for a table of no section.
QString PendingTallySql(const QString& table);
// The photo names of a stored list: split at ";" and blanks.
QStringList PhotoNames(const QString& photoList);

// ---- the site areas of the gate's answer ----

// The caption of an area ("auto" -> "Автомобили"), case ignored; empty when
// unknown, and for the half-cut and constructor-set areas, which have a table
// but no caption.
QString AreaCaption(const QString& area);
// The ad table of an area ("half" -> "halfbase"); empty when unknown.
QString AreaTable(const QString& area);
// The ad tables of the areas, each once.
const QStringList& AdTables();
// The caption of the first area of an ad table that has one.
QString AreaCaptionOfTable(const QString& table);
// The caption of a section as the progress status shows it: its chapter's
// description, or the volume's name when that is blank.
QString SectionCaption(int section);

// ---- the post of one ad ----

struct RSendHead {
    QString ProgramId;   // the logged-in identity
    QString UserName;    // CurUserName
    QString Lname;       // CurUserLName
    QString Lang;        // "RU"
    QString VersionName; // "VO 3.2.8"
    QString VersionInfo; // the build date, "dd.mm.yy"
};

// Tested before every map entry and every photo; true stops the building.
using StopTest = std::function<bool()>;

// "DATA_TRANS_START=1&USER=...&VERSION=..." (ANSI bytes).
QByteArray PostHead(const RSendHead& head);
// "&KEY=value" for every entry of the section's gate map, the values read
// from the row and percent-encoded; the car-audio options from the database.
// Throws when the row lacks a mapped column.
QByteArray PostFields(int section, const Query& row, Database& db, const StopTest& stop = {});
// Whether an ad with that action and photo list carries its photos.
bool CarriesPhotos(const QString& localParam, const QString& photoList);
// A photo file's JPEG bytes as they are posted: photos wider than 1024 pixels
// redrawn 800 pixels wide; empty when the bytes are no loadable JPEG.
QByteArray ScaleJpeg(const QByteArray& jpeg);
// Base64 in MIME lines (EncodePhotoStream), with every "+" written as "%2B"
// so that the gate's form decoding keeps it.
QByteArray EncodePhotoText(const QByteArray& jpeg);
// "&FOTO[]=..." for every photo of the list found in the section's folder.
QByteArray PostPhotos(int section, const QString& photoList, int* count, const StopTest& stop = {});

struct RNoticePost {
    QString Id;        // the ad's local id
    QByteArray Body;   // the whole request body
    int PhotoCount = 0;
};
// The complete post of the row (head, fields, photos as the action allows).
RNoticePost BuildNoticePost(const RSendHead& head, int section, const Query& row, Database& db,
    const StopTest& stop = {});

// ---- the gate's answer ----

// Writes the "main" messages of the table of the ad just posted into their
// rows: local_value and id_tnv, by the message's invnn (bound values), all of
// them in one transaction. Messages with the result "ERROR" write nothing.
// The posted ad is marked only while its row is still what was posted (a row
// changed since gets its site number and waits to send the change); the
// others as their rows stand. Returns the number of rows marked as sent.
// Every acceptance is first noted in the record, when given (SendRecord.h),
// and the database notes with the marks that it took it. Marks that cannot
// be written at once (another connection holding its lock longer than this
// one waits) are tried while they are refused as busy, MarkAttempts times in
// all; marks still refused stay in the record, on the disk, to be written
// when the record next meets the database, and failure, when given, receives
// KeptMarkText of the ad (or UnsavedMarkText when the record could not keep
// them either); it is empty when every mark was stored.
constexpr int MarkAttempts = 3;
int WriteBackAnswer(Database& db, const TServerMessages& answer, const QString& postedTable,
    QString* failure = nullptr, const RPostOut* posted = nullptr, TSendRecord* record = nullptr);
// What an SQLite error that stops the sending means for the user and what to
// do, the engine's own words after it in brackets.
QString SqlStopReason(int code, const QString& raw);
// The status line of an ad the gate took whose mark could not be stored.
QString UnsavedMarkText(const QString& invnn, const QString& reason);
// The status line of an ad the gate took whose mark is kept to be written
// before the next post.
QString KeptMarkText(const QString& invnn, int code, const QString& raw);
// The status line of a sending that cannot write to the database.
QString DatabaseRefusedText(int code, const QString& raw);
// The status line of a sending whose own connection to the database cannot
// be opened, from the refusal the opening gave (empty: none).
QString OpenRefusedText(const QString& error);
// The status line of a sending whose record cannot be written.
QString RecordRefusedText(const QString& path, const QString& reason);
// The status text of a gate message: "main" messages name their area and ad.
QString GateMessageText(const TServerMessage& message);
// How many messages of one answer get a status line each; the rest are
// counted in one more line (HiddenGateMessagesText), so that a huge answer
// does not flood the status list.
constexpr int ShownGateMessages = 300;
QString HiddenGateMessagesText(int hidden);

// ---- the thread ----

// The end of the sending, posted to BillingForm.
class TSendEndEvent : public QEvent {
public:
    static constexpr int EventType = 0x8004;
    TSendEndEvent() : QEvent(QEvent::Type(EventType)) {}
    int wParam = 2;
    int lParam = 0;
};

class TSendNotice : public QThread {
    Q_OBJECT
public:
    explicit TSendNotice(QObject* parent = nullptr);
    ~TSendNotice() override;

    QPointer<QObject> BillingForm;
    bool DoWriteToLog = true;
    QPointer<TSendSummary> SendSummary;
    QPointer<TMessagesList> MessagesList;
    QString VersionName, VersionInfo, Lang, UserName, Lname;
    QString ProgramId; // the identity whose ads are sent
    QString NoPartsUrl;
    QString ActualUrl, PartsUrl; // kept for the creator
    bool SendNew = true;
    // The program's connection: the thread opens one of its own to its file.
    Database* SqliteDBInt = nullptr;
    // How long a statement of the thread waits for a lock that another
    // connection holds (a save of the windows' thread, a plug-in's
    // transaction) before it is refused.
    int DbWaitMs = 10000;
    // Deletes the object once the thread has ended.
    bool FreeOnTerminate = false;

    // After a stop, the request under way may still complete for this long;
    // then it is cut and its ad keeps waiting, as with no answer at all.
    int StopGraceMs = 10000;

    // The ads in doubt (RecordKey) that the user said to post again; the
    // others are left alone and named in the status list.
    QSet<QString> Resend;

    // Replaces the gate POST (tests): url, body, answer; false = no exchange.
    std::function<bool(const QString&, const QByteArray&, QByteArray*)> PostHook;

    // Starts the thread.
    void Resume();
    // Asks the thread to stop after the current request (which gets
    // StopGraceMs more to complete); a thread that was never started posts
    // its end event at once.
    void Terminate();
    bool Stopped() const { return m_stop.load(); }

protected:
    void run() override;

private:
    void SendPass(vx::SendPass pass);
    int HTTPSend(const QByteArray& body, int attempt, const RPostOut& post);
    // Posts the waiting row of the section with that id, as it reads now.
    void SendRow(vx::SendPass pass, int section, const QString& id);
    // The state of the ad's post (0 sent, 1 not, 2 stop the sending), or
    // RetryRequest when the request is to be made again.
    static constexpr int RetryRequest = -1;
    int ProcessAnswer(QByteArray answer, int attempt, const RPostOut& post);
    bool post(const QString& url, const QByteArray& body, QByteArray* answer);
    void StatusLine(const QString& type, const QString& text);
    void ShowGateMessages(const TServerMessages& messages);
    void ShowGateMessage(const TServerMessage& message);
    void SetStatus(const QString& text);
    void Count(vx::SendPass pass, int photos);
    void WriteLog(const QString& text);
    void PostEndMessage();

    // Opens the thread's own connection; false (with a status line) when the
    // database cannot be had.
    bool OpenDatabase();
    // Meets the record of the sending with the database: the acceptances
    // the database has not taken are written first; otherwise a status line
    // and the sending stops.
    bool MeetRecord();
    // Whether the database takes a write now (within DbWaitMs); otherwise a
    // status line and the sending stops.
    bool DatabaseWritable();

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_started{false};
    QString m_dbPath;                // the file of the program's connection
    std::unique_ptr<Database> m_db;  // the thread's own connection, while run() goes
    std::atomic<bool> m_endPosted{false};
    std::unique_ptr<TSendRecord> m_record; // opened by Resume, on the windows' thread
    QString m_recordRefused;               // why it could not be opened
    QSet<QString> m_held;                  // new ads in doubt left alone (RecordKey)
    qint64 m_keepSince = 0;                // acceptances older than this go from the record
    bool m_requestSent = false;  // the last request went out, answered or not
    http::Proxy m_proxy;
};

} // namespace vx
