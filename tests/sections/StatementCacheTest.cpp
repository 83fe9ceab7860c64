// A connection keeps the prepared statement of a text of one statement for
// the next run of the same text: each run still reads what the file holds
// then, with its own bindings, and a statement in use is never run by a
// second caller.
#include "sections/DM.h"
#include "support/TestFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vx;

namespace {

qint64 integer(const std::shared_ptr<Rows>& rows, int r = 0, int c = 0)
{
    return Field(rows->data.value(r).value(c)).asInteger();
}

} // namespace

// A function of the statement runs the same text while the statement steps:
// the inner run gets a statement of its own, and the outer one goes on over
// its own rows.
TEST(StatementCache, ATextRunWhileItsStatementStepsGetsAStatementOfItsOwn)
{
    vxtest::TestFolder folder;
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    db.exec("create table t (id integer primary key, v integer);"
            "insert into t (v) values (10), (20), (30), (40)");
    const QString sql = "select id, inner_sum(v) from t where v >= ? order by id";
    int depth = 0;
    QStringList inner;
    ASSERT_TRUE(db.createFunction("inner_sum", [&](const QVariant& v) -> QVariant {
        if (depth > 0)
            return v;
        ++depth;
        // The same text, other bindings, run to its end in the middle of
        // the outer run.
        const auto rows = db.select(sql, {30});
        --depth;
        QStringList ids;
        for (const auto& r : rows->data)
            ids << r.value(0).toString() + ":" + r.value(1).toString();
        inner << ids.join(',');
        return v.toLongLong() + 1000 * rows->data.size();
    }));
    for (int round = 0; round < 3; ++round) {
        inner.clear();
        const auto rows = db.select(sql, {20});
        ASSERT_EQ(rows->data.size(), 3) << round;
        EXPECT_EQ(rows->columns, QStringList({"id", "inner_sum(v)"}));
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(integer(rows, r, 0), r + 2) << round;
            EXPECT_EQ(integer(rows, r, 1), 10 * (r + 2) + 2000) << round;
        }
        EXPECT_EQ(inner, QStringList({"3:30,4:40", "3:30,4:40", "3:30,4:40"})) << round;
    }
    // One statement kept for the text, however often it ran nested.
    const int kept = db.statementsKept();
    db.select(sql, {100});
    EXPECT_EQ(db.statementsKept(), kept);
}

// Bindings of one run are never those of the next: a parameter the next run
// leaves unbound is NULL, as in a statement prepared anew.
TEST(StatementCache, ARunSeesOnlyItsOwnBindings)
{
    vxtest::TestFolder folder;
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    const QString sql = "select ?1, ?2 is null";
    auto rows = db.select(sql, {7, 8});
    EXPECT_EQ(integer(rows, 0, 0), 7);
    EXPECT_EQ(integer(rows, 0, 1), 0);
    rows = db.select(sql, {9});
    EXPECT_EQ(integer(rows, 0, 0), 9);
    EXPECT_EQ(integer(rows, 0, 1), 1);
}

// A kept statement holds no lock on the file after its run, also after a
// run that failed in the middle of its rows: another connection may take
// the file for itself at once.
TEST(StatementCache, AKeptStatementHoldsNoLockOnTheFile)
{
    vxtest::TestFolder folder;
    Database db(Database::Use::OneThread);
    ASSERT_TRUE(db.open(folder.dbPath()));
    db.exec("create table t (id integer primary key, v integer);"
            "insert into t (v) values (1), (2), (3)");
    ASSERT_TRUE(db.createFunction("fails_at_two", [](const QVariant& v) -> QVariant {
        if (v.toLongLong() == 2)
            throw std::runtime_error("two");
        return v;
    }));
    Database other(Database::Use::OneThread);
    ASSERT_TRUE(other.open(folder.dbPath()));
    other.setBusyWait(0);
    const auto takeFile = [&] {
        other.exec("begin exclusive");
        other.exec("rollback");
    };
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(db.select("select v from t where v > ? order by v", {0})->data.size(), 3);
        EXPECT_NO_THROW(takeFile()) << round;
        EXPECT_THROW(db.select("select fails_at_two(v) from t order by v"), SqlError);
        EXPECT_NO_THROW(takeFile()) << round;
        EXPECT_EQ(db.exec("update t set v = v where id = ?", {1}), 1);
        EXPECT_NO_THROW(takeFile()) << round;
    }
}

// A schema changed between two runs of a kept statement, by the connection
// itself or by another: the next run reads the table as it is then, its
// columns' names included.
TEST(StatementCache, ARunAfterTheSchemaChangedReadsTheNewColumns)
{
    vxtest::TestFolder folder;
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    db.exec("create table t (id integer primary key, a text)");
    db.exec("insert into t (a) values ('x')");
    const QString all = "select * from t where id = ?";
    const QString insert = "insert into t values (?, ?)";
    EXPECT_EQ(db.select(all, {1})->columns, QStringList({"id", "a"}));
    db.exec(insert, {10, "kept"});

    struct Change {
        const char* sql;
        bool byOther;
        QStringList columns;
        QVariantList inserted;
    };
    const Change changes[] = {
        {"alter table t add column b integer default 5", false, {"id", "a", "b"}, {2, "y", 6}},
        {"alter table t rename column a to c", true, {"id", "c", "b"}, {3, "z", 7}},
        {"alter table t drop column b", true, {"id", "c"}, {4, "w"}},
        {"drop table t; create table t (id integer primary key, d real, e text, f blob)", false,
            {"id", "d", "e", "f"}, {5, 1.5, "v", QByteArray("u")}},
    };
    for (const Change& change : changes) {
        if (change.byOther) {
            Database other(Database::Use::OneThread);
            ASSERT_TRUE(other.open(folder.dbPath()));
            other.exec(change.sql);
        } else {
            db.exec(change.sql);
        }
        // The kept statement meets the change at its step (a row or none).
        EXPECT_EQ(db.select(all, {1})->columns, change.columns) << change.sql;
        const QString values = change.inserted.size() == 2 ? "(?, ?)" : change.inserted.size() == 3 ? "(?, ?, ?)" : "(?, ?, ?, ?)";
        // The same insert text when the column count is the same, else its own.
        db.exec(change.inserted.size() == 2 ? insert : "insert into t values " + values, change.inserted);
        const auto rows = db.select(all, {change.inserted.first()});
        EXPECT_EQ(rows->columns, change.columns) << change.sql;
        ASSERT_EQ(rows->data.size(), 1) << change.sql;
        EXPECT_EQ(rows->data.first().size(), change.columns.size()) << change.sql;
        EXPECT_EQ(rows->data.first().value(1).toString(), change.inserted.value(1).toString()) << change.sql;
    }
}

// Closing a connection finalizes its kept statements (a write-ahead log is
// removed only when the file's last connection truly closes), and the
// connection opened anew, on another file, keeps nothing of the first.
TEST(StatementCache, ClosingGivesUpTheKeptStatements)
{
    vxtest::TestFolder first, second;
    Database db;
    for (const vxtest::TestFolder* folder : {&first, &second}) {
        ASSERT_TRUE(db.open(folder->dbPath()));
        ASSERT_TRUE(UseWriteAheadLog(db, 1000));
        db.exec("create table t (id integer primary key, v text)");
        db.exec("insert into t (v) values (?)", {folder == &first ? "first" : "second"});
        db.close();
    }
    QVariantList seen;
    for (const vxtest::TestFolder* folder : {&first, &second, &first}) {
        ASSERT_TRUE(db.open(folder->dbPath()));
        EXPECT_EQ(db.statementsKept(), 0);
        seen << db.select("select v from t where id = ?", {1})->data.value(0).value(0);
        db.exec("update t set v = v where id = ?", {1});
        EXPECT_GT(db.statementsKept(), 0);
        EXPECT_TRUE(QFile::exists(folder->dbPath() + "-wal"));
        db.close();
        EXPECT_EQ(db.statementsKept(), 0);
        EXPECT_FALSE(QFile::exists(folder->dbPath() + "-wal")) << "the connection stayed open";
    }
    EXPECT_EQ(seen, QVariantList({"first", "second", "first"}));
}

// At most StatementsKept statements are kept, the least recently used
// given up first; every text still runs.
TEST(StatementCache, KeepsAtMostItsShareOfStatements)
{
    vxtest::TestFolder folder;
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    for (int i = 0; i < 3 * Database::StatementsKept; ++i) {
        EXPECT_EQ(integer(db.select(QStringLiteral("select %1 + ?").arg(i), {1})), i + 1);
        EXPECT_LE(db.statementsKept(), Database::StatementsKept);
    }
    EXPECT_EQ(db.statementsKept(), Database::StatementsKept);
    // A text of several statements keeps none of them.
    db.close();
    ASSERT_TRUE(db.open(folder.dbPath()));
    EXPECT_EQ(integer(db.select("select 1; select 2")), 1);
    EXPECT_EQ(db.statementsKept(), 0);
}

// The program's connection used by two threads at once with the same texts:
// each run reads its own rows with its own bindings.
TEST(StatementCache, TwoThreadsRunTheSameTextsOnTheProgramsConnection)
{
    vxtest::TestFolder folder;
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    db.exec("create table t (id integer primary key, owner integer, v integer);"
            "insert into t (owner, v) values (0, 0), (1, 0)");
    constexpr int Rounds = 400;
    std::atomic<int> wrong {0};
    std::atomic<bool> go {false};
    const auto work = [&](int owner) {
        while (!go.load()) {
        }
        for (int i = 1; i <= Rounds; ++i) {
            try {
                if (db.exec("update t set v = v + 1 where owner = ?", {owner}) != 1)
                    ++wrong;
                const auto rows = db.select("select owner, v from t where owner = ?", {owner});
                if (rows->data.size() != 1 || integer(rows, 0, 0) != owner || integer(rows, 0, 1) != i)
                    ++wrong;
                if (db.select("select * from t where owner = ? or ? = 0", {owner, owner})->data.size()
                    != (owner == 0 ? 2 : 1))
                    ++wrong;
            } catch (const std::exception&) {
                ++wrong;
            }
        }
    };
    std::thread a(work, 0), b(work, 1);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(integer(db.select("select sum(v) from t")), 2 * Rounds);
    EXPECT_LE(db.statementsKept(), Database::StatementsKept);
}
