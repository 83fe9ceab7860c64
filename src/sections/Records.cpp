/*
 * Creates, edits, marks, deletes and moves the ads of the sections, and keeps the database table,
 * the rows held in SectionRows and the shown grid in step. The ad to work on comes from RowSel and
 * SectionRows, so a section's rows must be loaded before its selected ad can be changed. Creating,
 * editing, marking and deleting write the ad and its ReserveRow copy in one savepoint, and touch
 * the grid only after the commit. What is still to be sent travels in local_param (what to do) and
 * local_value ('0' while it waits). The two transfers work on whole tables instead and then reload
 * every section.
 */
#include "sections/Records.h"

#include "mainwindow/MyDialogs.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Users.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "sections/Catalogue.h"
#include "sections/ColumnDescriptors.h"
#include "sections/DM.h"
#include "sections/ReserveUnit.h"
#include "sections/Rights.h"
#include "sections/SData2.h"
#include "sections/SectionModel.h"

#include <QDir>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace vx {

namespace {

const QString kSaveFailed = QStringLiteral("Неудалось обновить запись.");
constexpr int kYes = 1; // the yes/no box's answer "Да"

// It also demands the data module, because db() dereferences DtModMain() without a test of its
// own. Call this, or test DtModMain() directly, before the first db().
bool validSection(int section) { return section >= 0 && section < SectionCount && DtModMain(); }

Database& db() { return DtModMain()->DB1; }

// The section's ads stored after maxId are added at the end of its grid,
// whatever the grid's sort, search and display mode; the selection stays.
void appendNewRows(int section, qint64 maxId)
{
    // Read into a separate list first, so that a failed read leaves the shown rows as they were.
    // The failure is only logged, because the ad itself is already committed when this runs.
    QVector<QStringList> added;
    try {
        added = ReadGridRows(section, QStringLiteral("bs.id > ?"), {maxId}, QStringLiteral("bs.id"));
    } catch (const std::exception& e) {
        WriteToLogSQ(QString::fromUtf8(e.what()));
        return;
    }
    if (added.isEmpty())
        return;
    auto& rows = SectionRows[section];
    // Before the first load a section holds one blank row.
    if (SectionAdCount(section) == 0)
        rows.clear();
    rows += added;
    RefreshGridRows(section, int(rows.size()), QStringLiteral("insert last"));
}

// Writes the ad's rows with its hash; throws on the first row refused.
void insertAdRows(const AdRows& adRows, const QString& hash)
{
    // Both lists are started anew for each row with the hash in front, so that names and values
    // stay paired when ReadRowLines has added the row's own columns. There is no commit here: an
    // exception passes through to the caller's savepoint, and the ad and its rows are dropped
    // together.
    for (const QStringList& row : adRows.rows) {
        QStringList names{adRows.hashColumn};
        QVariantList values{hash};
        ReadRowLines(row, names, values);
        db().exec(InsertRowSql(adRows.table, names), values);
    }
}

// Index of the selected ad in SectionRows[section]; -1 when none.
int selectedIndex(int section)
{
    // currRow counts from 1, the list from 0: currRow 1 is index 0, and with five rows currRow 0
    // or 6 gives -1.
    const int r = RowSel[section].currRow - 1;
    return r >= 0 && r < SectionRows[section].size() ? r : -1;
}

} // namespace

QString NowDayNumberText() { return DayNumberText(clock().now()); }

// 32 upper-case hexadecimal digits without braces or dashes. The hash ties the ad to its rows in
// other tables and names the new ad before its id is known.
QString NewNoticeHash() { return QUuid::createUuid().toString(QUuid::Id128).toUpper(); }

// The id is read from cell 1 of the loaded grid row, not from the database, so it depends on every
// grid row keeping the id in that place. An empty text means that nothing is selected.
QString SelectedAdId(int section)
{
    if (section < 0 || section >= SectionCount)
        return QString();
    const int r = RowSel[section].currRow - 1;
    const auto& rows = SectionRows[section];
    if (r < 0 || r >= rows.size())
        return QString();
    return rows.cell(r, 1);
}

// Leaves "|" in value when the ad or the column cannot be read, which tells a failed read from an
// empty field. With a bad section or no loaded rows value is not touched at all, so callers set it
// to "|" themselves beforehand.
void GetCurrentRowField(int section, const QString& column, QString& value)
{
    if (section < 0 || section >= SectionCount || SectionRows[section].isEmpty())
        return;
    value = QStringLiteral("|");
    const QString id = SelectedAdId(section);
    if (id.isEmpty() || !DtModMain())
        return;
    try {
        // A table or column name cannot be a bound parameter, so both are put into the text and
        // must come from the program's own names; only the id is bound.
        const auto rows = db().select(
            QStringLiteral("select id, %1 from %2 where id = ?").arg(column, SectionTables[section]), {id});
        if (!rows->data.isEmpty())
            value = UnicodeToStr(Field(rows->data.first().value(1)).asString());
    } catch (const std::exception&) {
        value = QStringLiteral("|");
    }
}

// True only when a row was really changed: an id that is no longer in the table gives false, just
// as a database error does. Exceptions end here, so a caller inside a savepoint has to test the
// result to know that it must not commit.
bool SetCurrentRowField(int section, const QString& column, const QString& value)
{
    if (!validSection(section))
        return false;
    const QString id = SelectedAdId(section);
    if (id.isEmpty())
        return false;
    try {
        return db().exec(QStringLiteral("update %1 set %2 = ? where id = ?;").arg(SectionTables[section], column),
                   {value, id})
            > 0;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {
// Highest known id per database file and table. Being a local static, the map is built on first
// use, whatever the order in which other objects start.
QHash<QString, qint64>& reservedIds()
{
    static QHash<QString, qint64> ids;
    return ids;
}
} // namespace

void ReserveAdIds(const QString& dbPath, const QString& table, qint64 highest)
{
    // CreateNotice builds the same key from db().fileName(), so dbPath has to be spelled exactly
    // as that returns it. The line break keeps path and table apart. A second call for the same
    // pair replaces the number.
    reservedIds().insert(dbPath + QLatin1Char('\n') + table, highest);
}

// Inserts the ad, its history copy and its extra rows as one unit, then shows it at the end of the
// grid. On success hash receives the new ad's hash; a database failure clears it, while a bad
// section or a missing right returns before it is touched.
bool CreateNotice(int section, QString names, QString values, QString& hash, const AdRows& adRows)
{
    if (!validSection(section))
        return false;
    if (!CheckRight(QStringLiteral("adv_add"), true))
        return false;
    // The lists may be separated by "|" or ","; the values are bound as
    // SaveNotice binds them, so that both store a typed text the same way.
    QStringList nameList = names.split(QRegularExpression(QStringLiteral("[|,]")));
    for (QString& n : nameList)
        n = n.trimmed();
    QVariantList binds;
    for (const QString& v : ReadValueList(values, QStringLiteral("|,")))
        binds << StoredText(TrimControls(v));
    const QString newHash = NewNoticeHash();
    const QString& table = SectionTables[section];
    qint64 maxId = 0;
    try {
        // The ad is kept only together with its history copy.
        DbSavepoint tx(db());
        // The highest id before the insert serves twice: to decide whether an id must be given,
        // and to find the new row for the grid afterwards.
        const auto rows = db().select(QStringLiteral("select  max(id) as maxid from %1").arg(table));
        maxId = Field(rows->data.value(0).value(0)).asInteger();
        // Past the ids the site has, whatever the database lacks.
        const qint64 reserved = reservedIds().value(db().fileName() + QLatin1Char('\n') + table);
        // With a highest stored id of 120 and 500 reserved, the ad gets id 501; with 100 reserved
        // the database numbers it. An id named by the caller wins. Name and value both go to the
        // front so that the pairs still match, and maxId stays 120, so appendNewRows still finds
        // 501.
        if (reserved > maxId && !nameList.contains(QStringLiteral("id"), Qt::CaseInsensitive)) {
            nameList.prepend(QStringLiteral("id"));
            binds.prepend(reserved + 1);
        }
        // The marks are counted after a possible id was added and before hash, date and user join
        // binds, because those three have their own marks in the statement.
        QStringList marks;
        for (qsizetype i = 0; i < binds.size(); ++i)
            marks << QStringLiteral("?");
        binds << newHash << NowDayNumberText() << CurUserId;
        db().exec(QStringLiteral("INSERT INTO %1 (%2, hash, datein, l_vxuser) VALUES(%3, ?, ?, ?)")
                      .arg(table, nameList.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            binds);
        QString copyError;
        // The new ad is not the selected row, so the copy is told which ad to take by its hash. A
        // refusal is turned into an exception, so that it takes the same way out as a database
        // error and skips the commit.
        if (!ReserveRow(section, raAdd, newHash, &copyError))
            throw std::runtime_error((copyError.isEmpty() ? kSaveFailed : copyError).toStdString());
        if (!adRows.table.isEmpty())
            insertAdRows(adRows, newHash);
        tx.commit();
    } catch (const std::exception& e) {
        hash.clear();
        SkinMessageDlg(QString::fromUtf8(e.what()), ftError, {bOK});
        return false;
    }
    hash = newHash;
    // Uses the old maximum, so it has to come after the commit and with maxId unchanged since the
    // insert.
    appendNewRows(section, maxId);
    return true;
}

// Writes the changed columns of the selected ad, replaces its extra rows if a table for them is
// given, and then swaps the one grid row for a fresh reading. Only "|" separates the names and
// values here, so a comma stays part of a value, unlike in CreateNotice.
bool SaveNotice(int section, const QString& names, const QString& values, const AdRows& adRows)
{
    if (!validSection(section))
        return false;
    const QString id = SelectedAdId(section);
    QStringList nameList = names.split(QLatin1Char('|'));
    for (QString& n : nameList)
        n = n.trimmed();
    QStringList valueList = ReadDelimitedList(values, QLatin1Char('|'));
    for (QString& v : valueList)
        v = TrimControls(v);
    // Names and values are paired by position, so unequal counts would shift texts into the wrong
    // columns; nothing is written then.
    if (id.isEmpty() || nameList.size() != valueList.size()) {
        SkinMessageDlg(kSaveFailed, ftError, {bOK});
        return false;
    }
    QStringList items;
    QVariantList binds;
    // Names "a|b" give "a = ? ,b = ?" with two values bound. Date, user and id must follow in that
    // order, as the statement's last three marks expect.
    for (qsizetype i = 0; i < nameList.size(); ++i) {
        items << nameList[i] + QStringLiteral(" = ?");
        binds << StoredText(valueList[i]);
    }
    binds << NowDayNumberText() << CurUserId << id;
    bool saved = false;
    try {
        // The change is kept only together with its history copy.
        DbSavepoint tx(db());
        db().exec(QStringLiteral("update %1  set %2, datein = ?, l_vxuser = ? where id = ?")
                      .arg(SectionTables[section], items.join(QStringLiteral(" ,"))),
            binds);
        // The copy is taken after the update, inside the same savepoint. When it is refused the
        // commit is skipped and saved stays false.
        if (ReserveRow(section, raEdit)) {
            if (!adRows.table.isEmpty()) {
                // The ad's earlier rows give way to the ones it has now.
                const auto stored = db().select(
                    QStringLiteral("select hash from %1 where id = ?").arg(SectionTables[section]), {id});
                if (stored->data.isEmpty())
                    throw std::runtime_error("the ad is gone");
                // The extra rows are tied to the ad by hash, not by id, so the hash is fetched
                // from the stored ad before its old rows are deleted.
                const QString hash = Field(stored->data.first().value(0)).asString();
                db().exec(QStringLiteral("DELETE FROM %1 where %2 = ?").arg(adRows.table, adRows.hashColumn), {hash});
                insertAdRows(adRows, hash);
            }
            tx.commit();
            saved = true;
        }
    } catch (const std::exception&) {
        saved = false;
    }
    if (!saved) {
        SkinMessageDlg(kSaveFailed, ftError, {bOK});
        return false;
    }
    // An update whose id matches no row is no error in SQL, so the ad is looked up once more
    // before success is reported.
    bool found = false;
    try {
        found = !db().select(QStringLiteral(" select id from %1 where id = ?").arg(SectionTables[section]), {id})
                     ->data.isEmpty();
    } catch (const std::exception&) {
    }
    if (!found) {
        SkinMessageDlg(kSaveFailed, ftError, {bOK});
        return false;
    }
    // The saved ad keeps its place in the grid and stays selected.
    const int r = selectedIndex(section);
    try {
        // The id taken before the save is used again, in the same column layout as the loaded
        // rows. A failure here is only logged and the old row stays on view: the save is already
        // committed, so the result is still true.
        const QVector<QStringList> fresh = ReadGridRows(section, QStringLiteral("bs.id = ?"), {id}, Sorts[section].field);
        if (r >= 0 && !fresh.isEmpty())
            SectionRows[section].replace(r, fresh.first());
    } catch (const std::exception& e) {
        WriteToLogSQ(QString::fromUtf8(e.what()));
    }
    RefreshGridRows(section, r + 1, QStringLiteral("update row"));
    return true;
}

namespace {

// Shared by both directions; sold chooses the question, the statement and the kind of history
// copy. Declining the question ends it without any change.
void markSaled(int section, bool sold)
{
    if (!validSection(section))
        return;
    const QString id = SelectedAdId(section);
    if (id.isEmpty())
        return;
    if (messages().yesNo(sold ? QStringLiteral("seld") : QStringLiteral("unseld"), id) != kYes)
        return;
    QString lv = QStringLiteral("|");
    GetCurrentRowField(section, QStringLiteral("local_value"), lv);
    // An ad with local_value "0" is still waiting, so its local_param is left alone: an unsent
    // 'add' must stay an 'add'. Any other reading, the unread "|" included, sets 'update', and
    // both cases put local_value to '0'.
    const bool sent = lv != QLatin1String("0");
    const QString& table = SectionTables[section];
    QString sql;
    QVariantList binds;
    if (sold) {
        // Only selling renews datein, so these statements have two marks and the unsold ones have
        // one. The id is bound last in both cases.
        sql = sent ? QStringLiteral(" update %1  set saled = '1', local_param = 'update', datein = ?, local_value = '0'  where id = ?")
                   : QStringLiteral(" update %1  set saled = '1', datein = ? ,local_value = '0'  where id = ?");
        binds << NowDayNumberText();
    } else {
        sql = sent ? QStringLiteral(" update %1 set saled = '0', local_param = 'update', local_value = '0'  where id = ?")
                   : QStringLiteral(" update %1 set saled = '0', local_value = '0'  where id = ?");
    }
    binds << id;
    bool marked = false;
    try {
        // The mark is kept only together with its history copy.
        DbSavepoint tx(db());
        db().exec(sql.arg(table), binds);
        if (ReserveRow(section, sold ? raSaled : raUnsaled)) {
            tx.commit();
            marked = true;
        }
    } catch (const std::exception&) {
        marked = false;
    }
    if (!marked) {
        SkinMessageDlg(kSaveFailed, ftError, {bOK});
        return;
    }
    // The row keeps its place: only its sold mark and sending state change.
    const int r = selectedIndex(section);
    try {
        const auto fresh = db().select(QStringLiteral(" select id, saled, local_value from %1 where id = ?").arg(table), {id});
        if (r >= 0 && !fresh->data.isEmpty()) {
            // The row is changed as a copy and put back whole. Only two cells are refreshed, so
            // the rest of the row needs no new reading.
            QStringList row = SectionRows[section][r];
            const std::pair<const char*, int> cells[] = {{"saled", SaledCols[section]},
                {"local_value", LocalValueCols[section]}};
            // Fields are found by name in the result and by the section's column number in the
            // grid. A column that either side lacks is skipped, so a section without one of them
            // needs no case of its own.
            for (const auto& [column, c] : cells) {
                const int f = fresh->columnIndex(QString::fromLatin1(column));
                if (c >= 0 && c < row.size() && f >= 0)
                    row[c] = Field(fresh->data.first()[f]).asString();
            }
            SectionRows[section].replace(r, row);
        }
    } catch (const std::exception& e) {
        WriteToLogSQ(QString::fromUtf8(e.what()));
    }
    RefreshGridRows(section, r + 1, QStringLiteral("update row"));
}

} // namespace

void MarkSold(int section) { markSaled(section, true); }
void MarkUnsold(int section) { markSaled(section, false); }

// Toggles the mark from the value stored in the database, not from the one shown in the grid. "0"
// leads to sold, and any other readable value leads to unsold.
void SeldNotice(int section)
{
    if (!CheckRight(QStringLiteral("adv_edit"), true))
        return;
    QString saled = QStringLiteral("|");
    GetCurrentRowField(section, QStringLiteral("saled"), saled);
    if (saled == QLatin1String("|"))
        return; // the ad cannot be read: nothing to decide on
    if (saled == QLatin1String("0"))
        MarkSold(section);
    else
        MarkUnsold(section);
}

// The ad is not removed from its table: it is marked 'del' and only its grid row goes. The right
// is checked first and the question asked next, so a refusal or a "no" changes nothing.
bool NoticeDelete(int section)
{
    if (!validSection(section))
        return false;
    if (!CheckRight(QStringLiteral("adv_del"), true))
        return false;
    const QString id = SelectedAdId(section);
    if (id.isEmpty())
        return false;
    if (messages().yesNo(QStringLiteral("delete"), id) != kYes)
        return false;
    // Both fields must be read before the savepoint, because the deletion overwrites them. A
    // waiting 'add' ("0" with "add") gets local_value '1', so nothing is sent; a waiting 'update',
    // or an ad already sent, gets '0'.
    QString lv = QStringLiteral("|"), lp;
    GetCurrentRowField(section, QStringLiteral("local_value"), lv);
    if (lv == QLatin1String("0"))
        GetCurrentRowField(section, QStringLiteral("local_param"), lp);
    // An ad the site never got needs no sending; any other deletion waits to be sent.
    const bool neverSent = lv == QLatin1String("0") && lp == QLatin1String("add");
    bool written = false;
    try {
        DbSavepoint tx(db());
        // The chain stops at the first step that fails. The earlier updates are then given up with
        // the savepoint, so an ad is never left half marked.
        written = SetCurrentRowField(section, QStringLiteral("local_value"), neverSent ? QStringLiteral("1") : QStringLiteral("0"))
            && SetCurrentRowField(section, QStringLiteral("local_param"), QStringLiteral("del"))
            && SetCurrentRowField(section, QStringLiteral("datein"), NowDayNumberText())
            && ReserveRow(section, raDelete);
        if (written)
            tx.commit();
    } catch (const std::exception&) {
        written = false;
    }
    if (!written) {
        SkinMessageDlg(kSaveFailed, ftError, {bOK});
        return false;
    }
    // Done only after the commit, since SelectedAdId depends on this row: with the row gone, the
    // selection already means the neighbouring ad.
    RemoveCurrentRow(section);
    RefreshSectionView(section);
    return true;
}

// Changes only the loaded rows, not the database. After a removal in the middle the next ad moves
// up under the same currRow. With the last of five rows removed, currRow 5 becomes 4; with no row
// left it is 1, never 0.
void RemoveCurrentRow(int section)
{
    if (section < 0 || section >= SectionCount)
        return;
    auto& rows = SectionRows[section];
    const int r = RowSel[section].currRow - 1;
    if (r >= 0 && r < rows.size())
        rows.removeAt(r);
    // The grid keeps its current row inside the rows that are left.
    if (RowSel[section].currRow > rows.size())
        RowSel[section].currRow = qMax<qsizetype>(1, rows.size());
    RefreshGridRows(section, r, QStringLiteral("update part"));
}

// Overwrites the contact columns of all the ads in the section's table, not just the selected one,
// and empty texts are written as well. It shows no message and leaves the grid as it is; the
// reason of a failure goes to error when that is given.
bool UpdateSectionContacts(int section, const QString& maincontact, const QString& contact, const QString& company,
    const QString& phone, const QString& email, const QString& web, const QString& icq, const QString& skype,
    QString* error)
{
    if (!validSection(section)) {
        if (error)
            *error = QStringLiteral("no database or no such section");
        return false;
    }
    QString sql = QStringLiteral("UPDATE %1 SET maincontact = ?,  contact         = ?,  contact_company = ?, "
                                 "contact_phone   = ?, contact_email   = ?, contact_web     = ?, contact_icq     = ?, "
                                 "contact_skype   = ?")
                      .arg(SectionTables[section]);
    QVariantList binds;
    // The order has to match the marks in the SET list above.
    for (const QString* v : {&maincontact, &contact, &company, &phone, &email, &web, &icq, &skype})
        binds << StoredText(*v);
    // These three sections are told apart by id_s_typetyre, so the update must be narrowed to one
    // kind: section 8 gives 1, section 9 gives 2 and section 10 gives 3.
    if (section >= 8 && section <= 10) {
        sql += QStringLiteral(" WHERE id_s_typetyre = ?");
        binds << section - 7;
    }
    try {
        db().exec(sql, binds);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

// Answers whether there are any, not how many: 1 for one or more own ads not marked deleted, 0 for
// none, and -1 when the database is absent or the query fails. A caller must not take -1 for
// "none".
int CountOwnNotices(const QString& table)
{
    if (!DtModMain())
        return -1;
    try {
        const auto rows = db().select(
            QStringLiteral("SELECT COUNT(*) as cnt FROM %1 bs WHERE (bs.local_param <> 'del') and (bs.id_user = ?)").arg(table),
            {GetProgramId()});
        return Field(rows->data.value(0).value(0)).asInteger() > 0 ? 1 : 0;
    } catch (const std::exception&) {
        return -1;
    }
}

namespace {

// Holds one mark, for the program id, and needs the table under the alias bs. Copying and settling
// share it so that both meet the same ads. A NULL local_param fails the comparison, so such an ad
// stays where it is.
const QString kOwnRows = QStringLiteral("(bs.local_param <> 'del') and (bs.id_user = ?)");

// After a move: every section read again and the active one brought up to date.
void reloadAfterTransfer()
{
    // A transfer changes two tables at once, so patching single rows as SaveNotice does would not
    // be enough.
    LoadAllSections(QStringLiteral(" "));
    for (int k : {0, 1, 2, 4, 5, 3, 6, 7, 8, 9, 10, 11})
        FillSectionGrid(k, -1);
    RefreshSectionView(CurrentSection);
}

// Copies and then changes the source rows in one transaction.
bool runTransfer(const QString& copy, const QString& settle)
{
    const QString programId = GetProgramId();
    try {
        DbSavepoint tx(db());
        // The copy must run first: settling deletes the source rows or marks them 'del', and after
        // that the copy would find none. Each statement takes the program id as its only
        // parameter.
        db().exec(copy, {programId});
        db().exec(settle, {programId});
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        WriteToLogSQ(QString::fromUtf8(e.what()));
        return false;
    }
}

// The moved ads name their pictures: they follow into the target's photo
// folder, made first when it was removed.
void copyPhotos(int fromSection, int toSection)
{
    const QString target = DataPath(PhotoFolders[toSection]);
    QDir().mkpath(target);
    CopyJpegFolder(DataPath(PhotoFolders[fromSection]), target);
}

// A move adds to one table and takes away from another, so both rights are needed. The second is
// not asked about when the first is missing.
bool transferRights()
{
    return CheckRight(QStringLiteral("adv_add"), true) && CheckRight(QStringLiteral("adv_del"), true);
}

} // namespace

// Moves the own ads of halfbase to hlambase with their hash and sending state unchanged, then
// deletes them from the source.
bool TransferHalfToHlam()
{
    if (!DtModMain() || !transferRights())
        return false;
    // Values are matched to columns by position only. The constants at the end fill pricein to
    // volume, the columns after id_s_presence, so a column added to one list needs its counterpart
    // at the same place in the other.
    const QString copy = QStringLiteral(
        "INSERT INTO hlambase (datein, ayear, body, engine, photo, note, contact, l_s_town, l_s_firms, l_s_marks, "
        "transtype, l_firms, l_vxuser, saled, maincontact, local_param, local_value, id_tnv, id_user, origcode, "
        "video_url, hash, use_, id_s_presence, pricein, priceout, id_s_typecurrency, contact_email, id_s_name_engine, "
        "id_s_name_helm, id_s_driving_gear, id_s_color, id_s_pos_FR, half, whole, volume) "
        "SELECT bs.datein, bs.ayear, bs.body, bs.engine, bs.photo, bs.note, bs.contact, bs.l_s_town, bs.l_s_firms, "
        "bs.l_s_marks, bs.transtype, bs.l_firms, bs.l_vxuser, bs.saled, bs.maincontact, bs.local_param, "
        "bs.local_value, bs.id_tnv, bs.id_user, bs.origcode, bs.video_url, bs.hash, bs.use_, bs.id_s_presence, "
        "'0', '0', '4', '', '1', '1', '1', '1', '1', '1', '0', '0' "
        "FROM halfbase bs WHERE ") + kOwnRows + QStringLiteral(" ORDER BY bs.id");
    const QString settle = QStringLiteral("DELETE FROM halfbase AS bs WHERE ") + kOwnRows;
    const bool moved = runTransfer(copy, settle);
    if (moved)
        reloadAfterTransfer();
    copyPhotos(4, 5);
    return moved;
}

// Copies the own ads of constrbase to autobase as new ones waiting to be sent ('add', '0'). The
// sources stay in their table, marked 'del', so that their deletion can be sent as well.
bool TransferConstrToAuto()
{
    if (!DtModMain() || !transferRights())
        return false;
    // The body text becomes the model of the new ad. The constants after the hash and model start
    // with local_param and local_value and end with '2' for run_by_russia.
    const QString copy = QStringLiteral(
        "INSERT INTO autobase (datein, ayear, engine, photo, note, contact, l_s_town, l_s_firms, l_s_marks, l_vxuser, "
        "transtype, l_firms, saled, maincontact, id_tnv, id_user, origcode, hash, model, local_param, local_value, "
        "pricein, priceout, run, status, volume, amonth, pts_record, enginetype, helmtype, l_s_type, "
        "l_autobase_driving_gear, l_autobase_color, id_s_typecurrency, run_by_russia) "
        "SELECT bs.datein, bs.ayear, bs.engine, bs.photo, bs.note, bs.contact, bs.l_s_town, bs.l_s_firms, "
        "bs.l_s_marks, bs.l_vxuser, bs.transtype, bs.l_firms, bs.saled, bs.maincontact, bs.id_tnv, bs.id_user, "
        "bs.origcode, bs.hash, bs.body, 'add', '0', '0', '0', '0', '0', '0', '0', '0', '1', '1', '1', '1', '1', '1', "
        "'2' FROM constrbase bs WHERE ") + kOwnRows + QStringLiteral(" ORDER BY bs.id");
    // Every copied row is marked, so that none is copied twice; one the site
    // never got needs no sending.
    const QString settle = QStringLiteral(
        "UPDATE constrbase AS bs SET local_value = CASE WHEN bs.local_param = 'add' AND bs.local_value = '0' "
        "THEN '1' ELSE '0' END, local_param = 'del' WHERE ") + kOwnRows;
    // SQL works out both new values from the old row, so the CASE still sees the former
    // local_param although the same statement sets it to 'del'. A source with 'add' and '0' ends
    // with local_value '1'; one with 'update' and '0' ends with '0' and waits to be sent.
    const bool moved = runTransfer(copy, settle);
    if (moved)
        reloadAfterTransfer();
    copyPhotos(6, 0);
    return moved;
}

} // namespace vx
