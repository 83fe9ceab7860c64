// The car dialogs driven through their controls, checking the rows written.
#include "DialogChecks.h"
#include "CarFixture.h"

#include "adforms/common/FieldHint.h"
#include "mainwindow/AdCommands.h"
#include "mainwindow/Settings.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "sections/Records.h"

#include <QFileInfo>
#include <QPointer>
#include <functional>

using namespace vx;
using namespace cartest;

namespace {

// A car with every field filled, two photos chosen from row 1.
void fillFull(CarFixture& f, TAdDialog* d)
{
    // The boxes take an empty value. Box wNN stands for bit NN-1 of the options column: w01, w03
    // and w20 give 1 + 4 + 524288 = 524293, the number expected later. The quotes and the line
    // break are there to show that they survive storing.
    fillIn(d, {
        {"CBFirms", "NISSAN"}, {"CBMarks", "X-Trail"}, {"fMODEL", "T30"}, {"fAYEAR", "2010"}, {"fAMONTH", "март"},
        {"CBType", "внедорожник"}, {"fENGINETYPE", "дизельный"}, {"fENGINE", "YD22"}, {"fVOLUME", "2200"},
        {"fTRANSTYPE", "механическая"}, {"CBPrivod", "полный"}, {"fHELMTYPE", "левый"}, {"CBColor", "черный"},
        {"fRUN", "120000"}, {"fPRICEIN", "450000.5"}, {"fTypeCurr", "USD"}, {"CBTown", "Хабаровск"},
        {"fORIGCODE", "A-1 \"x\""}, {"cb_use_use", ""}, {"rb_present", ""}, {"w01", ""}, {"w03", ""}, {"w20", ""},
        {"fNOTE", "line1\nline2"}
    });
    // One click on the first browse button takes both files, so rows 1 and 2 are filled; the
    // chooser has to hold them before the click.
    f.chooser.files = {f.picture("a.jpg"), f.picture("b.jpg", Qt::blue)};
    d->findChild<QPushButton*>("ReView_1")->click();
    d->findChild<QLineEdit*>("fVideo")->setText("youtu.be/\"q\"");
    fillIn(d, {
        {"edtnew_maincontact", "Иван"}, {"chk_org", ""}, {"edtnew_contact_phone", "+7 900"},
        {"memnew_contact", "call\nme"},
        {"edtnew_contact_icq", "12|34"} // no rule there: the bar becomes a blank
    });
}

} // namespace

TEST(CarDialog, NewAdsOneAfterAnotherStoreTheirColumns)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    fillFull(f, d);
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    ASSERT_EQ(f.adCount(), 1);
    const QString id = f.lastId();
    // Several values change on the way to the row: the price's point becomes a comma (450000.5 to
    // 450000,5), line breaks in both memos become \r\n, the bar in the ICQ field becomes a blank,
    // the month is stored by number (март as 3), and the two photos are joined with a semicolon
    // under new numbered names.
    const QList<QPair<QString, QString>> expected = {
        {"l_s_firms", "2"}, {"origcode", "A-1 \"x\""}, {"ayear", "2010"}, {"amonth", "3"}, {"l_s_marks", "7"},
        {"l_s_type", "2"}, {"l_autobase_driving_gear", "3"}, {"l_autobase_color", "2"}, {"helmtype", "2"},
        {"transtype", "2"}, {"l_s_town", "5"}, {"model", "T30"}, {"engine", "YD22"}, {"enginetype", "2"},
        {"id_s_typecurrency", "2"}, {"volume", "2200"}, {"run", "120000"}, {"run_by_russia", "0"},
        {"id_s_presence", "1"}, {"pts_record", "1"}, {"use_", "1"}, {"pricein", "450000,5"}, {"options", "524293"},
        {"note", "line1\r\nline2"}, {"video_url", "youtu.be/\"q\""},
        {"photo", "auto000000000000001.jpg;auto000000000000002.jpg"}, {"maincontact", "Иван"},
        {"contact_company", "1"}, {"contact_phone", "+7 900"}, {"contact_email", ""}, {"contact_skype", ""},
        {"contact_icq", "12 34"}, {"contact_web", ""}, {"contact", "call\r\nme"}, {"saled", "0"}, {"local_param", "add"},
        {"local_value", "0"}, {"id_user", "D1U1"}, {"l_vxuser", "1"}, {"datein", DayNumberText(f.clock.now())},
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(f.value(id, column), value) << column.toStdString();
    EXPECT_EQ(f.value(id, "length(hash)"), "32");
    EXPECT_TRUE(QFileInfo::exists(ProgramPath("photo\\auto\\auto000000000000002.jpg")));
    EXPECT_EQ(f.folder.scalar("select pr from autobase_res where par_id = " + id), "add");
    // The contacts are remembered for the next new ad, the lists' choices too.
    EXPECT_EQ(InfoGet("CONTACTS_AUTO", "NCL_MAINCONTACT", "-"), "Иван");
    EXPECT_EQ(InfoGet("CONTACTS_AUTO", "NCL_COMPANY", "-"), "1");
    EXPECT_EQ(InfoGet("COMMON", "LAST_TOWN", "-"), "Хабаровск");

    // The dialog stays open, cleared, and the next ad takes the remembered
    // choices and again the edition's run-in-Russia and documents.
    ASSERT_TRUE(d->isVisible());
    // Volume and year are emptied, the year back to its placeholder, while the contact name stays.
    // The form therefore has to be filled again before the second save.
    EXPECT_EQ(d->edit("fVOLUME")->text(), "");
    EXPECT_EQ(d->combo("fAYEAR")->currentText(), "Год");
    EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Иван");
    EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_1")->text(), "");
    fillValid(d);
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    ASSERT_EQ(f.adCount(), 2);
    const QString second = f.lastId();
    // Town 5, currency 2, type 2, engine type 2 and driving gear 3 equal the first ad's values,
    // while firm, mark and colour differ. Options, photos, model and month do not carry over, and
    // a price left empty is stored as 0.
    const QList<QPair<QString, QString>> next = {
        {"run_by_russia", "0"}, {"pts_record", "1"}, {"l_s_firms", "1"}, {"l_s_marks", "2"}, {"l_s_type", "2"},
        {"l_s_town", "5"}, {"id_s_typecurrency", "2"}, {"enginetype", "2"}, {"l_autobase_driving_gear", "3"},
        {"l_autobase_color", "1"}, {"pricein", "0"}, {"options", "0"}, {"photo", ""}, {"model", ""}, {"amonth", "0"},
    };
    for (const auto& [column, value] : next)
        EXPECT_EQ(f.value(second, column), value) << column.toStdString();
    EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
}

TEST(CarDialog, ValidationMarksTheFirstFailingFieldAndStoresNothing)
{
    // Each case starts from a valid form and changes one thing, so a failure has a single cause. A
    // null message means the save must succeed; an empty one means it must fail while that field
    // shows no text of its own.
    struct Case {
        const char* name;
        std::function<void(TAdDialog*)> change;
        const char* field;   // the field whose message is checked
        const char* message; // "" an empty message, nullptr: the ad is stored
        const char* page;    // the page shown afterwards
    };
    // The volume is tested one step outside each end, at 499 and 10001. The bar cases use setText,
    // which puts the text in without key presses, so that the check at saving is what refuses it.
    const Case cases[] = {
        {"year left at its placeholder, contacts page shown",
            [](TAdDialog* d) {
                d->combo("fAYEAR")->setCurrentIndex(-1);
                d->combo("fAYEAR")->setEditText("Год");
                d->pageControl()->setCurrentIndex(2);
            },
            "fAYEAR", "обязательно для заполнения", "NoticeTS"},
        {"volume below 500", [](TAdDialog* d) { type(d, "fVOLUME", "499"); }, "fVOLUME", "значение меньше чем 500",
            "NoticeTS"},
        {"volume above 10000", [](TAdDialog* d) { type(d, "fVOLUME", "10001"); }, "fVOLUME",
            "значение больше чем 10000", "NoticeTS"},
        {"volume empty", [](TAdDialog* d) { d->edit("fVOLUME")->clear(); }, "fVOLUME", "обязательно для заполнения",
            "NoticeTS"},
        {"neither phone nor e-mail", [](TAdDialog* d) { d->edit("edtnew_contact_phone")->clear(); },
            "edtnew_contact_phone", "Укажите телефон или e-mail", "PrivateTS"},
        {"neither phone nor e-mail: the e-mail's empty message",
            [](TAdDialog* d) { d->edit("edtnew_contact_phone")->clear(); }, "edtnew_contact_email", "", "PrivateTS"},
        {"an e-mail alone suffices",
            [](TAdDialog* d) {
                d->edit("edtnew_contact_phone")->clear();
                type(d, "edtnew_contact_email", "a@b.ru");
            },
            "edtnew_contact_phone", nullptr, nullptr},
        {"no name", [](TAdDialog* d) { d->edit("edtnew_maincontact")->clear(); }, "edtnew_maincontact",
            "обязательно для заполнения", "PrivateTS"},
        {"a bar pasted into the body model", [](TAdDialog* d) { d->edit("fMODEL")->setText("a|b"); }, "fMODEL",
            "неверное значение", "NoticeTS"},
        {"a bar in the site", [](TAdDialog* d) { d->edit("edtnew_contact_web")->setText("x|y"); },
            "edtnew_contact_web", "неверное значение", "PrivateTS"},
        {"no state chosen",
            [](TAdDialog* d) {
                uncheck(d, "cb_use_new");
            },
            "cb_use_new", "Укажите один из вариантов", "NoticeTS"},
        {"price with a point is taken", [](TAdDialog* d) { d->edit("fPRICEIN")->setText("12.5"); }, "fPRICEIN",
            nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarFixture f;
        TFrmNewAuto* d = f.openNew();
        fillValid(d);
        c.change(d);
        const bool stored = d->SaveClick();
        if (!c.message) {
            EXPECT_TRUE(stored);
            EXPECT_EQ(f.adCount(), 1);
            continue;
        }
        EXPECT_FALSE(stored);
        EXPECT_EQ(f.adCount(), 0);
        EXPECT_EQ(messageOf(d, c.field), QString::fromUtf8(c.message));
        EXPECT_EQ(d->pageControl()->currentWidget()->objectName(), c.page);
        QWidget* first = d->control(c.field);
        QWidget* focus = d->focusWidget();
        // Phone and e-mail are checked as a pair. The message and the focus go to the phone, so
        // the e-mail case has no focus of its own to look for.
        if (QString(c.field) != "edtnew_contact_email") {
            // The focus may sit in a part of the control instead of the control itself, such as
            // the line edit inside an editable list.
            EXPECT_TRUE(focus == first || (first && first->isAncestorOf(focus)))
                << (focus ? focus->objectName().toStdString() : "no focus");
        }
        // One alert filed under the expected page is enough; the first member of each pair is the
        // page name, and alerts for other pages do not matter.
        bool alerted = false;
        for (const auto& a : d->ErrorBox()->Alerts())
            alerted |= a.first == c.page;
        EXPECT_TRUE(alerted);
    }
}

TEST(CarDialog, EnterSavesOnceAndAPointBecomesAComma)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    fillValid(d);
    d->edit("fPRICEIN")->clear();
    keys(d->edit("fPRICEIN"), "99.5");
    EXPECT_EQ(d->edit("fPRICEIN")->text(), "99,5");
    QTest::keyClick(d->edit("fPRICEIN"), Qt::Key_Return);
    ASSERT_EQ(f.adCount(), 1);
    EXPECT_EQ(f.value(f.lastId(), "pricein"), "99,5");
    // Enter in the note saves as well; Ctrl+Enter only breaks the line.
    fillValid(d);
    // The count tells the two keys apart: still 1 after Ctrl+Enter, 2 after the plain Enter. The
    // form was refilled first, since the save before had cleared it.
    QTest::keyClick(d->control("fNOTE"), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.adCount(), 1);
    QTest::keyClick(d->control("fNOTE"), Qt::Key_Enter);
    EXPECT_EQ(f.adCount(), 2);
    // Digits only in the volume; no typing in a list, whose key jumps instead.
    keys(d->edit("fVOLUME"), "1a2-");
    EXPECT_EQ(d->edit("fVOLUME")->text(), "12");
    pick(d, "CBColor", "белый");
    QTest::keyClick(d->combo("CBColor"), Qt::Key_Z);
    EXPECT_EQ(d->combo("CBColor")->currentText(), "белый");
}

TEST(CarDialog, PricePreviewFollowsPriceAndCurrencyOnlyWhileReady)
{
    CarFixture f;
    // The opener writes the contacts while the dialog is not ready: no preview.
    FrmNewAuto->edit("edtnew_maincontact")->setText("Сидор");
    EXPECT_EQ(TAdDialog::PreviewShown(), "");
    TFrmNewAuto* d = f.openNew();
    pick(d, "fTypeCurr", "руб.");
    // The preview groups the thousands and shows two decimals after a comma, and a change of
    // currency alone rewrites it too. Text that is no number counts as 0, so "abc" shows 0,00.
    d->edit("fPRICEIN")->setText("1500000");
    EXPECT_EQ(TAdDialog::PreviewShown(), "1 500 000,00 руб.");
    pick(d, "fTypeCurr", "USD");
    EXPECT_EQ(TAdDialog::PreviewShown(), "1 500 000,00 USD");
    d->edit("fPRICEIN")->setText("abc");
    EXPECT_EQ(TAdDialog::PreviewShown(), "0,00 USD");
    QTest::keyClick(d->edit("fPRICEIN"), Qt::Key_Escape); // Esc closes the preview, not the dialog
    EXPECT_EQ(TAdDialog::PreviewShown(), "");
    EXPECT_TRUE(d->isVisible());
    QTest::keyClick(d->edit("fPRICEIN"), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
}

TEST(CarDialog, RefusedRightOrFailedStoreKeepsEverythingTyped)
{
    CarFixture f;
    expectRefusedNewAdKept(f, {0, fillValid, {{"CONTACTS_AUTO", "NCL_MAINCONTACT"}}, [](TAdDialog* d) {
        EXPECT_EQ(d->edit("fVOLUME")->text(), "1500");
        EXPECT_EQ(d->edit("edtnew_contact_phone")->text(), "123");
    }});
}

namespace {

// Adds an ad through the new dialog and selects it in the car grid.
QString addThroughDialog(CarFixture& f, bool full)
{
    return full ? f.addThrough(0, [&](TAdDialog* d) { fillFull(f, d); }) : f.addThrough(0, fillValid);
}


} // namespace

TEST(CarEditDialog, SavedUnchangedEveryColumnStaysButTheStamp)
{
    CarFixture f;
    const QString id = addThroughDialog(f, true);
    expectSavedUnchanged(f, 0, id, [](TAdDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Редактирование объявления \"Автомобиль\"");
        EXPECT_EQ(d->combo("CBMarks")->currentText(), "X-Trail");
        // The column holds bare file names, while the dialog shows them with the photo folder's
        // full path. Saving has to turn the path back into the same name, or the photo column
        // would change.
        EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_2")->text(), ProgramPath("photo\\auto\\auto000000000000002.jpg"));
        EXPECT_TRUE(d->Ready());
    });
}

// The table follows one rule. An ad stored with value 0 and "add" keeps "add", with or without a
// new photo. In the other rows the mark becomes "update", or "update_photo" once a photo is added,
// so "1" and "update" with a photo end as update_photo/0. The value afterwards is 0 in each row.
TEST(CarEditDialog, PendingMarkFollowsTheStoredMarkAndThePhotos)
{
    // stored local_value, local_param, a photo added: local_param/local_value after
    expectPendingMarks(0, fillValid, "auto000000000000001.jpg",
        {
            {"1", "add", false, "update/0"},       {"1", "update", true, "update_photo/0"},
            {"2", "add", false, "update/0"},       {"0", "add", false, "add/0"},
            {"0", "add", true, "add/0"},           {"0", "update", false, "update/0"},
            {"0", "update", true, "update_photo/0"},
        });
}

TEST(CarEditDialog, ClearedOptionalFieldsAreStoredCleared)
{
    CarFixture f;
    // Starts from the full ad, so the columns have something to lose. The five joined columns then
    // read "////0": model, engine, run and note are empty around the four slashes, and the month
    // is 0 for the entry "не знаю".
    const QString id = addThroughDialog(f, true);
    expectEmptiedStored(f, 0, id, {"fMODEL", "fENGINE", "fRUN"},
        "model || '/' || engine || '/' || run || '/' || note || '/' || amonth", "////0",
        [](TAdDialog* d) { pick(d, "fAMONTH", "не знаю"); });
}

TEST(CarEditDialog, OpenerReadsBadNumbersAsNothingAndFindsIdsAnywhereInTheList)
{
    CarFixture f;
    const QString id = addThroughDialog(f, false);
    // Each value is bad in its own way: 'x' and 'many' are no numbers, 'левый' is a name where an
    // id belongs, '' is empty, and '2a' must not be read as 2. The month falls to its first entry,
    // the other lists to no choice (-1), and options to no bits, so w01 stays unticked.
    editOddStoredAd(f, 0, id,
        "amonth = 'x', helmtype = 'левый', transtype = '', enginetype = '2a', options = 'many'", [](TAdDialog* d) {
            EXPECT_EQ(d->combo("fAMONTH")->currentIndex(), 0);
            EXPECT_EQ(d->combo("fHELMTYPE")->currentIndex(), -1);
            EXPECT_EQ(d->combo("fTRANSTYPE")->currentIndex(), -1);
            EXPECT_EQ(d->combo("fENGINETYPE")->currentIndex(), -1);
            EXPECT_FALSE(d->box("w01")->isChecked());
        });
}

TEST(CarEditDialog, MoreThanSixPhotosAreKept)
{
    CarFixture f;
    const QString id = addThroughDialog(f, false);
    storeSevenPhotos(f, 0, id);
    // Saved without touching the photos: a save that wrote back just six of them would lose the
    // seventh.
    editAd([&](TFrmEditAuto* d) { EXPECT_TRUE(d->SaveClick()); });
    expectSevenPhotosKept(f, 0, id);
}

TEST(CarEditDialog, SaveNeedsTheEditRightAndPassingChecks)
{
    CarFixture f;
    const QString id = addThroughDialog(f, false);
    const QStringList before = f.row(0, id);
    editAd([&](TFrmEditAuto* d) {
        // The bad volume is in place before the right is taken away, so the first refusal shows
        // the order: the right comes first, the fields second. The volume gets its message once
        // user 1 is back.
        type(d, "fVOLUME", "0");
        CurUserId = "2"; // no rights
        EXPECT_FALSE(d->SaveClick());
        EXPECT_TRUE(d->isVisible());
        ASSERT_EQ(f.boxes.shown.size(), 1);
        EXPECT_TRUE(f.boxes.shown[0].text.startsWith("Вы не имеете прав на совершение операции"));
        CurUserId = "1";
        // A volume of 0 is refused by the checks before the car's own test.
        EXPECT_FALSE(d->SaveClick());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(messageOf(d, "fVOLUME"), "значение меньше чем 500");
    });
    EXPECT_EQ(f.row(0, id), before);
}

TEST(CarCommands, AddAndEditFromTheToolbar)
{
    CarFixture f;
    InfoSave("CONTACTS_auto", "NCL_MAINCONTACT", "Анна");
    InfoSave("CONTACTS_auto", "NCL_COMPANY", "1");
    InfoSave("CONTACTS_auto", "NCL_CONTACT", "a\r\nb");
    QStringList shown;
    // The runner takes the place of the modal loop: AddNoticeCommand hands it the dialog, and the
    // whole use of the dialog happens inside that call. The list of names later tells whether a
    // dialog was opened at all.
    setModalRunner([&](QWidget* w) {
        shown << w->objectName();
        auto* d = static_cast<TAdDialog*>(w);
        w->show();
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Анна");
        EXPECT_TRUE(d->box("chk_org")->isChecked());
        EXPECT_EQ(d->memo("memnew_contact")->toPlainText(), "a\nb");
        fillValid(d);
        click(d, "chk_org");
        EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
        // A successful save leaves the new-ad dialog open for another ad, so it has to be closed
        // by hand before returning.
        static_cast<QDialog*>(w)->reject();
        return 0;
    });
    AddNoticeCommand(0);
    EXPECT_EQ(shown, QStringList {"FrmNewAuto"});
    ASSERT_EQ(f.adCount(), 1);
    // The new ad shows in the car grid as not yet on the site.
    ASSERT_EQ(SectionRows[0].size(), 1);
    EXPECT_EQ(f.value(f.lastId(), "local_param || local_value"), "add0");

    // Without the right the dialog is not even shown.
    CurUserId = "2";
    AddNoticeCommand(0);
    EXPECT_EQ(shown.size(), 1);
}

TEST(CarDialog, CurrencyListTakesThePricePreviewOffWhileOpen)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    pick(d, "fTypeCurr", "руб.");
    d->edit("fPRICEIN")->setText("1500000");
    QComboBox* currency = d->combo("fTypeCurr");
    currency->setFocus();
    pick(d, "fTypeCurr", "USD");
    // A QPointer turns null when its window is deleted. It can therefore tell a preview that was
    // hidden and kept from one that was destroyed, which a look at visibility alone could not.
    QPointer<TMyHintWindow> w = FieldHintWindow.data();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    currency->showPopup();
    ASSERT_TRUE(w) << "the preview is kept while the list is open";
    EXPECT_FALSE(w->isVisible());
    {
        // The currency is changed without a signal, so the preview cannot follow it at this point.
        // The new text with "руб." can then come only from closing the list.
        QSignalBlocker quiet(currency);
        currency->setCurrentIndex(currency->findText("руб."));
    }
    currency->hidePopup();
    ASSERT_TRUE(FieldHintWindow);
    EXPECT_TRUE(FieldHintWindow->isVisible());
    EXPECT_EQ(TAdDialog::PreviewShown(), "1 500 000,00 руб.");
    // Closing the list shows the price under its field even when no preview was shown.
    CloseFieldHint(FieldHintWindow);
    // With no preview at the start, opening and closing the list must bring one up, tied to the
    // price field and not to the list that was used.
    currency->showPopup();
    currency->hidePopup();
    ASSERT_TRUE(FieldHintWindow);
    EXPECT_EQ(FieldHintWindow->Field(), d->edit("fPRICEIN"));
    EXPECT_EQ(TAdDialog::PreviewShown(), "1 500 000,00 руб.");
}

TEST(CarDialog, ResetChecksOnlyARememberedOptionSumAboveZero)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    const ColumnDesc* options = d->desc().column("options");
    ASSERT_TRUE(options);
    // 6 is 2 + 4, the bits of w02 and w03; 524293 is the sum for w01, w03 and w20. Negative, zero,
    // empty and non-numeric entries count as nothing remembered and give 0.
    const struct {
        const char* stored;
        const char* sum;
    } rows[] = {{"6", "6"}, {"524293", "524293"}, {"-1", "0"}, {"0", "0"}, {"", "0"}, {"x", "0"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        // Both boxes are ticked beforehand, which alone would give 1 + 16 = 17. The reset has to
        // untick them as well, since an expected 6 or 0 leaves room for neither.
        for (const char* w : {"w01", "w05"})
            d->box(w)->setChecked(true);
        InfoSave("DEFAULT_DATA", "OPTIONS_SET", r.stored);
        d->ClearNoticeForm();
        EXPECT_EQ(d->columnValue(*options), r.sum);
    }
    // The layout keeps the note on the photos' total size, hidden.
    auto* note = d->findChild<QLabel*>("lblPhotoSize");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), "(общий объем фотографий не должен превышать 2,5 Mб)");
    EXPECT_TRUE(note->isHidden());
}

TEST(CarCommands, NewAdOpenerPicksTheLastTownOrVladivostok)
{
    const struct {
        const char* stored; // nullptr: no key
        const char* before; // the town picked before the dialog is shown; "" none
    } rows[] = {{nullptr, "Владивосток"}, {"Хабаровск", "Хабаровск"}, {"Нигде", ""}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored ? r.stored : "no key");
        CarFixture f;
        if (r.stored)
            InfoSave("Common", "last_town", r.stored);
        // A town that no row expects is picked first, so a choice left over from before the
        // command cannot pass for the opener's own.
        pick(FrmNewAuto, "CBTown", "Находка");
        QString before, after;
        setModalRunner([&](QWidget* w) {
            auto* d = static_cast<TAdDialog*>(w);
            // Read before show(), because showing changes an empty choice: a remembered town
            // missing from the list gives no choice here and the first entry afterwards.
            before = d->combo("CBTown")->currentText();
            w->show();
            // The first entry is reported as a fixed mark, so the test need not know its name. The
            // other rows rely on neither Владивосток nor Хабаровск being first in the list.
            after = d->combo("CBTown")->currentIndex() == 0 ? QString("<first>") : d->combo("CBTown")->currentText();
            static_cast<QDialog*>(w)->reject();
            return 0;
        });
        AddNoticeCommand(0);
        EXPECT_EQ(before, r.before);
        // Shown, the dialog falls back to its first town.
        EXPECT_EQ(after, *r.before ? QString(r.before) : QString("<first>"));
    }
}

TEST(CarDialog, JapaneseEditionAsksForTheRunInRussiaAndTheDocuments)
{
    // The edition is a global setting. This object is declared before the fixture, so JP is in
    // force when the fixture is built, and RU comes back after the fixture is gone, even when an
    // ASSERT leaves the test early.
    struct EditionJP {
        EditionJP() { setProgramEdition("JP"); }
        ~EditionJP() { setProgramEdition("RU"); }
    } jp;
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    // isHidden() asks whether the widget itself was hidden, so a control on a page that is not
    // showing still counts as not hidden; isVisible() would be false there.
    for (const char* w : {"cb_run_yes", "cb_run_no", "lblcb_run_yes", "chb_constr", "spSkinStdLabel5"})
        EXPECT_FALSE(d->control(w)->isHidden()) << w;
    EXPECT_EQ(static_cast<QLabel*>(d->control("lblcb_run_yes"))->text(), "... по России");
    // The shown caption carries its red sign.
    QLabel* sign = nullptr;
    // Searches the handlers for the one that covers cb_run_yes and takes the red sign of its first
    // entry; the sign stays null if none covers it.
    for (int i = 0; i < d->ErrorBox()->Count(); ++i)
        if (d->ErrorBox()->GetErrorHandler(i)->HasElement("cb_run_yes"))
            sign = d->ErrorBox()->GetErrorHandler(i)->GetHandler(0)->RedSign();
    ASSERT_TRUE(sign);
    EXPECT_EQ(sign->text(), "*");

    fillValid(d);
    EXPECT_FALSE(d->box("cb_run_yes")->isChecked());
    EXPECT_FALSE(d->box("cb_run_no")->isChecked());
    EXPECT_FALSE(d->SaveClick());
    // The two boxes form one choice: the text appears at the first, and the second gets a single
    // blank in place of another copy.
    EXPECT_EQ(messageOf(d, "cb_run_yes"), "Укажите один из вариантов");
    EXPECT_EQ(messageOf(d, "cb_run_no"), " ");
    EXPECT_EQ(f.adCount(), 0);

    click(d, "cb_run_yes");
    QTest::mouseClick(d->control("spSkinStdLabel5"), Qt::LeftButton); // the caption toggles the box
    EXPECT_TRUE(d->box("chb_constr")->isChecked());
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    // The documents box works in reverse: ticked, it stores pts_record 0, and the remembered
    // HAVE_PTS becomes 0 as well. The run box "yes" stores 1, hence "1/0".
    EXPECT_EQ(f.value(f.lastId(), "run_by_russia || '/' || pts_record"), "1/0");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "HAVE_PTS", "-"), "0");
    // The next ad starts with the documents as remembered and no run chosen.
    EXPECT_TRUE(d->box("chb_constr")->isChecked());
    EXPECT_FALSE(d->box("cb_run_yes")->isChecked());
    EXPECT_FALSE(d->box("cb_run_no")->isChecked());
}

TEST(CarEditDialog, StoredTextsLongerThanTheTypingLimitsStayWhole)
{
    // The edit dialog takes at most 9 characters of mileage and price from
    // the keyboard; what the ad already holds is shown and stored whole.
    CarFixture f;
    const QString id = addThroughDialog(f, false);
    const QString contact = QString("к").repeated(300);
    // Written by SQL to get past the keyboard limits: mileage and price are 10 characters long,
    // one more than can be typed, and the contact has 300.
    f.folder.sql("update autobase set run = '1234567890', pricein = '1500000,00', contact = '" + contact
        + "', local_value = '0', local_param = 'update' where id = " + id);
    f.select(id);
    editAd([&](TFrmEditAuto* d) {
        EXPECT_EQ(d->edit("fRUN")->text(), "1234567890");
        EXPECT_EQ(d->edit("fPRICEIN")->text(), "1500000,00");
        EXPECT_EQ(d->memo("memnew_contact")->toPlainText(), contact);
        EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(id, "run"), "1234567890");
    EXPECT_EQ(f.value(id, "pricein"), "1500000,00");
    EXPECT_EQ(f.value(id, "contact"), contact);
    EXPECT_EQ(f.value(id, "local_param || '/' || local_value"), "update/0");
}

TEST(CarEditDialog, TypingStopsAtTheLimitAndDeletingWorks)
{
    CarFixture f;
    const QString id = addThroughDialog(f, false);
    // The mileage starts one character over its limit and the contact exactly at 255, so both
    // refuse the first key.
    f.folder.sql("update autobase set run = '1234567890', contact = '" + QString(255, 'm') + "' where id = " + id);
    f.select(id);
    editAd([&](TFrmEditAuto* d) {
        QLineEdit* run = d->edit("fRUN");
        run->setFocus();
        QTest::keyClick(run, Qt::Key_End);
        keys(run, "5");
        EXPECT_EQ(run->text(), "1234567890") << "no character added to a longer stored text";
        QTest::keyClick(run, Qt::Key_Home);
        keys(run, "7");
        EXPECT_EQ(run->text(), "1234567890") << "nor at its start";
        QTest::keyClick(run, Qt::Key_End);
        // One Backspace brings 10 characters down to 9, which is full, so the 4 is refused. The
        // next one leaves 12345678 with room for one more: of "44" only the first fits, giving
        // 123456784.
        QTest::keyClick(run, Qt::Key_Backspace);
        EXPECT_EQ(run->text(), "123456789");
        keys(run, "4");
        EXPECT_EQ(run->text(), "123456789") << "full at 9";
        QTest::keyClick(run, Qt::Key_Backspace);
        keys(run, "44");
        EXPECT_EQ(run->text(), "123456784");

        QLineEdit* price = d->edit("fPRICEIN");
        price->clear();
        keys(price, "12345678901");
        EXPECT_EQ(price->text(), "123456789");

        // A memo: a key in the middle of a full text is refused, the last
        // character stays.
        QPlainTextEdit* memo = d->memo("memnew_contact");
        memo->moveCursor(QTextCursor::Start);
        keys(memo, "x");
        EXPECT_EQ(memo->toPlainText(), QString(255, 'm'));
        // The cursor staying at 0 shows that the key did nothing at all, rather than inserting the
        // x and cutting off the end.
        EXPECT_EQ(memo->textCursor().position(), 0);
        // Delete takes one m and leaves 254. The x fills the text up to 255 again, and the y finds
        // no room.
        QTest::keyClick(memo, Qt::Key_Delete);
        keys(memo, "xy");
        EXPECT_EQ(memo->toPlainText(), "x" + QString(254, 'm'));
        EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(id, "run"), "123456784");
    EXPECT_EQ(f.value(id, "pricein"), "123456789");
    EXPECT_EQ(f.value(id, "contact"), "x" + QString(254, 'm'));
}
