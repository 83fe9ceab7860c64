// The engine's rows of another table that belong to an ad: a dialog that
// names them has them stored with a new ad and put in place of the earlier
// ones by an edit, in the ad's own transaction.
#include "DialogFixture.h"

#include "adforms/parts/FormTuning.h"
#include "mainwindow/Settings.h"
#include "sections/Records.h"

using namespace vx;
using namespace vxtest;

namespace {

constexpr int kTuning = 7;

QString rowsWord;

// A tuning dialog whose ads own rows of basesound_options (any table with a
// hash column would do).
class RowsDialog : public TAdDialog {
public:
    RowsDialog()
        : TAdDialog(TuningDialogDesc(AdMode::New), TuningDialogDesc(AdMode::Edit), &rowsWord, nullptr)
    {
    }
    QList<int> ids;

protected:
    AdRows storedRows() const override
    {
        AdRows r {"basesound_options", "hash_basesound", {}};
        for (int id : ids)
            r.rows << QStringList {QString("id_s_sound_options|%1").arg(id)};
        return r;
    }
};

} // namespace

TEST(AdDialogRows, AreStoredWithTheAdAndReplacedByAnEdit)
{
    DialogFixture f;
    InfoSave("CONTACTS_TUNING", "NCL_MAINCONTACT", "Пётр");
    InfoSave("CONTACTS_TUNING", "NCL_PHONE", "1");
    RowsDialog d;
    LoadHandbooks();
    const auto rowsOf = [&](const QString& id) {
        return f.folder.scalar("select ifnull(group_concat(o.id_s_sound_options, ','), '') from basesound_options o "
                               "join basetuning b on b.hash = o.hash_basesound where b.id = " + id);
    };
    CurrentSection = kTuning;
    rowsWord = "add";
    d.show();
    fillIn(&d, {{"fcattuning", "Салон"}, {"ftypetuning", "чехлы"}, {"fName", "Чехлы"}, {"cb_use_new", ""},
                   {"chk_private", ""}});
    d.ids = {4, 8};
    ASSERT_TRUE(d.SaveClick()) << failures(&d).toStdString();
    d.reject();
    const QString id = f.lastId(kTuning);
    EXPECT_EQ(rowsOf(id), "4,8");

    f.select(kTuning, id);
    rowsWord = "edit";
    d.show();
    d.ids = {5};
    ASSERT_TRUE(d.SaveClick()) << failures(&d).toStdString();
    EXPECT_EQ(rowsOf(id), "5");

    // A failed row leaves the ad and its rows as they were.
    f.select(kTuning, id);
    d.show();
    type(&d, "fName", "Руль");
    f.folder.sql("CREATE TRIGGER refuse BEFORE INSERT ON basesound_options BEGIN SELECT RAISE(ABORT, 'refused'); END");
    d.ids = {6};
    EXPECT_FALSE(d.SaveClick());
    EXPECT_TRUE(d.isVisible());
    d.reject();
    EXPECT_EQ(rowsOf(id), "5");
    EXPECT_EQ(f.value(kTuning, id, "name"), "Чехлы");
    EXPECT_EQ(f.folder.scalar("select count(*) from basesound_options"), "1");
}
