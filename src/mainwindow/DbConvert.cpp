/*
 * Turns the text columns of an older database into UTF-8 inside one transaction.
 * ConvertOldDatabase runs a batch that BuildConvertBatch puts together from the fixed table list
 * and the columns the database really has; the batch passes each column through the SQL function
 * CONVERT and finally sets the "hb_update" mark in def to 2. RegisterSqlConvert has to be called
 * on the same connection first, and EnsureHbUpdateRow too, as the batch updates the mark's row but
 * does not create it. HbUpdateLevel reads the mark back.
 */
#include "mainwindow/DbConvert.h"

#include "platform/Codec.h"
#include "sections/DM.h"

#include <sqlite3.h>

namespace vx {

namespace {
// A number's text as SQLite itself gives it ("1.5", "2.0"), whatever the
// program's decimal separator.
QByteArray sqliteNumberText(const QVariant& number)
{
    if (number.typeId() != QMetaType::Double)
        return QByteArray::number(number.toLongLong());
    // The "!" makes SQLite keep a decimal point, so 2.0 gives "2.0" where plain %g would give "2".
    // The text belongs to SQLite and must go back through sqlite3_free; it is null when memory
    // runs out, which yields an empty text.
    char* text = sqlite3_mprintf("%!.15g", number.toDouble());
    const QByteArray out(text ? text : "");
    sqlite3_free(text);
    return out;
}
} // namespace

QVariant SqlConvert(const QVariant& argument)
{
    // A NULL becomes an empty value: the array is built from "" so that it is empty without being
    // null.
    if (!argument.isValid() || argument.isNull())
        return QVariant(QByteArray(""));
    QByteArray bytes;
    // Only a byte array can bring in cp1251 text. Numbers become plain ASCII and strings are
    // encoded as UTF-8 here, so both pass the test below unchanged.
    if (argument.typeId() == QMetaType::QByteArray)
        bytes = argument.toByteArray();
    else if (argument.typeId() == QMetaType::Double || argument.typeId() == QMetaType::LongLong
        || argument.typeId() == QMetaType::Int)
        bytes = sqliteNumberText(argument);
    else
        bytes = argument.toString().toUtf8();
    // Text that is already UTF-8 is returned as it is, so converting it again does no harm. The
    // single cp1251 byte C0 is not valid UTF-8, so it is decoded to the letter "А" and comes back
    // as the bytes D0 90.
    if (codec::isValidUtf8(bytes))
        return QVariant(bytes);
    return QVariant(codec::fromCp1251(bytes).toUtf8());
}

bool RegisterSqlConvert(Database& db)
{
    return db.createFunction(QStringLiteral("CONVERT"), SqlConvert);
}

const std::vector<ConvertStep>& ConvertSteps()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. A step pairs tables with the columns to convert in them; naming one that a database
    // lacks is harmless, since BuildConvertBatch leaves it out.
    static const std::vector<ConvertStep> steps = [] {
        const QStringList contacts8 = {"note", "contact", "maincontact", "contact_email", "contact_web",
            "contact_phone", "contact_icq", "contact_skype"};
        const QStringList names4 = {"name", "name_en", "name_ru", "name_jp"};
        std::vector<ConvertStep> s;
        s.push_back({{"autobase", "autobase_res", "basemotoparts", "basemotoparts_res", "basepowerparts",
                         "basepowerparts_res", "basesound", "basesound_res"},
            contacts8});
        s.push_back({{"basetuning", "basetuning_res"}, QStringList{"name", "model", "body"} + contacts8});
        s.push_back({{"basetyre", "basetyre_res"}, QStringList{"tr_marka", "tr_model", "wh_marka", "wh_model"} + contacts8});
        s.push_back({{"hlambase", "hlambase_res"}, QStringList{"body", "engine"} + contacts8});
        s.push_back({{"motobase", "motobase_res"}, QStringList{"mark"} + contacts8});
        s.push_back({{"constrbase", "constrbase_res", "halfbase", "halfbase_res"}, {"body", "engine", "note", "contact", "maincontact"}});
        s.push_back({{"news"}, {"note"}});
        s.push_back({{"specbase", "specbase_res", "waterbase", "waterbase_res"}, QStringList{"mark"} + contacts8});
        s.push_back({{"users_point"}, {"descr"}});
        s.push_back({{"stockauto_beh"}, {"note"}});
        s.push_back({{"stockauto_beh_res"}, {"note", "name", "family_name"}});
        s.push_back({{"stockauto_docs"}, {"note"}});
        s.push_back({{"stockauto_docs_res"}, {"note", "name"}});
        s.push_back({{"stockauto_stock_res"}, {"name", "family_name"}});
        s.push_back({{"s_color", "s_compl", "s_driving_gear", "s_firms", "s_length", "s_marks", "s_month",
                         "s_name_engine", "s_name_helm", "s_name_trans", "s_pos_FR", "s_pos_RL", "s_pos_UL", "s_presence"},
            names4});
        s.push_back({{"s_sa_beh", "s_sa_beh_family", "s_sa_docs", "s_sa_stock", "s_sa_stock_family"}, {"name"}});
        s.push_back({{"s_sound_class", "s_sound_options", "s_sound_size", "s_sound_type", "s_town", "s_typeauto"}, names4});
        s.push_back({{"s_typebazaar"}, {"note", "name_en", "name_ru", "name_jp"}});
        s.push_back({{"s_typecurrency", "s_typemoto", "s_typemotoparts", "s_typemotoparts_category", "s_typepower",
                         "s_typetuning", "s_typetuning_category", "s_typetyre"},
            names4});
        s.push_back({{"s_typetyre_category"}, {"name", "name_ru", "name_jp"}});
        s.push_back({{"s_typetyre_weather", "s_typewater"}, names4});
        s.push_back({{"s_currency"}, {"currency_type"}});
        s.push_back({{"s_debris"}, {"desc_"}});
        return s;
    }();
    return steps;
}

namespace {
QStringList existingColumns(Database& db, const QString& table)
{
    QStringList cols;
    try {
        // For an unknown table SQLite returns no rows instead of an error, so the list stays empty
        // and the table is skipped.
        const auto rows = db.select(QStringLiteral("pragma table_info(\"%1\")").arg(table));
        const int nameCol = rows->columnIndex(QStringLiteral("name"));
        for (const auto& r : rows->data)
            cols << Field(r[nameCol]).asString();
    } catch (const SqlError&) {
    }
    return cols;
}
} // namespace

QString BuildConvertBatch(Database& db)
{
    QString batch;
    for (const ConvertStep& step : ConvertSteps()) {
        for (const QString& table : step.tables) {
            const QStringList have = existingColumns(db, table);
            QStringList sets;
            // SQLite ignores case in column names, hence the comparison. A news table with a note
            // column gives "Update news Set note=CONVERT(note);", which rewrites all its rows.
            for (const QString& c : step.columns)
                if (have.contains(c, Qt::CaseInsensitive))
                    sets << c + QStringLiteral("=CONVERT(") + c + QLatin1Char(')');
            if (!sets.isEmpty())
                batch += QStringLiteral("Update ") + table + QStringLiteral(" Set ") + sets.join(QLatin1Char(',')) + QLatin1Char(';');
        }
    }
    // Being part of the batch, the mark is committed or rolled back together with the converted
    // text. SQLite reads a double-quoted word as text when no column has that name.
    batch += QStringLiteral("Update def Set value_=\"2\" Where name=\"hb_update\";");
    return batch;
}

// A missing row, an empty value or anything but a whole number counts as level 0: " 2 " gives 2,
// "2.0" gives 0.
int HbUpdateLevel(Database& db)
{
    const auto rows = db.select(QStringLiteral("Select value_ As HB From def Where name=\"hb_update\""));
    if (rows->data.isEmpty())
        return 0;
    bool ok = false;
    const int v = Field(rows->data.first().first()).asString().trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Keeps a row whose value is not blank, whatever it says. Otherwise the rows of that name are
// replaced by a single one with 0, which gives the batch's final Update a row to change.
void EnsureHbUpdateRow(Database& db)
{
    const auto rows = db.select(QStringLiteral("SELECT * FROM def WHERE name=\"hb_update\""));
    const int c = rows->columnIndex(QStringLiteral("value_"));
    if (!rows->data.isEmpty() && c >= 0 && !Field(rows->data.first()[c]).asString().trimmed().isEmpty())
        return;
    db.exec(QStringLiteral("DELETE FROM def WHERE name=\"hb_update\""));
    db.exec(QStringLiteral("INSERT INTO def (name,value_) VALUES(\"hb_update\",0)"));
}

bool ConvertOldDatabase(Database& db, QString* error)
{
    try {
        const QString batch = BuildConvertBatch(db);
        // Stands outside the inner try, so a rollback is attempted only once the transaction has
        // begun.
        db.exec(QStringLiteral("BEGIN DEFERRED TRANSACTION"));
        try {
            db.exec(batch);
            db.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // SQLite ends the transaction by itself after some errors, and ROLLBACK then fails.
            // That second error is dropped so that the one that stopped the conversion reaches the
            // caller's text.
            try {
                db.exec(QStringLiteral("ROLLBACK"));
            } catch (const SqlError&) {
            }
            throw;
        }
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace vx
