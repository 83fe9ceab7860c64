// The tuning dialog: one window that adds ads one after another or edits the
// selected one, opened from the main window's commands of its section.
#include "DialogFixture.h"
#include "PageLayout.h"

#include "adforms/parts/FormTuning.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "sections/SData2.h"

#include <QAbstractItemView>

using namespace vx;
using namespace vxtest;

namespace {

// The section number that ties a test together: AddNoticeCommand and editAd open this section's
// dialog, and the fixture's select, lastId, row, value and adCount look at its ads. A script
// changes the dialog, and the test then reads the stored row back to see what the save did.
constexpr int kTuning = 7;

// Runs the script on the dialog the section's "Добавить объявление" opens;
// the dialog is cancelled when the script leaves it open.
void addAd(const std::function<void(TAdDialog*)>& script)
{
    // The runner stands in for the modal loop, so it must show the dialog itself. A failed ASSERT
    // inside a script only leaves that script: the dialog is then still visible, gets cancelled
    // below, and the test goes on after addAd.
    setModalRunner([&](QWidget* w) {
        w->show();
        script(qobject_cast<TAdDialog*>(w));
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
        return 0;
    });
    AddNoticeCommand(kTuning);
}

// The ad fields of a tuning ad that pass the checks (the contacts come from the settings).
void fillAd(TAdDialog* d, const char* name)
{
    // The order counts: the type list holds the types of the chosen category, so "Салон" has to be
    // picked before "чехлы" can be found. Town, currency and presence are left at the dialog's
    // defaults.
    fillIn(d, {{"CBFirms", "TOYOTA"}, {"CBMarks", "Camry"}, {"fcattuning", "Салон"}, {"ftypetuning", "чехлы"},
                  {"fName", name}, {"cb_use_new", ""}});
}

// Call it before the dialog opens, because the contact fields are filled from these settings.
// Tests that save an ad through fillAd need it, since fillAd sets no contacts.
void rememberContacts()
{
    InfoSave("CONTACTS_TUNING", "NCL_MAINCONTACT", "Пётр");
    InfoSave("CONTACTS_TUNING", "NCL_COMPANY", "0");
    InfoSave("CONTACTS_TUNING", "NCL_PHONE", "+7 900 1");
}

} // namespace

// Both ads are saved by one script in the same open dialog, so the second save also shows what the
// reset after the first one left behind.
TEST(TuningDialog, TwoAddsInARowStoreTheirColumnsAndKeepTheContacts)
{
    DialogFixture f;
    rememberContacts();
    // Names and values are matched by position. The contact columns are stored even when empty, so
    // both saves expect the same eight names and values.
    const QString contacts = "maincontact|contact_company|contact_phone|contact_email|contact_skype|contact_icq|contact_web|contact";
    const QString contactValues = "\"Пётр\"|0|\"+7 900 1\"|\"\"|\"\"|\"\"|\"\"|\"\"";
    addAd([&](TAdDialog* d) {
        ASSERT_EQ(d->objectName(), "FrmTuning");
        EXPECT_EQ(d->windowTitle(), "Добавление объявления \"Тюнинг\"");
        EXPECT_EQ(d->saveButton()->text(), "Добавить");
        EXPECT_TRUE(d->resetButton()->isVisible());
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");
        EXPECT_TRUE(d->box("rb_present")->isChecked()); // the presence default
        fillAd(d, "Чехлы");
        // Typed with a point, the price turns to a comma in the field, and the comma form "1,5" is
        // also what gets stored.
        type(d, "fPricein", "1.5");
        EXPECT_EQ(d->edit("fPricein")->text(), "1,5");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString() << f.boxes.texts().join("; ").toStdString();
        // An add leaves out some columns whose field is empty: origcode, body, model and note are
        // missing here and appear in the second save, where they are filled. The empty video_url
        // is stored both times.
        EXPECT_EQ(d->lastNames(), "id_s_firms|id_s_marks|use_|id_s_town|pricein|name|id_s_typecurrency|id_s_typetuning|"
                                  "id_s_presence|video_url|" + contacts + "|id_user|SALED|LOCAL_PARAM|LOCAL_VALUE");
        EXPECT_EQ(d->lastValues(), "\"1\"|\"2\"|\"0\"|\"1\"|\"1,5\"|\"Чехлы\"|\"1\"|\"6\"|\"1\"|\"\"|" + contactValues
                                       + "|\"D1U1\"|\"0\"|\"add\"|\"0\"");

        // Still open, reset: the remembered category and type come back, the
        // typed fields are empty, the contacts stay.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->combo("CBFirms")->currentText(), "Не имеет значения");
        EXPECT_EQ(d->combo("CBMarks")->currentText(), "Не имеет значения");
        EXPECT_EQ(d->combo("fcattuning")->currentText(), "Салон");
        EXPECT_EQ(d->combo("ftypetuning")->currentText(), "чехлы");
        EXPECT_TRUE(d->edit("fName")->text().isEmpty());
        EXPECT_EQ(d->edit("fPricein")->text(), "0");
        EXPECT_FALSE(d->box("cb_use_new")->isChecked());
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");

        // Maker, model, category and type are left alone on purpose: the second row must get them
        // from the reset state, which gives 0, 0 and the remembered type 6.
        fillIn(d, {{"fName", "Руль"}, {"fModel", "M-2"}, {"fBody", "JZX100"}, {"fORIGCODE", "A-17"}, {"cb_use_use", ""},
                      {"rb_byorder", ""}, {"fNOTE", "кожа\nновый"}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_EQ(d->lastNames(), "id_s_firms|origcode|id_s_marks|use_|id_s_town|body|pricein|name|model|"
                                  "id_s_typecurrency|id_s_typetuning|id_s_presence|note|video_url|" + contacts
                                      + "|id_user|SALED|LOCAL_PARAM|LOCAL_VALUE");
        // The line break typed as "\n" is stored as "\r\n", and the price that nobody typed is
        // stored as "0".
        EXPECT_EQ(d->lastValues(), "\"0\"|\"A-17\"|\"0\"|\"1\"|\"1\"|\"JZX100\"|\"0\"|\"Руль\"|\"M-2\"|\"1\"|\"6\"|\"2\"|"
                                   "\"кожа\r\nновый\"|\"\"|" + contactValues + "|\"D1U1\"|\"0\"|\"add\"|\"0\"");
        EXPECT_TRUE(d->isVisible());
    });
    EXPECT_EQ(f.adCount(kTuning), 2);
    EXPECT_EQ(InfoGet("CONTACTS_tuning", "NCL_PHONE", "-"), "+7 900 1");
    // The last save wins: the first ad had presence 1, the second 2.
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "PRES_Tu", "-"), "2");
    // This is the category's place in the list sorted by name, counted from 0, and not its id:
    // "Салон" is the fifth of five, hence 4. The type below is likewise not kept by its id, which
    // is 6.
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "CAT_Tu", "-"), "4");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "TYPE_Tu", "-"), "2");
}

// Add, edit, save unchanged: the row stays as it was, but for the save's
// stamps; a town sharing its name with another keeps its own id. Fields the
// edit empties are stored empty.
TEST(TuningDialog, AnUnchangedEditStoresTheSameRowAndAnEmptiedFieldIsStoredEmpty)
{
    DialogFixture f;
    rememberContacts();
    f.folder.sql("INSERT INTO s_town (id, name) VALUES (11, 'Находка')");
    // The lists are filled from loaded handbooks, so a row added by SQL shows up only after this
    // reload, which must come before the dialog opens.
    LoadHandbooks();
    addAd([&](TAdDialog* d) {
        fillAd(d, "Чехлы");
        fillIn(d, {{"fModel", "M-2"}, {"fBody", "JZX100"}, {"fORIGCODE", "A-17"}, {"fPricein", "1500"},
                      {"fNOTE", "кожа\nновый"}, {"rb_ontheway", ""}, {"fCurrType", "USD"}});
        QComboBox* town = d->combo("CBTown");
        // Chosen by id, because two items read "Находка" and the text could not tell them apart.
        // For the same reason the stored id is checked after the save.
        town->setCurrentIndex(IndexOfListId(town, "11"));
        ASSERT_EQ(town->currentText(), "Находка");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    const QString id = f.lastId(kTuning);
    ASSERT_EQ(f.value(kTuning, id, "id_s_town"), "11");
    f.select(kTuning, id);
    // Taken before the edit and compared after it; the two columns named here are the stamps left
    // out of both snapshots.
    const QStringList before = f.row(kTuning, id, {"datein", "l_vxuser"});

    editAd(kTuning, [&](TAdDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Редактирование объявления \"Тюнинг\"");
        EXPECT_EQ(d->saveButton()->text(), "Сохранить");
        EXPECT_FALSE(d->resetButton()->isVisible());
        EXPECT_EQ(d->combo("ftypetuning")->currentText(), "чехлы");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        // Unlike an add, a successful edit closes the dialog.
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(f.row(kTuning, id, {"datein", "l_vxuser"}), before);

    f.select(kTuning, id);
    editAd(kTuning, [&](TAdDialog* d) {
        d->edit("fModel")->clear();
        d->memo("fNOTE")->clear();
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    // The ifnull tells an empty text from NULL: a NULL would come back as "<null>" and fail the
    // check.
    EXPECT_EQ(f.value(kTuning, id, "ifnull(model, '<null>')"), "");
    EXPECT_EQ(f.value(kTuning, id, "ifnull(note, '<null>')"), "");
    EXPECT_EQ(f.value(kTuning, id, "body"), "JZX100");
}

// The type counts as gone in three ways: its own row is deleted, its category is deleted, or it
// has no category. In the last two its name can still be found, so the message shows "руль".
TEST(TuningDialog, ATypeThatNoLongerExistsIsToldAndMustBeChosenAgain)
{
    struct Case {
        const char* name;
        const char* change; // what became of the stored type (руль, id 5)
        QString shownName;
    };
    const Case cases[] = {
        {"type removed", "DELETE FROM s_typetuning WHERE id = 5", ""},
        {"its category removed", "DELETE FROM s_typetuning_category WHERE id = 2", "руль"},
        {"no category", "UPDATE s_typetuning SET id_s_typetuning_category = NULL WHERE id = 5", "руль"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, since the change damages the handbook tables.
        DialogFixture f;
        rememberContacts();
        addAd([&](TAdDialog* d) {
            fillAd(d, "Руль");
            pick(d, "ftypetuning", "руль");
            ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        });
        const QString id = f.lastId(kTuning);
        f.folder.sql(c.change);
        LoadHandbooks();
        f.select(kTuning, id);
        // Emptied so that the single box counted below can only come from opening the edit.
        f.boxes.shown.clear();
        editAd(kTuning, [&](TAdDialog* d) {
            ASSERT_EQ(f.boxes.shown.size(), 1);
            EXPECT_EQ(f.boxes.shown[0].text, "Текущий тип тюнинга: \"" + c.shownName
                                                 + "\"\r\nДанный тип больше не существует. Выберите другой тип тюнинга.");
            EXPECT_EQ(f.boxes.shown[0].type, ftInformation);
            EXPECT_EQ(d->combo("fcattuning")->currentText(), "не указана");
            EXPECT_EQ(d->combo("ftypetuning")->currentText(), "не выбран");
            // The text shown above is not an item: the list is empty and disabled until a category
            // is chosen.
            EXPECT_EQ(d->combo("ftypetuning")->count(), 0);
            EXPECT_FALSE(d->combo("ftypetuning")->isEnabled());
            // The rest of the ad is shown.
            EXPECT_EQ(d->combo("CBMarks")->currentText(), "Camry");
            // The save is refused with the message at the category, the field that has to be
            // filled first, and the dialog stays open for another try.
            EXPECT_FALSE(d->SaveClick());
            EXPECT_EQ(messageOf(d, "fcattuning"), "поле не заполнено");
            EXPECT_TRUE(d->isVisible());

            // Choosing a category enables the type list, so this pick must come before the one of
            // the type.
            pick(d, "fcattuning", "Оптика");
            EXPECT_TRUE(d->combo("ftypetuning")->isEnabled());
            pick(d, "ftypetuning", "фары");
            ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        });
        // 12 is the id of "фары", so the new choice has replaced the stored type 5.
        EXPECT_EQ(f.value(kTuning, id, "id_s_typetuning"), "12");
    }
}

TEST(TuningDialog, PagesOfBothModes)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "tuning_add");
        // The ad is saved only to give the edit below a row to open; the add pages were already
        // checked as they first appear.
        fillAd(d, "Чехлы");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    f.select(kTuning, f.lastId(kTuning));
    editAd(kTuning, [&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "tuning_edit");
    });
}

// A maker, model or town the lists no longer hold shows the first item, and
// the save stores what is shown.
TEST(TuningDialog, AGoneMakerModelOrTownShowsTheFirstItem)
{
    DialogFixture f;
    // Written by SQL because the lists offer no items with the ids 999, 998 and 997. The type 6
    // does exist, so no choice is forced, and the row brings its own contacts.
    f.folder.sql("INSERT INTO basetuning (id_s_firms, id_s_marks, id_s_town, id_s_typetuning, id_s_typecurrency, "
                 "id_s_presence, use_, name, maincontact, contact_company, contact_phone, id_user, local_param, "
                 "local_value, saled) VALUES (999, 998, 997, 6, 1, 1, '0', 'Чехлы', 'Пётр', '0', '123', 'D1U1', 'add', '0', '0')");
    const QString id = f.lastId(kTuning);
    f.select(kTuning, id);
    editAd(kTuning, [&](TAdDialog* d) {
        EXPECT_EQ(d->combo("CBFirms")->currentText(), "Не имеет значения");
        EXPECT_EQ(d->combo("CBMarks")->currentText(), "Не имеет значения");
        EXPECT_EQ(d->combo("CBTown")->currentText(), "Артем");
        EXPECT_EQ(d->combo("ftypetuning")->currentText(), "чехлы");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    // "Не имеет значения" has the id 0 for both maker and model, and "Артем" has 4, so opening and
    // saving alone replaces the three unknown ids.
    EXPECT_EQ(f.value(kTuning, id, "id_s_firms || '/' || id_s_marks || '/' || id_s_town"), "0/0/4");
}

// Only the category drops its list down when Tab brings the focus to it; the
// type list waits to be opened.
TEST(TuningDialog, OnlyTheCategoryDropsDownOnEntry)
{
    struct Case {
        const char* from; // the field before it in the Tab chain
        const char* list;
        bool down;
    };
    const Case cases[] = {{"CBTown", "fcattuning", true}, {"fCurrType", "ftypetuning", false}};
    DialogFixture f;
    addAd([&](TAdDialog* d) {
        d->activateWindow(); // the focus events go to the active window
        ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.list);
            QWidget* from = d->control(c.from);
            // Focus is given with the mouse reason, so that only the key press below counts as
            // entry by Tab.
            from->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(from, Qt::Key_Tab);
            QComboBox* list = d->combo(c.list);
            // This also fixes the Tab order: the list must come directly after the field named in
            // the case.
            ASSERT_EQ(d->focusWidget(), list);
            EXPECT_EQ(list->view()->isVisible(), c.down);
            // An open popup would take the keyboard and spoil the next case's Tab.
            list->hidePopup();
        }
    });
}

// "Очистить форму" puts back the remembered category; while none is
// remembered it keeps the category shown, with its types.
TEST(TuningDialog, TheClearKeepsTheShownCategoryWhenNoneIsRemembered)
{
    struct Case {
        const char* remembered; // nullptr: no key
        const char* afterClear;
    };
    // The categories by name: "Внешний тюнинг", "Двигатель", "Оптика", "Подвеска", "Салон".
    const Case cases[] = {{nullptr, "Подвеска"}, {"1", "Двигатель"}, {"0", "Внешний тюнинг"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered ? c.remembered : "no key");
        // A new fixture for each case, so that a category remembered in one does not reach the
        // next.
        DialogFixture f;
        if (c.remembered)
            InfoSave("DEFAULT_DATA", "CAT_Tu", c.remembered);
        addAd([&](TAdDialog* d) {
            // The real arrow key is used so that the change runs as it does for a user. Five
            // presses at most are enough for five categories, and the ASSERT catches a list that
            // never gets there.
            QComboBox* category = d->combo("fcattuning");
            // Down to "Подвеска" with the arrow key.
            for (int i = 0; i < 5 && category->currentText() != "Подвеска"; ++i)
                QTest::keyClick(category, Qt::Key_Down);
            ASSERT_EQ(category->currentText(), "Подвеска");
            QTest::mouseClick(d->resetButton(), Qt::LeftButton);
            EXPECT_EQ(category->currentText(), c.afterClear);
            QComboBox* types = d->combo("ftypetuning");
            QStringList shown;
            for (int i = 0; i < types->count(); ++i)
                shown << types->itemText(i);
            // Here the id is needed, not the position, because the query looks the types up by
            // their category's id.
            const QString id = QString::number(ComboSelectedId(category));
            // Items and order are both compared: the clear must leave exactly the types of the
            // category now shown, sorted by name, and not those of the one before it.
            EXPECT_EQ(shown.join(",").toStdString(),
                f.folder.scalar("select group_concat(name, ',') from (select name from s_typetuning "
                                "where id_s_typetuning_category = " + id + " order by name)")
                    .toStdString());
            EXPECT_TRUE(types->isEnabled());
        });
    }
}
