/*
 * Checks how the rows of s_debris become the global Volumes list, and how sections, volumes,
 * chapters and buttons map onto one another. A test opens its own database, alters s_debris or def
 * with plain SQL, runs the function under test, then reads the result from Volumes or back from
 * the tables. Volumes is shared state that reflects the tables as they stood at the last
 * BuildVolumes, so a test that edits rows has to build after the edit. The active chapter is a
 * further step: MarkFirstShownChapters or ChooseChapter sets it on a built list, and
 * ComputeVolumeSwitch follows it.
 */
#include "mainwindow/Volumes.h"
#include "sections/Catalogue.h"
#include "sections/DM.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// Gives a test its own database and makes it the program's current one. The member order matters:
// dm is destroyed before folder, so the data module goes before the folder its database lies in.
struct Db {
    vxtest::TestFolder folder;
    TDtModMain dm;
    Db()
    {
        dm.DB1.open(folder.dbPath());
        setDtModMain(&dm);
    }
    // The global pointer is cleared here because the destructor body runs before dm is destroyed;
    // otherwise it would dangle into the next test.
    ~Db() { setDtModMain(nullptr); }
};

// The code of each volume's first chapter. An empty volume adds an empty string instead of being
// skipped, so positions still match kVolumeOrder.
QStringList volumeCodes()
{
    QStringList codes;
    for (const auto& v : Volumes)
        codes << (v.isEmpty() ? QString() : v.first().value);
    return codes;
}

// Rebuilds the stored codes of one volume's chapters: value "auto" with name "half" gives
// "auto2half", while a chapter without a name gives just "auto".
QStringList chapterCodes(int v)
{
    QStringList codes;
    for (const RVolum& c : Volumes[v])
        codes << (c.name.isEmpty() ? c.value : c.value + "2" + c.name);
    return codes;
}

const QStringList kVolumeOrder = {"auto", "power", "moto", "water", "tuning", "tyre"};

} // namespace

TEST(Volumes, FirstStartOnEmptyDebrisRegistersEverySection)
{
    Db db;
    // The two def rows go as well, so the checks on lang and active_vol below can only pass if the
    // program writes them again.
    db.folder.sql("delete from s_debris; delete from def where name in ('lang', 'active_vol');");
    RegisterSections();
    // The inner select sorts by id before the values are joined, so the text shows the order of
    // registration.
    EXPECT_EQ(db.folder.scalar("select group_concat(value_, ',') from (select value_ from s_debris order by id)"),
        "tuning,auto,power,moto,water,auto2constr,auto2half,auto2parts,tyre,tyre2wheel,tyre2tyrewheel,"
        "tuning2sound,moto2motoparts,power2powerparts");
    EXPECT_EQ(db.folder.scalar("select count(*) from s_debris where bshow = '1' and adv = '' and key_ = 'db_type'"), "14");
    EXPECT_EQ(db.folder.scalar("select value_ from def where name = 'lang'"), "RU");

    ASSERT_TRUE(BuildVolumes());
    // The tuning row was registered first, yet the volumes keep the buttons' order.
    EXPECT_EQ(volumeCodes(), kVolumeOrder);
    EXPECT_EQ(chapterCodes(0), QStringList({"auto", "auto2constr", "auto2half", "auto2parts"}));
    EXPECT_EQ(chapterCodes(4), QStringList({"tuning", "tuning2sound"}));
    // The description is divided at its slash and the spaces stay with the halves. Water's has no
    // slash, so all of it lands in volume and desc is empty.
    EXPECT_EQ(Volumes[0][0].volume, "Авто ");
    EXPECT_EQ(Volumes[0][0].desc, " автомобили");
    EXPECT_EQ(Volumes[3][0].volume, "Водная техника");
    EXPECT_EQ(Volumes[3][0].desc, "");
    EXPECT_EQ(Volumes[3][0].name, "");

    EXPECT_EQ(ReadActiveSection(), 0);
    EXPECT_EQ(db.folder.scalar("select value_ from def where name = 'active_vol'"), "0");
}

TEST(Volumes, ReorderedRowsKeepTheButtonsOnTheirOwnSections)
{
    Db db;
    // Rows stored in reverse: volumes would come tyre first in row order.
    db.folder.sql("create temporary table t as select * from s_debris order by id desc;"
                  "delete from s_debris; insert into s_debris (key_, value_, value_02, desc_, bshow, adv, grid_res_info)"
                  " select key_, value_, value_02, desc_, bshow, adv, grid_res_info from t;");
    // The copy back leaves id out, so the rows get new ids in the reversed order.
    ASSERT_TRUE(BuildVolumes());
    EXPECT_EQ(volumeCodes(), kVolumeOrder);

    // Button -> section it opens: the volume's own chapter of its section.
    const int expected[SectionButtonCount] = {0, 1, 2, 3, 7, -1, 5, 13, 12, 11};
    // Several buttons can share a volume: button 6 opens section 5, which is a chapter of auto,
    // the volume of button 0. An expected value of -1 means that only the volume is checked.
    for (int b = 0; b < SectionButtonCount; ++b) {
        SCOPED_TRACE(SectionButtonNames[b]);
        const int v = VolumeOfButton(b);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, Volumes.size());
        if (expected[b] < 0) {
            EXPECT_EQ(Volumes[v].first().value, "tyre");
            continue;
        }
        int sv = -1, sc = -1;
        ASSERT_TRUE(VolumeOfSection(expected[b], &sv, &sc));
        EXPECT_EQ(sv, v);
        EXPECT_EQ(SectionOfVolume(v, sc), expected[b]);
    }
}

TEST(Volumes, SectionAndChapterCorrespondInBothDirections)
{
    Db db;
    ASSERT_TRUE(BuildVolumes());
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        int v = -1, c = -1;
        ASSERT_TRUE(VolumeOfSection(k, &v, &c));
        EXPECT_EQ(SectionOfVolume(v, c), k);
    }
    // Both start at 0, so the -1 values prove that a failed lookup overwrites its outputs.
    int v = 0, c = 0;
    EXPECT_FALSE(VolumeOfSection(14, &v, &c));
    EXPECT_EQ(v, -1);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(SectionOfVolume(9, 0), 0);
    EXPECT_EQ(SectionOfVolume(0, 9), 0);

    // A section no volume holds is restored as section 0.
    db.folder.sql("delete from s_debris where value_ = 'tyre2wheel'");
    ASSERT_TRUE(BuildVolumes());
    int rv = -1, rc = -1;
    // Section 9 has just lost its row and 77 is no section number; both still return true, with
    // the place of section 0.
    ASSERT_TRUE(RestorePlace(9, &rv, &rc));
    EXPECT_EQ(SectionOfVolume(rv, rc), 0);
    ASSERT_TRUE(RestorePlace(77, &rv, &rc));
    EXPECT_EQ(SectionOfVolume(rv, rc), 0);
}

TEST(Volumes, HiddenChapters)
{
    struct Case {
        const char* code;
        QList<int> hidden;
        const char* firstButtonVolume; // volume of the first button pressed
    } cases[] = {
        {"tyre2wheel", {9}, "auto"},
        {"power2powerparts", {}, "auto"}, // the parts grids stay visible
        {"moto2motoparts", {}, "auto"},
        {"auto", {0}, "auto"},            // the volume has shown chapters still
        {"auto%", {0, 6, 4, 5}, "moto"},
    };
    // A fresh database for each case keeps one case's hidden rows out of the next. The code is a
    // LIKE pattern: "auto" matches one row, "auto%" its chapters too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Db db;
        db.folder.sql(QString("update s_debris set bshow = '0', adv = 'скоро' where value_ like '%1'").arg(c.code));
        ASSERT_TRUE(BuildVolumes());
        EXPECT_EQ(HiddenSections(), c.hidden);
        // With all of auto hidden the expected volume is moto, though power comes earlier in
        // kVolumeOrder.
        const int button = FirstShownButton();
        ASSERT_GE(button, 0);
        EXPECT_EQ(Volumes[VolumeOfButton(button)].first().value, c.firstButtonVolume);
        MarkFirstShownChapters();
        int v = -1, ch = -1;
        // This must succeed even when section 0 is hidden: a hidden chapter keeps its place in
        // Volumes.
        ASSERT_TRUE(VolumeOfSection(0, &v, &ch));
        // The first shown chapter of each volume is the active one.
        for (const auto& vol : Volumes) {
            int active = 0;
            for (const RVolum& r : vol)
                active += r.active ? 1 : 0;
            // At most one, not exactly one, since a volume with all its chapters hidden has none
            // to activate.
            EXPECT_LE(active, 1);
        }
        if (c.hidden.contains(9)) {
            int tv = -1, tc = -1;
            VolumeOfSection(9, &tv, &tc);
            EXPECT_EQ(Volumes[tv][tc].r, "скоро");
            EXPECT_EQ(Volumes[tv][tc].ex, ChapterHidden);
        }
    }
}

TEST(Volumes, VolumeSwitchUsesTheActiveChapter)
{
    Db db;
    ASSERT_TRUE(BuildVolumes());
    MarkFirstShownChapters();
    RVolumeSwitch sw = ComputeVolumeSwitch(5); // tyres
    EXPECT_TRUE(sw.hasChapters);
    EXPECT_EQ(sw.items, QStringList({" резина", " литье", " резина с литьем"}));
    EXPECT_EQ(sw.section, 8);
    // Moves the tyre volume from chapter 0 (section 8) to chapter 2 (section 10). The switch is
    // computed anew afterwards because sw holds the earlier result.
    ChooseChapter(sw.volume, sw.items.size(), 2);
    EXPECT_EQ(ComputeVolumeSwitch(5).section, 10);
    sw = ComputeVolumeSwitch(3); // water: one chapter
    EXPECT_FALSE(sw.hasChapters);
    EXPECT_EQ(sw.section, 3);
    EXPECT_EQ(ComputeVolumeSwitch(-1).section, 0);
    EXPECT_EQ(VolumeCaption(0), "Автомобили");
    EXPECT_EQ(VolumeCaption(5), "Резина /");
    EXPECT_EQ(VolumeCaption(3), "");
}

TEST(Volumes, DescriptionsAndLanguage)
{
    Db db;
    db.folder.sql("update s_debris set desc_ = 'АВТО / АВТОМОБИЛИ', adv = 'x' where value_ = 'auto';"
                  "update def set value_ = 'EN' where name = 'lang'");
    EXPECT_FALSE(IsLang("ru"));
    RegisterCategory("db_type", "auto", "baseauto", "Авто / автомобили", "");
    // Only the letter case differs, and the language is not Russian: kept.
    EXPECT_EQ(db.folder.scalar("select desc_ || '|' || adv from s_debris where value_ = 'auto'"), "АВТО / АВТОМОБИЛИ|x");
    SetLang();
    EXPECT_TRUE(IsLang("ru"));
    RegisterCategory("db_type", "auto", "baseauto", "Авто / автомобили", "");
    EXPECT_EQ(db.folder.scalar("select desc_ || '|' || adv from s_debris where value_ = 'auto'"), "Авто / автомобили|");
    EXPECT_EQ(db.folder.scalar("select count(*) from s_debris where value_ = 'auto'"), "1");
}

TEST(Volumes, DescriptionsAreStoredAsTextsEvenWhenTheyNameAColumn)
{
    Db db;
    // The old text makes a mix-up visible: SQLite reads a double-quoted "adv" as the column if
    // there is one, so desc_ would become "old" instead of "adv".
    db.folder.sql("update s_debris set adv = 'old' where value_ = 'water'");
    SetLang();
    // A word that is also a column name of s_debris, and texts with quotes of both kinds.
    const char* const texts[][2] = {{"adv", "desc_"}, {"Say \"hi\"", "it's"}, {"value_", ""}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t[0]);
        RegisterCategory("db_type", "water", "waterbase", t[0], t[1]); // update path, language "RU"
        EXPECT_EQ(db.folder.scalar("select desc_ || '|' || adv from s_debris where value_ = 'water'"),
            QString(t[0]) + "|" + t[1]);
        RegisterCategory("db_type", QString("new_") + t[0], "x", t[0], t[1]); // insert path
        EXPECT_EQ(db.folder.scalar(QString("select desc_ || '|' || adv || '|' || bshow from s_debris where value_ = 'new_%1'")
                                       .arg(QString(t[0]).replace("'", "''"))),
            QString(t[0]) + "|" + t[1] + "|1");
    }
}

TEST(Volumes, CheckBaseVersion)
{
    // A stored version 2 gives false and is left alone; a blank or absent one gives true and is
    // stored as 0. Joining the values would also reveal a duplicate row, as "0,0".
    struct Case {
        const char* setup;
        bool result;
        const char* after;
    } cases[] = {
        {"update def set value_ = '2' where name = 'hb_update'", false, "2"},
        {"update def set value_ = '   ' where name = 'hb_update'", true, "0"},
        {"delete from def where name = 'hb_update'", true, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        Db db;
        db.folder.sql(c.setup);
        EXPECT_EQ(CheckBaseVersion(), c.result);
        EXPECT_EQ(db.folder.scalar("select group_concat(value_) from def where name = 'hb_update'"), c.after);
    }
}

TEST(Volumes, MissingDebrisTableEndsTheBuild)
{
    Db db;
    db.folder.sql("drop table s_debris");
    // A missing table surfaces as an exception, not as a false return.
    EXPECT_THROW(BuildVolumes(), DatasetClosedError);
}
