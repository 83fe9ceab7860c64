/*
 * Turns the server's answer about a posted ad into marks for that ad's database row, and holds
 * marks that still have to be written in a side file next to the database. KeepSentMarks stores a
 * list there; WriteKeptMarks later reads the file, updates the rows and only then removes it, so a
 * failed step leaves the marks for another try. The presence of the file is the state they share:
 * no file means nothing is pending. Table names become part of SQL text, so both reading and
 * writing check them against a fixed set.
 */
#include "exchange/SentMarks.h"

#include "exchange/UnitSendNotice.h"
#include "exchange/UnitServerAnswerParser.h"
#include "platform/DurableFile.h"
#include "sections/DM.h"
#include "sections/ReserveUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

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
        // "2" stands for an ad accepted without a site id. An Item_id of "815" gives "1", a blank
        // one gives "2", and a deletion gives "1" either way.
        mark.value = mark.deletion || !m.Item_id().trimmed().isEmpty() ? QStringLiteral("1") : QStringLiteral("2");
        if (!mark.deletion)
            mark.siteId = m.Item_id();
        marks << mark;
    }
    return marks;
}

QString SentMarksPath(const QString& dbPath) { return dbPath + QStringLiteral("-sent"); }

namespace {

// Whether the table is one an answer may mark: the file is read back as
// data, never as SQL.
bool markableTable(const QString& table)
{
    for (const char* area : {"auto", "hlam", "moto", "motoparts", "power", "powerparts", "water", "tuning", "sound",
             "tyre", "half", "constr"})
        if (AreaTable(QString::fromLatin1(area)) == table)
            return true;
    return false;
}

} // namespace

// A missing file is a success with an empty list. On failure the list is empty too, so only the
// return value tells the two apart. marks must not be null; error may be.
bool ReadSentMarks(const QString& dbPath, QVector<RSentMark>* marks, QString* error)
{
    marks->clear();
    const QString path = SentMarksPath(dbPath);
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + f.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parse);
    const QJsonArray list = doc.object().value(QStringLiteral("marks")).toArray();
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        RSentMark m;
        m.table = o.value(QStringLiteral("table")).toString();
        m.id = o.value(QStringLiteral("id")).toString();
        m.value = o.value(QStringLiteral("value")).toString();
        m.siteId = o.value(QStringLiteral("site")).toString();
        m.deletion = o.value(QStringLiteral("del")).toBool();
        // One bad entry rejects the whole file: with three entries and the second bad, marks is
        // cleared to 0 against a list of 3, and the size check below reports damage.
        if (!markableTable(m.table) || (m.value != QLatin1String("1") && m.value != QLatin1String("2"))) {
            marks->clear();
            break;
        }
        *marks << m;
    }
    // An empty list counts as damage because KeepSentMarks removes the file instead of writing one
    // without marks.
    if (parse.error != QJsonParseError::NoError || marks->size() != list.size() || list.isEmpty()) {
        marks->clear();
        if (error)
            *error = QDir::toNativeSeparators(path) + QStringLiteral(": the file is damaged");
        return false;
    }
    return true;
}

// Replaces the whole content and does not append, so marks still pending from before must be in
// the list passed in. An empty list removes the file.
bool KeepSentMarks(const QString& dbPath, const QVector<RSentMark>& marks, QString* error)
{
    const QString path = SentMarksPath(dbPath);
    if (marks.isEmpty())
        return RemoveFileDurably(path, error);
    QJsonArray list;
    for (const RSentMark& m : marks)
        list.append(QJsonObject{{"table", m.table}, {"id", m.id}, {"value", m.value}, {"site", m.siteId},
            {"del", m.deletion}});
    const QByteArray bytes = QJsonDocument(QJsonObject{{"marks", list}}).toJson(QJsonDocument::Compact) + '\n';
    // The file holds the old marks or the new ones, never a part.
    return ReplaceFileDurably(path, bytes, false, error);
}

// Returns how many marks matched a row, not how many rows changed. With three marks and one id
// gone from its table, the result is 2 and no error is raised.
int WriteSentMarks(Database& db, const QVector<RSentMark>& marks)
{
    if (marks.isEmpty())
        return 0;
    int changed = 0;
    // One savepoint spans all the updates, and commit is reached only after the last, so an
    // SqlError from exec leaves without committing.
    DbSavepoint all(db);
    for (const RSentMark& m : marks) {
        if (!markableTable(m.table))
            continue;
        // A table name cannot be a bound parameter, hence the check above before it is joined into
        // the text; the values are bound. A deletion leaves id_tnv as it was.
        const int rows = m.deletion
            ? db.exec(QStringLiteral("UPDATE ") + m.table + QStringLiteral(" SET local_value = ? WHERE id = ?"),
                  {m.value, m.id})
            : db.exec(QStringLiteral("UPDATE ") + m.table + QStringLiteral(" SET local_value = ?, id_tnv = ? WHERE id = ?"),
                  {m.value, m.siteId, m.id});
        if (rows > 0)
            ++changed;
    }
    all.commit();
    return changed;
}

QString KeptMarksRefusedText(const QString& reason)
{
    return QStringLiteral("Отметки об отправке объявлений, принятых сервером ранее, не записаны в базу данных (")
        + reason + QStringLiteral(").");
}

// Returns true when nothing is pending, which includes a database without a file name.
bool WriteKeptMarks(Database& db, QString* error)
{
    const QString path = db.fileName();
    if (path.isEmpty() || !QFileInfo::exists(SentMarksPath(path)))
        return true;
    // Inside a transaction of someone else's, the marks would go with its
    // rollback after the file is gone.
    if (db.handle() && !sqlite3_get_autocommit(db.handle())) {
        if (error)
            *error = KeptMarksRefusedText(QStringLiteral("a transaction is open on the connection"));
        return false;
    }
    QVector<RSentMark> kept;
    QString reason;
    if (!ReadSentMarks(path, &kept, &reason)) {
        if (error)
            *error = KeptMarksRefusedText(reason);
        return false;
    }
    try {
        WriteSentMarks(db, kept);
    } catch (const SqlError& e) {
        if (error)
            *error = KeptMarksRefusedText(e.reason());
        return false;
    }
    // If the removal fails, the rows are already updated and the file stays; the next call sets
    // the same values again.
    if (!KeepSentMarks(path, {}, &reason)) {
        if (error)
            *error = KeptMarksRefusedText(reason);
        return false;
    }
    return true;
}

} // namespace vx
