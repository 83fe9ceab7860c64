/*
 * Turns an ad row into an insert for its section's history table, and a history row back into an
 * update of its ad. Rows are read with "select *", so the column lists come from the tables
 * themselves; columns are renamed, replaced or dropped, then cut to what the target table has, and
 * the values are bound. ReserveRow has its rules written out, while ReserveRowUpdate and
 * RestoreNotice go through the two recipes, which InitRestoreRecipes must have built first.
 * DbSavepoint holds together the changes that must stand or fall as one, and nests inside a
 * caller's transaction.
 */
#include "sections/ReserveUnit.h"

#include "mainwindow/SectionViews.h"
#include "mainwindow/Users.h"
#include "sections/Catalogue.h"
#include "sections/DM.h"
#include "sections/Records.h"
#include "sections/ST.h"

#include <sqlite3.h>

#include <stdexcept>

namespace vx {

std::unique_ptr<TRestoreStruct> RestoreRecipe;
std::unique_ptr<TRestoreStruct> ReserveRecipe;

QString ReserveActionName(int action)
{
    // The order must follow the ReserveAction codes, since the code is the index: raSaled (3)
    // gives "saled". A new action needs its name here and a higher limit in the check below.
    static const char* const names[] = {"add", "edit", "delete", "saled", "unsaled", "update"};
    if (action < 0 || action > 5)
        return QString();
    return QString::fromLatin1(names[action]);
}

void InitRestoreRecipes()
{
    RestoreRecipe = std::make_unique<TRestoreStruct>();
    // Each entry is "column|value": a restored ad gets these values in place of those in the copy.
    RestoreRecipe->ReplaceFields << QStringLiteral("id_user|") + GetProgramId() << QStringLiteral("local_value|0")
                                 << QStringLiteral("local_param|update_p");
    // These columns describe the history row, not the ad. Its "id" in particular is the history
    // row's own number and must not overwrite the ad's id.
    RestoreRecipe->IllegalFields << QStringLiteral("par_id") << QStringLiteral("id") << QStringLiteral("pr")
                                 << QStringLiteral("dateres");

    ReserveRecipe = std::make_unique<TRestoreStruct>();
    // The ad's id goes into par_id, which is where RestoreNotice later finds the ad to write back
    // to.
    ReserveRecipe->RedirectFields << QStringLiteral("id|par_id");
    // The empty value after "hash|" leaves the copy without a hash; RestoreNotice drops such an
    // empty hash so that it cannot blank the ad's.
    ReserveRecipe->ReplaceFields << QStringLiteral("id_user|") + CurUserId << QStringLiteral("hash|");
}

DbSavepoint::DbSavepoint(Database& db)
    : m_db(db)
{
    // The outermost one takes the write lock at once (waiting for it as any
    // statement waits): a change that reads before it writes would otherwise
    // be refused outright, not kept waiting, when another connection (the
    // sending thread's) writes in between.
    const ConnectionLock lock(db.handle());
    // SQLite's autocommit flag is non-zero only while no transaction is open, so it tells whether
    // this object has to begin one or just set a savepoint.
    m_outermost = db.handle() && sqlite3_get_autocommit(db.handle());
    m_db.exec(m_outermost ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT vx_records"));
}

DbSavepoint::~DbSavepoint()
{
    if (m_done)
        return;
    // An exception must not leave a destructor, least of all while another one is already
    // unwinding the stack.
    try {
        // ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so the RELEASE is
        // needed to remove it. The enclosing transaction stays open for its owner to decide.
        m_db.exec(m_outermost ? QStringLiteral("ROLLBACK")
                              : QStringLiteral("ROLLBACK TO vx_records; RELEASE vx_records"));
    } catch (const std::exception&) {
    }
}

void DbSavepoint::commit()
{
    m_db.exec(m_outermost ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE vx_records"));
    // Set only after the statement went through: when COMMIT throws, the destructor still rolls
    // back.
    m_done = true;
}

namespace {

// One "?" per bound value: 3 gives "?, ?, ?".
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// The stock rows of a car ad, read with the names of their references.
struct StockTable {
    const char* table;
    // The aliases matter: they become the column names of the insert into the "_res" table, which
    // is why sab.id is read as par_id.
    const char* select;
};

const StockTable kStockTables[] = {
    {"stockauto_beh",
        "select sab.id as par_id, ssb.name as name, ssf.name as family_name, sab.note as note, sab.photo as photo, "
        "sab.id_baseauto as id_baseauto from stockauto_beh sab LEFT JOIN s_sa_beh ssb ON sab.id_sa_beh = ssb.id "
        "LEFT JOIN s_sa_beh_family ssf ON ssb.id_s_sa_beh_family = ssf.id WHERE id_baseauto = ?"},
    {"stockauto_stock",
        "select sab.id as par_id, ssb.name as name, ssf.name as family_name, sab.stock_value as svalue, "
        "sab.stock_param as sParam, sab.id_baseauto as id_baseauto from stockauto_stock sab LEFT JOIN s_sa_stock ssb "
        "ON sab.id_sa_stock = ssb.id LEFT JOIN s_sa_stock_family ssf ON ssb.id_s_sa_stock_family = ssf.id "
        "WHERE id_baseauto = ?"},
    {"stockauto_docs",
        "select sab.id as par_id, ssb.name as name, sab.note as note, sab.id_baseauto as id_baseauto, "
        "sab.photo as photo from stockauto_docs sab LEFT JOIN s_sa_docs ssb ON sab.id_sa_docs = ssb.id "
        "WHERE id_baseauto = ?"},
};

// Moves the stock rows of a deleted car ad into their history tables: every
// row is copied first, and the rows are deleted only when all copies went in.
bool moveStockRows(Database& db, const QVariant& adId)
{
    // Taken once, so that all rows moved for one ad carry the same time.
    const QString now = NowDayNumberText();
    try {
        DbSavepoint tx(db);
        for (const StockTable& st : kStockTables) {
            const auto rows = db.select(QString::fromLatin1(st.select), {adId});
            if (rows->data.isEmpty())
                continue;
            // The three leading marks are for dateres, id_user and user_act; the binds below must
            // keep that order before the row's own values.
            const QString sql = QStringLiteral("insert into %1_res (dateres ,id_user ,user_act , %2) VALUES(?, ?, ?, %3)")
                                    .arg(QString::fromLatin1(st.table), rows->columns.join(QStringLiteral(" , ")),
                                        placeholders(rows->columns.size()));
            for (const auto& row : rows->data) {
                QVariantList binds {now, CurUserId, QStringLiteral("del_notice")};
                for (const QVariant& v : row)
                    binds << v;
                db.exec(sql, binds);
            }
            // Reached only when no insert above has thrown. A failure in a later table also brings
            // back the rows deleted here, because the commit comes after the last table.
            db.exec(QStringLiteral("delete from %1 where id_baseauto = ?").arg(QString::fromLatin1(st.table)), {adId});
        }
        tx.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Drops the names (and their values) that the table does not have, so that
// an ad table that has grown a column still gets its copies in a history
// table of an older database. A table that reports no columns keeps the list:
// the insert then says what is wrong.
void keepColumnsOf(Database& db, const QString& table, QStringList& names, QVariantList& values)
{
    QStringList have;
    const auto info = db.select(QStringLiteral("pragma table_info(\"%1\")").arg(table));
    const int c = info->columnIndex(QStringLiteral("name"));
    for (const auto& r : info->data)
        have << Field(r.value(c)).asString();
    if (have.isEmpty())
        return;
    // Runs from the end so that a removal does not shift the entries still to be checked. Names
    // and values are removed at the same index, as they are bound by position.
    for (qsizetype i = names.size() - 1; i >= 0; --i)
        if (!have.contains(names[i], Qt::CaseInsensitive)) {
            names.removeAt(i);
            values.removeAt(i);
        }
}

// The columns of a history row, or of an ad row, written by a recipe.
struct Assignments {
    QStringList names;
    QVariantList values;
};

// keepDel: a replaced column whose own value is "del" (any case) keeps it.
Assignments applyRecipe(const TRestoreStruct& recipe, const Rows& rows, bool keepDel)
{
    Assignments out;
    const auto& row = rows.data.first();
    for (int c = 0; c < rows.columns.size(); ++c) {
        const QString& column = rows.columns[c];
        if (recipe.IsIllegal(column))
            continue;
        QString name = column;
        QVariant value = row[c];
        QString target, fixed;
        if (recipe.Redirect(column, &target))
            name = target;
        else if (recipe.Replacement(column, &fixed)) {
            if (!(keepDel && Field(row[c]).asString().toLower() == QLatin1String("del")))
                value = fixed;
        }
        out.names << name;
        out.values << value;
    }
    return out;
}

} // namespace

bool ReserveRow(int section, int action, const QString& hash, QString* error)
{
    if (section < 0 || section >= SectionCount || !DtModMain())
        return false;
    Database& db = DtModMain()->DB1;
    const QString& table = SectionTables[section];
    std::shared_ptr<Rows> rows;
    try {
        // A new ad is looked up by its hash because it need not be the selected row. Every other
        // action takes the id from the grid selection, so the selection must still be on the
        // changed ad when this is called.
        if (action == raAdd) {
            rows = db.select(QStringLiteral("Select * from %1 bs where bs.hash = ?").arg(table), {hash});
        } else {
            const QString id = SelectedAdId(section);
            if (id.isEmpty())
                return false;
            rows = db.select(QStringLiteral("Select * from %1 bs where bs.id = ?").arg(table), {id});
        }
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    if (rows->data.isEmpty())
        return false;

    QStringList names;
    QVariantList values;
    QVariant adId;
    const auto& row = rows->data.first();
    for (int c = 0; c < rows->columns.size(); ++c) {
        const QString& column = rows->columns[c];
        // The history row gets an id of its own, so the ad's id is kept as par_id; it is also
        // remembered for the stock rows.
        if (column.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) {
            names << QStringLiteral("par_id");
            values << row[c];
            adId = row[c];
        } else if (column.compare(QLatin1String("id_user"), Qt::CaseInsensitive) == 0) {
            names << column;
            // The copy names the user who made the change, not the one stored in the ad.
            values << CurUserId;
        } else {
            names << column;
            values << row[c];
        }
    }
    names << QStringLiteral("pr") << QStringLiteral("dateres");
    values << ReserveActionName(action) << NowDayNumberText();
    try {
        // Comes after pr and dateres were added, so these two are checked against the history
        // table like the ad's own columns.
        keepColumnsOf(db, ReserveTables[section], names, values);
        db.exec(QStringLiteral("insert into %1 (%2) values(%3)")
                    .arg(ReserveTables[section], names.join(QStringLiteral(", ")), placeholders(names.size())),
            values);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    // The copy is already written here, so the result stays true even when the stock rows could
    // not be moved; they then remain in their own tables.
    if (action == raDelete && section == 0 && adId.isValid())
        moveStockRows(db, adId);
    return true;
}

// Takes the id from the caller and not from the grid, so it works whatever row is selected. The
// reason of a failure is not passed on, only false.
bool ReserveRowUpdate(int section, qint64 id)
{
    if (section < 0 || section >= SectionCount || !DtModMain() || !ReserveRecipe)
        return false;
    Database& db = DtModMain()->DB1;
    try {
        const auto rows = db.select(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SectionTables[section]), {id});
        if (rows->data.isEmpty())
            return false;
        Assignments a = applyRecipe(*ReserveRecipe, *rows, false);
        a.names << QStringLiteral("dateres") << QStringLiteral("pr");
        a.values << NowDayNumberText() << ReserveActionName(raUpdate);
        keepColumnsOf(db, ReserveTables[section], a.names, a.values);
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(ReserveTables[section], a.names.join(QLatin1Char(',')), placeholders(a.names.size())),
            a.values);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool RestoreNotice(int section, qint64 historyId)
{
    if (section < 0 || section >= SectionCount || !DtModMain() || !RestoreRecipe)
        return false;
    Database& db = DtModMain()->DB1;
    std::shared_ptr<Rows> rows;
    qint64 adId = 0;
    try {
        rows = db.select(QStringLiteral("select * from %1 where id = ?").arg(ReserveTables[section]), {historyId});
        if (rows->data.isEmpty())
            return false;
        // Read from the raw row because the recipe drops par_id from the columns to write.
        const int p = rows->columnIndex(QStringLiteral("par_id"));
        if (p < 0)
            return false;
        adId = Field(rows->data.first()[p]).asInteger();
    } catch (const std::exception&) {
        return false;
    }

    // With keepDel a copy whose local_param is "del" keeps that mark, while another value there
    // becomes "update_p".
    Assignments a = applyRecipe(*RestoreRecipe, *rows, true);
    // A copy without a hash (one made after a restore) leaves the ad's own hash.
    for (qsizetype i = a.names.size() - 1; i >= 0; --i) {
        if (a.names[i].compare(QLatin1String("hash"), Qt::CaseInsensitive) == 0
            && Field(a.values[i]).asString().isEmpty()) {
            a.names.removeAt(i);
            a.values.removeAt(i);
        }
    }
    try {
        keepColumnsOf(db, SectionTables[section], a.names, a.values);
    } catch (const std::exception&) {
        return false;
    }
    QStringList items;
    for (const QString& n : a.names)
        items << n + QStringLiteral(" = ?");
    // Added last, to match the "?" of the WHERE clause that follows those of the SET list.
    a.values << adId;
    bool restored = false;
    try {
        // The restored ad is kept only together with its copy.
        DbSavepoint tx(db);
        try {
            // No changed row means that the ad no longer exists. ReserveRowUpdate then finds
            // nothing to copy either, and the transaction is rolled back.
            restored = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                                   .arg(SectionTables[section], items.join(QStringLiteral(" , "))),
                           a.values)
                > 0;
        } catch (const std::exception&) {
            // the copy below then records the ad as it stands
        }
        // ReserveRowUpdate reports failure by its result, so it is turned into an exception here
        // to leave the block before the commit.
        if (!ReserveRowUpdate(section, adId))
            throw std::runtime_error("history copy refused");
        tx.commit();
    } catch (const std::exception&) {
        // The update may already have set this to true before the copy failed and took it back.
        restored = false;
    }
    // Runs after the transaction has ended, so the grid shows what was really kept, whether
    // restored or rolled back.
    LoadSection(section);
    return restored;
}

} // namespace vx
