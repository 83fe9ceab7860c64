// One window serving both modes, as the parts and accessories dialogs do:
// the mode word written by the openers picks the description at each show.
// Driven here with the special-vehicle descriptions, whose columns and checks
// differ between the modes.
#include "DialogFixture.h"

#include "adforms/vehicles/FormNewSpec.h"
#include "mainwindow/Settings.h"

using namespace vx;
using namespace vxtest;

TEST(OneWindowModes, TheModeWordPicksTheDescriptionAtEachShow)
{
    DialogFixture f;
    QString word = "add";
    const DialogDesc addDesc = SpecDialogDesc(AdMode::New);
    const DialogDesc editDesc = SpecDialogDesc(AdMode::Edit);
    TAdDialog both(addDesc, editDesc, &word, f.main.get());
    LoadHandbooks();
    InfoSave("CONTACTS_SPEC", "NCL_MAINCONTACT", "Пётр");
    InfoSave("CONTACTS_SPEC", "NCL_COMPANY", "0");
    InfoSave("CONTACTS_SPEC", "NCL_PHONE", "+7 900 1");
    CurrentSection = 1;

    // Add: the add caption and columns; the contacts come from the settings.
    both.show();
    EXPECT_EQ(both.windowTitle(), addDesc.title);
    EXPECT_EQ(both.saveButton()->text(), addDesc.saveCaption);
    EXPECT_TRUE(both.resetButton()->isVisible());
    EXPECT_EQ(both.edit("edtnew_maincontact")->text(), "Пётр");
    type(&both, "CBMarks", "D6");
    fillIn(&both, {{"fVOLUME", "7000"}, {"fPRICEIN", "120"}, {"cb_use_new", ""}, {"rb_present", ""}});
    ASSERT_TRUE(both.SaveClick()) << failures(&both).toStdString();
    both.reject();
    const QString id = f.lastId(1);
    EXPECT_EQ(f.value(1, id, "local_param"), "add");
    EXPECT_EQ(f.value(1, id, "id_user"), "D1U1");
    EXPECT_EQ(f.value(1, id, "mark"), "D6");

    // Edit, in the same window: the edit caption, the ad's values, no reset
    // button; the save writes the edit's columns.
    f.dm.DB1.exec("UPDATE specbase SET local_value = '1', local_param = 'add' WHERE id = " + id);
    f.select(1, id);
    word = "Edit"; // the word is taken whatever its case
    both.show();
    EXPECT_EQ(both.windowTitle(), editDesc.title);
    EXPECT_EQ(both.saveButton()->text(), editDesc.saveCaption);
    EXPECT_FALSE(both.resetButton()->isVisible());
    EXPECT_EQ(both.edit("fVOLUME")->text(), "7000");
    EXPECT_EQ(both.edit("edtnew_maincontact")->text(), "Пётр");
    type(&both, "fVOLUME", "7100");
    ASSERT_TRUE(both.SaveClick()) << failures(&both).toStdString();
    both.reject();
    EXPECT_EQ(f.lastId(1), id);
    EXPECT_EQ(f.value(1, id, "volume"), "7100");
    EXPECT_EQ(f.value(1, id, "local_param"), "update");

    // Add again: nothing of the edited ad stays.
    word = "add";
    both.show();
    EXPECT_EQ(both.windowTitle(), addDesc.title);
    EXPECT_TRUE(both.edit("fVOLUME")->text().isEmpty());
    EXPECT_TRUE(both.edit("CBMarks")->text().isEmpty());
    both.reject();
}

TEST(OneWindowModes, AnEditShowsNothingOfWhatTheDialogHeldBefore)
{
    DialogFixture f;
    QString word = "add";
    TAdDialog both(SpecDialogDesc(AdMode::New), SpecDialogDesc(AdMode::Edit), &word, f.main.get());
    LoadHandbooks();
    CurrentSection = 1;
    // An ad whose town the list no longer has; before it, the add dialog
    // was left with another town picked: the edit does not show that one.
    f.folder.sql("INSERT INTO specbase (l_s_firms, mark, l_s_town, id_user, local_param, local_value, saled) "
                 "VALUES (1, 'D6', 9999, 'D1U1', 'add', '0', '0')");
    const QString id = f.lastId(1);
    both.show();
    pick(&both, "CBTown", "Иркутск");
    ASSERT_EQ(both.combo("CBTown")->currentText(), "Иркутск");
    both.reject();
    f.select(1, id);
    word = "edit";
    both.show();
    EXPECT_NE(both.combo("CBTown")->currentText(), "Иркутск");
    EXPECT_EQ(both.edit("CBMarks")->text(), "D6");
    both.reject();
}
