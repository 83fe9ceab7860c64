// Rows that belong to an ad through its hash (the chosen options of a
// car-audio ad): stored and replaced in the ad's own transaction, and never
// left behind by a store that fails or is refused.
#include "sections/Records.h"

#include "RecordsFixture.h"

using namespace vx;
using vxtest::RecordsFixture;

namespace {

const QString kSaveFailed = QStringLiteral("Неудалось обновить запись.");
// The section number passed to CreateNotice, Select and SaveNotice in these tests; the ads it
// reaches are rows of basesound.
constexpr int kSound = 11;

// Builds the rows handed over with an ad: the table, the column that holds the ad's hash, and one
// "column|value" row per id. Options({4, 8}) gives "id_s_sound_options|4" and
// "id_s_sound_options|8". An empty list still names the table, so a save with it removes the ad's
// options, while a default AdRows{} leaves them alone.
AdRows Options(const QList<int>& ids)
{
    AdRows rows{QStringLiteral("basesound_options"), QStringLiteral("hash_basesound"), {}};
    for (int id : ids)
        rows.rows << QStringList{QStringLiteral("id_s_sound_options|%1").arg(id)};
    return rows;
}

class AdRowsTest : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        // Ad 5 with two options, ad 6 (another ad) with one.
        folder.sql("INSERT INTO basesound (id, id_user, hash, datein, model, saled, local_param, local_value) VALUES "
                   "(5, 'DISK1USER1', 'S5', '40000', 'Pioneer', '0', 'add', '0'),"
                   "(6, 'DISK1USER1', 'S6', '40000', 'Sony', '0', 'add', '0');"
                   "INSERT INTO basesound_options (hash_basesound, id_s_sound_options) VALUES "
                   "('S5', 1), ('S5', 2), ('S6', 3);");
    }
    // The options of an ad in the order they were stored, as "4,8".
    QString OptionsOf(const QString& hash) const
    {
        // The inner query sorts by the row's own id, so options stored as 8, 4, 6 read back as
        // "8,4,6" and not in numeric order. An ad without options reads as an empty string.
        return Value(QStringLiteral("SELECT group_concat(id_s_sound_options, ',') FROM "
                                    "(SELECT id_s_sound_options FROM basesound_options WHERE hash_basesound = '%1' "
                                    "ORDER BY id)")
                         .arg(hash));
    }
    // Every ad with its options and the number of history copies.
    QString Everything() const
    {
        // Joins ads, options and the history count with "#", so one string comparison notices a
        // change in any of the three tables. The ads from SetUp read as "5:Pioneer:S5;6:Sony:S6"
        // and their options as "S5=1;S5=2;S6=3".
        return Value("SELECT group_concat(id || ':' || model || ':' || hash, ';') FROM basesound") + "#"
            + Value("SELECT group_concat(hash_basesound || '=' || id_s_sound_options, ';') FROM basesound_options")
            + "#" + Value("SELECT count(*) FROM basesound_res");
    }
    // On success the new ad's hash is returned through the parameter, and the tests use it to find
    // the ad and its options.
    bool Add(QString& hash, const AdRows& rows)
    {
        return CreateNotice(kSound, "model|local_param|local_value|id_user", "\"Kenwood\"|\"add\"|\"0\"|\"DISK1USER1\"",
            hash, rows);
    }
};

} // namespace

TEST_F(AdRowsTest, ANewAdIsStoredWithItsRows)
{
    struct Case {
        const char* name;
        // False passes a default AdRows, which names no table, unlike an empty list of ids.
        bool given;
        QList<int> ids;
        const char* stored;
    } cases[] = {
        {"two options", true, {4, 8}, "4,8"},
        {"the list's order", true, {8, 4, 6}, "8,4,6"},
        {"an empty list", true, {}, ""},
        {"no rows given", false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString hash;
        ASSERT_TRUE(Add(hash, c.given ? Options(c.ids) : AdRows{}));
        ASSERT_FALSE(hash.isEmpty());
        EXPECT_EQ(Value(QStringLiteral("SELECT model FROM basesound WHERE hash = '%1'").arg(hash)), "Kenwood");
        EXPECT_EQ(OptionsOf(hash), QString(c.stored));
        // The options of the ads already there must not change when another ad is added.
        EXPECT_EQ(OptionsOf("S5"), "1,2");
        EXPECT_EQ(OptionsOf("S6"), "3");
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(AdRowsTest, ASaveReplacesTheAdsRowsOnly)
{
    struct Case {
        const char* name;
        bool given;
        QList<int> ids;
        const char* stored;
    } cases[] = {
        {"another choice", true, {7}, "7"},
        {"the same and one more", true, {1, 2, 9}, "1,2,9"},
        {"every option taken off", true, {}, ""},
        {"no rows given: left as they are", false, {}, "1,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so ad S5 gets its options 1 and 2 back before each save;
        // otherwise the last case would find the empty list left by the one before it.
        folder.sql("DELETE FROM basesound_options WHERE hash_basesound = 'S5';"
                   "INSERT INTO basesound_options (hash_basesound, id_s_sound_options) VALUES ('S5', 1), ('S5', 2);");
        // SaveNotice takes no id: the ad it writes is the one selected here.
        Select(kSound, "5");
        ASSERT_TRUE(SaveNotice(kSound, "model", "\"Alpine\"", c.given ? Options(c.ids) : AdRows{}));
        EXPECT_EQ(Value("SELECT model FROM basesound WHERE id = 5"), "Alpine");
        EXPECT_EQ(OptionsOf("S5"), QString(c.stored));
        EXPECT_EQ(OptionsOf("S6"), "3");
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A store that is refused or fails half-way keeps every ad and every option
// as it was, and the user is told.
TEST_F(AdRowsTest, AFailureKeepsTheAdAndItsRowsAsTheyWere)
{
    enum Op { OpAdd, OpSave };
    struct Case {
        const char* name;
        Op op;
        // An empty string means that the case needs no trigger.
        const char* trigger; // made for the case, dropped after it
        bool clerkWithoutAdd;
        const char* message; // empty: the failure's own reason
    } cases[] = {
        {"add without the right", OpAdd, "", true, "Вы не имеете прав на совершение операции: \"Добавление объявлений\""},
        {"add: the second option refused", OpAdd,
            "CREATE TRIGGER t BEFORE INSERT ON basesound_options WHEN NEW.id_s_sound_options = 8 "
            "BEGIN SELECT RAISE(ABORT, 'no option 8'); END;",
            false, "no option 8"},
        {"add: the history copy refused", OpAdd,
            "CREATE TRIGGER t BEFORE INSERT ON basesound_res BEGIN SELECT RAISE(ABORT, 'disk full'); END;", false,
            "disk full"},
        {"save: the second option refused", OpSave,
            "CREATE TRIGGER t BEFORE INSERT ON basesound_options WHEN NEW.id_s_sound_options = 8 "
            "BEGIN SELECT RAISE(ABORT, 'no option 8'); END;",
            false, "Неудалось обновить запись."},
        {"save: the old options cannot go", OpSave,
            "CREATE TRIGGER t BEFORE DELETE ON basesound_options BEGIN SELECT RAISE(ABORT, 'locked'); END;", false,
            "Неудалось обновить запись."},
        {"save: the history copy refused", OpSave,
            "CREATE TRIGGER t BEFORE INSERT ON basesound_res BEGIN SELECT RAISE(ABORT, 'disk full'); END;", false,
            "Неудалось обновить запись."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.trigger)
            folder.sql(c.trigger);
        // This user is granted adv_edit alone, so the add is refused for want of the right and not
        // by a trigger.
        if (c.clerkWithoutAdd) {
            LogIn("7");
            Grant({"adv_edit"});
        }
        // Taken after the trigger and the login are in place, so any difference found later comes
        // from the store itself.
        const QString before = Everything();
        boxes.shown.clear();
        if (c.op == OpAdd) {
            // A non-empty start value shows whether the call touched the hash.
            QString hash = "old";
            EXPECT_FALSE(Add(hash, Options({4, 8})));
            // A refusal for a missing right leaves the hash as it was, whereas a store that fails
            // half-way empties it.
            EXPECT_EQ(hash, c.clerkWithoutAdd ? "old" : "");
        } else {
            Select(kSound, "5");
            EXPECT_FALSE(SaveNotice(kSound, "model", "\"Alpine\"", Options({4, 8})));
        }
        // With options 4 and 8 the trigger lets 4 in and aborts on 8. RAISE(ABORT) undoes only the
        // statement that failed, so the store has to roll back the ad and option 4 itself for the
        // two snapshots to match.
        EXPECT_EQ(Everything().toStdString(), before.toStdString());
        // Stops the test unless there is exactly one box, as the next line reads the first.
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(QString(c.message))) << boxes.shown[0].text.toStdString();
        // Each trigger is named t, so it has to go before the next case creates its own.
        if (*c.trigger)
            folder.sql("DROP TRIGGER t;");
        // Ends the login of the case without the right; the add cases after it must get as far as
        // their trigger.
        LogIn("3");
    }
    EXPECT_EQ(OptionsOf("S5"), "1,2");
}
