/*
 * Checks the copies that ReserveRow makes of an ad in its section's _res table, and the way back
 * through RestoreNotice. Both follow recipes, TRestoreStruct objects that rename fields, replace
 * values or leave fields out; InitRestoreRecipes has to run before a restore. For a deleted car
 * ad, ReserveRow also moves the ad's rows from the stockauto_ tables to their own _res tables. A
 * restore writes the copy over the existing ad and then makes a further copy of the result.
 */
#include "sections/Records.h"
#include "sections/ReserveUnit.h"
#include "sections/ST.h"

#include "RecordsFixture.h"

using namespace vx;
using vxtest::RecordsFixture;

namespace {

// Its own InsertCar hides the fixture's and gives the ad a note with both kinds of quotes, so each
// copy also tests that texts are quoted properly.
class ReserveTest : public RecordsFixture {
protected:
    void InsertCar(int id, const QString& lp = "update", const QString& lv = "1")
    {
        folder.sql(QStringLiteral("INSERT INTO autobase (id, id_user, l_vxuser, hash, datein, model, note, saled, "
                                  "local_param, local_value) VALUES (%1, 'DISK1USER1', 3, 'H%1', '40000', 'Corolla', "
                                  "'say \"hi\" it''s', '0', '%2', '%3');")
                       .arg(id)
                       .arg(lp, lv));
    }
    // Stock rows: two behaviour rows of ad 5, one of each kind of ad 6.
    void InsertStock()
    {
        // The name tables are filled because the moved rows store names, not ids: a behaviour row
        // with id_sa_beh 1 ends up with the name Скол and the family Кузов.
        folder.sql("INSERT INTO s_sa_beh_family (id, name) VALUES (1, 'Кузов');"
                   "INSERT INTO s_sa_beh (id, name, id_s_sa_beh_family) VALUES (1, 'Скол', 1), (2, 'Царапина', 1);"
                   "INSERT INTO s_sa_stock_family (id, name) VALUES (1, 'Шины');"
                   "INSERT INTO s_sa_stock (id, name, id_s_sa_stock_family) VALUES (1, 'Зимние', 1);"
                   "INSERT INTO s_sa_docs (id, name) VALUES (1, 'ПТС');"
                   "INSERT INTO stockauto_beh (id, id_baseauto, id_sa_beh, note, photo) VALUES "
                   "(1, 5, 1, 'капот \"левый\"', 'b1.jpg'), (2, 5, 2, 'дверь', ''), (3, 6, 1, 'other', '');"
                   "INSERT INTO stockauto_stock (id, id_baseauto, id_sa_stock, stock_value, stock_param) VALUES "
                   "(1, 6, 1, '4', 'шт');"
                   "INSERT INTO stockauto_docs (id, id_baseauto, id_sa_docs, note, photo) VALUES (1, 6, 1, 'копия', '');");
    }
};

} // namespace

// These texts are what the pr column of a copy holds, and the codes are positions in this list.
// Codes outside it give an empty text.
TEST(ReserveActionNameTest, NamesOfTheActionCodes)
{
    const char* const names[] = {"add", "edit", "delete", "saled", "unsaled", "update"};
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(ReserveActionName(code), QString::fromLatin1(names[code]));
    EXPECT_TRUE(ReserveActionName(7).isEmpty());
    EXPECT_TRUE(ReserveActionName(-1).isEmpty());
}

// Redirect and replacement entries are pairs split by "|", with the field looked up by the left
// part only. So "par_id", the right part of a redirect, is not found. "Hash|" is a valid entry
// with an empty replacement, and the result true tells it apart from a field that is not listed.
TEST(RestoreStructTest, LookUpsIgnoreCase)
{
    TRestoreStruct r;
    r.RedirectFields << "id|par_id";
    r.ReplaceFields << "Hash|" << "local_value|0";
    r.IllegalFields << "PR";
    QString v = "x";
    EXPECT_TRUE(r.Redirect("ID", &v));
    EXPECT_EQ(v, "par_id");
    EXPECT_TRUE(r.Replacement("HASH", &v));
    EXPECT_EQ(v, "");
    EXPECT_TRUE(r.Replacement("Local_Value", &v));
    EXPECT_EQ(v, "0");
    EXPECT_TRUE(r.IsIllegal("pr"));
    EXPECT_FALSE(r.IsIllegal("par_id"));
    EXPECT_FALSE(r.Redirect("par_id", &v));
}

TEST_F(ReserveTest, CopyOfTheSelectedAdOfTheGivenSection)
{
    InsertCar(5);
    Select(0, "5");
    CurrentSection = 2; // the copy goes where the caller works, not to the page shown
    ASSERT_TRUE(ReserveRow(0, raSaled));
    ASSERT_EQ(Count("autobase_res"), 1);
    // The ad's id has become par_id. id_user is 3 and not the ad's DISK1USER1, because the copy
    // records who acted. The other fields are taken over as they are, sending state included.
    EXPECT_EQ(Value("SELECT par_id || '|' || pr || '|' || dateres || '|' || id_user || '|' || hash || '|' || "
                    "model || '|' || note || '|' || local_param || local_value FROM autobase_res"),
        "5|saled|" + vxtest::FixedNowText + "|3|H5|Corolla|say \"hi\" it's|update1");
    EXPECT_EQ(Count("motobase_res"), 0);

    Select(0, "99");
    // Neither an id nor a hash without an ad may leave a copy behind; the count stays at 1.
    EXPECT_FALSE(ReserveRow(0, raEdit));
    EXPECT_FALSE(ReserveRow(0, raAdd, "NO_SUCH_HASH"));
    EXPECT_EQ(Count("autobase_res"), 1);
}

// In the moved rows par_id is the old id of the stock row, while id_baseauto still names the ad.
// Ad 5 has only behaviour rows and ad 6 one row of each kind, so the first deletion also shows
// that the rows of another ad stay.
TEST_F(ReserveTest, DeletingACarAdMovesItsStockRows)
{
    InsertCar(5);
    InsertCar(6);
    InsertStock();
    Select(0, "5");
    ASSERT_TRUE(ReserveRow(0, raDelete));
    EXPECT_EQ(Value("SELECT group_concat(r, ';') FROM (SELECT dateres || '|' || id_user || '|' || user_act || '|' || "
                    "par_id || '|' || name || '|' || family_name || '|' || note || '|' || photo || '|' || id_baseauto "
                    "AS r FROM stockauto_beh_res ORDER BY id)"),
        vxtest::FixedNowText + "|3|del_notice|1|Скол|Кузов|капот \"левый\"|b1.jpg|5;" + vxtest::FixedNowText
            + "|3|del_notice|2|Царапина|Кузов|дверь||5");
    EXPECT_EQ(Value("SELECT group_concat(id) FROM stockauto_beh"), "3");
    EXPECT_EQ(Count("stockauto_stock_res") + Count("stockauto_docs_res"), 0);
    EXPECT_EQ(Count("stockauto_stock") + Count("stockauto_docs"), 2);

    Select(0, "6");
    ASSERT_TRUE(ReserveRow(0, raDelete));
    // The columns change their names on the way: stock_value arrives as svalue and stock_param as
    // sParam.
    EXPECT_EQ(Value("SELECT name || family_name || svalue || sParam || id_baseauto FROM stockauto_stock_res"),
        "ЗимниеШины4шт6");
    EXPECT_EQ(Value("SELECT name || note || id_baseauto FROM stockauto_docs_res"), "ПТСкопия6");
    EXPECT_EQ(Count("stockauto_beh") + Count("stockauto_stock") + Count("stockauto_docs"), 0);
}

// Moving the stock rows is a unit of its own, apart from the ad's copy. When the documents cannot
// be stored, the behaviour and stock rows must also stay where they were, yet ReserveRow still
// returns true.
TEST_F(ReserveTest, StockRowsMoveAllOrNone)
{
    InsertCar(6);
    InsertStock();
    folder.sql("CREATE TRIGGER no_docs BEFORE INSERT ON stockauto_docs_res BEGIN SELECT RAISE(ABORT, 'no'); END;");
    Select(0, "6");
    EXPECT_TRUE(ReserveRow(0, raDelete)); // the ad's own copy is made
    EXPECT_EQ(Count("autobase_res", "pr = 'delete'"), 1);
    EXPECT_EQ(Count("stockauto_beh_res") + Count("stockauto_stock_res") + Count("stockauto_docs_res"), 0);
    EXPECT_EQ(Count("stockauto_beh"), 3);
    EXPECT_EQ(Count("stockauto_stock") + Count("stockauto_docs"), 2);
}

TEST_F(ReserveTest, OtherActionsAndSectionsLeaveTheStockAlone)
{
    InsertCar(5);
    InsertStock();
    // Has the same id as the car on purpose: a deletion in section 1 that went by id alone would
    // take the stock rows of car 5.
    folder.sql("INSERT INTO specbase (id, id_user, local_param, local_value) VALUES (5, 'DISK1USER1', 'add', '0');");
    Select(0, "5");
    ASSERT_TRUE(ReserveRow(0, raSaled));
    Select(1, "5");
    ASSERT_TRUE(ReserveRow(1, raDelete));
    EXPECT_EQ(Count("specbase_res", "pr = 'delete'"), 1);
    EXPECT_EQ(Count("stockauto_beh"), 3);
    EXPECT_EQ(Count("stockauto_beh_res"), 0);
}

// A restored ad has to be sent again, so its state becomes update_p/0, or stays deleted with value
// 0 if the copy was deleted, in the copy's own spelling. The hash is the ad's own and never the
// copy's, which may be empty.
TEST_F(ReserveTest, RestoreWritesTheCopyBackAndKeepsTheHash)
{
    struct Case {
        const char* name;
        const char* copyParam;
        const char* copyValue;
        const char* copyHash;
        const char* expected; // local_param/local_value/hash of the ad after
    };
    const Case cases[] = {
        {"deleted copy", "del", "1", "H5", "del/0/H5"},
        {"DEL in capitals", "DEL", "0", "H5", "DEL/0/H5"},
        {"added copy", "add", "0", "H5", "update_p/0/H5"},
        {"updated copy", "update", "1", "H5", "update_p/0/H5"},
        {"copy made after a restore (no hash)", "update", "2", "", "update_p/0/H5"},
    };
    InitRestoreRecipes();
    InsertCar(5, "update", "1");
    int h = 1000;
    for (const Case& c : cases) {
        // Each restore adds a copy of its own to the table; steps of 10 keep the ids given here
        // clear of those.
        h += 10;
        SCOPED_TRACE(c.name);
        folder.sql(QStringLiteral("UPDATE autobase SET model = 'Now', note = 'now', hash = 'H5', id_user = 'OTHER' "
                                  "WHERE id = 5;"
                                  "INSERT INTO autobase_res (id, par_id, pr, dateres, id_user, hash, model, note, "
                                  "local_param, local_value, l_vxuser) VALUES (%1, 5, 'edit', '39000', '7', '%2', "
                                  "'model', 'a \"\"b\"\" it''s', '%3', '%4', 7);")
                       .arg(h)
                       .arg(c.copyHash, c.copyParam, c.copyValue));
        ASSERT_TRUE(RestoreNotice(0, h));
        EXPECT_EQ(Value("SELECT local_param || '/' || local_value || '/' || hash FROM autobase WHERE id = 5"), c.expected);
        // Values come back as they were, a column name among them.
        EXPECT_EQ(Value("SELECT model || '|' || note || '|' || id_user || '|' || l_vxuser FROM autobase WHERE id = 5"),
            "model|a \"\"b\"\" it's|DISK1USER1|7");
        // The copy of the result: action "update", no hash, the local user.
        EXPECT_EQ(Value("SELECT par_id || '|' || pr || '|' || hash || '|' || id_user || '|' || dateres || '|' || note "
                        "FROM autobase_res ORDER BY id DESC LIMIT 1"),
            "5|update||3|" + vxtest::FixedNowText + "|a \"\"b\"\" it's");
    }
    // Five restores later there is still one ad: a restore updates the row and does not insert.
    EXPECT_EQ(Count("autobase"), 1);
}

TEST_F(ReserveTest, RestoreOfAMissingCopyOrBeforeTheRecipesDoesNothing)
{
    InsertCar(5);
    folder.sql("INSERT INTO autobase_res (id, par_id, pr, model, local_param, local_value) "
               "VALUES (1, 5, 'edit', 'Old', 'add', '0');");
    EXPECT_FALSE(RestoreNotice(0, 1)); // no recipes yet
    InitRestoreRecipes();
    EXPECT_FALSE(RestoreNotice(0, 42));
    // Neither of the failed calls may have added a copy of its own.
    EXPECT_EQ(Count("autobase_res"), 1);
    EXPECT_EQ(Value("SELECT model || local_param FROM autobase WHERE id = 5"), "Corollaupdate");
    EXPECT_TRUE(RestoreNotice(0, 1));
    EXPECT_EQ(Value("SELECT model || local_param FROM autobase WHERE id = 5"), "Oldupdate_p");
}

// InitRestoreRecipes takes the owner mark and the user id at the moment of the call. A later login
// or a new CurDiskIdent does not reach the recipes. The two differ for id_user: a restored ad gets
// the owner mark, a copy the number of the user.
TEST_F(ReserveTest, RecipesCarryTheIdentitiesOfTheirTime)
{
    InitRestoreRecipes();
    LogIn("7");
    CurDiskIdent = "LATER";
    QString v;
    ASSERT_TRUE(RestoreRecipe->Replacement("id_user", &v));
    EXPECT_EQ(v, "DISK1USER1");
    ASSERT_TRUE(ReserveRecipe->Replacement("id_user", &v));
    EXPECT_EQ(v, "3");
}
