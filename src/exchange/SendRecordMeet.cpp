// The record of the sending meeting the database: the marks written into
// the rows, the ads in doubt, the ads the site has that the database lacks,
// and what the user is told of them.
#include "exchange/SendRecord.h"

#include "exchange/UnitSendNotice.h"
#include "exchange/UnitServerAnswerParser.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Users.h"
#include "platform/DurableFile.h"
#include "sections/Backups.h"
#include "sections/Catalogue.h"
#include "sections/ColumnDescriptors.h"
#include "sections/DM.h"
#include "sections/Records.h"
#include "sections/ReserveUnit.h"
#include "sections/SData2.h"
#include "sections/SectionSql.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>

namespace vx {

QVector<RSentMark> MarksOfAnswer(const TServerMessages& answer, const QString& postedTable)
{
    QVector<RSentMark> marks;
    for (int i = 0; i < answer.MessagesCount(); ++i) {
        const TServerMessage& m = *answer.GetMessage(i);
        if (m.Group().Id() != QLatin1String("main"))
            continue;
        // A refused ad keeps waiting.
        if (m.Result().trimmed().toUpper() == QLatin1String("ERROR"))
            continue;
        const QString table = AreaTable(m.Group().Area());
        // Only the table of the ad just posted: another table may hold an
        // unrelated ad under the same id.
        if (table.isEmpty() || table.compare(postedTable, Qt::CaseInsensitive) != 0)
            continue;
        RSentMark mark;
        mark.table = table;
        mark.id = m.Invnn();
        mark.deletion = m.Action() == QLatin1String("del");
        mark.value = mark.deletion || !m.Item_id().trimmed().isEmpty() ? QStringLiteral("1") : QStringLiteral("2");
        if (!mark.deletion)
            mark.siteId = m.Item_id();
        marks << mark;
    }
    return marks;
}

// The record is read back as data, never as SQL: only the tables of the
// site's areas are ever put into a statement.
bool MarkableTable(const QString& table) { return !table.isEmpty() && AdTables().contains(table); }

namespace {

// The fingerprint of the row's columns from the first one on: the SHA-1 of
// each column's name, kind, length and value one after another, hashed at
// once.
QByteArray fingerprintOf(const Rows& rows, int r, int first = 0)
{
    QByteArray all;
    all.reserve(4096);
    for (int c = first; c < rows.columns.size(); ++c) {
        const QByteArray name = rows.columns[c].toLower().toUtf8();
        if (name == "local_value" || name == "id_tnv")
            continue;
        const QVariant& v = rows.data[r][c];
        all += name;
        QByteArray value;
        char kind = 'n';
        if (v.isValid() && !v.isNull()) {
            switch (v.typeId()) {
            case QMetaType::QByteArray: kind = 'b'; value = v.toByteArray(); break;
            case QMetaType::Double: kind = 'r'; value = QByteArray::number(v.toDouble(), 'g', 17); break;
            case QMetaType::LongLong:
            case QMetaType::Int: kind = 'i'; value = QByteArray::number(v.toLongLong()); break;
            default: kind = 't'; value = v.toString().toUtf8(); break;
            }
        }
        all += kind;
        all += QByteArray::number(value.size());
        all += ':';
        all += value;
    }
    return QCryptographicHash::hash(all, QCryptographicHash::Sha1).toHex();
}

// The day number a row was last saved at (its datein), 0 when unknown.
double savedDay(const Rows& rows)
{
    const int c = rows.columnIndex(QStringLiteral("datein"));
    if (c < 0)
        return 0;
    bool ok = false;
    const double day = Field(rows.data.first()[c]).asString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? day : 0;
}

const QString SeqName = QStringLiteral("send_seq");
const QString IdentityName = QStringLiteral("send_record");
const QString FlushName = QStringLiteral("send_flushed");

QString defValue(Database& db, const QString& name)
{
    const auto rows = db.select(QStringLiteral("SELECT value_ FROM def WHERE name = ? ORDER BY id LIMIT 1"), {name});
    return rows->data.isEmpty() ? QString() : Field(rows->data.first()[0]).asString();
}

void setDefValue(Database& db, const QString& name, const QVariant& value)
{
    if (db.exec(QStringLiteral("UPDATE def SET value_ = ? WHERE name = ?"), {value, name}) == 0)
        db.exec(QStringLiteral("INSERT INTO def (name, value_) VALUES (?, ?)"), {name, value});
}

} // namespace

QByteArray RowFingerprint(Database& db, const QString& table, const QString& id)
{
    if (!MarkableTable(table))
        return QByteArray();
    const auto rows = db.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {id});
    return rows->data.isEmpty() ? QByteArray() : fingerprintOf(*rows, 0);
}

QByteArray RowFingerprintAtEnd(Database& db, const QString& table, const Rows& rows, int r)
{
    if (!MarkableTable(table) || r < 0 || r >= rows.data.size())
        return QByteArray();
    // The names of the table's columns, read without a row.
    const QStringList own = db.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 0"))->columns;
    const int first = int(rows.columns.size() - own.size());
    if (own.isEmpty() || first < 0)
        return QByteArray();
    for (int c = 0; c < own.size(); ++c) {
        const QString& name = rows.columns[first + c];
        if (name != own[c] && name.compare(own[c], Qt::CaseInsensitive) != 0)
            return QByteArray();
    }
    return fingerprintOf(rows, r, first);
}

qint64 DatabaseSendSeq(Database& db) { return defValue(db, SeqName).toLongLong(); }

QString DatabaseRecordIdentity(Database& db) { return defValue(db, IdentityName); }

QVector<MarkOutcome> WriteSentMarks(Database& db, QVector<RSentMark>& marks, const RTaken& taken, bool onlyExact)
{
    QVector<MarkOutcome> outcomes(marks.size(), MarkOutcome::Missing);
    if (marks.isEmpty() && taken.seq <= 0)
        return outcomes;
    DbSavepoint all(db);
    for (qsizetype i = 0; i < marks.size(); ++i) {
        RSentMark& m = marks[i];
        if (!MarkableTable(m.table))
            continue;
        const auto rows = db.select(QStringLiteral("SELECT * FROM ") + m.table + QStringLiteral(" WHERE id = ?"), {m.id});
        if (rows->data.isEmpty())
            continue;
        outcomes[i] = MarkOutcome::Untouched;
        const QByteArray now = fingerprintOf(*rows, 0);
        bool exact = true;
        if (!m.fingerprint.isEmpty())
            exact = now == m.fingerprint;
        else if (m.keptDay > 0)
            exact = savedDay(*rows) <= m.keptDay; // not saved since the mark was kept
        else
            m.fingerprint = now;
        if (exact) {
            if (m.deletion)
                db.exec(QStringLiteral("UPDATE ") + m.table + QStringLiteral(" SET local_value = ? WHERE id = ?"),
                    {m.value, m.id});
            else
                db.exec(QStringLiteral("UPDATE ") + m.table
                        + QStringLiteral(" SET local_value = ?, id_tnv = ? WHERE id = ?"),
                    {m.value, m.siteId, m.id});
            outcomes[i] = MarkOutcome::Marked;
            continue;
        }
        // Changed since it was posted: the site has the ad, so the row gets
        // its number, and a new ad becomes a change (with its photos) that
        // the next sending posts. A row that no longer waits is left alone.
        const int lv = rows->columnIndex(QStringLiteral("local_value"));
        if (onlyExact || m.deletion || lv < 0 || Field(rows->data.first()[lv]).asString() != QLatin1String("0"))
            continue;
        db.exec(QStringLiteral("UPDATE ") + m.table
                + QStringLiteral(" SET id_tnv = ?, local_param = CASE WHEN local_param = 'add' THEN 'update_photo' "
                                 "ELSE local_param END WHERE id = ?"),
            {m.siteId, m.id});
        outcomes[i] = MarkOutcome::Changed;
    }
    // What the database took goes with its marks, in the same transaction.
    if (taken.seq > DatabaseSendSeq(db))
        setDefValue(db, SeqName, taken.seq);
    if (!taken.record.isEmpty() && DatabaseRecordIdentity(db).isEmpty())
        setDefValue(db, IdentityName, taken.record);
    all.commit();
    return outcomes;
}

namespace {

// Every commit of the database's file made so far, by any connection, is on
// the disk when this returns: a flushed commit of a change flushes the whole
// log.
void flushDatabase(Database& db)
{
    const QString was = db.select(QStringLiteral("PRAGMA synchronous"))->data.value(0).value(0).toString();
    db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    try {
        DbSavepoint tx(db);
        setDefValue(db, FlushName, defValue(db, FlushName).toLongLong() + 1);
        tx.commit();
    } catch (...) {
        db.exec(QStringLiteral("PRAGMA synchronous = ") + was);
        throw;
    }
    db.exec(QStringLiteral("PRAGMA synchronous = ") + was);
}

// The database takes the record's identity, unless another connection is
// writing: then it takes it with its first marks. Once taken, the record
// notes at once that a database has it: a record whose sending is cut short
// before it meets the database again is never taken for its own by a
// database without the identity.
void takeIdentity(Database& db, TSendRecord& record)
{
    const int wait = db.busyWait();
    db.setBusyWait(0);
    bool taken = false;
    try {
        DbSavepoint tx(db);
        setDefValue(db, IdentityName, record.Identity());
        tx.commit();
        taken = true;
    } catch (const SqlError& e) {
        const int primary = e.code() & 0xFF;
        if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) {
            db.setBusyWait(wait);
            throw;
        }
    }
    db.setBusyWait(wait);
    if (taken)
        record.NoteSeenTaken();
}

bool waits(Database& db, const QString& table, const QString& id, bool* exists)
{
    const auto rows = db.select(QStringLiteral("SELECT local_value FROM ") + table + QStringLiteral(" WHERE id = ?"), {id});
    *exists = !rows->data.isEmpty();
    return *exists && Field(rows->data.first()[0]).asString() == QLatin1String("0");
}

// A record found beside the database that belongs to another: set aside, and
// a new one begun in its place.
bool setAsideForeign(TSendRecord& record, RMeeting* meeting, QString* error)
{
    QString aside, why;
    if (!record.SetAside(QStringLiteral("other"), &aside, &why) || !record.Open(&why)) {
        meeting->recordRefused = true;
        if (error)
            *error = RecordUnwritableText(record.path(), why);
        return false;
    }
    meeting->foreignAside = aside;
    return true;
}

} // namespace

bool MeetSendRecord(Database& db, TSendRecord& record, RMeeting* meeting, int flags, qint64 keepSince, QString* error)
{
    // Inside a transaction of someone else's, the marks would go with its
    // rollback.
    if (db.handle() && !sqlite3_get_autocommit(db.handle())) {
        if (error)
            *error = KeptMarksRefusedText(QStringLiteral("база данных занята незавершенной записью"));
        return false;
    }
    RMeeting own;
    if (!meeting)
        meeting = &own;
    try {
        QString identity = DatabaseRecordIdentity(db);
        QString recorded = record.Identity();
        if (!identity.isEmpty() && identity == recorded && !record.SeenTaken())
            record.NoteSeenTaken();
        // A database without the identity of a record that a database has
        // taken (a copy made before, by this version or an earlier one)
        // proves itself by a row exactly as the record says it was posted;
        // otherwise the record is another database's.
        const bool proving = identity.isEmpty() && !recorded.isEmpty() && record.SeenTaken();
        if (!identity.isEmpty() && !recorded.isEmpty() && identity != recorded) {
            if (!setAsideForeign(record, meeting, error))
                return false;
            recorded.clear();
        }
        // A new record takes the database's identity, or a new one. The
        // database takes it before a sending posts anything (a start writes
        // nothing into a database it need not), else with its first marks.
        if (recorded.isEmpty()) {
            record.Bind(identity.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : identity);
            if (!identity.isEmpty())
                record.NoteSeenTaken();
        }
        if (identity.isEmpty() && !proving && (flags & MeetAtSending))
            takeIdentity(db, record);

        const qint64 taken = DatabaseSendSeq(db);
        record.NumberAfter(taken);
        const QVector<RAcceptance> after = record.AcceptancesAfter(taken);
        if (!after.isEmpty()) {
            QVector<RSentMark> marks;
            for (const RAcceptance& a : after)
                marks << a.mark;
            QVector<MarkOutcome> outcomes;
            if (proving) {
                QVector<RSentMark> trial = marks;
                outcomes = WriteSentMarks(db, trial, {}, true);
                if (std::find(outcomes.begin(), outcomes.end(), MarkOutcome::Marked) == outcomes.end()) {
                    if (!setAsideForeign(record, meeting, error))
                        return false;
                    record.Bind(QUuid::createUuid().toString(QUuid::WithoutBraces));
                    if (flags & MeetAtSending)
                        takeIdentity(db, record);
                    marks.clear();
                }
            }
            if (!marks.isEmpty()) {
                outcomes = WriteSentMarks(db, marks, record.Taken(after.last().seq));
                record.NoteTaken();
                for (qsizetype i = 0; i < after.size(); ++i) {
                    if (outcomes[i] == MarkOutcome::Missing && !after[i].mark.deletion)
                        meeting->lost << after[i];
                    else if (outcomes[i] == MarkOutcome::Changed && after[i].mark.keptDay > 0)
                        meeting->changedSinceKept << after[i].ad;
                }
            }
        }

        // The posts going out: one whose ad took its mark, or no longer
        // waits, is settled once the database's state is on the disk; a new
        // ad that still waits stays in doubt.
        QVector<RPostOut> settled;
        for (const RPostOut& p : record.InDoubt()) {
            bool exists = false;
            if (!waits(db, p.ad.table, p.ad.id, &exists))
                settled << p;
            else if (p.newAd())
                meeting->inDoubt << p;
        }
        const bool dropping = (flags & MeetAtSending) && record.HasOld(keepSince, DatabaseSendSeq(db));
        if (!settled.isEmpty() || dropping)
            flushDatabase(db);
        QString why;
        for (const RPostOut& p : settled)
            if (!record.NoteSettled(p.ad.table, p.ad.id, &why))
                throw RecordError(why);
        if (dropping && !record.DropOld(keepSince, DatabaseSendSeq(db), &why))
            throw RecordError(why);
    } catch (const RecordError& e) {
        meeting->recordRefused = true;
        if (error)
            *error = RecordUnwritableText(record.path(), e.reason());
        return false;
    } catch (const SqlError& e) {
        if (error)
            *error = KeptMarksRefusedText(SqlStopReason(e.code(), e.reason()));
        return false;
    }
    return true;
}

QString RecordUnwritableText(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удается прочитать или записать файл отметок об отправке объявлений %1 (%2)")
        .arg(QDir::toNativeSeparators(path), reason);
}

// ---- what the user is told ----

namespace {
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// At most this many ads are named in one message; the rest are counted.
constexpr int NamedAds = 30;

QString adLines(const QStringList& lines)
{
    QStringList out = lines.mid(0, NamedAds);
    if (lines.size() > NamedAds)
        out << QStringLiteral("и еще %1").arg(lines.size() - NamedAds);
    return out.join(QStringLiteral("\r\n"));
}
} // namespace

QString UnreadableRecordText(const QString& path, const QString& why)
{
    return QStringLiteral("Не удается прочитать файл отметок об отправке объявлений %1: %2.\r\n"
                          "Пока он не прочитан, объявления не передаются: в нем записаны объявления, которые сервер "
                          "уже принял, и те, передача которых могла не завершиться.")
        .arg(shown(path), why);
}

QString SetAsideRecordQuestion(const QString& path, const QString& why, const QString& newPath)
{
    return UnreadableRecordText(path, why)
        + QStringLiteral("\r\nОтложить этот файл под именем %1 и продолжить работу с передачей объявлений?\r\n"
                         "Объявления, отметки о которых были в нем, могут быть размещены на сайте повторно: после "
                         "передачи проверьте свои объявления на сайте.")
              .arg(shown(newPath));
}

namespace {
// Opens the record of the database file; one that cannot be read is told,
// with the yes/no that sets it aside. Null when it stays unread.
std::unique_ptr<TSendRecord> openOrOffer(const QString& dbPath)
{
    auto record = std::make_unique<TSendRecord>(dbPath);
    QString why;
    if (record->Open(&why))
        return record;
    const QString path = record->path();
    // None there, and none can be made (a folder the user may not write):
    // nothing to set aside; a sending says why it cannot go.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return nullptr;
    const QString aside = SetAsideName(path);
    if (SkinMessageDlg(SetAsideRecordQuestion(path, why, aside), ftConfirmation, {bYes, bNo}, bNo) != mrYes)
        return nullptr;
    QString error;
    if (!MoveFileDurably(path, aside, &error)) {
        SkinMessageDlg(QStringLiteral("Не удалось переименовать файл %1 в %2: %3").arg(shown(path), shown(aside), error),
            ftError, {bOK});
        return nullptr;
    }
    QFile::remove(path + QStringLiteral("-shm"));
    if (QFileInfo::exists(path + QStringLiteral("-wal")))
        MoveFileDurably(path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"), nullptr);
    if (!record->Open(&why)) {
        SkinMessageDlg(UnreadableRecordText(path, why), ftError, {bOK});
        return nullptr;
    }
    return record;
}
} // namespace

bool OfferSetAsideUnreadableRecord(const QString& dbPath)
{
    return dbPath.isEmpty() || openOrOffer(dbPath) != nullptr;
}

QString ForeignRecordText(const QString& path, const QString& aside)
{
    return QStringLiteral("Файл отметок об отправке объявлений %1 относится к другой базе данных, а не к этой. "
                          "Его отметки не применены: он сохранен как %2, и для этой базы данных начат новый файл.")
        .arg(shown(path), shown(aside));
}

QString LostAdsText(const QVector<RAcceptance>& lost, bool restoring)
{
    QStringList lines;
    for (const RAcceptance& a : lost) {
        QString line = RecordAdText(a.ad);
        const QString number = QStringLiteral(", номер на сайте ") + a.mark.siteId;
        const qsizetype title = line.indexOf(QStringLiteral(" ("));
        line.insert(title < 0 ? line.size() : title, a.mark.siteId.isEmpty() ? QString() : number);
        lines << line;
    }
    const QString head = restoring
        ? QStringLiteral("На сайте есть объявления, которых нет в этой копии: они отправлены после того, как она "
                         "была сделана. После восстановления их не будет в программе, но на сайте они останутся:\r\n")
        : QStringLiteral("В базе данных нет объявлений, которые уже есть на сайте: вероятно, она восстановлена из "
                         "копии или заменена другим файлом. В программе этих объявлений нет, но на сайте они "
                         "остались:\r\n");
    return head + adLines(lines)
        + QStringLiteral("\r\nНомера этих объявлений не будут даны новым объявлениям. Удалите их на сайте или добавьте "
                         "в программу заново.");
}

QString ChangedSinceKeptText(const QVector<RRecordAd>& ads)
{
    QStringList lines;
    for (const RRecordAd& ad : ads)
        lines << RecordAdText(ad);
    return QStringLiteral("Эти объявления уже есть на сайте, но после их отправки они были изменены:\r\n")
        + adLines(lines) + QStringLiteral("\r\nИзменения будут отправлены на сайт при следующей передаче.");
}

QVector<RAcceptance> AdsLostByCopy(const QString& dbPath, const QString& copyPath)
{
    QVector<RAcceptance> lost;
    if (!QFileInfo::exists(TSendRecord::PathOf(dbPath)))
        return lost;
    TSendRecord record(dbPath);
    QString why;
    Database copy(Database::Use::OneThread);
    if (!record.Open(&why) || !copy.open(copyPath, &why))
        return lost;
    try {
        // Only the record of the copy's own database says what it lacks.
        const QString identity = DatabaseRecordIdentity(copy);
        if (!identity.isEmpty() && identity != record.Identity())
            return lost;
        QHash<QString, QSet<qint64>> ids;
        for (const QString& table : AdTables()) {
            QSet<qint64>& set = ids[table];
            RowReader rows(copy, QStringLiteral("SELECT id FROM ") + table);
            while (rows.next())
                set.insert(rows.value(0).toLongLong());
        }
        for (const RAcceptance& a : record.AdsOnSite())
            if (!ids.value(a.ad.table).contains(a.ad.id.toLongLong()))
                lost << a;
    } catch (const std::exception&) {
        lost.clear();
    }
    return lost;
}

void MeetSendRecordAtStart(Database& db, bool lostTold)
{
    const QString path = db.fileName();
    if (path.isEmpty())
        return;
    const std::unique_ptr<TSendRecord> record = openOrOffer(path);
    if (!record)
        return;
    RMeeting meeting;
    QString error;
    if (!MeetSendRecord(db, *record, &meeting, 0, 0, &error)) {
        WriteToLogSQ(error);
        SkinMessageDlg(error
                + (meeting.recordRefused ? QStringLiteral(".\r\nПока он не записывается, объявления не передаются.")
                                         : QStringLiteral(".\r\nОни будут записаны перед следующей передачей объявлений.")),
            ftWarning, {bOK});
    }
    // A new ad never takes the id of one the site has.
    try {
        for (const QString& table : AdTables())
            ReserveAdIds(path, table, record->HighestId(table));
    } catch (const RecordError&) {
    }
    if (!meeting.foreignAside.isEmpty())
        SkinMessageDlg(ForeignRecordText(record->path(), meeting.foreignAside), ftWarning, {bOK});
    if (!meeting.lost.isEmpty() && !lostTold)
        SkinMessageDlg(LostAdsText(meeting.lost, false), ftWarning, {bOK});
    if (!meeting.changedSinceKept.isEmpty())
        SkinMessageDlg(ChangedSinceKeptText(meeting.changedSinceKept), ftInformation, {bOK});
}

qint64 KeepAcceptancesSince(const QString& dbPath)
{
    constexpr qint64 Day = 24 * 3600;
    qint64 since = QDateTime::currentSecsSinceEpoch() - 8 * Day;
    for (const BackupCopy& copy : DatabaseBackups(dbPath).list()) {
        qint64 made = copy.made.isValid() ? copy.made.toSecsSinceEpoch() : since;
        const QDateTime modified = QFileInfo(copy.path).lastModified();
        if (modified.isValid())
            made = std::min(made, modified.toSecsSinceEpoch());
        since = std::min(since, made - Day);
    }
    return since;
}

QString KeptMarksRefusedText(const QString& reason)
{
    return QStringLiteral("Отметки об отправке объявлений, принятых сервером ранее, не записаны в базу данных: ")
        + reason;
}

// ---- naming an ad ----

QString AdTitle(Database& db, int section, const QString& id)
{
    if (section < 0 || section >= SectionCount || SelectLists[section].isEmpty())
        return QString();
    static const QStringList skipped{QStringLiteral("id"), QStringLiteral("id_tnv"), QStringLiteral("vxnum"),
        QStringLiteral("local_value"), QStringLiteral("local_param"), QStringLiteral("photo"),
        QStringLiteral("saled"), QStringLiteral("id_user"), QStringLiteral("origcode"), QStringLiteral("video_url")};
    std::shared_ptr<Rows> rows;
    try {
        rows = db.select(SelectLists[section].value(GridSelect) + QStringLiteral(" WHERE ")
                + WhereLists[section].value(SectionWhere) + QStringLiteral(" bs.id = ?"),
            {id});
    } catch (const std::exception&) {
        return QString();
    }
    if (rows->data.isEmpty())
        return QString();
    QStringList parts;
    const QVector<RConvert>& columns = ColumnConverts[section];
    for (int c = 0; c < columns.size() && c < ColumnCaptions[section].size() && parts.size() < 4; ++c) {
        QString name = columns[c].DestField;
        if (name.startsWith(QLatin1Char('!')))
            name = columns[c].DestFieldRealName;
        if (name.isEmpty() || skipped.contains(name.toLower()))
            continue;
        const int f = rows->columnIndex(name);
        if (f < 0)
            continue;
        const QString value = UnicodeToStr(Field(rows->data.first()[f]).asString()).trimmed();
        if (value.isEmpty() || value == QLatin1String("0"))
            continue;
        parts << ColumnCaptions[section][c].trimmed() + QStringLiteral(": ") + value;
    }
    return parts.join(QStringLiteral(", "));
}

QString SectionAreaCaption(int section)
{
    if (section < 0 || section >= SectionCount)
        return QString();
    QString key = SectionKeys[section];
    if (key == QLatin1String("tyrewheel"))
        key = QStringLiteral("tyre_wheel");
    QString caption = AreaCaption(key);
    if (caption.isEmpty()) {
        caption = SectionCaption(section).trimmed();
        if (!caption.isEmpty())
            caption[0] = caption[0].toUpper();
    }
    return caption;
}

QString RecordAdText(const RRecordAd& ad)
{
    QString caption = SectionAreaCaption(ad.section);
    if (caption.isEmpty())
        caption = AreaCaptionOfTable(ad.table);
    QString text = caption.isEmpty() ? QString() : QStringLiteral("Раздел: ") + caption + QStringLiteral(", ");
    text += (text.isEmpty() ? QStringLiteral("Объявление № ") : QStringLiteral("объявление № ")) + ad.id;
    if (!ad.title.isEmpty())
        text += QStringLiteral(" (") + ad.title + QLatin1Char(')');
    return text;
}

QString InDoubtSkippedText(const RRecordAd& ad)
{
    return RecordAdText(ad)
        + QStringLiteral(": прошлая передача этого объявления прервалась до ответа сервера, и оно могло уже "
                         "появиться на сайте. Оно не отправлено: проверьте его на сайте; повторно оно будет "
                         "отправлено только с вашего согласия.");
}

QString InDoubtQuestion(const QStringList& adLines)
{
    return QStringLiteral("Передача этих новых объявлений прервалась до ответа сервера, и они могли уже появиться на "
                          "сайте:\r\n")
        + adLines.join(QStringLiteral("\r\n"))
        + QStringLiteral("\r\nПроверьте на сайте, есть ли они там. Отправить их еще раз? Объявление, которое уже "
                         "есть на сайте, будет размещено повторно.");
}

bool ConfirmInDoubtAds(Database& db, QSet<QString>* resend, QSet<QString>* held)
{
    resend->clear();
    if (held)
        held->clear();
    const QString path = db.fileName();
    if (path.isEmpty() || !QFileInfo::exists(TSendRecord::PathOf(path)))
        return false;
    TSendRecord record(path);
    QString why;
    if (!record.Open(&why))
        return false;
    QStringList lines, keys;
    try {
        for (const RPostOut& p : record.InDoubt()) {
            // Only a new ad that still waits would be posted twice.
            bool exists = false;
            if (!p.newAd() || !waits(db, p.ad.table, p.ad.id, &exists))
                continue;
            RRecordAd ad = p.ad;
            if (ad.title.isEmpty())
                ad.title = AdTitle(db, ad.section, ad.id);
            lines << RecordAdText(ad);
            keys << RecordKey(ad.table, ad.id);
        }
    } catch (const std::exception&) {
        return false;
    }
    if (lines.isEmpty())
        return false;
    const QSet<QString> all(keys.begin(), keys.end());
    if (SkinMessageDlg(InDoubtQuestion(lines), ftConfirmation, {bYes, bNo}, bNo) == mrYes)
        *resend = all;
    else if (held)
        *held = all;
    return true;
}

} // namespace vx
