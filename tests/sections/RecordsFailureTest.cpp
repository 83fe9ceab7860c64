// Record operations when the database says no part of the way: the ad and its
// history copy change together or not at all, and the user is told.
#include "sections/Records.h"

#include "RecordsFixture.h"
#include "sections/Catalogue.h"

#include <QDir>

#include <sqlite3.h>

using namespace vx;
using vxtest::RecordsFixture;

namespace {

const QString kSaveFailed = QStringLiteral("Неудалось обновить запись.");

class RecordsFailureTest : public RecordsFixture {
protected:
    // The ad as the grid would need it, and the history copies of it.
    QString State(int id) const
    {
        return Car(id, "model || '/' || local_param || '/' || local_value || '/' || saled || '/' || datein") + "#"
            + Value(QStringLiteral("SELECT count(*) FROM autobase_res WHERE par_id = %1").arg(id));
    }
};

enum Op { Sold, Unsold, Delete, Save };

const char* opName(Op op)
{
    static const char* const names[] = {"sold", "unsold", "delete", "save"};
    return names[op];
}

bool run(Op op)
{
    switch (op) {
    case Sold: MarkSold(0); return true;
    case Unsold: MarkUnsold(0); return true;
    case Delete: return NoticeDelete(0);
    case Save: return SaveNotice(0, "model", "\"Camry\"");
    }
    return false;
}

} // namespace

// A history copy that cannot be written takes the change back: the ad never
// differs from its last copy, and the user hears of the failure.
TEST_F(RecordsFailureTest, AHistoryCopyThatFailsTakesTheChangeBack)
{
    folder.sql("CREATE TRIGGER no_copy BEFORE INSERT ON autobase_res BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    int id = 10;
    for (Op op : {Sold, Unsold, Delete, Save}) {
        ++id;
        SCOPED_TRACE(opName(op));
        InsertCar(id, "update", "1", op == Unsold ? "1" : "0");
        Select(0, QString::number(id));
        const QString before = State(id);
        boxes.shown.clear();
        run(op);
        EXPECT_EQ(State(id).toStdString(), before.toStdString());
        EXPECT_EQ(boxes.texts(), QStringList({kSaveFailed}));
        EXPECT_EQ(SectionRows[0].size(), 1) << "the row stays in the grid";
    }
}

TEST_F(RecordsFailureTest, ANewAdWhoseCopyFailsIsNotKept)
{
    folder.sql("CREATE TRIGGER no_copy BEFORE INSERT ON autobase_res BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    QString hash = "old";
    EXPECT_FALSE(CreateNotice(0, "model|local_param|local_value|id_user", "\"Corolla\"|\"add\"|\"0\"|\"DISK1USER1\"", hash));
    EXPECT_TRUE(hash.isEmpty());
    EXPECT_EQ(Count("autobase"), 0);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].type, ftError);
    // Once the history table takes copies again, the same ad goes in.
    folder.sql("DROP TRIGGER no_copy;");
    boxes.shown.clear();
    EXPECT_TRUE(CreateNotice(0, "model|local_param|local_value|id_user", "\"Corolla\"|\"add\"|\"0\"|\"DISK1USER1\"", hash));
    EXPECT_EQ(Count("autobase"), 1);
    EXPECT_EQ(Count("autobase_res", QStringLiteral("hash = '%1'").arg(hash)), 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Another program writing to the database: nothing changes, and every command says so.
TEST_F(RecordsFailureTest, ALockedDatabaseChangesNothingAndSaysSo)
{
    sqlite3_busy_timeout(dm.DB1.handle(), 50);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(folder.dbPath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    int id = 30;
    for (Op op : {Sold, Unsold, Delete, Save}) {
        ++id;
        SCOPED_TRACE(opName(op));
        InsertCar(id, "update", "1", op == Unsold ? "1" : "0");
        Select(0, QString::number(id));
        const QString before = State(id);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        boxes.shown.clear();
        EXPECT_FALSE(op == Delete || op == Save ? run(op) : (run(op), false));
        ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(State(id).toStdString(), before.toStdString());
        EXPECT_EQ(boxes.texts(), QStringList({kSaveFailed}));
    }
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QString hash = "old";
    boxes.shown.clear();
    EXPECT_FALSE(CreateNotice(0, "model", "\"Corolla\"", hash));
    EXPECT_TRUE(hash.isEmpty());
    EXPECT_EQ(boxes.shown.size(), 1);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(Count("autobase", "model = 'Corolla' AND hash NOT LIKE 'H%'"), 0);
}

// A database the program may only read (a read-only file, a full disk).
TEST_F(RecordsFailureTest, AReadOnlyDatabaseChangesNothingAndSaysSo)
{
    InsertCar(5, "update", "1");
    Select(0, "5");
    dm.DB1.exec("PRAGMA query_only = 1");
    const QString before = State(5);
    for (Op op : {Sold, Unsold, Delete, Save}) {
        SCOPED_TRACE(opName(op));
        boxes.shown.clear();
        run(op);
        EXPECT_EQ(State(5).toStdString(), before.toStdString());
        EXPECT_EQ(boxes.texts(), QStringList({kSaveFailed}));
    }
    QString hash = "old";
    boxes.shown.clear();
    EXPECT_FALSE(CreateNotice(0, "model", "\"Corolla\"", hash));
    EXPECT_TRUE(hash.isEmpty());
    EXPECT_EQ(boxes.shown.size(), 1);
    // A refused move changes nothing and leaves its reason in the log.
    EXPECT_FALSE(TransferConstrToAuto());
    EXPECT_FALSE(TransferHalfToHlam());
    EXPECT_TRUE(folder.readFile("sq_log.txt").contains("readonly")) << folder.readFile("sq_log.txt").constData();
    dm.DB1.exec("PRAGMA query_only = 0");
    EXPECT_EQ(Count("autobase"), 1);
}

// Commands on a section without ads, or below its last row, do nothing and ask nothing.
TEST_F(RecordsFailureTest, CommandsWithoutASelectedAdDoNothing)
{
    InsertCar(5, "update", "1");
    for (int rows : {0, 1}) {
        SCOPED_TRACE(rows);
        SectionRows[0].clear();
        RowSel[0].currRow = 1;
        if (rows) {
            Select(0, "5");
            RowSel[0].currRow = 2; // below the last row
        }
        for (Op op : {Sold, Unsold, Delete, Save}) {
            SCOPED_TRACE(opName(op));
            boxes.shown.clear();
            boxes.questions.clear();
            EXPECT_FALSE(op == Sold || op == Unsold ? (run(op), false) : run(op));
            EXPECT_TRUE(boxes.questions.isEmpty());
        }
        SeldNotice(0);
        EXPECT_TRUE(boxes.questions.isEmpty());
        EXPECT_EQ(State(5), "Corolla/update/1/0/40000#0");
    }
}

// An ad whose columns are all NULL can still be sold, returned and deleted.
TEST_F(RecordsFailureTest, AnAdOfNullsGoesThroughEveryCommand)
{
    folder.sql("INSERT INTO autobase (id) VALUES (9);");
    Select(0, "9");
    SeldNotice(0); // the empty sold mark counts as not "0": the return
    ASSERT_EQ(boxes.questions.size(), 1);
    EXPECT_EQ(boxes.questions[0].first, "unseld");
    EXPECT_EQ(Car(9, "local_param || '/' || local_value || '/' || saled"), "update/0/0");
    MarkSold(0);
    EXPECT_EQ(Car(9, "saled"), "1");
    EXPECT_TRUE(NoticeDelete(0));
    EXPECT_EQ(Car(9, "local_param || '/' || local_value"), "del/0");
    EXPECT_EQ(Value("SELECT group_concat(pr) FROM autobase_res WHERE par_id = 9"), "unsaled,saled,delete");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A restore changes the ad only together with its "update" copy.
TEST_F(RecordsFailureTest, ARestoreIsKeptOnlyWithItsCopy)
{
    InitRestoreRecipes();
    InsertCar(5, "update", "1");
    folder.sql("INSERT INTO autobase_res (id, par_id, pr, hash, model, local_param, local_value) "
               "VALUES (1, 5, 'edit', 'H5', 'Old', 'add', '0');");
    const QString ad = "model || '/' || local_param || '/' || local_value";

    folder.sql("CREATE TRIGGER no_copy BEFORE INSERT ON autobase_res BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    EXPECT_FALSE(RestoreNotice(0, 1));
    EXPECT_EQ(Car(5, ad).toStdString(), "Corolla/update/1");
    EXPECT_EQ(Count("autobase_res"), 1);
    folder.sql("DROP TRIGGER no_copy;");

    // A refused update: no restore, and the copy records the ad as it stands.
    folder.sql("CREATE TRIGGER no_update BEFORE UPDATE ON autobase BEGIN SELECT RAISE(ABORT, 'no'); END;");
    EXPECT_FALSE(RestoreNotice(0, 1));
    EXPECT_EQ(Car(5, ad).toStdString(), "Corolla/update/1");
    EXPECT_EQ(Value("SELECT model || '/' || pr FROM autobase_res WHERE id > 1").toStdString(), "Corolla/update");
    folder.sql("DROP TRIGGER no_update;");

    // The history row of a vanished ad restores nothing.
    folder.sql("INSERT INTO autobase_res (id, par_id, pr, model) VALUES (7, 99, 'edit', 'Ghost');");
    EXPECT_FALSE(RestoreNotice(0, 7));
    EXPECT_EQ(Count("autobase", "model = 'Ghost'"), 0);

    // A history table that kept a column the ad table no longer has.
    folder.sql("ALTER TABLE autobase_res ADD COLUMN dropped_since TEXT;");
    EXPECT_TRUE(RestoreNotice(0, 1));
    EXPECT_EQ(Car(5, ad).toStdString(), "Old/update_p/0");
    EXPECT_EQ(Value("SELECT model || '/' || pr FROM autobase_res ORDER BY id DESC LIMIT 1").toStdString(), "Old/update");
}

// An older database whose history table lacks a column the ad table has:
// the copies leave that column out instead of failing every command.
TEST_F(RecordsFailureTest, AHistoryTableWithFewerColumnsStillTakesCopies)
{
    folder.sql("ALTER TABLE autobase ADD COLUMN added_later TEXT;");
    InsertCar(5, "update", "1");
    Select(0, "5");
    MarkSold(0);
    EXPECT_EQ(Car(5, "saled").toStdString(), "1");
    EXPECT_EQ(Value("SELECT pr || '/' || saled FROM autobase_res WHERE par_id = 5").toStdString(), "saled/1");
    EXPECT_TRUE(boxes.shown.isEmpty());

    // Without any history table every change is refused.
    folder.sql("DROP TABLE autobase_res;");
    MarkUnsold(0);
    EXPECT_EQ(Car(5, "saled").toStdString(), "1");
    EXPECT_EQ(boxes.texts(), QStringList({kSaveFailed}));
}

// Moved ads keep their pictures even when the target photo folder was removed.
TEST_F(RecordsFailureTest, AMoveMakesAMissingPhotoFolder)
{
    folder.writeFile("photo/half/000000000000001.jpg", "h");
    folder.writeFile("photo/constr/000000000000002.jpg", "c");
    QDir(folder.file("photo/hlam")).removeRecursively();
    QDir(folder.file("photo/auto")).removeRecursively();
    EXPECT_TRUE(TransferHalfToHlam());
    EXPECT_TRUE(TransferConstrToAuto());
    EXPECT_EQ(folder.readFile("photo/hlam/000000000000001.jpg"), "h");
    EXPECT_EQ(folder.readFile("photo/auto/000000000000002.jpg"), "c");
}
