#include "exchange/SendRecord.h"

#include "exchange/UnitSendNotice.h"
#include "exchange/UnitServerAnswerParser.h"
#include "mainwindow/MyDialogs.h"
#include "platform/Clock.h"
#include "platform/DurableFile.h"
#include "sections/Backups.h"
#include "sections/ColumnDescriptors.h"
#include "sections/DM.h"
#include "sections/ReserveUnit.h"
#include "sections/SData2.h"
#include "sections/SectionSql.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool MarkableTable(const QString& table)
{
    // The file is read back as data, never as SQL: only these names are
    // ever put into a statement.
    for (const char* area : {"auto", "hlam", "moto", "motoparts", "power", "powerparts", "water", "tuning", "sound",
             "tyre", "half", "constr"})
        if (AreaTable(QString::fromLatin1(area)) == table)
            return true;
    return false;
}

namespace {

// A fingerprint no row has: the marks kept by earlier versions were kept
// without one, and a row is never taken to be what they posted.
const QByteArray UnknownFingerprint = QByteArrayLiteral("-");

QByteArray fingerprintOf(const Rows& rows, int r)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int c = 0; c < rows.columns.size(); ++c) {
        const QString& name = rows.columns[c];
        if (name.compare(QLatin1String("local_value"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("id_tnv"), Qt::CaseInsensitive) == 0)
            continue;
        const QVariant& v = rows.data[r][c];
        hash.addData(name.toLower().toUtf8());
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
        hash.addData(QByteArrayView(&kind, 1));
        hash.addData(QByteArray::number(value.size()) + ':');
        hash.addData(value);
    }
    return hash.result().toHex();
}

} // namespace

QByteArray RowFingerprint(Database& db, const QString& table, const QString& id)
{
    if (!MarkableTable(table))
        return QByteArray();
    const auto rows = db.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {id});
    return rows->data.isEmpty() ? QByteArray() : fingerprintOf(*rows, 0);
}

QVector<MarkOutcome> WriteSentMarks(Database& db, QVector<RSentMark>& marks)
{
    QVector<MarkOutcome> outcomes(marks.size(), MarkOutcome::Untouched);
    if (marks.isEmpty())
        return outcomes;
    DbSavepoint all(db);
    for (qsizetype i = 0; i < marks.size(); ++i) {
        RSentMark& m = marks[i];
        if (!MarkableTable(m.table))
            continue;
        const auto rows = db.select(QStringLiteral("SELECT * FROM ") + m.table + QStringLiteral(" WHERE id = ?"), {m.id});
        if (rows->data.isEmpty())
            continue;
        const QByteArray now = fingerprintOf(*rows, 0);
        if (m.fingerprint.isEmpty())
            m.fingerprint = now;
        if (now == m.fingerprint) {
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
        if (lv < 0 || Field(rows->data.first()[lv]).asString() != QLatin1String("0"))
            continue;
        if (m.deletion)
            continue;
        db.exec(QStringLiteral("UPDATE ") + m.table
                + QStringLiteral(" SET id_tnv = ?, local_param = CASE WHEN local_param = 'add' THEN 'update_photo' "
                                 "ELSE local_param END WHERE id = ?"),
            {m.siteId, m.id});
        outcomes[i] = MarkOutcome::Changed;
    }
    all.commit();
    return outcomes;
}

// ---- the record ----

namespace {

const QString KindKey = QStringLiteral("k");

QJsonObject markJson(const RSentMark& m)
{
    return QJsonObject{{"t", m.table}, {"i", m.id}, {"v", m.value}, {"n", m.siteId}, {"d", m.deletion},
        {"f", QString::fromLatin1(m.fingerprint)}};
}

QByteArray lineOf(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

// The time of a note, on any thread: read without the time zone, whose
// set-up the C library shares between threads unguarded.
qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

} // namespace

TSendRecord::TSendRecord(QString dbPath)
    : m_db(std::move(dbPath))
{
}

TSendRecord::~TSendRecord() = default;

QString TSendRecord::PathOf(const QString& dbPath) { return dbPath + QStringLiteral("-sent"); }

bool TSendRecord::apply(const QByteArray& line, int* legacy)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    if (o.contains(QStringLiteral("marks"))) {
        // The kept marks of an earlier version: acceptances not yet written.
        const QJsonArray list = o.value(QStringLiteral("marks")).toArray();
        if (list.isEmpty())
            return false;
        for (const QJsonValue& v : list) {
            const QJsonObject m = v.toObject();
            const QJsonObject now{{"k", "acc"}, {"t", m.value(QStringLiteral("table"))},
                {"i", m.value(QStringLiteral("id"))}, {"v", m.value(QStringLiteral("value"))},
                {"n", m.value(QStringLiteral("site"))}, {"d", m.value(QStringLiteral("del"))},
                {"f", QString::fromLatin1(UnknownFingerprint)}, {"a", false}, {"w", nowSeconds()}};
            if (!apply(QJsonDocument(now).toJson(QJsonDocument::Compact), nullptr))
                return false;
        }
        if (legacy)
            ++*legacy;
        return true;
    }
    const QString kind = o.value(KindKey).toString();
    const QString table = o.value(QStringLiteral("t")).toString();
    const QString id = o.value(QStringLiteral("i")).toString();
    if (!MarkableTable(table) || id.isEmpty())
        return false;
    RSendEntry& e = m_entries[{table, id}];
    e.table = table;
    e.id = id;
    if (o.contains(QStringLiteral("s")))
        e.section = o.value(QStringLiteral("s")).toInt(-1);
    if (kind == QLatin1String("out")) {
        e.out = true;
        e.outFingerprint = o.value(QStringLiteral("f")).toString().toLatin1();
        e.outAt = o.value(QStringLiteral("w")).toInteger();
    } else if (kind == QLatin1String("acc")) {
        RSentMark m;
        m.table = table;
        m.id = id;
        m.value = o.value(QStringLiteral("v")).toString();
        m.siteId = o.value(QStringLiteral("n")).toString();
        m.deletion = o.value(QStringLiteral("d")).toBool();
        m.fingerprint = o.value(QStringLiteral("f")).toString().toLatin1();
        if (m.value != QLatin1String("1") && m.value != QLatin1String("2"))
            return false;
        e.accepted = true;
        e.mark = m;
        e.acceptedAt = o.value(QStringLiteral("w")).toInteger();
        e.applied = o.value(QStringLiteral("a")).toBool();
        // The post went, was answered and taken; a note that follows it in
        // a rewritten file ("o") is a post after it.
        e.out = o.value(QStringLiteral("o")).toBool();
        if (e.out) {
            e.outFingerprint = o.value(QStringLiteral("of")).toString().toLatin1();
            e.outAt = o.value(QStringLiteral("ow")).toInteger();
        }
    } else if (kind == QLatin1String("done")) {
        e.applied = true;
    } else if (kind == QLatin1String("end")) {
        e.out = false;
    } else {
        return false;
    }
    return true;
}

bool TSendRecord::Load(QString* why)
{
    m_entries.clear();
    m_file.reset();
    QByteArray bytes;
    bool missing = false;
    if (!ReadSmallFile(path(), MaxBytes, &bytes, &missing, why))
        return false;
    if (missing)
        return true;
    const QList<QByteArray> lines = bytes.split('\n');
    int legacy = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const bool last = i + 1 == lines.size();
        if (line.trimmed().isEmpty() && (last || line.isEmpty()))
            continue;
        if (apply(line, &legacy))
            continue;
        // The last addition, cut short before its line ended (or left as
        // zeros by a power cut): nothing was posted on it, as the note of a
        // post is on the disk before the post begins.
        const bool cutAddition = line.startsWith("{\"k\":") || line.count('\0') == line.size();
        if (last && i > 0 && !bytes.endsWith('\n') && legacy == 0 && cutAddition)
            continue;
        m_entries.clear();
        if (why) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            QString table = o.value(QStringLiteral("t")).toString();
            for (const QJsonValue& v : o.value(QStringLiteral("marks")).toArray())
                if (table.isEmpty() || MarkableTable(table))
                    table = v.toObject().value(QStringLiteral("table")).toString();
            *why = !o.isEmpty() && !table.isEmpty() && !MarkableTable(table)
                ? QStringLiteral("в нём названа таблица \"%1\", которой нет ни в одном разделе").arg(table)
                : QStringLiteral("его содержимое повреждено (строка %1)").arg(i + 1);
        }
        return false;
    }
    return true;
}

QVector<RSendEntry> TSendRecord::InDoubt() const
{
    QVector<RSendEntry> out;
    for (const RSendEntry& e : m_entries)
        if (e.out)
            out << e;
    return out;
}

QVector<RSentMark> TSendRecord::Unapplied() const
{
    QVector<RSentMark> marks;
    for (const RSendEntry& e : m_entries)
        if (e.accepted && !e.applied)
            marks << e.mark;
    return marks;
}

bool TSendRecord::add(const QByteArray& lines, bool durable, QString* why)
{
    for (const QByteArray& line : lines.split('\n'))
        if (!line.isEmpty())
            apply(line, nullptr);
    if (!m_file) {
        m_file = std::make_unique<AppendFile>();
        if (!m_file->open(path(), why)) {
            m_file.reset();
            return false;
        }
    }
    // One write: the lines reach the file together.
    return m_file->append(lines, durable, why);
}

bool TSendRecord::NoteOut(const QString& table, const QString& id, int section, const QByteArray& fingerprint,
    QString* why)
{
    return add(lineOf(QJsonObject{{"k", "out"}, {"t", table}, {"i", id}, {"s", section},
                   {"f", QString::fromLatin1(fingerprint)}, {"w", nowSeconds()}}),
        true, why);
}

bool TSendRecord::NoteAccepted(const QVector<RSentMark>& marks, bool applied, bool durable, QString* why)
{
    QByteArray lines;
    const qint64 now = nowSeconds();
    for (const RSentMark& m : marks) {
        QJsonObject o = markJson(m);
        o.insert(KindKey, QStringLiteral("acc"));
        o.insert(QStringLiteral("a"), applied);
        o.insert(QStringLiteral("w"), now);
        lines += lineOf(o);
    }
    return add(lines, durable, why);
}

bool TSendRecord::NoteApplied(const QVector<RSentMark>& marks, QString* why)
{
    QByteArray lines;
    for (const RSentMark& m : marks)
        lines += lineOf(QJsonObject{{"k", "done"}, {"t", m.table}, {"i", m.id}});
    return lines.isEmpty() || add(lines, false, why);
}

bool TSendRecord::NoteSettled(const QString& table, const QString& id, QString* why)
{
    if (!m_entries.contains({table, id}) || !m_entries.value({table, id}).out)
        return true;
    return add(lineOf(QJsonObject{{"k", "end"}, {"t", table}, {"i", id}}), false, why);
}

void TSendRecord::ForgetApplied()
{
    for (RSendEntry& e : m_entries)
        if (e.accepted)
            e.applied = false;
}

bool TSendRecord::Rewrite(qint64 keepSince, QString* why)
{
    m_file.reset();
    QByteArray bytes;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const RSendEntry& e = *it;
        const bool keepAcceptance = e.accepted && (!e.applied || e.acceptedAt >= keepSince);
        if (!keepAcceptance && !e.out) {
            it = m_entries.erase(it);
            continue;
        }
        QJsonObject o;
        if (keepAcceptance) {
            o = markJson(e.mark);
            o.insert(KindKey, QStringLiteral("acc"));
            o.insert(QStringLiteral("a"), e.applied);
            o.insert(QStringLiteral("w"), e.acceptedAt);
            if (e.out) {
                o.insert(QStringLiteral("o"), true);
                o.insert(QStringLiteral("of"), QString::fromLatin1(e.outFingerprint));
                o.insert(QStringLiteral("ow"), e.outAt);
            }
        } else {
            o = QJsonObject{{"k", "out"}, {"t", e.table}, {"i", e.id}, {"f", QString::fromLatin1(e.outFingerprint)},
                {"w", e.outAt}};
        }
        o.insert(QStringLiteral("s"), e.section);
        bytes += lineOf(o);
        ++it;
    }
    if (bytes.isEmpty())
        return RemoveFileDurably(path(), why);
    return ReplaceFileDurably(path(), bytes, false, why);
}

// ---- an unreadable record ----

namespace {
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }
} // namespace

QString UnreadableRecordText(const QString& path, const QString& why)
{
    return QStringLiteral("Не удаётся прочитать файл отметок об отправке объявлений %1: %2.\r\n"
                          "Пока он не прочитан, объявления не передаются: в нём записаны объявления, которые сервер "
                          "уже принял, и те, передача которых могла не завершиться.")
        .arg(shown(path), why);
}

QString SetAsideRecordQuestion(const QString& path, const QString& why, const QString& newPath)
{
    return UnreadableRecordText(path, why)
        + QStringLiteral("\r\nОтложить этот файл под именем %1 и продолжить работу с передачей объявлений?\r\n"
                         "Объявления, отметки о которых были в нём, могут быть размещены на сайте повторно: после "
                         "передачи проверьте свои объявления на сайте.")
              .arg(shown(newPath));
}

QString SetAsideName(const QString& path)
{
    const QString base = path + QStringLiteral(".unread-") + clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

bool OfferSetAsideUnreadableRecord(const QString& dbPath)
{
    if (dbPath.isEmpty())
        return true;
    TSendRecord record(dbPath);
    QString why;
    if (record.Load(&why))
        return true;
    const QString path = record.path();
    const QString aside = SetAsideName(path);
    if (SkinMessageDlg(SetAsideRecordQuestion(path, why, aside), ftConfirmation, {bYes, bNo}) != mrYes)
        return false;
    // The name itself is moved, whatever is there (a link stays a link).
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        SkinMessageDlg(QStringLiteral("Не удалось переименовать файл %1 в %2: %3")
                           .arg(shown(path), shown(aside), QString::fromLocal8Bit(std::strerror(errno))),
            ftError, {bOK});
        return false;
    }
    return true;
}

qint64 KeepAcceptancesSince(const QString& dbPath)
{
    constexpr qint64 Day = 24 * 3600;
    qint64 since = nowSeconds() - 8 * Day;
    for (const BackupCopy& copy : DatabaseBackups(dbPath).list()) {
        qint64 made = copy.made.isValid() ? copy.made.toSecsSinceEpoch() : since;
        const QDateTime modified = QFileInfo(copy.path).lastModified();
        if (modified.isValid())
            made = std::min(made, modified.toSecsSinceEpoch());
        since = std::min(since, made - Day);
    }
    return since;
}

// ---- the kept marks ----

QString KeptMarksRefusedText(const QString& reason)
{
    return QStringLiteral("Отметки об отправке объявлений, принятых сервером ранее, не записаны в базу данных: ")
        + reason;
}

bool WriteKeptMarks(Database& db, TSendRecord& record, QString* error)
{
    // Inside a transaction of someone else's, the marks would go with its
    // rollback while the record says they are written.
    if (db.handle() && !sqlite3_get_autocommit(db.handle())) {
        if (error)
            *error = KeptMarksRefusedText(SqlStopReason(SQLITE_BUSY, QStringLiteral("a transaction is open on the connection")));
        return false;
    }
    QString reason;
    try {
        QVector<RSentMark> kept = record.Unapplied();
        if (!kept.isEmpty()) {
            WriteSentMarks(db, kept);
            if (!record.NoteApplied(kept, &reason))
                throw std::runtime_error(reason.toStdString());
        }
        // A post whose row took its mark, or no longer waits, is settled.
        for (const RSendEntry& e : record.InDoubt()) {
            const auto rows = db.select(
                QStringLiteral("SELECT local_value FROM ") + e.table + QStringLiteral(" WHERE id = ?"), {e.id});
            if (rows->data.isEmpty() || Field(rows->data.first()[0]).asString() != QLatin1String("0"))
                record.NoteSettled(e.table, e.id, &reason);
        }
    } catch (const SqlError& e) {
        if (error)
            *error = KeptMarksRefusedText(SqlStopReason(e.code(), e.reason()));
        return false;
    } catch (const std::exception&) {
        if (error)
            *error = KeptMarksRefusedText(reason);
        return false;
    }
    return true;
}

namespace {

bool writeRecordOf(Database& db, bool all, QString* error)
{
    const QString path = db.fileName();
    if (path.isEmpty())
        return true;
    TSendRecord record(path);
    QString why;
    if (!record.Load(&why)) {
        if (error)
            *error = UnreadableRecordText(record.path(), why);
        return false;
    }
    if (record.entries().isEmpty())
        return true;
    if (all)
        record.ForgetApplied();
    if (!WriteKeptMarks(db, record, error))
        return false;
    if (!record.Rewrite(KeepAcceptancesSince(path), &why)) {
        if (error)
            *error = KeptMarksRefusedText(why);
        return false;
    }
    return true;
}

} // namespace

bool WriteKeptMarks(Database& db, QString* error) { return writeRecordOf(db, false, error); }

bool ReapplyAcceptances(Database& db, QString* error) { return writeRecordOf(db, true, error); }

// ---- the ads in doubt ----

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

namespace {
QString namedAd(const RSendEntry& e, const QString& title)
{
    QString caption = SectionCaption(e.section);
    // Before the sections are registered: the caption of the site's area of
    // the table.
    for (const char* area : {"auto", "power", "moto", "water", "hlam", "tuning", "tyre", "sound", "powerparts", "motoparts"})
        if (caption.isEmpty() && AreaTable(QString::fromLatin1(area)) == e.table)
            caption = AreaCaption(QString::fromLatin1(area));
    QString text = caption.isEmpty() ? QString() : QStringLiteral("раздел \"") + caption + QStringLiteral("\", ");
    text += QStringLiteral("объявление № ") + e.id;
    if (!title.isEmpty())
        text += QStringLiteral(" (") + title + QLatin1Char(')');
    return text;
}
} // namespace

QString InDoubtAdText(const RSendEntry& entry, const QString& title) { return namedAd(entry, title); }

QString InDoubtSkippedText(const RSendEntry& entry, const QString& title)
{
    QString text = namedAd(entry, title);
    text[0] = text[0].toUpper();
    return text
        + QStringLiteral(": прошлая передача этого объявления прервалась до ответа сервера, и оно могло уже "
                         "появиться на сайте. Оно не отправлено: проверьте его на сайте; повторно оно будет "
                         "отправлено только с вашего согласия.");
}

QString InDoubtQuestion(const QStringList& adLines)
{
    return QStringLiteral("Передача этих объявлений прервалась до ответа сервера, и они могли уже появиться на сайте:\r\n")
        + adLines.join(QStringLiteral("\r\n"))
        + QStringLiteral("\r\nПроверьте на сайте, есть ли они там. Отправить их ещё раз? Объявление, которое уже "
                         "есть на сайте, будет размещено повторно.");
}

QSet<QString> ConfirmInDoubtAds(Database& db)
{
    QSet<QString> keys;
    const QString path = db.fileName();
    if (path.isEmpty())
        return keys;
    TSendRecord record(path);
    QString why;
    if (!record.Load(&why))
        return keys;
    QStringList lines;
    QStringList candidates;
    for (const RSendEntry& e : record.InDoubt()) {
        // Only an ad that still waits would be posted.
        try {
            const auto rows = db.select(
                QStringLiteral("SELECT local_value FROM ") + e.table + QStringLiteral(" WHERE id = ?"), {e.id});
            if (rows->data.isEmpty() || Field(rows->data.first()[0]).asString() != QLatin1String("0"))
                continue;
        } catch (const std::exception&) {
            continue;
        }
        lines << InDoubtAdText(e, AdTitle(db, e.section, e.id));
        candidates << RecordKey(e.table, e.id);
    }
    if (lines.isEmpty())
        return keys;
    if (SkinMessageDlg(InDoubtQuestion(lines), ftConfirmation, {bYes, bNo}) == mrYes)
        keys = QSet<QString>(candidates.begin(), candidates.end());
    return keys;
}

} // namespace vx
