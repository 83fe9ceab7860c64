/*
 * Checks how SQL runs through the data module's query slots, through a row-by-row reader and
 * through a bare connection. A slot's open keeps the rows both as a countable client set and as a
 * query with a cursor, while its exec leaves the client set alone; both report failure through
 * lastError instead of throwing. The reader steps a statement one row at a time, and its texts,
 * bytes and values are compared with those of a full select of the same SQL. The last tests cover
 * opening a missing file and double-quoted literals.
 */
#include "sections/DM.h"
#include "support/TestFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>


using namespace vx;

namespace {

// Every test starts from the same three rows, with ids 1 to 3. One has a NULL price and one a NULL
// name, so empty values pass through each full read of the table.
class QuerySlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dm.DB1.open(folder.dbPath()));
        setDtModMain(&dm);
        folder.sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, price INTEGER);"
                   "INSERT INTO t (name, price) VALUES ('Лада', 1500), ('Волга', NULL), (NULL, 7);");
    }
    // The global pointer is cleared before dm is destroyed, so it does not outlive the module.
    void TearDown() override { setDtModMain(nullptr); }

    vxtest::TestFolder folder;
    TDtModMain dm;
};

// Steps a reader beside the rows the select kept: check sees every column of
// every row (the column and the field the select kept). Returns the rows read.
int readBeside(Query& all, RowReader& reader, const std::function<void(int column, const Field& kept)>& check)
{
    int rows = 0;
    // The reader drives the loop, and all.Next() follows only after the row has been checked,
    // which keeps both on the same row. A reader that stops early is not noticed here: callers
    // must compare the returned count.
    for (all.First(); reader.next(); all.Next(), ++rows) {
        EXPECT_FALSE(all.Eof());
        // A surplus reader row has no kept row to compare with. The break also skips the
        // increment, so that row is not counted.
        if (all.Eof())
            break;
        for (int c = 0; c < reader.columns().size(); ++c) {
            SCOPED_TRACE(QString("row %1 column %2").arg(rows).arg(c).toStdString());
            check(c, all.FieldByIndex(c));
        }
    }
    return rows;
}

} // namespace

TEST_F(QuerySlotTest, OpenHoldsEveryRowAndStandsOnTheFirst)
{
    dm.SQ1.open("select name, price from t order by id");
    EXPECT_TRUE(dm.SQ1.lastError().isEmpty());
    EXPECT_EQ(dm.SQ1.clientSet().RecordCount(), 3);
    Query& q = dm.SQ1.query();
    QStringList seen;
    // The upper-case NAME finds the column name, so lookup ignores case. A NULL reads as empty
    // text, which gives "Волга/" and "/7".
    for (; !q.Eof(); q.Next())
        seen << q.FieldByName("NAME").asString() + "/" + q.FieldByName("price").asString();
    EXPECT_EQ(seen, QStringList({"Лада/1500", "Волга/", "/7"}));
    q.First();
    EXPECT_EQ(q.FieldByName("price").asInteger(), 1500);
    EXPECT_THROW(q.FieldByName("missing"), FieldNotFoundError);
    // Text that is no number throws instead of turning into 0.
    EXPECT_THROW(dm.SQ1.query().FieldByName("name").asInteger(), ConversionError);
}

TEST_F(QuerySlotTest, FailedOpenLeavesTheResultClosed)
{
    // A good open comes first, so that the failed one has three old rows to drop; leaving them
    // readable would pass off stale data as the new result.
    dm.SQ2.open("select * from t");
    ASSERT_EQ(dm.SQ2.clientSet().RecordCount(), 3);
    dm.SQ2.open("select * from no_such_table");
    EXPECT_FALSE(dm.SQ2.lastError().isEmpty());
    EXPECT_TRUE(dm.SQ2.lastError().startsWith("SQLite3 Error 1 - ")) << dm.SQ2.lastError().toStdString();
    // A closed result throws. A count of 0 is kept for statements that ran but gave no rows.
    EXPECT_THROW(dm.SQ2.clientSet().RecordCount(), DatasetClosedError);
    EXPECT_THROW(dm.SQ2.query().FieldByName("id"), DatasetClosedError);
}

TEST_F(QuerySlotTest, ExecuteReplacesOnlyTheQuery)
{
    dm.SQ3.open("select * from t");
    // No column is called Лада, so SQLite takes the double-quoted word as a text.
    dm.SQ3.exec("UPDATE t SET price = 9 WHERE name = \"Лада\"");
    EXPECT_TRUE(dm.SQ3.lastError().isEmpty());
    EXPECT_EQ(dm.SQ3.clientSet().RecordCount(), 3); // the rows of the open stay countable
    EXPECT_EQ(folder.scalar("select price from t where name = 'Лада'"), "9");
    // A failed execute is swallowed.
    dm.SQ3.exec("UPDATE nowhere SET x = 1");
    EXPECT_FALSE(dm.SQ3.lastError().isEmpty());
    EXPECT_EQ(dm.SQ3.clientSet().RecordCount(), 3);
}

TEST_F(QuerySlotTest, ExecuteRunsEveryStatementOfAText)
{
    dm.SQ1.exec("INSERT INTO t (name) VALUES (\"a\"); INSERT INTO t (name) VALUES (\"b\");\n"
                "UPDATE t SET price = 1 WHERE name IN (\"a\", \"b\");");
    EXPECT_TRUE(dm.SQ1.lastError().isEmpty());
    // None of the starting rows has price 1, so the count covers just the two inserted here and
    // shows that the third statement ran too.
    EXPECT_EQ(folder.scalar("select count(*) from t where price = 1"), "2");
    // An error stops the text at the failing statement.
    dm.SQ1.exec("INSERT INTO t (name) VALUES (\"c\"); INSERT INTO nowhere VALUES (1); INSERT INTO t (name) VALUES (\"d\");");
    EXPECT_FALSE(dm.SQ1.lastError().isEmpty());
    // The count is 1 because "c" stays in the table and "d" is never reached: the text is not
    // rolled back as a whole.
    EXPECT_EQ(folder.scalar("select count(*) from t where name in ('c','d')"), "1");
}

TEST_F(QuerySlotTest, DoubleQuotedTextsAreLiterals)
{
    dm.SQ1.open("select count(*) as cnt from t where name = \"Волга\"");
    EXPECT_EQ(dm.SQ1.query().FieldByName("cnt").asInteger(), 1);
}

TEST_F(QuerySlotTest, CountOnAStatementWithoutRows)
{
    // An open also carries out a statement that changes data. The result is then open and empty,
    // so counting it gives 0 and does not throw.
    dm.SQ3.open("INSERT INTO t (name) VALUES (\"e\")");
    EXPECT_TRUE(dm.SQ3.lastError().isEmpty());
    EXPECT_EQ(dm.SQ3.clientSet().RecordCount(), 0);
    EXPECT_EQ(folder.scalar("select count(*) from t where name = 'e'"), "1");
}

TEST_F(QuerySlotTest, RowReaderGivesTheTextsOfTheClientSet)
{
    // Every storage class, a leading byte-order mark and a float (whose text
    // is not SQLite's own) in rows read one at a time.
    const QString select = "select id, name, price, 1.5 as f, x'41c3a4' as b, NULL as n, "
                           "char(65279) || 'Ф' as bom, -0.25 * id as g from t order by id";
    Query all(dm.DB1.select(select));
    RowReader reader(dm.DB1, select);
    ASSERT_EQ(reader.columns(), QStringList({"id", "name", "price", "f", "b", "n", "bom", "g"}));
    EXPECT_EQ(reader.columnIndex("PRICE"), 2);
    EXPECT_EQ(reader.columnIndex("missing"), -1);
    const int rows = readBeside(all, reader, [&](int c, const Field& kept) {
        const QString expected = kept.asString();
        EXPECT_EQ(reader.text(c), expected);
        QByteArrayView bytes;
        // bytes() may refuse a column whose text differs from SQLite's own bytes. This check lets
        // only columns 3 and 7, the floats, be refused, but does not demand it; the whole-row test
        // below does.
        if (reader.bytes(c, &bytes)) {
            EXPECT_EQ(bytes.toByteArray(), expected.toUtf8());
            EXPECT_EQ(RowReader::textOf(bytes), expected);
        } else {
            EXPECT_TRUE(c == 3 || c == 7) << "only the floats differ from their bytes";
        }
    });
    EXPECT_EQ(rows, 3);
    // The select has ended together with the reader, so neither has a row the other lacks.
    EXPECT_TRUE(all.Eof());
    EXPECT_FALSE(reader.next());
}

TEST_F(QuerySlotTest, RowReaderGivesAWholeRowAsItGivesEachColumn)
{
    // The same storage classes, each row's bytes read at once before any of
    // its columns is read alone; the one column not asked for is not read.
    const QString select = "select id, name, price, 1.5 as f, x'41c3a4' as b, NULL as n, "
                           "char(65279) || 'Ф' as bom, -0.25 * id as g from t order by id";
    Query all(dm.DB1.select(select));
    RowReader reader(dm.DB1, select);
    const std::vector<int> asked {0, 2, 3, 4, 5, 6, 7};
    // Both arrays have a slot for every column and are indexed by column number, not by position
    // in asked.
    std::vector<QByteArrayView> cells(size_t(reader.columns().size()));
    std::vector<char> exact(cells.size(), 0);
    const int rows = readBeside(all, reader, [&](int c, const Field& kept) {
        // Column 0 comes first in each row, so the row is fetched once and the later columns use
        // the cells it filled.
        if (c == 0)
            reader.rowBytes(asked, cells, exact);
        // Column 1 is missing from asked, so its slot must keep its initial state on every row:
        // flag 0 and a null view.
        if (c == 1) {
            EXPECT_FALSE(exact[1]);
            EXPECT_TRUE(cells[1].isNull());
            return;
        }
        EXPECT_EQ(bool(exact[size_t(c)]), c != 3 && c != 7) << "only the floats differ from their bytes";
        if (exact[size_t(c)]) {
            EXPECT_EQ(RowReader::textOf(cells[size_t(c)]), kept.asString());
        }
    });
    EXPECT_EQ(rows, 3);
}

TEST_F(QuerySlotTest, RowReaderOnAConnectionGivesTheValuesOfASelect)
{
    // The same storage classes read on the bare connection: each value as
    // the select keeps it (type and content), also after its text was read.
    const QString select = "select id, name, price, 1.5 as f, x'41c3a4' as b, NULL as n, -0.25 * id as g from t order by id";
    Query all(dm.DB1.select(select));
    RowReader reader(dm.DB1.handle(), select);
    const int rows = readBeside(all, reader, [&](int c, const Field& kept) {
        EXPECT_EQ(reader.value(c), kept.value());
        EXPECT_EQ(reader.value(c).typeId(), kept.value().typeId());
        // Asking SQLite for a column's text can convert the stored value in place. The value is
        // therefore read again on the next line and must still give the same text.
        EXPECT_EQ(reader.text(c), kept.asString());
        EXPECT_EQ(Field(reader.value(c)).asString(), kept.asString());
    });
    EXPECT_EQ(rows, 3);
    // A null connection is refused at construction.
    EXPECT_THROW(RowReader(static_cast<sqlite3*>(nullptr), select), SqlError);
}

TEST_F(QuerySlotTest, RowReaderRunsTheWholeText)
{
    // The statements after the rows run once the rows are read, as an open runs them.
    {
        RowReader reader(dm.DB1, "INSERT INTO t (name) VALUES (\"before\"); select name from t order by id;"
                                 "UPDATE t SET price = 5 WHERE name = \"before\"");
        QStringList names;
        while (reader.next())
            names << reader.text(0);
        // "before" is among the names, so the INSERT ran ahead of the select. The empty text is
        // the row whose name is NULL.
        EXPECT_EQ(names, QStringList({"Лада", "Волга", "", "before"}));
    }
    EXPECT_EQ(folder.scalar("select price from t where name = 'before'"), "5");
    // A failing statement after the rows is reported at the end of them.
    RowReader failing(dm.DB1, "select id from t; INSERT INTO nowhere VALUES (1)");
    // The table now has four rows: three from the setup and "before". All four are delivered, and
    // the fifth next() throws in place of returning false.
    int rows = 0;
    EXPECT_THROW(
        {
            while (failing.next())
                ++rows;
        },
        SqlError);
    EXPECT_EQ(rows, 4);
    // A first statement that cannot be compiled throws from the constructor, before any next().
    EXPECT_THROW(RowReader(dm.DB1, "select * from no_such_table"), SqlError);
}

TEST(Database, NeverCreatesAFile)
{
    vxtest::TestFolder folder(false);
    Database db;
    QString error;
    // Opening must fail and fill the error text. SQLite's plain open would create an empty
    // database at this path, which the last check rules out.
    EXPECT_FALSE(db.open(folder.file("db/data.vdb"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.file("db/data.vdb")));
}

TEST(Database, ConnectionTakesDoubleQuotedLiterals)
{
    vxtest::TestFolder folder;
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    // Starting at -1 makes an answer that was never written fail the checks below.
    int dml = -1, ddl = -1;
    // A new value of -1 changes nothing and only reads the current setting. DML covers queries and
    // data changes, DDL covers schema statements.
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DQS_DML, -1, &dml);
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DQS_DDL, -1, &ddl);
    EXPECT_EQ(dml, 1);
    EXPECT_EQ(ddl, 1);
    db.exec("CREATE TABLE quoted (id INTEGER PRIMARY KEY, v TEXT)");
    db.exec("INSERT INTO quoted (v) VALUES (\"a\")");
    // With the setting off, "a" would be taken for a column name and the statement would fail.
    EXPECT_EQ(Field(db.select("select count(*) from quoted where v = \"a\"")->data.first().first()).asString(), "1");
}
