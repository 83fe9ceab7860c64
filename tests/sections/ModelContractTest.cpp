// The section model's tables must agree with each other and with the shipped
// schema: every grid column comes from the grid query, every gate key's field
// from the send query or the ad table, every history column from the history
// queries.
#include "plugins/GridColumns.h"
#include "sections/ColumnDescriptors.h"
#include "sections/ColumnTemplates.h"
#include "sections/DM.h"
#include "sections/SectionModel.h"
#include "sections/SectionSql.h"
#include "sections/TransParams.h"
#include "support/TestFolder.h"

#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vx;

namespace {

// Each test opens its own connection to a database in its own folder, while the section tables are
// built once for the suite and shared, so a test must only read them. SQLite itself names the
// columns a query yields, so the tables can be checked against the schema without a single ad.
class ModelContractTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BuildSectionTables();
    }
    void SetUp() override { ASSERT_TRUE(db.open(folder.dbPath())); }

    // Lower-case names of the result columns of a statement.
    QSet<QString> resultColumns(const QString& sql)
    {
        // The statement is compiled but not stepped, which is enough for SQLite to name its result
        // columns. Only the first statement of the text counts, as no tail pointer is taken.
        QSet<QString> cols;
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), -1, &st, nullptr);
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db.handle()) << "\n" << text.constData();
        // A failed prepare leaves st null: the loop is skipped and the set stays empty, so lookups
        // in it fail as well. Finalizing a null statement does nothing.
        for (int i = 0; st && i < sqlite3_column_count(st); ++i)
            cols.insert(QString::fromUtf8(sqlite3_column_name(st, i)).toLower());
        sqlite3_finalize(st);
        return cols;
    }
    QSet<QString> tableColumns(const QString& table)
    {
        QSet<QString> cols;
        // For an unknown table table_info gives no rows and no error, so a wrong table name shows
        // up as an empty set.
        const auto rows = db.select("pragma table_info(\"" + table + "\")");
        for (const auto& r : rows->data)
            cols.insert(Field(r[rows->columnIndex("name")]).asString().toLower());
        return cols;
    }

    // Declared before db, so it is built first and destroyed last: the database file lies in this
    // folder.
    vxtest::TestFolder folder;
    Database db;
};

// The columns a display expression reads: "!cpricein + "# #" + currency_type".
QStringList expressionColumns(const QString& dest)
{
    // Without the leading '!' the text is one plain column name.
    if (!dest.startsWith(u'!'))
        return {dest};
    // In the example above the parts are cpricein, "# #" and currency_type. The first loses its c,
    // the quoted one is skipped, and the result is pricein, currency_type.
    QStringList cols;
    for (QString item : dest.mid(1).split(u'+')) {
        item = item.trimmed();
        if (item.isEmpty() || item.startsWith(u'"') || item.startsWith(u'#'))
            continue;
        if (item.startsWith(u'!'))
            item = item.mid(1);
        // Holds only until a column has been collected, and only for the first part, so
        // currency_type keeps its own c.
        if (dest.startsWith(u'!') && cols.isEmpty() && item == dest.mid(1).split(u'+').first().trimmed())
            item = item.mid(1); // the first item carries the form letter
        if (!item.isEmpty())
            cols << item;
    }
    return cols;
}

} // namespace

TEST_F(ModelContractTest, EveryGridColumnIsAResultOfTheGridQuery)
{
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE("section " + std::to_string(k));
        const QSet<QString> cols = resultColumns(SelectLists[k].value(GridSelect));
        // A mismatch ends the whole test here, since ASSERT returns from the test body; later
        // sections are then not checked.
        ASSERT_EQ(ColumnConverts[k].size(), SectionColumnCounts[k]);
        for (const RConvert& d : ColumnConverts[k])
            for (const QString& c : expressionColumns(d.DestField)) {
                SCOPED_TRACE(d.DestField.toStdString());
                EXPECT_TRUE(cols.contains(c.toLower())) << c.toStdString();
            }
    }
}

TEST_F(ModelContractTest, EveryGateFieldIsASendColumnOrAnAdColumn)
{
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE("section " + std::to_string(k));
        const QSet<QString> send = resultColumns(SelectLists[k].value(SendSelect));
        const QSet<QString> table = tableColumns(SectionTables[k]);
        for (const char* must : {"id", "local_param", "photo"})
            EXPECT_TRUE(send.contains(QString::fromLatin1(must))) << must;
        // The car-audio options are found by the ad's hash.
        if (k == 11) {
            EXPECT_TRUE(send.contains("hash"));
        }
        ASSERT_FALSE(TransParams[k].isEmpty());
        for (const RTransParams& p : TransParams[k]) {
            // An empty field or the placeholder names no column to look up.
            if (p.ParamField.isEmpty() || p.ParamField == SoundOptionsPlaceholder)
                continue;
            SCOPED_TRACE(p.ParamName.toStdString());
            const QString f = p.ParamField.toLower();
            // One of the two sources is enough. Both sets hold lower-case names, hence the lowered
            // f.
            EXPECT_TRUE(send.contains(f) || table.contains(f)) << p.ParamField.toStdString();
        }
    }
}

TEST_F(ModelContractTest, EveryTemplateFieldIsAResultOfTheHistoryQueries)
{
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE("section " + std::to_string(k));
        // The two queries serve different fields of a template: FieldName and AdditionalField must
        // come from this one, the Node fields from the history one. A column found only in the
        // other query still fails.
        const QSet<QString> master = resultColumns(SelectLists[k].value(FullViewSelect));
        const QSet<QString> history = resultColumns(SelectLists[k].value(HistorySelect));
        ASSERT_FALSE(SectionTemplates[k].isEmpty());
        for (const TVXTColumn& t : SectionTemplates[k]) {
            SCOPED_TRACE(t.HeaderName.toStdString());
            for (const QString& f : {t.FieldName, t.AdditionalField}) {
                if (!f.isEmpty()) {
                    EXPECT_TRUE(master.contains(f.toLower())) << f.toStdString();
                }
            }
            for (const QString& f : {t.NodeFieldName, t.NodeAdditionalField}) {
                if (!f.isEmpty()) {
                    EXPECT_TRUE(history.contains(f.toLower())) << f.toStdString();
                }
            }
        }
    }
}
