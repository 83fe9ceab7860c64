// The water-craft dialogs driven through their controls on a test database,
// checking the rows, history copies and settings they write.
#include "DialogChecks.h"

#include "adforms/vehicles/FormEditWater.h"
#include "adforms/vehicles/FormNewWater.h"
#include "mainwindow/GridHelpers.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "platform/Paths.h"
#include "platform/Skin.h"
#include "sections/SData2.h"

#include <QDir>
#include <QPointer>

using namespace vx;
using namespace vxtest;

namespace {

// The section number handed to the fixture, to editAd and to the toolbar command. It has to match
// the section whose rows the SQL below reads from waterbase.
constexpr int kWater = 3;

// The smallest water-craft ad that passes every check (the lists keep the
// reset's choices; the reset picks no unit of length when none is remembered
// but the first one).
void fillValid(TAdDialog* d)
{
    // These steps supply what a fresh new dialog lacks: a model, one state box, one presence box
    // and a contact. ChecksPerModeNameTheFailingField takes away one of them at a time, so each
    // must stay needed and sufficient here.
    type(d, "CBMarks", "Jet");
    click(d, "cb_use_new");
    click(d, "rb_present");
    fillPrivateContact(d);
}

// Every field of a new ad, with one photo.
void fillFull(DialogFixture& f, TAdDialog* d)
{
    // The quotes in fORIGCODE and the line break in fNOTE probe how text is stored: the first test
    // expects the quotes unchanged and the break as \r\n. The numbers are given with a point and
    // end up with a comma, so 150.5 becomes "150,5".
    fillIn(d, {
        {"CBFirms", "HONDA"}, {"fAYEAR", "2015"}, {"fORIGCODE", "W-1 \"q\""}, {"CBMarks", "Jet 2"},
        {"CBType", "яхта"}, {"CBTown", "Хабаровск"}, {"fTypeCurr", "USD"}, {"cb_use_use", ""}, {"rb_byorder", ""},
        {"fVOLUME", "1200"}, {"fPOWER", "150.5"}, {"fLEN", "7.5"}, {"fTypeLen", "фут"}, {"fPRICEIN", "990000"},
        {"fNOTE", "line1\nline2"}
    });
    // The chooser has to hold its file before the next line clicks the button, because that click
    // is what asks for a picture.
    f.chooser.files = {f.picture("a.jpg")};
    d->findChild<QPushButton*>("ReView_1")->click();
    d->findChild<QLineEdit*>("fVideo")->setText("v.be/\"x\"");
    fillIn(d, {
        {"edtnew_maincontact", "Иван"}, {"chk_org", ""}, {"edtnew_contact_phone", "+7 900"},
        {"edtnew_contact_email", "a@b.ru"}, {"edtnew_contact_web", "w.ru"}, {"edtnew_contact_skype", "sk"},
        {"memnew_contact", "call"}
    });
    // setText goes past the key filter. Typed here, the bar would be dropped ("1|2" gives "12" in
    // KeysPerModeAndField), and the replacement made on saving would never be reached.
    d->edit("edtnew_contact_icq")->setText("12|34"); // pasted: the bar becomes a blank
}

// Adds an ad through the new dialog and selects it in the grid.
QString addThroughDialog(DialogFixture& f, bool full)
{
    // The full fill needs the fixture for its picture and chooser, hence the lambda, while
    // fillValid is passed as it is. The id returned is what callers put into their SQL and into
    // value().
    return full ? f.addThrough(kWater, [&](TAdDialog* d) { fillFull(f, d); }) : f.addThrough(kWater, fillValid);
}

// Opens the edit dialog of the selected ad through the toolbar's command.
void editWater(const std::function<void(TFrmEditWater*)>& script)
{
    // Without this flag a command that opens no dialog would pass unnoticed, since the checks sit
    // inside the script. It is set before the cast, so a dialog of the wrong class is reported
    // once, by the ASSERT, which leaves only the lambda and skips the script.
    bool shown = false;
    editAd(kWater, [&](TAdDialog* d) {
        shown = true;
        auto* w = qobject_cast<TFrmEditWater*>(d);
        ASSERT_TRUE(w) << (d ? d->objectName().toStdString() : "no dialog");
        script(w);
    });
    EXPECT_TRUE(shown) << "the edit dialog was not shown";
}

} // namespace

// Follows one dialog through two saves and a reset: first the row, photo file, history copy and
// settings of a full ad, then the defaults left behind, then an ad that relies on those defaults.
TEST(WaterDialog, NewAdStoresItsColumnsHistoryAndSettings)
{
    DialogFixture f;
    TAdDialog* d = f.openNew(kWater);
    EXPECT_EQ(d->objectName(), "FrmNewWater");
    EXPECT_EQ(d->windowTitle(), "Новое объявление \"Водная техника\"");
    fillFull(f, d);
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    ASSERT_EQ(f.adCount(kWater), 1);
    const QString id = f.lastId(kWater);
    // List columns hold ids, not positions: HONDA is the first item but is stored as 3, and "фут"
    // is the second unit but is stored as 3. Every value is compared as text, so the decimal comma
    // in "150,5" counts.
    const QList<QPair<QString, QString>> expected = {
        {"l_s_firms", "3"}, {"ayear", "2015"}, {"origcode", "W-1 \"q\""}, {"mark", "Jet 2"}, {"l_s_type", "2"},
        {"l_s_town", "5"}, {"id_s_typecurrency", "2"}, {"use_", "1"}, {"id_s_presence", "2"}, {"volume", "1200"},
        {"power", "150,5"}, {"len", "7,5"}, {"l_s_length", "3"}, {"price", "990000"}, {"note", "line1\r\nline2"},
        {"video_url", "v.be/\"x\""}, {"photo", "water000000000000001.jpg"}, {"maincontact", "Иван"},
        {"contact_company", "1"}, {"contact_phone", "+7 900"}, {"contact_email", "a@b.ru"}, {"contact_skype", "sk"},
        {"contact_icq", "12 34"}, {"contact_web", "w.ru"}, {"contact", "call"}, {"saled", "0"}, {"local_param", "add"},
        {"local_value", "0"}, {"id_user", "D1U1"}, {"l_vxuser", "1"},
    };
    for (const auto& [column, value] : expected) {
        EXPECT_EQ(f.value(kWater, id, column), value) << column.toStdString();
    }
    // Only the presence of a hash is tested, so the test does not depend on how it is computed.
    EXPECT_FALSE(f.value(kWater, id, "hash").isEmpty());
    EXPECT_TRUE(QFile::exists(ProgramPath("photo\\water\\water000000000000001.jpg")));
    // The history copy points back to the ad through par_id, and its pr column names the action
    // that made it.
    EXPECT_EQ(f.folder.scalar("select pr from waterbase_res where par_id = " + id), "add");

    // Lists other than the town are remembered by position, unlike in the row: "яхта" has id 2 in
    // the ad but is item 4 here, and USD has id 2 but is item 1. The town is remembered by its
    // text.
    const QList<std::array<const char*, 3>> settings = {
        {"DEFAULT_DATA", "TYPE_W", "4"}, // яхта among гидроцикл, катер, лодочный мотор, моторная лодка, яхта
        {"DEFAULT_DATA", "TYPE_WL", "1"}, // фут after м
        {"DEFAULT_DATA", "W_CURR", "1"},
        {"COMMON", "LAST_TOWN", "Хабаровск"},
        {"CONTACTS_WATER", "NCL_MAINCONTACT", "Иван"},
        {"CONTACTS_WATER", "NCL_COMPANY", "1"},
        {"CONTACTS_WATER", "NCL_PHONE", "+7 900"},
        {"CONTACTS_WATER", "NCL_EMAIL", "a@b.ru"},
        {"CONTACTS_WATER", "NCL_WEB", "w.ru"},
        {"CONTACTS_WATER", "NCL_ICQ", "12 34"},
        {"CONTACTS_WATER", "NCL_SKYPE", "sk"},
        {"CONTACTS_WATER", "NCL_CONTACT", "call"},
    };
    // The "-" is the answer for a missing key, so a setting that was never written cannot be
    // mistaken for one stored empty.
    for (const auto& [section, key, value] : settings) {
        EXPECT_EQ(InfoGet(section, key, "-"), QString(value)) << section << " " << key;
    }

    // The dialog stays for the next ad, reset to its defaults; the contacts stay.
    ASSERT_TRUE(d->isVisible());
    for (const char* e : {"CBMarks", "fORIGCODE", "fLEN", "fVOLUME", "fPOWER"}) {
        EXPECT_EQ(d->edit(e)->text(), "") << e;
    }
    // The price is reset to "0" while the other numbers become empty, so the second ad has to
    // clear it by hand to test a save without a price.
    EXPECT_EQ(d->edit("fPRICEIN")->text(), "0");
    EXPECT_EQ(d->combo("fAYEAR")->currentIndex(), 0);
    // The years run downwards, so index 0 is the newest one and 1970 closes the list. The 2015 of
    // the saved ad is not carried over.
    EXPECT_EQ(d->combo("fAYEAR")->currentText(), "2024");
    EXPECT_EQ(d->combo("fAYEAR")->itemText(d->combo("fAYEAR")->count() - 1), "1970");
    // Unlike type, town, currency and unit of length, the maker is not carried over from the saved
    // ad. KAWASAKI has id 15, which is why the second ad below shows 15 in l_s_firms.
    EXPECT_EQ(d->combo("CBFirms")->currentText(), "KAWASAKI") << "no firm has id 1: item 1";
    EXPECT_EQ(d->combo("fTypeCurr")->currentText(), "USD");
    EXPECT_EQ(d->combo("CBTown")->currentText(), "Хабаровск");
    EXPECT_EQ(d->combo("CBType")->currentText(), "яхта");
    EXPECT_EQ(d->combo("fTypeLen")->currentText(), "фут");
    EXPECT_EQ(d->memo("fNOTE")->toPlainText(), "");
    // No state or presence survives the reset, so the user must choose them for each ad; the
    // second ad below clicks them again but leaves the contacts alone.
    for (const char* b : {"cb_use_new", "cb_use_use", "rb_ontheway", "rb_present", "rb_byorder"}) {
        EXPECT_FALSE(d->box(b)->isChecked()) << b;
    }
    EXPECT_EQ(d->findChild<QLineEdit*>("fVideo")->text(), "");
    EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_1")->text(), "");
    EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Иван");

    // A second ad without volume, power, length and price.
    type(d, "CBMarks", "Лодка");
    click(d, "cb_use_new");
    click(d, "rb_ontheway");
    // An empty price is accepted and stored as 0, while empty volume, power and length of a new ad
    // are stored as NULL.
    d->edit("fPRICEIN")->clear();
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    const QString second = f.lastId(kWater);
    ASSERT_NE(second, id);
    // value() accepts an SQL expression, so one string covers eight columns. ifnull is needed
    // because joining a NULL with || makes the whole result NULL, and it also tells NULL from
    // empty text: the note is NULL, the photo is an empty string.
    EXPECT_EQ(f.value(kWater, second,
                  "ifnull(volume, 'null') || '/' || ifnull(power, 'null') || '/' || ifnull(len, 'null') || '/' || price"
                  " || '/' || l_s_firms || '/' || ayear || '/' || ifnull(note, 'null') || '/' || photo"),
        "null/null/null/0/15/2024/null/");

    // The currency remembered by the wheel dialog is the next default, too.
    InfoSave("DEFAULT_DATA", "W_CURR", "2");
    // The setting was changed while the dialog stayed open, so the reset has to read it anew.
    // Position 2 is EUR, after "руб." and USD.
    d->resetButton()->click();
    EXPECT_EQ(d->combo("fTypeCurr")->currentText(), "EUR");
}

TEST(WaterDialog, ListsAsLoaded)
{
    // No dialog is opened here: both are looked at as the fixture leaves them. That is why unit
    // and currency still have no selection (-1); a reset or a loaded ad gives them one later.
    DialogFixture f;
    struct Case {
        const char* list;
        int count;
        const char* first;
        int selected;
    } cases[] = {
        {"CBFirms", 5, "HONDA", 0},
        {"CBType", 5, "гидроцикл", 0},
        {"CBTown", 10, "Артем", 0},
        {"fTypeLen", 2, "м", -1}, // the unit with id 1 is left out
        {"fTypeCurr", 4, "руб.", -1},
    };
    for (TAdDialog* d : {static_cast<TAdDialog*>(FrmNewWater), static_cast<TAdDialog*>(FrmEditWater)})
        for (const Case& c : cases) {
            SCOPED_TRACE(d->objectName().toStdString() + " " + c.list);
            QComboBox* b = d->combo(c.list);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->count(), c.count);
            EXPECT_EQ(b->itemText(0), c.first);
            EXPECT_EQ(b->currentIndex(), c.selected);
        }
    // The grid look-up reads the new dialog's maker ids.
    EXPECT_EQ(IndexOfWaterFirm("14", -1), 4); // YAMAHA
    // Item 1 is KAWASAKI with id 15, so the 1 returned here is the second argument coming back for
    // an id not in the list, not a match.
    EXPECT_EQ(IndexOfWaterFirm("1", 1), 1);
}

TEST(WaterDialog, KeysPerModeAndField)
{
    // Each row gives the mode, the field, the keys typed and the text left in the field. For
    // volume, "1,5.0a" becomes "150" in a new ad, where comma, point and letter are all dropped,
    // but "1,50" in an edit, where the comma stays for the check on saving. The bar likewise stays
    // in the edit dialog's phone and ICQ fields. The closing lambda stores the ad that the edit
    // rows need.
    expectTypedTexts(kWater,
        {
            {AdMode::New, "fPRICEIN", "12.5", "12,5"},
            {AdMode::Edit, "fPRICEIN", "12.5", "12,5"},
            {AdMode::New, "fPOWER", "1.2,3x", "1,2,3"}, // a second comma is left to the check
            {AdMode::Edit, "fLEN", "7.5.1", "7,5,1"},
            {AdMode::New, "fVOLUME", "1,5.0a", "150"},
            {AdMode::Edit, "fVOLUME", "1,5.0a", "1,50"},
            {AdMode::New, "CBMarks", "a|b", "ab"},
            {AdMode::Edit, "CBMarks", "a|b", "ab"},
            {AdMode::Edit, "fORIGCODE", "a|b", "ab"},
            {AdMode::New, "edtnew_contact_phone", "1|2", "12"},
            {AdMode::Edit, "edtnew_contact_phone", "1|2", "1|2"},
            {AdMode::New, "edtnew_contact_icq", "1|2", "12"},
            {AdMode::Edit, "edtnew_contact_icq", "1|2", "1|2"},
            {AdMode::New, "fVideo", "a|b", "ab"},
            {AdMode::New, "fNOTE", "a|b", "ab"},
            {AdMode::Edit, "fNOTE", "a|b", "ab"},
            {AdMode::New, "memnew_contact", "a|b", "ab"},
            {AdMode::Edit, "memnew_contact", "a|b", "a|b"},
        },
        [](DialogFixture& f) { addThroughDialog(f, false); });
}

TEST(WaterDialog, ListsTakeNoTypingAndJumpByTheFirstLetter)
{
    DialogFixture f;
    TAdDialog* d = f.openNew(kWater);
    struct Case {
        const char* list;
        const char* key;
        const char* shown; // after the key
    } cases[] = {
        {"CBType", "я", "яхта"},
        {"CBTown", "Х", "Хабаровск"},
        {"CBFirms", "Y", "YAMAHA"},
        {"fTypeLen", "ф", "м"}, // typing does nothing there
        {"fTypeCurr", "E", "руб."},
    };
    // These two lists are expected to ignore keys, so they are put on a known item first. Neither
    // text starts with the letter typed, so a jump to "фут" or EUR would show.
    pick(d, "fTypeLen", "м");
    pick(d, "fTypeCurr", "руб.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        keys(d->control(c.list), QString::fromUtf8(c.key));
        EXPECT_EQ(d->combo(c.list)->currentText(), QString::fromUtf8(c.shown));
    }
}

TEST(WaterDialog, ChecksPerModeNameTheFailingField)
{
    struct Case {
        AdMode mode;
        const char* name;
        std::function<void(TAdDialog*)> change;
        const char* field;
        const char* message; // nullptr: stored
        const char* page;
    };
    // The box named here only tells clearGroup which group to clear. The message may hang on
    // another box of that group: the presence case clears through rb_present and reads the message
    // at rb_ontheway.
    auto unchecked = [](const char* box) { return [box](TAdDialog* d) { clearGroup(d, box); }; };
    // Some faults can be typed in one mode only: "12,5" as a volume reaches the check in an edit,
    // whereas the new dialog drops the comma while typing. A price typed as "1.2.3" turns into
    // "1,2,3" and is refused for its second comma.
    const Case cases[] = {
        {AdMode::New, "no model", [](TAdDialog* d) { d->edit("CBMarks")->clear(); }, "CBMarks", "поле не заполнено",
            "NoticeTS"},
        {AdMode::Edit, "no model", [](TAdDialog* d) { d->edit("CBMarks")->clear(); }, "CBMarks", "поле не заполнено",
            "NoticeTS"},
        {AdMode::New, "no currency", [](TAdDialog* d) { d->combo("fTypeCurr")->setCurrentIndex(-1); }, "fTypeCurr",
            "поле не заполнено", "NoticeTS"},
        {AdMode::Edit, "no currency", [](TAdDialog* d) { d->combo("fTypeCurr")->setCurrentIndex(-1); }, "fTypeCurr",
            "поле не заполнено", "NoticeTS"},
        {AdMode::New, "no unit of length", [](TAdDialog* d) { d->combo("fTypeLen")->setCurrentIndex(-1); }, "fTypeLen",
            "поле не заполнено", "NoticeTS"},
        {AdMode::New, "power with two commas", [](TAdDialog* d) { type(d, "fPOWER", "1,2,3"); }, "fPOWER",
            "неверное значение", "NoticeTS"},
        {AdMode::Edit, "length not a number", [](TAdDialog* d) { d->edit("fLEN")->setText("abc"); }, "fLEN",
            "неверное значение", "NoticeTS"},
        {AdMode::New, "price with two commas", [](TAdDialog* d) { type(d, "fPRICEIN", "1.2.3"); }, "fPRICEIN",
            "неверное значение", "NoticeTS"},
        {AdMode::Edit, "volume with a comma", [](TAdDialog* d) { type(d, "fVOLUME", "12,5"); }, "fVOLUME",
            "неверное значение", "NoticeTS"},
        {AdMode::New, "no state", unchecked("cb_use_new"), "cb_use_new", "Укажите один из вариантов", "NoticeTS"},
        {AdMode::Edit, "no presence", unchecked("rb_present"), "rb_ontheway", "Укажите один из вариантов",
            "NoticeTS"},
        {AdMode::Edit, "a bar in the phone", [](TAdDialog* d) { type(d, "edtnew_contact_phone", "1|2"); },
            "edtnew_contact_phone", "неверное значение", "PrivateTS"},
        {AdMode::Edit, "a bar in the ICQ is stored as a blank",
            [](TAdDialog* d) { type(d, "edtnew_contact_icq", "1|2"); }, "edtnew_contact_icq", nullptr, nullptr},
        {AdMode::New, "volume, power and length may stay empty",
            [](TAdDialog* d) {
                for (const char* e : {"fVOLUME", "fPOWER", "fLEN", "fPRICEIN"})
                    d->edit(e)->clear();
            },
            "fVOLUME", nullptr, nullptr},
        {AdMode::New, "neither phone nor e-mail", [](TAdDialog* d) { d->edit("edtnew_contact_phone")->clear(); },
            "edtnew_contact_phone", "Укажите телефон или e-mail", "PrivateTS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode == AdMode::New ? "new: " : "edit: ") + c.name);
        // A fixture per case keeps rows and remembered settings of one case out of the next.
        DialogFixture f;
        // Works on an open dialog that would save as it stands, so whatever SaveClick answers is
        // due to the one change. A stored new ad adds a row, a stored edit leaves the count as it
        // was.
        auto run = [&](TAdDialog* d) {
            c.change(d);
            const int before = f.adCount(kWater);
            const bool stored = d->SaveClick();
            if (!c.message) {
                EXPECT_TRUE(stored) << failures(d).toStdString();
                EXPECT_EQ(f.adCount(kWater), before + (c.mode == AdMode::New ? 1 : 0));
                return;
            }
            // A refusal must leave the dialog open and the table untouched, put the message at the
            // field and turn to the page that holds it.
            EXPECT_FALSE(stored);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(f.adCount(kWater), before);
            EXPECT_EQ(messageOf(d, c.field), QString::fromUtf8(c.message));
            EXPECT_EQ(d->pageControl()->currentWidget()->objectName(), c.page);
        };
        if (c.mode == AdMode::New) {
            TAdDialog* d = f.openNew(kWater);
            fillValid(d);
            run(d);
        } else {
            // The edit cases start from a full ad, so every field they change held a valid value
            // before.
            const QString id = addThroughDialog(f, true);
            editWater([&](TFrmEditWater* d) { run(d); });
            if (!c.message) {
                // This holds for the ICQ case because it is the only edit case that is stored.
                // Another stored edit case would need a check of its own here.
                EXPECT_EQ(f.value(kWater, id, "contact_icq"), "1 2");
            }
        }
    }
}

TEST(WaterDialog, FirstFailingFieldFollowsEachModesOrder)
{
    // No state chosen; the fields of the page shown are tested first, so
    // each case looks at a page where nothing fails.
    struct Case {
        AdMode mode;
        bool contacts; // the contact block filled
        bool noteBar;  // a "|" pasted into the note
        const char* shown;
        const char* first;
        const char* page;
    } cases[] = {
        {AdMode::New, false, false, "AdditionalTS", "edtnew_maincontact", "PrivateTS"},
        {AdMode::New, true, true, "PrivateTS", "cb_use_new", "NoticeTS"}, // the state before the note
        {AdMode::Edit, true, true, "PrivateTS", "fNOTE", "AdditionalTS"}, // the note before the state
    };
    // At least two fields fail in each case, and the one focused shows the order. With the contact
    // page shown and both state and note wrong, a new ad stops at cb_use_new on NoticeTS, whereas
    // an edit stops at fNOTE on AdditionalTS.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode == AdMode::New ? "new " : "edit ") + c.first);
        DialogFixture f;
        auto run = [&](TAdDialog* d) {
            if (!c.contacts) {
                for (const char* e : {"edtnew_maincontact", "edtnew_contact_phone", "edtnew_contact_email"})
                    d->edit(e)->clear();
            }
            // The bar is set directly because typing it into the note drops it in both modes.
            if (c.noteBar)
                d->memo("fNOTE")->setPlainText("a|b");
            clearGroup(d, "cb_use_new");
            // The page must be chosen before saving, since the check starts with the page shown.
            // Left on a page with a failing field, the test would see that field and not the order
            // of the rest.
            d->pageControl()->setCurrentWidget(d->page(c.shown));
            EXPECT_FALSE(d->SaveClick());
            EXPECT_EQ(d->pageControl()->currentWidget()->objectName(), c.page);
            QWidget* first = d->control(c.first);
            QWidget* focus = d->focusWidget();
            // The focus may land on an inner widget of a compound control, so a descendant of the
            // expected control counts as well.
            EXPECT_TRUE(focus == first || (first && first->isAncestorOf(focus)))
                << (focus ? focus->objectName().toStdString() : "no focus");
        };
        if (c.mode == AdMode::New) {
            TAdDialog* d = f.openNew(kWater);
            if (c.contacts)
                fillValid(d);
            run(d);
        } else {
            addThroughDialog(f, false);
            editWater([&](TFrmEditWater* d) { run(d); });
        }
    }
}

TEST(WaterEditDialog, SavedUnchangedEveryColumnStaysButTheStamps)
{
    DialogFixture f;
    const QString id = addThroughDialog(f, true);
    // The lambda looks at the loaded dialog, and the last list names the columns that may differ
    // after the save. A full ad is used so that a field lost on loading or saving shows up as a
    // changed column.
    expectSavedUnchanged(
        f, kWater, id,
        [](TAdDialog* d) {
            EXPECT_EQ(d->objectName(), "FrmEditWater");
            EXPECT_EQ(d->windowTitle(), "Редактирование объявления \"Водная техника\"");
            EXPECT_EQ(d->saveButton()->text(), "Сохранить");
            EXPECT_TRUE(d->resetButton()->isHidden());
            EXPECT_EQ(d->combo("CBFirms")->currentText(), "HONDA");
            EXPECT_EQ(d->combo("fAYEAR")->currentText(), "2015");
            EXPECT_EQ(d->edit("CBMarks")->text(), "Jet 2");
            EXPECT_EQ(d->edit("fPOWER")->text(), "150,5");
            EXPECT_EQ(d->combo("fTypeLen")->currentText(), "фут");
            EXPECT_TRUE(d->combo("fTypeLen")->isEnabled());
            EXPECT_EQ(d->combo("fTypeCurr")->currentText(), "USD");
            EXPECT_TRUE(d->box("cb_use_use")->isChecked());
            EXPECT_TRUE(d->box("rb_byorder")->isChecked());
            // The row holds \r\n while the memo shows \n, so an unchanged save has to turn the
            // break back or the note column would differ.
            EXPECT_EQ(d->memo("fNOTE")->toPlainText(), "line1\nline2");
            EXPECT_EQ(d->findChild<QLineEdit*>("fVideo")->text(), "v.be/\"x\"");
        },
        {"datein", "l_vxuser"});
}

TEST(WaterEditDialog, EmptiedFieldsAreStoredEmptyOrZero)
{
    DialogFixture f;
    const QString id = addThroughDialog(f, true);
    // The result reads as empty volume, empty note, then 0 for power, length and price. This
    // differs from a new ad, which leaves volume, power and length NULL; a NULL here would make
    // the whole joined string NULL.
    expectEmptiedStored(f, kWater, id, {"fVOLUME", "fPOWER", "fLEN", "fPRICEIN"},
        "volume || '/' || note || '/' || power || '/' || len || '/' || price", "//0/0/0");
}

TEST(WaterEditDialog, MakerIsFoundByNameAndOneNoLongerListedIsShownForTheEditOnly)
{
    struct Case {
        const char* stored;   // l_s_firms of the ad
        const char* shown;    // the maker the dialog shows
        int items;            // items of the list while the dialog is open
        const char* picked;   // a maker the user picks, or nullptr
        const char* saved;    // l_s_firms afterwards
    } cases[] = {
        {"3", "HONDA", 5, nullptr, "3"},      // the first item counts as found
        {"14", "YAMAHA", 5, nullptr, "14"},
        {"11", "KOMATSU", 6, nullptr, "11"},  // not a water-craft maker: added with its id
        {"11", "KOMATSU", 6, "SUZUKI", "7"},
        {"999", "HONDA", 5, nullptr, "3"},    // no such maker: item 0
        {"abc", "HONDA", 5, nullptr, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.picked ? " picked" : ""));
        DialogFixture f;
        const QString id = addThroughDialog(f, false);
        // The maker is written straight into the row because the dialog offers no way to pick an
        // unlisted or malformed id.
        f.folder.sql(QString("update waterbase set l_s_firms = '%1' where id = %2").arg(c.stored, id));
        editWater([&](TFrmEditWater* d) {
            QComboBox* firms = d->combo("CBFirms");
            EXPECT_EQ(firms->currentText(), c.shown);
            EXPECT_EQ(firms->count(), c.items);
            // The list has five makers of its own, so a sixth item is the ad's unlisted maker,
            // appended at index 5.
            if (c.items == 6) {
                EXPECT_EQ(firms->currentIndex(), 5) << "shown as the last item";
            }
            if (c.picked)
                pick(d, "CBFirms", c.picked);
            EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
        });
        // Saving writes the id of the maker shown, even if the user touched nothing: an ad with
        // 999 opens on HONDA and is stored with 3, while KOMATSU keeps its 11.
        EXPECT_EQ(f.value(kWater, id, "l_s_firms"), c.saved);
        // FrmEditWater outlives the editing and serves the next ad too, so a maker left in its
        // list would be offered for every later ad.
        QComboBox* firms = FrmEditWater->combo("CBFirms");
        EXPECT_EQ(firms->count(), 5) << "the added maker goes with the dialog";
        EXPECT_EQ(firms->findText("KOMATSU"), -1);
    }
}

TEST(WaterEditDialog, UnitOfLengthNotListedDisablesTheListAndKeepsTheStoredUnit)
{
    // All cases share this one ad, so every round first sets the unit in the row, the selection
    // and the remembered unit again.
    DialogFixture f;
    const QString id = addThroughDialog(f, true);
    struct Case {
        const char* stored;
        bool enabled;
        const char* saved;
    } cases[] = {
        {"1", false, "1"}, // the unit left out of the list
        {"2", true, "2"},
        {"", false, ""},
        {"3", true, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        f.folder.sql(QString("update waterbase set l_s_length = '%1' where id = %2").arg(c.stored, id));
        f.select(kWater, id);
        InfoSave("DEFAULT_DATA", "TYPE_WL", "1");
        editWater([&](TFrmEditWater* d) {
            EXPECT_EQ(d->combo("fTypeLen")->isEnabled(), c.enabled);
            if (c.enabled) {
                // The id is compared, not the position: the stored 3 is the second item of the
                // list.
                EXPECT_EQ(QString::number(ComboSelectedId(d->combo("fTypeLen"))), c.stored);
            }
            // The save has to succeed with the list disabled and nothing chosen in it. A new ad
            // without a unit is refused, so the check must let a disabled list pass.
            EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
        });
        EXPECT_EQ(f.value(kWater, id, "l_s_length"), c.saved);
        // A disabled list leaves the next new ad's unit as it was.
        if (!c.enabled) {
            EXPECT_EQ(InfoGet("DEFAULT_DATA", "TYPE_WL", "-"), "1");
        }
    }
}

TEST(WaterEditDialog, StoredNonNumbersSelectNothingAndMoreThanSixPhotosStay)
{
    DialogFixture f;
    const QString id = addThroughDialog(f, false);
    storeSevenPhotos(f, kWater, id);
    editWater([&](TFrmEditWater* d) { EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString(); });
    expectSevenPhotosKept(f, kWater, id);

    // Each value misses its list in its own way: 'x' and 'USD' are no numbers, '2a' must not be
    // read as 2, and 1960 is a number but lies before the list's last year, 1970.
    f.folder.sql("update waterbase set l_s_type = 'x', l_s_town = '2a', id_s_typecurrency = 'USD', ayear = '1960' "
                 "where id = " + id);
    f.select(kWater, id);
    editWater([&](TFrmEditWater* d) {
        for (const char* list : {"CBType", "CBTown", "fTypeCurr", "fAYEAR"}) {
            EXPECT_EQ(d->combo(list)->currentIndex(), -1) << list;
        }
        // With nothing selected the save is refused, so the odd stored values are not silently
        // replaced by some default.
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "CBType"), "поле не заполнено");
        EXPECT_EQ(messageOf(d, "fAYEAR"), "поле не заполнено");
    });
}

TEST(WaterDialog, RefusedRightOrFailedStoreKeepsEverythingTyped)
{
    DialogFixture f;
    // A volume is added because a successful save clears that field. Finding "700" afterwards
    // shows that the dialog was not reset.
    const auto fill = [](TAdDialog* d) {
        fillValid(d);
        type(d, "fVOLUME", "700");
    };
    expectRefusedNewAdKept(f,
        {kWater, fill, {{"CONTACTS_WATER", "NCL_MAINCONTACT"}, {"DEFAULT_DATA", "TYPE_W"}}, [](TAdDialog* d) {
             EXPECT_EQ(d->edit("fVOLUME")->text(), "700");
             EXPECT_EQ(d->edit("CBMarks")->text(), "Jet");
         }});
}

TEST(WaterEditDialog, RefusedRightOrFailedSaveKeepsTheDialogAndTheChanges)
{
    DialogFixture f;
    const QString id = addThroughDialog(f, false);
    // The ad was stored without a power, so a "90" found afterwards can only be the change typed
    // here.
    expectRefusedEditKept(f, kWater, id, [](TAdDialog* d) { type(d, "fPOWER", "90"); },
        [](TAdDialog* d) { EXPECT_EQ(d->edit("fPOWER")->text(), "90"); });
}

TEST(WaterLayout, PagesOfBothDialogsKeepTheirControlsApart)
{
    DialogFixture f;
    // Both dialogs get their skin before any page is measured, so that the checks see the skinned
    // layout.
    skinned(*FrmNewWater);
    skinned(*FrmEditWater);
    TAdDialog* d = f.openNew(kWater);
    checkPages(d, "water_new");
    // A failed check shows its marks beside the contact block.
    fillValid(d);
    // Clearing the phone and the model makes one field fail on the contact page and one on the
    // first page, so marks appear on both. The valid fill before it keeps other fields from
    // failing too.
    d->edit("edtnew_contact_phone")->clear();
    d->edit("CBMarks")->clear();
    checkFailedPages(d, "water_new");
    d->reject();

    const QString id = addThroughDialog(f, true);
    // Maker 11 is not in the water-craft list, so the edit pages are measured while the dialog
    // shows an added maker.
    f.folder.sql("update waterbase set l_s_firms = '11' where id = " + id);
    editWater([&](TFrmEditWater* e) { checkPages(e, "water_edit"); });
}

// Both dialogs show the photo rows first, then the state boxes, then the
// presence boxes " в наличии", " под заказ", " в пути" from left to right; the
// Tab key walks them in that order (into each group of boxes once, at its
// first box).
TEST(WaterLayout, PhotoRowsThenStateThenPresence)
{
    const auto check = [](TAdDialog* d) {
        d->activateWindow(); // the focus events go to the active window
        ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));
        // Controls may sit in different parents, so positions are mapped to the dialog before they
        // are compared. A missing control gives (-1, -1).
        const auto at = [d](const char* name) {
            QWidget* w = d->findChild<QWidget*>(name);
            return w ? w->mapTo(d, QPoint(0, 0)) : QPoint(-1, -1);
        };
        EXPECT_LT(at("fVideo").y(), at("cb_use_new").y());
        EXPECT_EQ(at("cb_use_new").y(), at("cb_use_use").y());
        EXPECT_LT(at("cb_use_use").y(), at("rb_present").y());
        QStringList boxes;
        for (const char* name : {"rb_present", "rb_byorder", "rb_ontheway"}) {
            boxes << d->box(name)->text();
            EXPECT_EQ(at(name).y(), at("rb_present").y()) << name;
        }
        EXPECT_EQ(boxes.join("|"), " в наличии| под заказ| в пути");
        EXPECT_LT(at("rb_present").x(), at("rb_byorder").x());
        EXPECT_LT(at("rb_byorder").x(), at("rb_ontheway").x());

        // The walk starts at the currency list, the stop just before the photo rows. Nine Tab
        // presses give ten names; rb_present follows cb_use_new directly because cb_use_use
        // belongs to the group already entered.
        d->control("fTypeCurr")->setFocus(Qt::MouseFocusReason);
        QStringList chain {d->focusWidget()->objectName()};
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
            chain << d->focusWidget()->objectName();
        }
        EXPECT_EQ(chain.join(" ").toStdString(),
            "fTypeCurr View_1 DelPhoto_1 fPHOTO_1 ReView_1 Add fVideo fVideo_view cb_use_new rb_present");
    };
    DialogFixture f;
    check(f.openNew(kWater));
    // The new dialog is closed first, since the next line opens it again to store the ad that the
    // edit needs.
    f.newDialog(kWater)->reject();
    addThroughDialog(f, false);
    editWater([&](TFrmEditWater* e) { check(e); });
}

TEST(WaterCommands, NewAdOpenerFillsTheContactsOfTheLastWaterAdOrTheCommonOnes)
{
    struct Case {
        const char* name;
        bool ownSection; // the new save's "CONTACTS_water" is there
        QStringList expected; // name, phone, e-mail, web, ICQ, Skype, extra, private checked
    } cases[] = {
        {"common contacts", false, {"Общий", "222", "c@d.ru", "", "", "", "строка 1\nстрока 2", "1"}},
        {"the section's own", true, {"Свой", "111", "", "s.ru", "77", "sk", "a\nb", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        // The common contacts are saved in both cases. In the second one the e-mail is still
        // expected empty although CL_EMAIL is set, so the section's own contacts replace the
        // common ones as a whole and not field by field.
        InfoSave("COMMON", "CL_NAME", "Общий");
        InfoSave("COMMON", "CL_MAINNAME", "222");
        InfoSave("COMMON", "CL_EMAIL", "c@d.ru");
        InfoSave("COMMON", "CL_REM", "строка 1\nстрока 2");
        if (c.ownSection) {
            // As the new save writes them: the section key in lower case.
            const QList<QPair<const char*, QString>> keys = {{"NCL_MAINCONTACT", "Свой"}, {"NCL_COMPANY", "1"},
                {"NCL_PHONE", "111"}, {"NCL_EMAIL", ""}, {"NCL_WEB", "s.ru"}, {"NCL_ICQ", "77"}, {"NCL_SKYPE", "sk"},
                {"NCL_CONTACT", "a##b"}};
            // The "##" in NCL_CONTACT stands for a line break: "a##b" is expected in the memo as
            // two lines. NCL_COMPANY "1" leaves chk_private unchecked.
            for (const auto& [key, value] : keys)
                InfoSave("CONTACTS_water", key, value);
        }
        // Written in another letter case than the "COMMON", "LAST_TOWN" read in the first test, so
        // the town is found only if the look-up ignores case.
        InfoSave("Common", "last_town", "Находка");
        QStringList seen;
        QString town;
        // Takes the place of the modal run: it shows the dialog, copies its fields and rejects it
        // so that the command returns. It holds references to this round's seen and town and must
        // not run after the round. If no ad dialog comes, seen stays empty and the comparison
        // below fails.
        setModalRunner([&](QWidget* w) {
            auto* d = qobject_cast<TAdDialog*>(w);
            if (!d)
                return 0;
            w->show();
            for (const char* e : {"edtnew_maincontact", "edtnew_contact_phone", "edtnew_contact_email",
                     "edtnew_contact_web", "edtnew_contact_icq", "edtnew_contact_skype"})
                seen << d->edit(e)->text();
            seen << d->memo("memnew_contact")->toPlainText() << QString::number(d->box("chk_private")->isChecked());
            town = d->combo("CBTown")->currentText();
            static_cast<QDialog*>(w)->reject();
            return 0;
        });
        CurrentSection = kWater;
        AddNoticeCommand(kWater);
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(town, "Находка");
    }
}
