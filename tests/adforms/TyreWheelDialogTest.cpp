// The tyres-on-wheels dialog: the tyre's and the wheel's fields in one ad,
// one window adding ads one after another or editing the selected one.
#include "TyreFixture.h"
#include "PageLayout.h"

#include "adforms/parts/FormTyreWheel.h"
#include "mainwindow/Users.h"
#include "sections/SData2.h"

using namespace vx;
using namespace vxtest;
using namespace vxtest::tyre;

namespace {

// The ad fields of an ad that pass the checks (the contacts come from the settings).
void fillAd(TAdDialog* d)
{
    // Category, PCD, season, year, count and currency are left as the dialog opens them, so a test
    // that saves after this call also checks those starting values, for instance category id 1 and
    // PCD 4x100.
    fillIn(d, {{"CBSize1", "185"}, {"CBSize2", "65"}, {"CBSize3", "R14"}, {"fFlanec", "6"}, {"CBRadius", "R14"},
                  {"cb_use_new", ""}, {"rb_present", ""}});
}

} // namespace

// The whole scenario runs inside the script given to addAd, because the window is modal and both
// ads must be stored by the same window. An ASSERT that fails in the script leaves only the
// script, so the checks after addAd still run.
TEST(TyreWheelDialog, TwoAddsInARowStoreTheirColumnsAndKeepTheContacts)
{
    DialogFixture f;
    // Has to come before addAd: a new ad takes its contacts from the settings as the window opens,
    // and ContactValues below expects exactly these.
    rememberContacts(kTyreWheel);
    addAd(kTyreWheel, [&](TAdDialog* d) {
        ASSERT_EQ(d->objectName(), "FrmTyreWheel");
        EXPECT_EQ(d->windowTitle(), "Добавление объявления \"Резина с литьем\"");
        EXPECT_EQ(d->saveButton()->text(), "Добавить");
        EXPECT_TRUE(d->resetButton()->isVisible());
        EXPECT_EQ(sizeShown(d), "Ширина/Высота/Радиус []");
        // The width is an edit, not a list, so its placeholder is ordinary text in the field. A
        // save that leaves it there is refused as a wrong number, which TheWidthIsAWholeNumber
        // checks.
        EXPECT_EQ(d->edit("fFlanec")->text(), "Ширина");
        EXPECT_EQ(d->combo("CBRadius")->currentText(), "Радиус");
        // The loader leaves this list with nothing picked (see TheListsAfterLoading), so the value
        // shown here is chosen when the window opens for a new ad.
        EXPECT_EQ(d->combo("cbPCD")->currentText(), "4x100");
        fillAd(d);
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString() << f.boxes.texts().join("; ").toStdString();
        // lastNames and lastValues run in parallel, one value for each name. Fields left blank,
        // such as the makes, the hole and the note, are missing from both, while video_url is sent
        // even when empty.
        EXPECT_EQ(d->lastNames(), "id_s_typetyre|compl|tr_size|wh_size|id_s_typetyre_weather|use_|id_s_presence|"
                                  "wh_flanec|wh_pcb|id_s_typetyre_category|tr_year|id_s_town|pricein|"
                                  "id_s_typecurrency|video_url|" + ContactNames + NewAdNames);
        // The two blanks after R14 belong to the composed size: one stands before the suffix,
        // which is empty here, and one ends the text. With the suffix LT it would be "185/65/R14
        // LT ".
        EXPECT_EQ(d->lastValues(), "\"3\"|\" - \"|\"185/65/R14  \"|\"R14\"|\"1\"|\"0\"|\"1\"|\"6\"|\"4x100\"|\"1\"|"
                                   "\"-\"|\"1\"|\"0\"|\"1\"|\"\"|" + ContactValues + NewAdValues);

        // Reset for the next ad: the placeholders again, the state of the
        // last ad, no presence, the contacts kept.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(sizeShown(d), "Ширина/Высота/Радиус []");
        EXPECT_EQ(d->edit("fFlanec")->text(), "Ширина");
        EXPECT_EQ(d->combo("CBRadius")->currentText(), "Радиус");
        // This differs from the tyre dialog, which clears the state after an add.
        EXPECT_TRUE(d->box("cb_use_new")->isChecked());
        EXPECT_FALSE(d->box("rb_present")->isChecked());
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");
        // The next ad's contacts show their preview again while typed.
        d->edit("edtnew_contact_web")->setFocus();
        type(d, "edtnew_contact_web", "w");
        EXPECT_EQ(TAdDialog::PreviewShown(), "w");
        // Emptied again because the second save is compared with the same ContactValues, where the
        // web contact is blank.
        type(d, "edtnew_contact_web", "");

        // The category stands before the sizes because choosing one empties the size lists and
        // fills them with its own items. Sizes chosen earlier would be lost.
        fillIn(d, {{"cbCategory", "мото"}, {"CBSize1", "120"}, {"CBSize2", "70"}, {"CBSize3", "R17"},
                      {"fFlanec", "3,5"}, {"CBRadius", "R17"}, {"cbPCD", "5x114.3"}, {"fHole", "5"}, {"fOff", "-10"},
                      {"fWheelMarka", "Enkei"}, {"fWheelModel", "RPF1"}, {"fTyreMarka", "Pirelli"},
                      {"fTyreModel", "Diablo"}, {"fORIGCODE", "W-7"}, {"CBSeason", "летняя"}, {"CBYear", "2019"},
                      {"CBCount", "4"}, {"fPricein", "30000"}, {"cb_use_use", ""}, {"rb_byorder", ""},
                      {"fNOTE", "комплект"}});
        EXPECT_EQ(d->edit("fFlanec")->text(), "3,5");
        // The comma can be typed, so 3,5 stays in the field and it is the save that refuses it.
        EXPECT_FALSE(d->SaveClick()); // the width is a whole number
        EXPECT_EQ(messageOf(d, "fFlanec"), "неверное значение");
        // Only the width is typed again. The values compared below show that the refused save left
        // the other fields as they were filled in.
        type(d, "fFlanec", "4");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_EQ(d->lastNames(), "id_s_typetyre|compl|wh_marka|wh_model|tr_marka|tr_model|origcode|tr_size|wh_size|"
                                  "id_s_typetyre_weather|use_|id_s_presence|wh_flanec|wh_hole|wh_off|wh_pcb|"
                                  "id_s_typetyre_category|tr_year|id_s_town|pricein|id_s_typecurrency|note|video_url|"
                                      + ContactNames + NewAdNames);
        // Category, season, town and currency go in as ids (мото is 3), the state as 0 for new and
        // 1 for used, and the presence by its button, where "by order" is 2. The set and the year
        // are stored as their texts.
        EXPECT_EQ(d->lastValues(), "\"3\"|\"4\"|\"Enkei\"|\"RPF1\"|\"Pirelli\"|\"Diablo\"|\"W-7\"|\"120/70/R17  \"|"
                                   "\"R17\"|\"1\"|\"1\"|\"2\"|\"4\"|\"5\"|\"-10\"|\"5x114.3\"|\"3\"|\"2019\"|\"1\"|"
                                   "\"30000\"|\"1\"|\"комплект\"|\"\"|" + ContactValues + NewAdValues);
        EXPECT_EQ(d->combo("cbCategory")->currentText(), "мото");
        EXPECT_EQ(d->combo("cbPCD")->currentText(), "5x114.3");
        EXPECT_EQ(d->combo("CBCount")->currentText(), "4");
        EXPECT_TRUE(d->box("cb_use_use")->isChecked());
    });
    // Two rows for three calls of SaveClick: the one refused for its width stored nothing.
    EXPECT_EQ(f.adCount(kTyreWheel), 2);
    // The stored size no longer has the trailing blanks it was composed with.
    EXPECT_EQ(f.value(kTyreWheel, f.lastId(kTyreWheel), "id_s_typetyre || '/' || tr_size"), "3/120/70/R17");
    EXPECT_EQ(InfoGet("CONTACTS_tyrewheel", "NCL_PHONE", "-"), "+7 900 1");
    // The remembered list choices are positions counted from 0, not ids: мото has id 3 but is
    // remembered as 2, and the season with id 1 as 0. The first pair is written out as std::pair
    // to give the braced list its element type.
    for (const auto& [key, value] : {std::pair {"COND_TW", "1"}, {"CAT_TW", "2"}, {"PCD_TW", "3"}, {"COMPL_TW", "4"},
             {"SEAS_TW", "0"}, {"TW_CURR", "0"}})
        EXPECT_EQ(InfoGet("DEFAULT_DATA", key, "<none>"), value) << key;
}

// The state of the last saved ad is the next one's default; the first ad
// after installation starts with neither ticked.
TEST(TyreWheelDialog, TheStateOfTheLastAdIsTheDefault)
{
    struct Case {
        const char* remembered; // nullptr: never saved
        bool isNew, used;
    };
    // The remembered values mean the same as the use_ column, 0 for new and 1 for used. A blank or
    // an unknown text ticks neither box, just like a missing setting.
    const Case cases[] = {{nullptr, false, false}, {"0", true, false}, {"1", false, true}, {" ", false, false},
        {"x", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered ? c.remembered : "none");
        DialogFixture f;
        // Skipped for nullptr so that the setting is really absent, which is a different case from
        // the blank one.
        if (c.remembered)
            InfoSave("DEFAULT_DATA", "COND_TW", c.remembered);
        // Nothing is saved here. addAd cancels the window when the script ends, so only the state
        // at opening is checked.
        addAd(kTyreWheel, [&](TAdDialog* d) {
            EXPECT_EQ(d->box("cb_use_new")->isChecked(), c.isNew);
            EXPECT_EQ(d->box("cb_use_use")->isChecked(), c.used);
        });
    }
}

// The width takes digits and the comma; only a whole number passes.
TEST(TyreWheelDialog, TheWidthIsAWholeNumber)
{
    struct Case {
        const char* typed;
        QString shown;
        QString message;
    };
    // A typed point turns into a comma, so 6.5 is shown as 6,5 and refused at the save. Letters
    // never reach the field, and the empty width this leaves is accepted.
    const Case cases[] = {
        {"7", "7", "<none>"},
        {"6.5", "6,5", "неверное значение"},
        {"6,5", "6,5", "неверное значение"},
        {"abc", "", "<none>"},
    };
    DialogFixture f;
    rememberContacts(kTyreWheel);
    // One window serves all the cases. The sizes and the radius are never filled in, so each save
    // is refused and the window is not reset between cases, even when the width itself passes.
    addAd(kTyreWheel, [&](TAdDialog* d) {
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "fFlanec"), "неверное значение"); // the placeholder is no number
        EXPECT_EQ(messageOf(d, "CBRadius"), "поле не заполнено");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            type(d, "fFlanec", c.typed);
            EXPECT_EQ(d->edit("fFlanec")->text(), c.shown);
            // The result is ignored on purpose: the save fails for the other empty fields anyway,
            // and it is called to renew the message at the width.
            d->SaveClick();
            EXPECT_EQ(messageOf(d, "fFlanec"), c.message);
        }
    });
}

// An edit stores the width the user changed or emptied.
TEST(TyreWheelDialog, AnEditStoresTheWidth)
{
    struct Case {
        const char* typed;
        QString stored;
    };
    for (const Case& c : {Case {"8", "8"}, Case {"", ""}}) {
        SCOPED_TRACE(c.typed);
        DialogFixture f;
        const QString id = storeAd(f, kTyreWheel, "185/65/R14");
        editAd(kTyreWheel, [&](TAdDialog* d) {
            // The 6 comes from the row storeAd inserts. Typing replaces it, as the first case ends
            // with 8 and not 68.
            EXPECT_EQ(d->edit("fFlanec")->text(), "6");
            type(d, "fFlanec", c.typed);
            ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        });
        // ifnull tells an empty text from NULL: an emptied width must be stored as "", and a NULL
        // would show up as a mismatch.
        EXPECT_EQ(f.value(kTyreWheel, id, "ifnull(wh_flanec, '<null>')"), c.stored);
    }
}

// Add, edit, save unchanged: every column stays as it was but the save's
// stamps; a town sharing its name with another keeps its own id; radius and
// PCD are stored as their texts.
TEST(TyreWheelDialog, AnUnchangedEditStoresTheSameRow)
{
    DialogFixture f;
    rememberContacts(kTyreWheel);
    f.folder.sql("INSERT INTO s_town (id, name) VALUES (11, 'Находка')");
    // Loads the lists again so that the town just inserted can be picked.
    LoadHandbooks();
    addAd(kTyreWheel, [&](TAdDialog* d) {
        fillIn(d, {{"cbCategory", "легковые"}, {"CBSize1", "205"}, {"CBSize2", "55"}, {"CBSize3", "R16"},
                      {"fFlanec", "7"}, {"CBRadius", "R16"}, {"cbPCD", "5x114.3"}, {"fHole", "5"}, {"fOff", "45"},
                      {"fWheelMarka", "OZ"}, {"fWheelModel", "Ultra"}, {"fTyreMarka", "Yokohama"},
                      {"fTyreModel", "Geolandar"}, {"fORIGCODE", "Z-1"}, {"CBSeason", "всесезонная"},
                      {"CBYear", "2015"}, {"CBCount", "-"}, {"fPricein", "45000"}, {"fCurrType", "у.е."},
                      {"cb_use_use", ""}, {"rb_ontheway", ""}, {"fNOTE", "литьё\nи резина"},
                      {"edtnew_contact_email", "a@b.example"}});
        // Set directly because the suffix field is hidden and cannot be typed into. It ends up
        // behind the radius, as in 205/55/R16 LT.
        d->edit("fSizeAP")->setText("LT");
        QComboBox* town = d->combo("CBTown");
        // Picked by id, since a search by name could stop at the other town called Находка.
        town->setCurrentIndex(IndexOfListId(town, "11"));
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    const QString id = f.lastId(kTyreWheel);
    ASSERT_EQ(f.value(kTyreWheel, id, "wh_size || '/' || wh_pcb || '/' || id_s_town || '/' || tr_size"),
        "R16/5x114.3/11/205/55/R16 LT");
    // editAd is given only the section, so the ad to open has to be selected first.
    f.select(kTyreWheel, id);
    // The snapshot is taken after the add and before the edit, leaving out the two columns that a
    // save stamps anew.
    const QStringList before = f.row(kTyreWheel, id, {"datein", "l_vxuser"});
    editAd(kTyreWheel, [&](TAdDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Редактирование объявления \"Резина с литьем\"");
        EXPECT_FALSE(d->resetButton()->isVisible());
        EXPECT_EQ(sizeShown(d), "205/55/R16 [LT]");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(f.row(kTyreWheel, id, {"datein", "l_vxuser"}), before);
}

// A stored radius written with the other decimal separator is found; one
// that no item matches shows the placeholder.
TEST(TyreWheelDialog, TheStoredRadiusComesBackThroughTheSeparatorSwap)
{
    struct Case {
        const char* stored;
        QString shown;
    };
    // R17,5 has no item spelled that way, so its R17.5 is found, and R15.5 finds R15,5 in the
    // other direction. R99 matches neither way.
    const Case cases[] = {{"R16", "R16"}, {"R17,5", "R17.5"}, {"R15.5", "R15,5"}, {"R99", "Радиус"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        DialogFixture f;
        f.folder.sql("INSERT INTO s_typetyre_size03 (id, name, id_s_typetyre_category) VALUES "
                     "(17, 'R17.5', 1), (18, 'R15,5', 1)");
        LoadHandbooks();
        // The extra assignment replaces the R15 that storeAd gives every ad, before the ad is
        // selected for editing.
        storeAd(f, kTyreWheel, "185/65/R14", QString("wh_size = '%1'").arg(c.stored));
        editAd(kTyreWheel, [&](TAdDialog* d) { EXPECT_EQ(d->combo("CBRadius")->currentText(), c.shown); });
    }
}

TEST(TyreWheelDialog, PagesOfBothModes)
{
    DialogFixture f;
    rememberContacts(kTyreWheel);
    addAd(kTyreWheel, [&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "tyrewheel_add");
        // Filled in only after the pages were checked, so the add pages are checked as a fresh
        // window shows them. The ad saved here is the one the edit half opens.
        fillAd(d);
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    f.select(kTyreWheel, f.lastId(kTyreWheel));
    editAd(kTyreWheel, [&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "tyrewheel_edit");
    });
}

// The lists of both tyre dialogs as the loader leaves them: nothing picked
// but the town, the sizes empty, the sets as texts, the radii carrying their
// names only.
TEST(TyreWheelDialog, TheListsAfterLoading)
{
    DialogFixture f;
    for (const char* window : {"FrmTyre", "FrmTyreWheel"}) {
        SCOPED_TRACE(window);
        // Taken without running a command, so the lists are seen before an add or an edit has
        // chosen anything in them.
        TAdDialog* d = DialogFixture::dialog(window);
        ASSERT_TRUE(d);
        for (const char* list : {"cbCategory", "CBSeason", "CBCount", "fCurrType"})
            EXPECT_EQ(d->combo(list)->currentIndex(), -1) << list;
        EXPECT_EQ(d->combo("CBTown")->currentIndex(), 0);
        EXPECT_EQ(d->combo("cbCategory")->count(), 3);
        EXPECT_EQ(d->combo("CBCount")->itemText(1), "Разнопарка");
        // The size lists depend on the category, and none is chosen yet.
        for (const char* list : {"CBSize1", "CBSize2", "CBSize3"})
            EXPECT_EQ(d->combo(list)->count(), 0) << list;
    }
    TAdDialog* d = DialogFixture::dialog("FrmTyreWheel");
    QComboBox* radius = d->combo("CBRadius");
    ASSERT_EQ(radius->count(), 8);
    EXPECT_EQ(radius->itemText(0), "R13");
    EXPECT_EQ(ComboSelectedId(radius), 0);
    radius->setCurrentIndex(2);
    // Still 0 with an item selected: the radii carry no ids, so code that needs the chosen radius
    // must read its text.
    EXPECT_EQ(ComboSelectedId(radius), 0);
    EXPECT_EQ(d->combo("cbPCD")->count(), 6);
    EXPECT_EQ(d->combo("cbPCD")->currentIndex(), -1);
}

// A new ad starts with the contacts of its own section, else the common ones.
TEST(TyreWheelDialog, AnAddTakesItsSectionsContactsElseTheCommonOnes)
{
    struct Case {
        int section;
        const char* own; // the settings section holding contacts
        QString mainContact;
    };
    // Each dialog is tried once with contacts in its own section and once with them only in the
    // other's. The second must fall back to the common name, never borrow from the other section.
    const Case cases[] = {
        {kTyre, "CONTACTS_TYRE", "Шинник"},
        {kTyre, "CONTACTS_TYREWHEEL", "Иван"},
        {kTyreWheel, "CONTACTS_TYREWHEEL", "Шинник"},
        {kTyreWheel, "CONTACTS_TYRE", "Иван"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + " " + c.own);
        DialogFixture f;
        InfoSave(c.own, "NCL_MAINCONTACT", "Шинник");
        // The common name is present in all the cases, so the first and third also prove that the
        // section's own contact wins over it.
        InfoSave("COMMON", "CL_NAME", "Иван");
        addAd(c.section, [&](TAdDialog* d) { EXPECT_EQ(d->edit("edtnew_maincontact")->text(), c.mainContact); });
    }
}
