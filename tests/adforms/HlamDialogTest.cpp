// The car-for-parts dialogs driven through their controls, checking the rows
// and settings written.
#include "DialogChecks.h"
#include "HlamFixture.h"

#include "adforms/common/FieldHint.h"
#include "mainwindow/AdCommands.h"
#include "mainwindow/Settings.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "sections/Records.h"

#include <QFileInfo>
#include <functional>

using namespace vx;
using namespace hlamtest;

namespace {

using Columns = QList<QPair<QString, QString>>;

// The column goes into the query as it is, so an expression such as length(hash) works as well as
// a plain name. Mismatches do not stop the loop, and each one is reported with its column.
void expectColumns(HlamFixture& f, const QString& id, const Columns& expected)
{
    for (const auto& [column, value] : expected) {
        EXPECT_EQ(f.value(id, column), value) << column.toStdString();
    }
}

// A half with every field filled and one photo.
void fillFull(HlamFixture& f, TAdDialog* d)
{
    // The order matters in two places. The maker comes before the model, whose list depends on it,
    // and chkHalf comes before rbRear, which is disabled until the half box is checked. An empty
    // text beside a box means that it is just clicked.
    fillIn(d, {
        {"CBFirms", "NISSAN"}, {"CBMarks", "X-Trail"}, {"fMODEL", "T30"}, {"fAYEAR", "2010"},
        {"fENGINETYPE", "дизельный"}, {"fENGINE", "YD22"}, {"fVOLUME", "0800"}, {"fTRANSTYPE", "механическая"},
        {"fHELMTYPE", "правый"}, {"CBPrivod", "полный"}, {"CBColor", "черный"}, {"fPRICEIN", "450000.5"},
        {"fTypeCurr", "USD"}, {"CBTown", "Хабаровск"}, {"fORIGCODE", "A-1 \"x\""}, {"chkWhole", ""},
        {"chkHalf", ""}, {"rbRear", ""}, {"rb_byorder", ""}, {"fNOTE", "line1\nline2"}
    });
    // The chooser's answer has to be set before the click, since the click is what asks for the
    // files.
    f.chooser.files = {f.picture("a.jpg")};
    d->findChild<QPushButton*>("ReView_1")->click();
    d->findChild<QLineEdit*>("fVideo")->setText("youtu.be/q");
    fillIn(d, {
        {"edtnew_maincontact", "Иван"}, {"chk_org", ""}, {"edtnew_contact_phone", "+7 900"},
        {"memnew_contact", "call\nme"},
        {"edtnew_contact_icq", "12|34"} // no rule there: the bar becomes a blank
    });
}

// Adds an ad through the new dialog and selects it in the grid.
QString addThroughDialog(HlamFixture& f, bool full)
{
    return full ? f.addThrough(Hlam, [&](TAdDialog* d) { fillFull(f, d); }) : f.addThrough(Hlam, fillMinimal);
}

} // namespace

// Two saves in one open dialog. The first fills everything and checks the row, the photo file and
// the remembered settings; the second types only what is not carried over, so its row shows which
// values come from the settings and which return to their defaults.
TEST(HlamDialog, NewAdsOneAfterAnotherStoreTheirColumnsAndDefaults)
{
    HlamFixture f;
    TFrmNewHlam* d = f.openNew();
    EXPECT_EQ(d->windowTitle(), "Новое объявление \"Автомобили по запчастям\"");
    EXPECT_EQ(d->cancelButton()->text(), "Отмена");
    fillFull(f, d);
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    ASSERT_EQ(f.adCount(), 1);
    const QString id = f.lastId();
    // Several values change on the way from the control to the row: the volume "0800" becomes 800,
    // the price gets a decimal comma, line breaks become CR LF, and the bar in the ICQ field
    // becomes a blank. Lists are stored by id, the rear half as 3. Of the hash only the length is
    // compared.
    expectColumns(f, id,
        {{"l_s_firms", "2"}, {"ayear", "2010"}, {"origcode", "A-1 \"x\""}, {"id_s_name_engine", "2"}, {"volume", "800"},
            {"id_s_name_helm", "1"}, {"id_s_driving_gear", "3"}, {"id_s_color", "2"}, {"pricein", "450000,5"},
            {"id_s_typecurrency", "2"}, {"whole", "1"}, {"half", "1"}, {"id_s_pos_FR", "3"}, {"l_s_marks", "7"},
            {"body", "T30"}, {"engine", "YD22"}, {"id_s_presence", "2"}, {"l_s_town", "5"}, {"note", "line1\r\nline2"},
            {"video_url", "youtu.be/q"}, {"photo", "hlam000000000000001.jpg"}, {"maincontact", "Иван"},
            {"contact_company", "1"}, {"contact_phone", "+7 900"}, {"contact_email", ""}, {"contact_skype", ""},
            {"contact_icq", "12 34"}, {"contact_web", ""}, {"contact", "call\r\nme"}, {"transtype", "2"}, {"saled", "0"},
            {"local_param", "add"}, {"local_value", "0"}, {"id_user", "D1U1"}, {"l_vxuser", "1"},
            {"datein", DayNumberText(f.clock.now())}, {"length(hash)", "32"}});
    EXPECT_TRUE(QFileInfo::exists(ProgramPath("photo\\hlam\\hlam000000000000001.jpg")));
    // The ad also has a row in a second table, tied to it by par_id and carrying the same "add"
    // mark as local_param.
    EXPECT_EQ(f.folder.scalar("select pr from hlambase_res where par_id = " + id), "add");
    // The list choices are remembered by position, the two boxes as -1.
    const QList<QPair<QString, QString>> remembered = {{"APRTS_ENG_TYPE", "2"}, {"APRTS_HLM_TYPE", "1"},
        {"APRTS_TRS_TYPE", "1"}, {"APRTS_RPI_TYPE", "2"}, {"APRTS_CURR", "1"}, {"APRTS_WHOLE", "-1"},
        {"APRTS_HALF", "-1"}};
    for (const auto& [key, value] : remembered) {
        EXPECT_EQ(InfoGet("DEFAULT_DATA", key, "<none>"), value) << key.toStdString();
    }
    // Unlike the other lists, the town is remembered by its name and in the common group.
    EXPECT_EQ(InfoGet("COMMON", "LAST_TOWN", "<none>"), "Хабаровск");
    const QList<QPair<QString, QString>> contacts = {{"NCL_MAINCONTACT", "Иван"}, {"NCL_COMPANY", "1"},
        {"NCL_PHONE", "+7 900"}, {"NCL_EMAIL", ""}, {"NCL_WEB", ""}, {"NCL_ICQ", "12 34"}, {"NCL_SKYPE", ""},
        {"NCL_CONTACT", "call\r\nme"}};
    for (const auto& [key, value] : contacts) {
        EXPECT_EQ(InfoGet("CONTACTS_HLAM", key, "<none>"), value) << key.toStdString();
    }

    // The dialog stays open for the next ad: the remembered choices come
    // back, the colour and the maker return to id 1, the contacts stay.
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->edit("fVOLUME")->text(), "");
    EXPECT_EQ(d->edit("fPRICEIN")->text(), "0");
    EXPECT_EQ(d->combo("fAYEAR")->currentText(), "2024");
    // The year list follows the fixture's clock, which stands in 2024, and goes back to 1970: 55
    // items.
    EXPECT_EQ(d->combo("fAYEAR")->count(), 2024 - 1970 + 1);
    EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Иван");
    EXPECT_TRUE(d->box("chkHalf")->isChecked());
    EXPECT_TRUE(d->box("rbFront")->isEnabled());
    // The half box comes back checked from its setting, but the side is not remembered and has to
    // be chosen for each ad.
    EXPECT_FALSE(d->box("rbRear")->isChecked());
    EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_1")->text(), "");
    // The volume and the presence are the two required entries that the dialog does not restore.
    // The half box is checked again without a side, and the save still passes because the
    // organisation box has stayed checked.
    type(d, "fVOLUME", "1500");
    click(d, "rb_present");
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    ASSERT_EQ(f.adCount(), 2);
    // The remembered positions turn back into ids: drive position 2 is stored as 3 and currency
    // position 1 as 2. The side is 0 because none was chosen this time.
    expectColumns(f, f.lastId(),
        {{"l_s_firms", "1"}, {"l_s_marks", "2"}, {"ayear", "2024"}, {"id_s_name_engine", "2"}, {"id_s_name_helm", "1"},
            {"id_s_driving_gear", "3"}, {"id_s_color", "1"}, {"pricein", "0"}, {"id_s_typecurrency", "2"},
            {"whole", "1"}, {"half", "1"}, {"id_s_pos_FR", "0"}, {"transtype", "2"}, {"l_s_town", "5"}, {"body", ""},
            {"engine", ""}, {"note", ""}, {"photo", ""}, {"video_url", ""}, {"origcode", ""}, {"id_s_presence", "1"},
            {"contact_company", "1"}});
    EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
}

// Showing the dialog replaces the selections left by loading the lists: engine type, colour and
// currency have no selection before, and the town stands at its first item, Артем. After the show
// each has a value, and the town is Владивосток although no last town is stored.
TEST(HlamDialog, FirstShowOfTheNewDialogTakesTheSettingsDefaults)
{
    HlamFixture f;
    TFrmNewHlam* d = f.openNew();
    // Nothing remembered yet: position 0 of every remembered list, the
    // colour and maker of id 1, the first model, the current year.
    const QList<QPair<const char*, const char*>> shown = {{"CBFirms", "TOYOTA"}, {"CBMarks", "Camry"},
        {"fAYEAR", "2024"}, {"fENGINETYPE", "бензиновый"}, {"fHELMTYPE", "левый"}, {"fTRANSTYPE", "автоматическая"},
        {"CBPrivod", "задний"}, {"CBColor", "белый"}, {"fTypeCurr", "руб."}, {"CBTown", "Владивосток"}};
    for (const auto& [list, text] : shown) {
        EXPECT_EQ(d->combo(list)->currentText(), QString::fromUtf8(text)) << list;
    }
    EXPECT_FALSE(d->box("chkWhole")->isChecked());
    EXPECT_FALSE(d->box("chkHalf")->isChecked());
    EXPECT_FALSE(d->box("rbFront")->isEnabled());
    EXPECT_FALSE(d->box("rbRear")->isEnabled());
    EXPECT_EQ(d->focusWidget(), d->control("CBFirms"));
    // Visibility is asked relative to the dialog, so the answer does not depend on whether the
    // dialog itself is on the screen.
    EXPECT_TRUE(d->resetButton()->isVisibleTo(d));
    // The contact page's notes under their own names.
    auto* nameNote = qobject_cast<QLabel*>(d->control("lbl_name_required"));
    auto* phoneNote = qobject_cast<QLabel*>(d->control("lbl_email_phone_required"));
    // The cast gives null if the name is missing or belongs to another kind of control, so the
    // test stops here before the labels are used.
    ASSERT_TRUE(nameNote && phoneNote);
    EXPECT_EQ(phoneNote->text(), "** - Укажите телефон или email");
    EXPECT_TRUE(nameNote->text().startsWith("* - поле"));
}

// A save writes -1 for a checked box and 0 for a cleared one, but the reader accepts any other
// non-zero number as checked too. A missing, empty or non-numeric setting counts as zero and
// leaves the box clear.
TEST(HlamDialog, RememberedBoxesCheckForAnyNumberButZero)
{
    const struct {
        const char* stored; // nullptr: no key
        bool checked;
    } cases[] = {{"-1", true}, {"1", true}, {"7", true}, {"0", false}, {"x", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        HlamFixture f;
        // The settings have to be in place before the dialog opens, because they are applied as it
        // is shown.
        if (c.stored) {
            InfoSave("DEFAULT_DATA", "APRTS_WHOLE", c.stored);
            InfoSave("DEFAULT_DATA", "APRTS_HALF", c.stored);
        }
        TFrmNewHlam* d = f.openNew();
        EXPECT_EQ(d->box("chkWhole")->isChecked(), c.checked);
        EXPECT_EQ(d->box("chkHalf")->isChecked(), c.checked);
        // The side boxes follow the half box.
        EXPECT_EQ(d->box("rbFront")->isEnabled(), c.checked);
        EXPECT_EQ(d->box("rbRear")->isEnabled(), c.checked);
    }
}

// The side column depends on two controls: it is 2 for the front and 3 for the rear while the half
// box is checked, and 0 otherwise. A side box keeps its check mark when the half box is cleared,
// so the save cannot go by the side box alone. The whole box is independent of both.
TEST(HlamDialog, HalfSideIsStoredOnlyWhileTheHalfBoxIsChecked)
{
    // The boxes step runs on a dialog that already passes validation, so the stored text reflects
    // these clicks alone.
    const struct {
        const char* name;
        std::function<void(TAdDialog*)> boxes;
        const char* stored; // whole/half/id_s_pos_FR
    } cases[] = {
        {"neither box", [](TAdDialog*) {}, "0/0/0"},
        {"a whole car", [](TAdDialog* d) { click(d, "chkWhole"); }, "1/0/0"},
        {"front half",
            [](TAdDialog* d) {
                // The half box must be clicked first, as a disabled side box ignores clicks.
                click(d, "chkHalf");
                click(d, "rbFront");
            },
            "0/1/2"},
        {"rear half, also whole",
            [](TAdDialog* d) {
                click(d, "chkWhole");
                click(d, "chkHalf");
                click(d, "rbRear");
            },
            "1/1/3"},
        {"a half without side", [](TAdDialog* d) { click(d, "chkHalf"); }, "0/1/0"},
        {"side chosen, then the half box cleared",
            [](TAdDialog* d) {
                click(d, "chkHalf");
                click(d, "rbFront");
                // The second click clears the half box again. The side stays checked underneath,
                // yet the row gets 0/0/0.
                click(d, "chkHalf");
                EXPECT_FALSE(d->box("rbFront")->isEnabled());
                EXPECT_TRUE(d->box("rbFront")->isChecked()); // kept, only disabled
            },
            "0/0/0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HlamFixture f;
        TFrmNewHlam* d = f.openNew();
        fillMinimal(d);
        c.boxes(d);
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        // The three columns are joined by the query itself, so a front half reads back as the
        // single text "0/1/2".
        EXPECT_EQ(f.value(f.lastId(), "whole || '/' || half || '/' || id_s_pos_FR"), c.stored);
    }
}

// Every case starts from an ad that can be saved and changes one thing, so a refusal is due to
// that change. A case without a message expects the save to go through and the field to stay
// unmarked.
TEST(HlamDialog, ValidationPerModeMarksTheFailingFieldsAndStoresNothing)
{
    struct Case {
        const char* name;
        bool edit;
        std::function<void(TAdDialog*)> change;
        const char* field;
        const char* message; // nullptr: the ad is stored
    };
    // The volume limits are inclusive at both ends: 500 and 10000 are stored, 499 and 10001 are
    // refused. An empty volume fails the lower limit instead of counting as not filled in.
    const Case cases[] = {
        {"volume 499", false, [](TAdDialog* d) { type(d, "fVOLUME", "499"); }, "fVOLUME", "значение меньше чем 500"},
        {"volume 500", false, [](TAdDialog* d) { type(d, "fVOLUME", "500"); }, "fVOLUME", nullptr},
        {"volume 10000", false, [](TAdDialog* d) { type(d, "fVOLUME", "10000"); }, "fVOLUME", nullptr},
        {"volume 10001", false, [](TAdDialog* d) { type(d, "fVOLUME", "10001"); }, "fVOLUME",
            "значение больше чем 10000"},
        {"volume empty", false, [](TAdDialog* d) { d->edit("fVOLUME")->clear(); }, "fVOLUME", "значение меньше чем 500"},
        {"edit: volume 499", true, [](TAdDialog* d) { type(d, "fVOLUME", "499"); }, "fVOLUME",
            "значение меньше чем 500"},
        {"edit: volume 10001", true, [](TAdDialog* d) { type(d, "fVOLUME", "10001"); }, "fVOLUME",
            "значение больше чем 10000"},
        {"edit: volume empty", true, [](TAdDialog* d) { d->edit("fVOLUME")->clear(); }, "fVOLUME",
            "значение меньше чем 500"},
        {"edit: volume 10000", true, [](TAdDialog* d) { type(d, "fVOLUME", "10000"); }, "fVOLUME", nullptr},
        {"a half: none of the four boxes of group 5",
            false,
            [](TAdDialog* d) {
                // Group 5 is met by a side, the private box or the organisation box. With the half
                // box checked and all of these clear, two messages appear on different controls:
                // the group's on rbRear, and the private box's own, which the next case checks.
                uncheck(d, "chk_private");
                click(d, "chkHalf");
            },
            "rbRear", "Укажите один из вариантов"},
        {"a half: the private box's own message",
            false,
            [](TAdDialog* d) {
                uncheck(d, "chk_private");
                click(d, "chkHalf");
            },
            "chk_private", "обязательно для заполнения"},
        {"no half: neither private nor organisation needed",
            false,
            [](TAdDialog* d) {
                // Without the half box the side boxes are disabled and the group is not enforced,
                // so an ad with neither private nor organisation is stored.
                uncheck(d, "chk_private");
            },
            "chk_private", nullptr},
        {"a half with a side needs no private box",
            false,
            [](TAdDialog* d) {
                // A chosen side satisfies the group, and the private box's own message disappears
                // with it.
                uncheck(d, "chk_private");
                click(d, "chkHalf");
                click(d, "rbFront");
            },
            "chk_private", nullptr},
        {"no presence", false,
            [](TAdDialog* d) {
                uncheck(d, "rb_present");
            },
            "rb_ontheway", "Укажите один из вариантов"},
        {"no currency in the new dialog", false, [](TAdDialog* d) { d->combo("fTypeCurr")->setCurrentIndex(-1); },
            "fTypeCurr", "поле не заполнено"},
        {"a bar in the skype", false, [](TAdDialog* d) { d->edit("edtnew_contact_skype")->setText("a|b"); },
            "edtnew_contact_skype", "неверное значение"},
        {"a price that is no number", false, [](TAdDialog* d) { d->edit("fPRICEIN")->setText("1,2,3"); }, "fPRICEIN",
            "неверное значение"},
        {"edit: no engine type", true, [](TAdDialog* d) { d->combo("fENGINETYPE")->setCurrentIndex(-1); },
            "fENGINETYPE", "поле не заполнено"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HlamFixture f;
        if (!c.edit) {
            TFrmNewHlam* d = f.openNew();
            fillMinimal(d);
            c.change(d);
            const bool stored = d->SaveClick();
            EXPECT_EQ(stored, c.message == nullptr);
            EXPECT_EQ(f.adCount(), c.message ? 0 : 1);
            EXPECT_EQ(messageOf(d, c.field), c.message ? QString::fromUtf8(c.message) : QString("<none>"));
            continue;
        }
        // The ad to edit is made through the new dialog, which gives it every value the edit
        // checks ask for. The row is read before the edit, to be compared after a refusal.
        const QString id = addThroughDialog(f, false);
        const QStringList before = f.row(id);
        editHlam([&](TFrmEditHlam* d) {
            c.change(d);
            const bool stored = d->SaveClick();
            EXPECT_EQ(stored, c.message == nullptr);
            if (c.message) {
                // A refused save must leave the dialog open, with the mark beside the field.
                EXPECT_TRUE(d->isVisible());
                EXPECT_EQ(messageOf(d, c.field), QString::fromUtf8(c.message));
            }
        });
        if (c.message) {
            // The whole row is compared, so a partial write before the refusal would show up here
            // as well.
            EXPECT_EQ(f.row(id), before);
        }
    }
}

// Compares the complete list of marks, so an additional, missing or reordered check changes the
// text. In a group one member carries the message and the others are marked without words: the
// three presence boxes share one message, and so do the phone and the e-mail.
TEST(HlamDialog, EmptyFormsReportTheirFailingFieldsInTestOrder)
{
    HlamFixture f;
    TFrmNewHlam* d = f.openNew();
    EXPECT_FALSE(d->SaveClick());
    // The fields of the page shown come first, in test order; the side
    // boxes are disabled, so group 5 passes without private or company.
    EXPECT_EQ(failures(d),
        "rb_ontheway: Укажите один из вариантов; rb_present:  ; rb_byorder:  ; fVOLUME: значение меньше чем 500; "
        "edtnew_maincontact: обязательно для заполнения; edtnew_contact_phone: Укажите телефон или e-mail; "
        "edtnew_contact_email: ");
    // After the refusal the page with the first failing field is in front and that field has the
    // focus.
    EXPECT_EQ(d->pageControl()->currentWidget()->objectName(), "NoticeTS");
    EXPECT_EQ(d->focusWidget(), d->control("rb_ontheway"));
    EXPECT_EQ(f.adCount(), 0);
    d->reject();

    // An ad stored with nothing in it: no maker, so no models either; the
    // edit dialog has no rule for the currency.
    const QString id = f.addAd(5);
    // The edit command works on the selected ad, so the row has to be selected first.
    f.select(id);
    editHlam([&](TFrmEditHlam* e) {
        EXPECT_FALSE(e->SaveClick());
        // Far more fields fail than in the new dialog, because there the lists get default
        // selections on show, while here they follow the stored ad and stay without one. The
        // currency is absent although nothing is selected in it.
        EXPECT_EQ(failures(e),
            "rb_ontheway: Укажите один из вариантов; rb_present:  ; rb_byorder:  ; "
            "CBFirms: поле не заполнено; CBMarks: поле не заполнено; fTRANSTYPE: поле не заполнено; "
            "fENGINETYPE: поле не заполнено; fVOLUME: значение меньше чем 500; fHELMTYPE: поле не заполнено; "
            "CBPrivod: поле не заполнено; CBColor: поле не заполнено; CBTown: поле не заполнено; "
            "fAYEAR: поле не заполнено; edtnew_maincontact: обязательно для заполнения; "
            "edtnew_contact_phone: Укажите телефон или e-mail; edtnew_contact_email: ");
        EXPECT_EQ(e->focusWidget(), e->control("rb_ontheway"));
        EXPECT_TRUE(e->isVisible());
    });
}

// Sends real key presses, since setting the text directly would bypass the filters under test. The
// filters work key by key and differ from the checks at save time: "1,2,3" can be typed as a price
// but is refused by the save.
TEST(HlamDialog, KeysPerModeAndField)
{
    struct Case {
        bool edit;
        const char* field;
        const char* typed;
        const char* shown; // the edit's text, or the list's current item
    };
    // In a price the point turns into a comma and letters are dropped. The volume takes digits
    // only, so "1a2-.3" leaves 123. The bar is refused in the model, engine and code fields, while
    // the contact fields listed here accept it. A key that matches no item, such as the bar in the
    // colour list, leaves the selection as it was.
    const Case cases[] = {
        {false, "fPRICEIN", "12.5", "12,5"},
        {false, "fPRICEIN", "1,2,3x", "1,2,3"},
        {true, "fPRICEIN", "7.25", "7,25"},
        {false, "fVOLUME", "1a2-.3", "123"},
        {true, "fVOLUME", "9|9x", "99"},
        {false, "fMODEL", "a|b", "ab"},
        {true, "fMODEL", "a|b", "ab"},
        {false, "fENGINE", "a|b", "ab"},
        {false, "fORIGCODE", "a|b", "ab"},
        {true, "fORIGCODE", "a|b", "ab"},
        {false, "edtnew_maincontact", "a|b", "a|b"},
        {true, "edtnew_contact_icq", "1|2", "1|2"},
        // Lists: the first-letter jump, or the list's own search.
        {false, "CBTown", "Х", "Хабаровск"},
        {true, "CBTown", "Х", "Хабаровск"},
        {false, "CBFirms", "I", "ISUZU"},
        {true, "CBFirms", "S", "SUBARU"},
        {false, "fENGINETYPE", "д", "дизельный"},
        {true, "fENGINETYPE", "г", "газовый"},
        {false, "CBColor", "ж", "желтый"},
        {true, "CBPrivod", "п", "передний"},
        {false, "fTypeCurr", "E", "руб."},
        {true, "fTypeCurr", "E", "руб."},
        {false, "fTRANSTYPE", "м", "механическая"},
        {false, "CBColor", "|", "белый"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit ? "edit " : "new ") + c.field + " " + c.typed);
        HlamFixture f;
        // The fatal assertion inside returns from the lambda, which is only allowed because the
        // lambda returns nothing.
        auto run = [&](TAdDialog* d) {
            QWidget* w = d->control(c.field);
            ASSERT_TRUE(w);
            // Any text the dialog opened with is removed, so what remains at the end comes from
            // the typed keys alone.
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->clear();
            // The currency list is put on its first item, "руб.", to give a known start. The
            // expected text is the same item, so the key E must not move the selection.
            if (auto* b = qobject_cast<QComboBox*>(w); b && QString(c.field) == "fTypeCurr")
                b->setCurrentIndex(0);
            w->setFocus();
            keys(w, QString::fromUtf8(c.typed));
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                EXPECT_EQ(e->text(), QString::fromUtf8(c.shown));
            } else if (auto* b = qobject_cast<QComboBox*>(w)) {
                EXPECT_EQ(b->currentText(), QString::fromUtf8(c.shown));
            }
        };
        if (c.edit) {
            // The edit dialog needs a stored and selected ad, which this call provides.
            addThroughDialog(f, false);
            editHlam([&](TFrmEditHlam* d) { run(d); });
        } else {
            run(f.openNew());
        }
    }
}

// No dialog is opened here: the lists are checked as loading leaves them. Makers, models, drives
// and towns have a selection at this point; engine type, gearbox, steering side, colour and
// currency get theirs when a dialog is opened.
TEST(HlamDialog, ListsAfterLoadingHoldTheirRowsAndSelection)
{
    HlamFixture f;
    for (TAdDialog* d : {static_cast<TAdDialog*>(FrmNewHlam), static_cast<TAdDialog*>(FrmEditHlam)}) {
        SCOPED_TRACE(d->objectName().toStdString());
        const struct {
            const char* list;
            int count;
            const char* selected; // "" none
        } lists[] = {{"CBFirms", 10, "TOYOTA"}, {"CBMarks", 5, "Camry"}, {"fENGINETYPE", 3, ""},
            {"fTRANSTYPE", 2, ""}, {"fHELMTYPE", 2, ""}, {"CBPrivod", 3, "задний"}, {"CBColor", 10, ""},
            {"CBTown", 10, "Артем"}, {"fTypeCurr", 4, ""}};
        for (const auto& l : lists) {
            QComboBox* b = d->combo(l.list);
            ASSERT_TRUE(b) << l.list;
            EXPECT_EQ(b->count(), l.count) << l.list;
            // An empty expected text stands for no selection at all.
            EXPECT_EQ(b->currentIndex() >= 0 ? b->currentText() : QString(), QString::fromUtf8(l.selected)) << l.list;
        }
        EXPECT_EQ(d->combo("CBFirms")->itemText(0), "HONDA");
        // Makers are sorted by name, so TOYOTA with id 1 is at position 7 while HONDA comes first.
        // A position can therefore never serve as an id.
        EXPECT_EQ(ListIds(d->combo("CBFirms")).value(7), "1");
        EXPECT_EQ(d->combo("fTypeCurr")->itemText(0), "руб.");
    }
}

// Starts from an ad with all fields filled, so a column that the dialog fails to load or writes
// back in another form would change in the row. The checks on the open dialog cover what differs
// from the new one: title, button text, no reset button.
TEST(HlamEditDialog, SavedUnchangedEveryColumnStaysButTheStamp)
{
    HlamFixture f;
    const QString id = addThroughDialog(f, true);
    expectSavedUnchanged(f, Hlam, id, [](TAdDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Редактирование \"Автомобили по запчастям\"");
        EXPECT_EQ(d->cancelButton()->text(), "Закрыть");
        EXPECT_FALSE(d->resetButton()->isVisibleTo(d));
        EXPECT_EQ(d->combo("CBMarks")->currentText(), "X-Trail");
        EXPECT_EQ(d->edit("fVOLUME")->text(), "800");
        EXPECT_TRUE(d->box("rbRear")->isChecked());
        EXPECT_TRUE(d->box("rbRear")->isEnabled());
        // The row keeps just the file name, while the photo field shows the full path built from
        // the program's folder.
        EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_1")->text(), ProgramPath("photo\\hlam\\hlam000000000000001.jpg"));
        EXPECT_TRUE(d->Ready());
    });
}

// The new dialog's save remembers position 0 for the engine type and 0 for the whole box. The edit
// then stores other choices in the ad, and these settings must not move; the last town is the one
// that both kinds of save update.
TEST(HlamEditDialog, EditSaveWritesNoDefaultsButTheTown)
{
    HlamFixture f;
    const QString id = addThroughDialog(f, false);
    editHlam([&](TFrmEditHlam* d) {
        pick(d, "fENGINETYPE", "газовый");
        click(d, "chkWhole");
        pick(d, "CBTown", "Москва");
        EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    // Ids again, not positions: gas engine 3, whole car 1, Москва 9.
    EXPECT_EQ(f.value(id, "id_s_name_engine || '/' || whole || '/' || l_s_town"), "3/1/9");
    // The new save's choices stay remembered.
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "APRTS_ENG_TYPE", "<none>"), "0");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "APRTS_WHOLE", "<none>"), "0");
    EXPECT_EQ(InfoGet("COMMON", "LAST_TOWN", "<none>"), "Москва");
}

// The first part empties text fields: five empty columns joined by four slashes give "////". The
// second part relies on the edit dialog having no rule for the currency, so a save without a
// selection passes and must leave the stored id alone.
TEST(HlamEditDialog, EmptiedFieldsAreStoredEmptyAndAMissingCurrencyIsKept)
{
    HlamFixture f;
    const QString id = addThroughDialog(f, true);
    expectEmptiedStored(f, Hlam, id, {"fMODEL", "fENGINE", "fPRICEIN", "fORIGCODE"},
        "body || '/' || engine || '/' || pricein || '/' || note || '/' || origcode", "////");

    // A currency that is not in the list selects nothing and is not written.
    f.folder.sql("update hlambase set id_s_typecurrency = 99 where id = " + id);
    // Id 99 matches no item, so the list shows nothing. Writing that missing selection would
    // replace the stored 99.
    editHlam([&](TFrmEditHlam* d) {
        EXPECT_EQ(d->combo("fTypeCurr")->currentIndex(), -1);
        EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(id, "id_s_typecurrency"), "99");
}

// A stored value has to be a number as a whole: "2a" is not read as 2, which would have selected
// the manual gearbox. Such values, like an empty one, leave the list without a selection.
TEST(HlamEditDialog, OpenerReadsBadNumbersAsNothingAndFindsIdsAnywhereInTheList)
{
    HlamFixture f;
    const QString id = addThroughDialog(f, false);
    editOddStoredAd(f, Hlam, id,
        "id_s_name_engine = 'x', id_s_name_helm = '', transtype = '2a', id_s_color = 'белый'", [](TAdDialog* d) {
            for (const char* list : {"fENGINETYPE", "fHELMTYPE", "fTRANSTYPE", "CBColor"}) {
                EXPECT_EQ(d->combo(list)->currentIndex(), -1) << list;
            }
        });
}

// A model id that the maker's list lacks must not fall back to the first model, since a save would
// then silently change the ad. The selection stays empty, the save is refused and the stored 999
// survives.
TEST(HlamEditDialog, AModelMissingFromTheMakerAsksForOne)
{
    HlamFixture f;
    const QString id = addThroughDialog(f, false);
    f.folder.sql("update hlambase set l_s_marks = 999 where id = " + id);
    editHlam([&](TFrmEditHlam* d) {
        EXPECT_EQ(d->combo("CBMarks")->currentIndex(), -1);
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "CBMarks"), "поле не заполнено");
        EXPECT_TRUE(d->isVisible());
    });
    EXPECT_EQ(f.value(id, "l_s_marks"), "999");
}

TEST(HlamEditDialog, AMakerWithoutModelsStoresNothing)
{
    HlamFixture f;
    const QString id = addThroughDialog(f, false);
    // The new maker has no rows among the models. The reload is needed because the dialogs' lists
    // were filled before it was inserted; without it the maker could not be selected.
    f.folder.sql("insert into s_firms (id, name, type_of_firm) values (50, 'ZAZ', '_auto_')");
    LoadHandbooks();
    f.folder.sql("update hlambase set l_s_firms = 50 where id = " + id);
    // Taken after the maker was changed in the table, so the comparison covers only what the
    // dialog does.
    const QStringList before = f.row(id);
    editHlam([&](TFrmEditHlam* d) {
        EXPECT_EQ(d->combo("CBFirms")->currentText(), "ZAZ");
        EXPECT_EQ(d->combo("CBMarks")->count(), 0);
        // The model check comes first: it asks for a model.
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "CBMarks"), "поле не заполнено");
    });
    EXPECT_EQ(f.row(id), before);
}

// An ad marked "add" with local_value 0 stays "add", even when a photo is added. Once local_value
// is not 0, an edit turns "add" into "update". An added photo makes it "update_photo" for an ad
// already in the update state. In all five cases local_value ends at 0.
TEST(HlamEditDialog, PendingMarkFollowsTheStoredMarkAndThePhotos)
{
    // stored local_value, local_param, a photo added: local_param/local_value after
    expectPendingMarks(Hlam, fillMinimal, "hlam000000000000001.jpg",
        {
            {"1", "add", false, "update/0"}, {"2", "update", true, "update_photo/0"}, {"0", "add", true, "add/0"},
            {"0", "update", true, "update_photo/0"}, {"0", "update", false, "update/0"},
        });
}

// The dialog has fewer photo rows than this ad has photos, so a save must carry over the one it
// cannot show. The refused edits come first and the plain save after them, so the final check also
// covers that the earlier attempts lost no photo.
TEST(HlamEditDialog, MoreThanSixPhotosAreKeptAndARefusedOrFailedSaveKeepsTheDialog)
{
    HlamFixture f;
    const QString id = addThroughDialog(f, false);
    storeSevenPhotos(f, Hlam, id);
    expectRefusedEditKept(f, Hlam, id, [](TAdDialog* d) { type(d, "fVOLUME", "2000"); },
        [](TAdDialog* d) { EXPECT_EQ(d->edit("fVOLUME")->text(), "2000"); });
    editHlam([&](TFrmEditHlam* d) { EXPECT_TRUE(d->SaveClick()); });
    expectSevenPhotosKept(f, Hlam, id);
}

// The dialog must not reset itself as it does after a successful save: a user whose ad was refused
// would otherwise have to type it again.
TEST(HlamDialog, RefusedRightOrFailedStoreKeepsEverythingTyped)
{
    HlamFixture f;
    const auto fill = [](TAdDialog* d) {
        fillMinimal(d);
        click(d, "chkWhole");
    };
    // The two settings named here are ones that a successful save writes, one from the contacts
    // and one from the remembered choices.
    expectRefusedNewAdKept(f,
        {Hlam, fill, {{"CONTACTS_HLAM", "NCL_MAINCONTACT"}, {"DEFAULT_DATA", "APRTS_WHOLE"}}, [](TAdDialog* d) {
             // The volume and the phone were entered by the minimal filling, the whole box by the
             // click after it.
             EXPECT_EQ(d->edit("fVOLUME")->text(), "1500");
             EXPECT_TRUE(d->box("chkWhole")->isChecked());
             EXPECT_EQ(d->edit("edtnew_contact_phone")->text(), "123");
         }});
}

// Contacts come from the section's own group first, then from the common one, and are empty if
// neither has them. Another section's contacts are not borrowed: "Авто" in the second case is
// passed over for "Общий".
TEST(HlamCommands, NewAdOpenerPrefillsTheContactsFromTheirSettings)
{
    // The expected text has a seventh part after the town, the free contact text.
    struct Case {
        const char* name;
        QList<std::array<QString, 3>> settings; // group, key, value
        const char* contact;                    // name/phone/e-mail/private/organisation/town
    };
    // In the first case "##" in the stored contact text becomes a line break, and the town is
    // found although its group and key are written in other letter case. A company setting of 1
    // checks the organisation box; without it the private box is checked. In the common group the
    // phone is taken from CL_MAINNAME.
    const Case cases[] = {
        {"own contacts",
            {{"CONTACTS_HLAM", "NCL_MAINCONTACT", "Олег"}, {"CONTACTS_HLAM", "NCL_COMPANY", "1"},
                {"CONTACTS_HLAM", "NCL_PHONE", "555"}, {"CONTACTS_HLAM", "NCL_CONTACT", "a##b"},
                {"COMMON", "CL_NAME", "Общий"}, {"Common", "last_town", "Москва"}},
            "Олег/555//0/1/Москва/a\nb"},
        {"common contacts when the section has none",
            {{"CONTACTS_AUTO", "NCL_MAINCONTACT", "Авто"}, {"COMMON", "CL_NAME", "Общий"},
                {"COMMON", "CL_MAINNAME", "777"}, {"COMMON", "CL_EMAIL", "x@y.ru"}, {"COMMON", "CL_REM", "rem"}},
            "Общий/777/x@y.ru/1/0/Владивосток/rem"},
        {"nothing kept: empty texts, never the keys' names", {}, "///1/0/Владивосток/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HlamFixture f;
        for (const auto& [group, key, value] : c.settings)
            InfoSave(group, key, value);
        QString seen;
        // The runner is called in place of the modal loop, so the dialog is read just as the
        // opener has prepared it. It has to be set before the command below, and it hands its
        // findings out through the captured text.
        setModalRunner([&](QWidget* w) {
            auto* d = static_cast<TAdDialog*>(w);
            EXPECT_EQ(w->objectName(), "FrmNewHlam");
            seen = QStringList {d->edit("edtnew_maincontact")->text(), d->edit("edtnew_contact_phone")->text(),
                d->edit("edtnew_contact_email")->text(), d->box("chk_private")->isChecked() ? "1" : "0",
                d->box("chk_org")->isChecked() ? "1" : "0", d->combo("CBTown")->currentText(),
                d->memo("memnew_contact")->toPlainText()}
                       .join("/");
            return 0;
        });
        AddNoticeCommand(5);
        // The text starts out empty, so the comparison also fails if the command opens no dialog
        // at all.
        EXPECT_EQ(seen, QString::fromUtf8(c.contact));
    }
}

// User 2 has no right to add ads here. The opener must then show one message and no dialog.
TEST(HlamCommands, NewAdOpenerNeedsTheAddRight)
{
    HlamFixture f;
    CurUserId = "2";
    // Earlier entries are dropped, so anything found afterwards was opened by the call below.
    f.modal.clear();
    NewNoticeHlam();
    EXPECT_TRUE(f.modal.isEmpty());
    ASSERT_EQ(f.boxes.shown.size(), 1);
    // The user id is a global and not part of the fixture, so it is put back for the tests that
    // follow.
    CurUserId = "1";
}
