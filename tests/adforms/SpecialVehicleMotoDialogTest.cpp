// The special-vehicle (section 1) and motorbike (section 2) dialogs driven
// through their controls on a test database, checking the rows written.
#include "DialogChecks.h"
#include "DialogFixture.h"

#include "adforms/vehicles/FormEditMoto.h"
#include "adforms/vehicles/FormEditSpec.h"
#include "adforms/vehicles/FormNewMoto.h"
#include "adforms/vehicles/FormNewSpec.h"
#include "mainwindow/AdCommands.h"
#include "mainwindow/GridHelpers.h"
#include "mainwindow/Settings.h"
#include "platform/KeyboardLayout.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <functional>

using namespace vx;
using namespace vxtest;

namespace {

using Pairs = QList<QPair<QString, QString>>;

// Indexed by the section number itself, which starts at 1, so the empty item 0 only fills the gap.
// A loop over sections must not reach index 0, or the SQL built from it names no table.
const char* const kTable[] = {"", "specbase", "motobase"};
// Runs parallel to kTable: the same index gives the object name of the section's new-ad window.
const char* const kNewWindow[] = {"", "FrmNewSpec", "FrmNewMoto"};

// The contact block and the boxes every ad needs; the lists keep their reset choices.
void fillMinimal(TAdDialog* d)
{
    // The model, the use and the presence are what a reset leaves blank, and a save refuses an ad
    // without them. Together with a contact this is the least that passes the checks; makers,
    // types, towns and years come from the lists' current choices.
    type(d, "CBMarks", "M1");
    click(d, "cb_use_new");
    click(d, "rb_present");
    // Writes over contacts left from an ad before, which the reset does not clear. That is why the
    // second special-vehicle ad below expects "Пётр" and not the "Иван" of the first.
    fillPrivateContact(d);
}

} // namespace

// A full ad of each section: its columns, its history copy, the settings it
// remembers; then the next ad gets the reset's choices.
TEST(SpecMotoDialog, NewAdStoresItsColumnsAndTheNextStartsFromTheDefaults)
{
    // Each case runs two saves in one dialog: "fill" makes the first ad, checked against
    // "expected" and "settings", and fillMinimal makes the second, checked against "next".
    struct Case {
        int section;
        Script fill;
        Pairs expected;
        QList<std::array<QString, 3>> settings; // section, key, value
        Pairs next;                             // the second, minimal ad
    };
    // Typed and stored texts differ on purpose. A weight typed "19.5" is stored "19,5", an ICQ
    // "12|34" as "12 34", and the untouched boom height and tonnage as "0". The remembered type
    // and currency are not the stored ids either: TYPE_S holds "1" while l_s_type holds "2".
    const Case cases[] = {
        {1,
            [](TAdDialog* d) {
                // A pair with an empty text stands for a click on a box: "cb_use_use" gives use_
                // "1", "rb_byorder" gives presence "2" and "chk_org" gives contact_company "1".
                fillIn(d, {
                    {"CBFirms", "KOMATSU"}, {"CBMarks", "PC200 \"8\""}, {"CBType", "бульдозер"}, {"fAYEAR", "2010"},
                    {"fVOLUME", "7000"}, {"CBTown", "Хабаровск"}, {"fMOTORES", "1200"}, {"fWEIGHT", "19.5"},
                    {"fLIFTWEIGHT", "2,5"}, {"fUSEFULCAPACITY", "1.2"}, {"fPRICEIN", "3500000"},
                    {"fTypeCurr", "USD"}, {"fORIGCODE", "K-7"}, {"cb_use_use", ""}, {"rb_byorder", ""},
                    {"fNOTE", "note"}, {"edtnew_maincontact", "Иван"}, {"chk_org", ""},
                    {"edtnew_contact_phone", "+7 900"}, {"edtnew_contact_icq", "12|34"}
                });
            },
            {{"l_s_firms", "11"}, {"ayear", "2010"}, {"origcode", "K-7"}, {"mark", "PC200 \"8\""}, {"l_s_type", "2"},
                {"l_s_town", "5"}, {"use_", "1"}, {"id_s_presence", "2"}, {"id_s_typecurrency", "2"},
                {"volume", "7000"}, {"motores", "1200"}, {"weight", "19,5"}, {"liftalt", "0"}, {"liftweight", "2,5"},
                {"tonnage", "0"}, {"usefulcapacity", "1,2"}, {"price", "3500000"}, {"note", "note"},
                {"photo", "spec000000000000001.jpg"}, {"maincontact", "Иван"}, {"contact_company", "1"},
                {"contact_phone", "+7 900"}, {"contact_icq", "12 34"}, {"contact_email", ""}, {"saled", "0"},
                {"local_param", "add"}, {"local_value", "0"}, {"id_user", "D1U1"}},
            {{"DEFAULT_DATA", "TYPE_S", "1"}, {"DEFAULT_DATA", "S_CURR", "1"}, {"COMMON", "LAST_TOWN", "Хабаровск"},
                {"CONTACTS_SPEC", "NCL_MAINCONTACT", "Иван"}, {"CONTACTS_SPEC", "NCL_COMPANY", "1"},
                {"CONTACTS_SPEC", "NCL_PHONE", "+7 900"}},
            // TOYOTA has the id 1; the year is the current one; the six numbers are "0".
            {{"l_s_firms", "1"}, {"ayear", "2024"}, {"l_s_type", "2"}, {"l_s_town", "5"}, {"id_s_typecurrency", "2"},
                {"price", "0"}, {"volume", ""}, {"weight", "0"}, {"motores", "0"}, {"note", ""}, {"photo", ""},
                {"origcode", ""}, {"maincontact", "Пётр"}}},
        {2,
            [](TAdDialog* d) {
                // The volume 10000 is the greatest the motorbike dialog accepts, so this ad also
                // passes right at the limit. The price "250.5" comes back as "250,5".
                fillIn(d, {
                    {"CBFirms", "KAWASAKI"}, {"CBMarks", "Ninja"}, {"CBType", "скутер"}, {"fAYEAR", "2015"},
                    {"fVOLUME", "10000"}, {"CBTown", "Находка"}, {"fPRICEIN", "250.5"}, {"fTypeCurr", "EUR"},
                    {"fORIGCODE", "N-1"}, {"cb_use_new", ""}, {"rb_ontheway", ""}, {"fNOTE", "bike"},
                    {"edtnew_maincontact", "Олег"}, {"chk_private", ""}, {"edtnew_contact_email", "o@x.ru"}
                });
            },
            {{"l_s_firms", "15"}, {"ayear", "2015"}, {"origcode", "N-1"}, {"mark", "Ninja"}, {"l_s_type", "2"},
                {"l_s_town", "2"}, {"id_s_typecurrency", "3"}, {"use_", "0"}, {"id_s_presence", "3"},
                {"volume", "10000"}, {"price", "250,5"}, {"note", "bike"}, {"photo", "moto000000000000001.jpg"},
                {"maincontact", "Олег"}, {"contact_company", "0"}, {"contact_email", "o@x.ru"}, {"contact_phone", ""},
                {"saled", "0"}, {"local_param", "add"}, {"local_value", "0"}, {"id_user", "D1U1"}},
            {{"DEFAULT_DATA", "TYPE_M", "3"}, {"DEFAULT_DATA", "M_CURR", "2"}, {"COMMON", "LAST_TOWN", "Находка"},
                {"CONTACTS_MOTO", "NCL_MAINCONTACT", "Олег"}, {"CONTACTS_MOTO", "NCL_COMPANY", "0"},
                {"CONTACTS_MOTO", "NCL_EMAIL", "o@x.ru"}},
            // No motorbike maker has the id 1: the first one, HONDA.
            {{"l_s_firms", "3"}, {"ayear", "2024"}, {"l_s_type", "2"}, {"l_s_town", "2"}, {"id_s_typecurrency", "3"},
                {"price", "0"}, {"volume", ""}, {"note", ""}, {"photo", ""}, {"origcode", ""}}},
    };
    // Every case builds its own fixture, so the ad counts 1 and 2 and the remembered settings owe
    // nothing to the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        DialogFixture f;
        TAdDialog* d = f.openNew(c.section);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->objectName(), kNewWindow[c.section]);
        c.fill(d);
        // The chooser's answer has to be in place before the click, since the button asks for the
        // files at once.
        f.chooser.files = {f.picture("a.jpg")};
        d->findChild<QPushButton*>("ReView_1")->click();
        // A failed save stops the test here, because everything after it reads the row of this ad.
        // The message lists the fields that were marked.
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        ASSERT_EQ(f.adCount(c.section), 1);
        const QString id = f.lastId(c.section);
        for (const auto& [column, value] : c.expected) {
            EXPECT_EQ(f.value(c.section, id, column), value) << column.toStdString();
        }
        // The picture chosen as a.jpg must lie in the section's photo folder under the name the
        // row holds, such as spec000000000000001.jpg; a right name in the column alone would not
        // show that the file was copied.
        EXPECT_TRUE(QFileInfo::exists(ProgramPath(PhotoFolders[c.section] + f.value(c.section, id, "photo"))));
        // The history table is named after the main one with "_res" added, and its rows point back
        // to the ad through par_id.
        EXPECT_EQ(f.folder.scalar(QString("select pr from %1_res where par_id = %2").arg(kTable[c.section], id)), "add");
        // The "-" passed along equals none of the expected values, so it cannot be mistaken for a
        // remembered "0" or "1".
        for (const auto& s : c.settings) {
            EXPECT_EQ(InfoGet(s[0], s[1], "-"), s[2]) << s[1].toStdString();
        }

        // The dialog stays open, reset; the contacts stay as they were.
        ASSERT_TRUE(d->isVisible());
        // Item 0 is the year the next ad is expected to store, 2024, and no longer the 2010 or
        // 2015 picked for the first.
        EXPECT_EQ(d->combo("fAYEAR")->currentIndex(), 0);
        EXPECT_EQ(d->edit("fPRICEIN")->text(), "0");
        EXPECT_EQ(d->edit("CBMarks")->text(), "");
        EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_1")->text(), "");
        // Both boxes of the pair must be off, as the joined condition fails if either is still
        // ticked. The user has to choose again for each ad.
        EXPECT_FALSE(d->box("cb_use_new")->isChecked() || d->box("cb_use_use")->isChecked());
        EXPECT_FALSE(d->box("rb_present")->isChecked() || d->box("rb_ontheway")->isChecked());
        // No maker, type, town or currency is picked here, so the values in "next" show what the
        // reset chose: the type, town and currency of the first ad, but not its maker.
        fillMinimal(d);
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        ASSERT_EQ(f.adCount(c.section), 2);
        const QString second = f.lastId(c.section);
        for (const auto& [column, value] : c.next) {
            EXPECT_EQ(f.value(c.section, second, column), value) << column.toStdString();
        }
        // Checked after both saves, so neither of them may have opened a message box.
        EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
    }
}

// A motorbike maker with the id 1 is the reset's choice, and the ad stores
// that maker's own id.
TEST(SpecMotoDialog, NewMotorbikeAdOfTheMakerWithIdOneStoresOne)
{
    DialogFixture f;
    // The update changes only the table. LoadHandbooks has to follow it, and come before the
    // dialog is opened, for the new motorbike maker to be in the list and in the look-up.
    f.folder.sql("update s_firms set type_of_firm = '_auto_moto_' where id = 1");
    LoadHandbooks();
    TAdDialog* d = f.openNew(2);
    EXPECT_EQ(d->combo("CBFirms")->currentText(), "TOYOTA");
    // The look-up array runs one ahead of the list, hence the + 1. The fallback -5 can never equal
    // an item's index plus one, so a maker that is not found fails the check.
    EXPECT_EQ(IndexOfMotoFirm("1", -5), d->combo("CBFirms")->currentIndex() + 1);
    fillMinimal(d);
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    // The column must hold the maker's id, not its place in the list or in the look-up array.
    EXPECT_EQ(f.value(2, f.lastId(2), "l_s_firms"), "1");
}

// An ad saved unchanged by the edit dialog keeps every column but the stamp
// (and the waiting mark, which stays "add" for an unsent ad).
TEST(SpecMotoEditDialog, SavedUnchangedEveryColumnStaysButTheStamp)
{
    for (int section : {1, 2}) {
        SCOPED_TRACE(section);
        DialogFixture f;
        // The ad is made by the new-ad dialog and not by SQL, so the row has the form the program
        // itself writes, such as "99,5" for the price, and the edit dialog must give back exactly
        // that.
        const QString id = f.addThrough(section, [&](TAdDialog* d) {
            fillMinimal(d);
            fillIn(d, {{"CBTown", "Иркутск"}, {"fVOLUME", "250"}, {"fPRICEIN", "99,5"}, {"fNOTE", "text"}});
            // Tonnage is filled for the special vehicle only, to take one of that section's own
            // number fields through the round trip.
            if (section == 1)
                type(d, "fTONNAGE", "3,5");
            // Two pictures, so that the photo column holds more than one name and their order has
            // to survive too.
            f.chooser.files = {f.picture("a.jpg"), f.picture("b.jpg", Qt::blue)};
            d->findChild<QPushButton*>("ReView_1")->click();
        });
        // Looks at what the dialog loaded. The year 2024 was never picked in this test: it is the
        // reset's choice, stored by the new ad and read back.
        expectSavedUnchanged(f, section, id, [](TAdDialog* e) {
            EXPECT_EQ(e->edit("CBMarks")->text(), "M1");
            EXPECT_EQ(e->combo("CBTown")->currentText(), "Иркутск");
            EXPECT_EQ(e->combo("fAYEAR")->currentText(), "2024");
            EXPECT_TRUE(e->box("cb_use_new")->isChecked());
        });
    }
}

// Fields emptied in the edit dialog: the note is stored empty, the volume
// and the numbers "0".
TEST(SpecMotoEditDialog, EmptiedFieldsAreStoredEmptyOrZero)
{
    // "stored" is written by SQL before the dialog opens, and "after" names the fields to empty
    // along with the value each column must then have.
    struct Case {
        int section;
        Pairs stored; // column, value before
        Pairs after;
    };
    // An emptied volume becomes "0" here, whereas a new ad whose volume was never filled stores an
    // empty text. The two dialogs differ in this, so a change to one should not be copied to the
    // other unthinkingly.
    const Case cases[] = {
        {1, {{"note", "old"}, {"volume", "300"}, {"weight", "2,5"}, {"price", "10"}},
            {{"note", ""}, {"volume", "0"}, {"weight", "0"}, {"price", "0"}}},
        {2, {{"note", "old"}, {"volume", "300"}, {"price", "10"}}, {{"note", ""}, {"volume", "0"}, {"price", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        DialogFixture f;
        const QString id = f.addAd(c.section);
        // Gives the bare row a valid value in every field the save checks, so that only the
        // emptied fields are on trial. The maker "-1" is set on purpose, for the checks on the
        // list's first item.
        QStringList set = {"l_s_firms = '-1'", "ayear = '2020'", "mark = 'X'", "l_s_type = '1'", "l_s_town = '1'",
            "id_s_typecurrency = '1'", "use_ = '1'", "id_s_presence = '1'", "maincontact = 'A'",
            "contact_company = '0'", "contact_phone = '1'"};
        for (const auto& [column, value] : c.stored)
            set << column + " = '" + value + "'";
        f.folder.sql(QString("update %1 set %2 where id = %3").arg(kTable[c.section], set.join(", "), id));
        // The row is selected after the update, so the dialog loads the changed values and not
        // those of the bare ad.
        f.select(c.section, id);
        editAd(c.section, [&](TAdDialog* e) {
            // A maker not in the list shows and keeps "<Нет в списке>".
            EXPECT_EQ(e->combo("CBFirms")->currentText(), "<Нет в списке>");
            for (const auto& [column, value] : c.after) {
                // Field names follow from the columns: "weight" gives "fWEIGHT" and "note" gives
                // "fNOTE". The price is the exception, as its field is called fPRICEIN.
                const QString field = column == "price" ? QString("fPRICEIN") : "f" + column.toUpper();
                // The note is a many-line field and the others are single-line ones; memo() gives
                // null for the latter, which leads to edit().
                if (auto* m = e->memo(field))
                    m->clear();
                else
                    e->edit(field)->clear();
            }
            EXPECT_TRUE(e->SaveClick()) << failures(e).toStdString();
        });
        for (const auto& [column, value] : c.after) {
            EXPECT_EQ(f.value(c.section, id, column), value) << column.toStdString();
        }
        // The maker was not touched, so a save must not replace "-1" with the id of some maker in
        // the list.
        EXPECT_EQ(f.value(c.section, id, "l_s_firms"), "-1");
    }
}

// The checks of each dialog: the message of one failing field, or the ad stored.
TEST(SpecMotoDialog, ChecksShowTheirMessagesPerSectionAndMode)
{
    // "change" spoils one field of an otherwise valid ad, so the message checked can only come
    // from that field.
    struct Case {
        const char* name;
        int section;
        AdMode mode;
        Script change;
        const char* field;
        const char* message; // nullptr: the ad is stored
    };
    // setText puts the text in without key presses, so the key filters do not act. Typing "a|b"
    // into the model would leave "ab"; set this way the bar stays and the check at the save has to
    // find it. The pointers are captured by value and point to string literals, which outlive the
    // lambda.
    const auto set = [](const char* field, const char* text) {
        return [=](TAdDialog* d) { d->edit(field)->setText(QString::fromUtf8(text)); };
    };
    // The same mistake may have another message in another dialog: an empty model is "поле не
    // заполнено" in the new special-vehicle ad and in the motorbike edit, but "неверное значение"
    // in the special-vehicle edit. Volume has a limit for motorbikes only: 10000 passes and 10001
    // fails, while 20000 is fine for a special vehicle.
    const Case cases[] = {
        {"spec: no model", 1, AdMode::New, set("CBMarks", ""), "CBMarks", "поле не заполнено"},
        {"spec edit: no model", 1, AdMode::Edit, set("CBMarks", ""), "CBMarks", "неверное значение"},
        {"spec: bar pasted into the model", 1, AdMode::New, set("CBMarks", "a|b"), "CBMarks", "неверное значение"},
        {"spec: weight not a number", 1, AdMode::New, set("fWEIGHT", "abc"), "fWEIGHT", "неверное значение"},
        {"spec edit: weight not a number", 1, AdMode::Edit, set("fWEIGHT", "abc"), "fWEIGHT", "неверное значение"},
        {"spec: boom height with two commas", 1, AdMode::New, set("fLIFTALT", "1,2,3"), "fLIFTALT", "неверное значение"},
        {"spec edit: engine hours not whole", 1, AdMode::Edit, set("fMOTORES", "1,5"), "fMOTORES", "неверное значение"},
        {"spec: any volume", 1, AdMode::New, set("fVOLUME", "20000"), "fVOLUME", nullptr},
        {"spec: no firm", 1, AdMode::New, [](TAdDialog* d) { d->combo("CBFirms")->setCurrentIndex(-1); }, "CBFirms",
            "поле не заполнено"},
        {"moto: volume 10000", 2, AdMode::New, set("fVOLUME", "10000"), "fVOLUME", nullptr},
        {"moto: volume 10001", 2, AdMode::New, set("fVOLUME", "10001"), "fVOLUME", "значение больше чем 10000"},
        {"moto edit: volume 10001", 2, AdMode::Edit, set("fVOLUME", "10001"), "fVOLUME", "значение больше чем 10000"},
        {"moto: price 12,5,0", 2, AdMode::New, set("fPRICEIN", "12,5,0"), "fPRICEIN", "неверное значение"},
        {"moto edit: no model", 2, AdMode::Edit, set("CBMarks", ""), "CBMarks", "поле не заполнено"},
        {"moto: no year", 2, AdMode::New, [](TAdDialog* d) { d->combo("fAYEAR")->setCurrentIndex(-1); }, "fAYEAR",
            "поле не заполнено"},
        {"moto: bar in skype", 2, AdMode::New, set("edtnew_contact_skype", "a|b"), "edtnew_contact_skype",
            "неверное значение"},
        {"moto: bar in ICQ is no fault", 2, AdMode::New, set("edtnew_contact_icq", "a|b"), "edtnew_contact_icq", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        // A new ad is checked by the count of rows: a failed save must leave 0, a good one exactly
        // 1.
        if (c.mode == AdMode::New) {
            TAdDialog* d = f.openNew(c.section);
            fillMinimal(d);
            c.change(d);
            const bool stored = d->SaveClick();
            EXPECT_EQ(stored, c.message == nullptr);
            EXPECT_EQ(f.adCount(c.section), c.message ? 0 : 1);
            if (c.message) {
                EXPECT_EQ(messageOf(d, c.field), QString::fromUtf8(c.message));
            }
            continue;
        }
        // The edit cases need a valid ad first, so it is added through the new-ad dialog before
        // the field is spoilt.
        const QString id = f.addThrough(c.section, fillMinimal);
        const QString before = f.value(c.section, id, "mark");
        // The script runs while the edit dialog is open, so the marks and the visibility have to
        // be checked inside it.
        editAd(c.section, [&](TAdDialog* e) {
            c.change(e);
            const bool stored = e->SaveClick();
            EXPECT_EQ(stored, c.message == nullptr);
            if (c.message) {
                EXPECT_EQ(messageOf(e, c.field), QString::fromUtf8(c.message));
                EXPECT_TRUE(e->isVisible());
            }
        });
        // The model stands for the row as a whole: a failed check must come before anything is
        // written.
        if (c.message) {
            EXPECT_EQ(f.value(c.section, id, "mark"), before);
        }
    }
}

// An empty new ad: the first failing field of the page in view gets the
// focus; the other pages' fields are marked too.
TEST(SpecMotoDialog, EmptyFormFailsFirstAtTheFirstFieldOfThePageInView)
{
    // "page" is the object name of the page in view after the save, which need not be the one at
    // index pageShown.
    struct Case {
        int section;
        int pageShown;
        const char* page;
        const char* focus;
    };
    // The page names differ in case between the sections, "NoticeTs" and "NoticeTS", and the
    // comparison is exact. On the first page cb_use_new gets the focus although the model is
    // marked as well.
    const Case cases[] = {
        {1, 0, "NoticeTs", "cb_use_new"},
        {1, 2, "PrivateTs", "edtnew_maincontact"},
        {2, 0, "NoticeTS", "cb_use_new"},
        {2, 1, "PrivateTS", "edtnew_maincontact"}, // nothing fails on the note page: the first in test order
        {2, 2, "PrivateTS", "edtnew_maincontact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.section).arg(c.pageShown).toStdString());
        DialogFixture f;
        TAdDialog* d = f.openNew(c.section);
        // The contacts are not part of the reset, so they are emptied by hand to make their checks
        // fail.
        d->edit("edtnew_maincontact")->clear();
        d->edit("edtnew_contact_phone")->clear();
        // The page has to be chosen before the save, since the search for the field to focus
        // starts from the page in view.
        d->pageControl()->setCurrentIndex(c.pageShown);
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(f.adCount(c.section), 0);
        EXPECT_EQ(messageOf(d, "edtnew_maincontact"), "обязательно для заполнения");
        EXPECT_EQ(messageOf(d, "edtnew_contact_phone"), "Укажите телефон или e-mail");
        EXPECT_EQ(messageOf(d, "CBMarks"), "поле не заполнено");
        // A group of boxes carries its message on one member: the use on cb_use_new, the presence
        // on rb_ontheway.
        EXPECT_EQ(messageOf(d, "cb_use_new"), "Укажите один из вариантов");
        EXPECT_EQ(messageOf(d, "rb_ontheway"), "Укажите один из вариантов");
        EXPECT_EQ(messageOf(d, "fVOLUME"), "<none>");
        EXPECT_EQ(d->pageControl()->currentWidget()->objectName(), QString(c.page));
        // There may be no focus widget at all; it then counts as an empty name, so the check fails
        // with a readable text instead of reading through null.
        QWidget* focus = d->focusWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), QString(c.focus));
    }
}

// Typed keys per field: the text the field ends with.
TEST(SpecMotoDialog, FieldsTakeTheirKeys)
{
    // Each row gives the mode, the field, the keys and the text left. In this section's decimal
    // fields a dot turns into a comma and any further separator is dropped, so "1,5.3" ends as
    // "1,53". Whole-number fields drop separators altogether: "1.5a" ends as "15". The bar is
    // refused in the model, code and note, but taken in the ICQ field.
    expectTypedTexts(1,
        {
            {AdMode::New, "fWEIGHT", "1.5", "1,5"},
            {AdMode::New, "fWEIGHT", "1,5,3", "1,53"},
            {AdMode::New, "fWEIGHT", "1,5.3", "1,53"},
            {AdMode::Edit, "fLIFTALT", "2.5,1", "2,51"},
            {AdMode::New, "fTONNAGE", "x4a", "4"},
            {AdMode::Edit, "fUSEFULCAPACITY", "3,,3", "3,3"},
            {AdMode::New, "fPRICEIN", "1.2.3", "1,23"},
            {AdMode::Edit, "fPRICEIN", "1,2,3", "1,23"},
            {AdMode::New, "fMOTORES", "1.5a", "15"},
            {AdMode::Edit, "fVOLUME", "7,0x0", "700"},
            {AdMode::New, "CBMarks", "a|b", "ab"},
            {AdMode::Edit, "fORIGCODE", "|x|", "x"},
            {AdMode::New, "edtnew_contact_icq", "1|2", "1|2"},
            {AdMode::New, "fNOTE", "a|b", "ab"}, // the note refuses the bar too
        });
    // The motorbike price keeps every separator, so "1.2.3" becomes "1,2,3" and not "1,23". A
    // price with two commas can thus be typed here, and it is the check at the save that turns it
    // down.
    expectTypedTexts(2,
        {
            {AdMode::New, "fPRICEIN", "1.2.3", "1,2,3"},
            {AdMode::Edit, "fPRICEIN", "1,2,3", "1,2,3"},
            {AdMode::New, "fVOLUME", "1.5a0", "150"},
            {AdMode::Edit, "fVOLUME", "9,9", "99"},
            {AdMode::New, "CBMarks", "x|y", "xy"},
            {AdMode::Edit, "fORIGCODE", "p|q", "pq"},
        });
}

// The reference lists as the loader leaves them.
TEST(SpecMotoDialog, ListsAfterLoading)
{
    // The expected state is that before any opener or reset has run, hence the currency list with
    // nothing selected.
    struct Case {
        const char* window;
        const char* list;
        int count;
        const char* first;   // item 0
        const char* firstId; // its reference id ("" for lists of currency objects)
        int selected;
    };
    // The motorbike maker list differs by mode: the edit dialog has "<Нет в списке>" in front, 6
    // items, and the new one starts at HONDA with 5. Code that turns an index into an id must use
    // the list of its own dialog.
    const Case cases[] = {
        {"FrmNewSpec", "CBFirms", 8, "<Нет в списке>", "-1", 0},
        {"FrmEditSpec", "CBFirms", 8, "<Нет в списке>", "-1", 0},
        {"FrmNewSpec", "CBType", 6, "автокран", "3", 0},
        {"FrmEditSpec", "CBType", 6, "автокран", "3", 0},
        {"FrmNewMoto", "CBFirms", 5, "HONDA", "3", 0},
        {"FrmEditMoto", "CBFirms", 6, "<Нет в списке>", "-1", 0},
        {"FrmNewMoto", "CBType", 5, "квадроцикл", "4", 0},
        {"FrmEditMoto", "CBType", 5, "квадроцикл", "4", 0},
        {"FrmNewSpec", "CBTown", 10, "Артем", "4", 0},
        {"FrmEditMoto", "CBTown", 10, "Артем", "4", 0},
        {"FrmNewMoto", "fTypeCurr", 4, "руб.", "", -1},
        {"FrmEditSpec", "fTypeCurr", 4, "руб.", "", -1},
    };
    // One fixture serves all cases, as they only read the lists and change nothing.
    DialogFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "." + c.list);
        auto* d = f.dialog(c.window);
        ASSERT_TRUE(d);
        QComboBox* b = d->combo(c.list);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->count(), c.count);
        EXPECT_EQ(b->itemText(0), QString::fromUtf8(c.first));
        // An empty firstId means the list has no reference ids to compare.
        if (*c.firstId) {
            EXPECT_EQ(d->ids(c.list).value(0), c.firstId);
        }
        EXPECT_EQ(b->currentIndex(), c.selected);
    }
    // The grid look-ups: the special-vehicle array as the list, "-1" first;
    // the motorbike array one ahead of its list.
    EXPECT_EQ(IndexOfSpecFirm("-1", 99), 0);
    EXPECT_EQ(IndexOfSpecFirm("1", 99), 6);   // TOYOTA
    EXPECT_EQ(IndexOfMotoFirm("3", 99), 1);   // HONDA, item 0
    EXPECT_EQ(IndexOfMotoFirm("16", 99), 5);  // Урал, item 4
    // An id that no motorbike maker has returns the fallback handed in, here 99.
    EXPECT_EQ(IndexOfMotoFirm("1", 99), 99);
}

// The new-ad openers fill the contact block from the section's own settings
// when there are any, else from the common ones.
TEST(SpecMotoCommands, NewAdOpenerTakesTheSectionsContactsOrTheCommonOnes)
{
    // With "own" false the section has no contact settings, and the common ones must step in.
    struct Case {
        int section;
        bool own;
    };
    const Case cases[] = {{1, true}, {1, false}, {2, true}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.section).arg(c.own).toStdString());
        DialogFixture f;
        const QString own = c.section == 1 ? "CONTACTS_SPEC" : "CONTACTS_MOTO";
        InfoSave("COMMON", "CL_NAME", "Общий");
        InfoSave("COMMON", "CL_MAINNAME", "555");
        // A decoy: the other section's contact is present in every case and must never show up in
        // the dialog.
        InfoSave(c.section == 1 ? "CONTACTS_MOTO" : "CONTACTS_SPEC", "NCL_MAINCONTACT", "Чужой");
        if (c.own) {
            InfoSave(own, "NCL_MAINCONTACT", "Свой");
            InfoSave(own, "NCL_COMPANY", "1");
            // A line break is kept in the settings as "##", so "a##b" has to appear as two lines
            // in the field.
            InfoSave(own, "NCL_CONTACT", "a##b");
        }
        CurrentSection = c.section;
        QString name, extra;
        bool org = false, priv = false;
        QStringList shown;
        // Stands in for the modal loop, which would otherwise wait for a user. The fields are
        // copied out here, while the dialog is surely alive, and compared after the command has
        // returned. The cast relies on the command opening nothing but ad dialogs.
        setModalRunner([&](QWidget* w) {
            shown << w->objectName();
            auto* d = static_cast<TAdDialog*>(w);
            name = d->edit("edtnew_maincontact")->text();
            extra = d->memo("memnew_contact")->toPlainText();
            org = d->box("chk_org")->isChecked();
            priv = d->box("chk_private")->isChecked();
            return 0;
        });
        AddNoticeCommand(c.section);
        // Compares the whole list, so a second window, or none, fails as well.
        EXPECT_EQ(shown, QStringList {kNewWindow[c.section]});
        EXPECT_EQ(name, c.own ? "Свой" : "Общий");
        EXPECT_EQ(extra, c.own ? "a\nb" : "");
        EXPECT_EQ(org, c.own);
        // Without own settings the contact is a private person; NCL_COMPANY "1" makes it an
        // organisation. One box of the two must be on in either case.
        EXPECT_EQ(priv, !c.own);
    }
}

// A user who may not add ads: nothing copied, stored or remembered, and the
// dialog keeps the ad; a store that fails keeps it too.
TEST(SpecMotoDialog, RefusedRightOrFailedStoreKeepsEverythingTyped)
{
    for (int section : {1, 2}) {
        SCOPED_TRACE(section);
        DialogFixture f;
        const auto fill = [](TAdDialog* d) {
            fillMinimal(d);
            type(d, "fVOLUME", "125");
        };
        // The pairs name settings that a stored ad would write, the section's contact name and the
        // last town; the script after them looks at the dialog once the save has failed.
        expectRefusedNewAdKept(f,
            {section, fill,
                {{section == 1 ? "CONTACTS_SPEC" : "CONTACTS_MOTO", "NCL_MAINCONTACT"}, {"COMMON", "LAST_TOWN"}},
                [](TAdDialog* d) {
                    EXPECT_EQ(d->edit("fVOLUME")->text(), "125");
                    EXPECT_EQ(d->edit("CBMarks")->text(), "M1");
                    EXPECT_EQ(d->edit("edtnew_contact_phone")->text(), "123");
                }});
    }
}

// The edit opener reads stored values that are no ids as nothing chosen and
// finds ids anywhere in the lists; the save needs the edit right and keeps
// more than six stored photos.
TEST(SpecMotoEditDialog, OpenerAndSaveOfOddStoredAds)
{
    // The stored values cover different faults: plain text, a number with a letter after it, a
    // year before the list begins, and a valid town far down its list.
    for (int section : {1, 2}) {
        SCOPED_TRACE(section);
        DialogFixture f;
        const QString id = f.addThrough(section, fillMinimal);
        // local_value is set to "1" so that the save can be seen to put it back to "0" and to mark
        // the ad "update" instead of "add".
        f.folder.sql(QString("update %1 set l_s_type = 'abc', l_s_firms = '2x', id_s_typecurrency = 'zz', "
                             "id_s_presence = 'q', l_s_town = '10', ayear = '1969', photo = '%2', local_value = '1' "
                             "where id = %3")
                         .arg(kTable[section], SevenPhotos, id));
        f.select(section, id);
        // Taken after the odd values are in, as the row that the failed and the refused save must
        // both leave alone.
        const QStringList before = f.row(section, id);
        editAd(section, [&](TAdDialog* e) {
            EXPECT_EQ(e->combo("CBType")->currentIndex(), -1);
            // "2x" must not be read as 2: the whole text has to be a number to count as an id.
            EXPECT_EQ(e->combo("CBFirms")->currentIndex(), -1);
            EXPECT_EQ(e->combo("fTypeCurr")->currentIndex(), -1);
            EXPECT_EQ(e->combo("fAYEAR")->currentIndex(), -1);
            EXPECT_FALSE(e->box("rb_present")->isChecked() || e->box("rb_byorder")->isChecked()
                || e->box("rb_ontheway")->isChecked());
            EXPECT_EQ(e->combo("CBTown")->currentText(), "Санкт-Петербург");
            // Nothing chosen fails; no right refuses.
            EXPECT_FALSE(e->SaveClick());
            EXPECT_EQ(messageOf(e, "CBType"), "поле не заполнено");
            EXPECT_EQ(messageOf(e, "fAYEAR"), "поле не заполнено");
            // Fills everything that was read as nothing chosen, so the next refusal can only be
            // due to the user's missing right.
            pick(e, "CBType", section == 1 ? "трактор" : "мопед");
            pick(e, "CBFirms", section == 1 ? "HITACHI" : "SUZUKI");
            pick(e, "fTypeCurr", "у.е.");
            pick(e, "fAYEAR", "1970");
            click(e, "rb_byorder");
            CurUserId = "2";
            EXPECT_FALSE(e->SaveClick());
            EXPECT_TRUE(e->isVisible());
            // The right is given back before the row is compared, and the save that follows needs
            // it.
            CurUserId = "1";
            EXPECT_EQ(f.row(section, id), before);
            EXPECT_TRUE(e->SaveClick()) << failures(e).toStdString();
        });
        // The town was never touched and keeps "10". All seven photo names must survive although
        // the dialog has rows for six.
        const Pairs after = {{"l_s_type", section == 1 ? "6" : "3"}, {"l_s_firms", section == 1 ? "12" : "7"},
            {"id_s_typecurrency", "4"}, {"ayear", "1970"}, {"id_s_presence", "2"}, {"l_s_town", "10"},
            {"photo", SevenPhotos}, {"local_param", "update"}, {"local_value", "0"}};
        for (const auto& [column, value] : after) {
            EXPECT_EQ(f.value(section, id, column), value) << column.toStdString();
        }
    }
}

namespace {

// Keeps the active layout in memory and records each switch, so a test can tell a needless switch
// from none at all and leaves the real keyboard alone.
class FakeLayout : public KeyboardLayout {
public:
    QStringList names {"English (US)", "Russian"};
    int current = 0;
    QList<int> activated;
    QStringList layouts() override { return names; }
    int active() override { return current; }
    void activate(int index) override
    {
        // Records the call even if that layout is already active; updating "current" lets the next
        // active() see the switch.
        activated << index;
        current = index;
    }
};

} // namespace

// The keyboard layout each field puts on, and the lists' first-letter jump.
TEST(SpecMotoDialog, FieldsSwitchTheKeyboardLayout)
{
    struct Case {
        int section;
        AdMode mode;
        const char* field;
        const char* key; // "" the field is entered
        int startLayout; // 0 English, 1 Russian
        QList<int> activated;
        const char* shown; // a list's text afterwards; nullptr: not checked
    };
    // Most cases start in the layout opposite to the one wanted, as otherwise a switch might be
    // skipped and show nothing. An empty "activated" means the field leaves the layout alone. For
    // the currency "E" also moves nothing: the list stays at "руб.".
    const Case cases[] = {
        {2, AdMode::New, "CBMarks", "", 1, {0}, nullptr},
        {2, AdMode::Edit, "CBMarks", "", 1, {}, nullptr},
        {1, AdMode::New, "CBMarks", "", 1, {}, nullptr},
        {1, AdMode::New, "CBFirms", "K", 1, {0}, "KOMATSU"},
        {1, AdMode::Edit, "fAYEAR", "2", 1, {0}, "2024"},
        {1, AdMode::New, "CBType", "т", 0, {1}, "трактор"},
        {2, AdMode::New, "CBTown", "м", 0, {1}, "Москва"},
        {2, AdMode::Edit, "CBFirms", "S", 1, {0}, "SUZUKI"},
        {2, AdMode::New, "fTypeCurr", "E", 1, {}, "руб."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.key + (c.mode == AdMode::New ? " new" : " edit"));
        DialogFixture f;
        FakeLayout layout;
        layout.current = c.startLayout;
        QString shown;
        const auto act = [&](TAdDialog* d) {
            // Puts the new dialog's currency at a known item, so that "руб." afterwards means the
            // key did not move the list.
            if (c.mode == AdMode::New)
                d->combo("fTypeCurr")->setCurrentIndex(0);
            // Installed only now, so that switches made while the dialog was opening are not
            // recorded.
            setKeyboardLayout(&layout);
            QWidget* w = d->control(c.field);
            if (*c.key) {
                keys(w, QString::fromUtf8(c.key));
            } else {
                // The event is sent straight to the field, so the test does not depend on the
                // window system giving it the focus.
                QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
                QApplication::sendEvent(w, &in);
            }
            // Taken off before the dialog closes and before the local object goes out of scope, as
            // the program would otherwise keep a pointer to it.
            setKeyboardLayout(nullptr);
            if (auto* b = qobject_cast<QComboBox*>(w))
                shown = b->currentText();
        };
        inMode(f, c.section, c.mode, act);
        EXPECT_EQ(layout.activated, c.activated);
        if (c.shown) {
            EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        }
    }
}
