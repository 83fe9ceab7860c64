// The wheel dialog: one window that adds ads of cast wheels one after another
// or edits the selected one, opened from the main window's commands of its
// section.
#include "DialogFixture.h"
#include "PageLayout.h"

#include "adforms/common/InputHelpers.h"
#include "adforms/parts/FormWheel.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"

using namespace vx;
using namespace vxtest;

namespace {

constexpr int kWheel = 9;
constexpr int kWater = 3;

// Runs the script on the dialog the section's "Добавить объявление" opens;
// the dialog is cancelled when the script leaves it open.
void addAd(const std::function<void(TAdDialog*)>& script)
{
    setModalRunner([&](QWidget* w) {
        w->show();
        script(qobject_cast<TAdDialog*>(w));
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
        return 0;
    });
    AddNoticeCommand(kWheel);
}

// The fields a wheel ad needs besides the contacts: the size, new or used,
// the presence.
void fillSize(TAdDialog* d, const char* width, const char* radius)
{
    fillIn(d, {{"fFlanec", width}, {"CBRadius", radius}, {"cb_use_new", ""}, {"rb_present", ""}});
}

void rememberContacts()
{
    InfoSave("CONTACTS_WHEEL", "NCL_MAINCONTACT", "Пётр");
    InfoSave("CONTACTS_WHEEL", "NCL_COMPANY", "0");
    InfoSave("CONTACTS_WHEEL", "NCL_PHONE", "+7 900 1");
}

// A wheel ad stored as the record layer keeps it, with its radius.
QString insertAd(DialogFixture& f, const QString& radius)
{
    f.folder.sql(QString("INSERT INTO basetyre (id_s_typetyre, compl, wh_size, wh_flanec, wh_pcb, id_s_town, "
                         "id_s_typecurrency, use_, id_s_presence, pricein, maincontact, contact_company, contact_phone, "
                         "id_user, saled, local_param, local_value) VALUES (2, '-', '%1', '7', '4x100', 1, 1, '0', 1, "
                         "'0', 'Пётр', '0', '123', 'D1U1', '0', 'add', '0')")
                     .arg(radius));
    return f.lastId(kWheel);
}

const QString kContacts = "maincontact|contact_company|contact_phone|contact_email|contact_skype|contact_icq|contact_web|contact";
const QString kContactValues = "\"Пётр\"|0|\"+7 900 1\"|\"\"|\"\"|\"\"|\"\"|\"\"";
const QString kAddTail = "|\"D1U1\"|\"0\"|\"add\"|\"0\"";

} // namespace

TEST(WheelDialog, TwoAddsInARowStoreTheirColumnsAndRememberTheChoices)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        ASSERT_EQ(d->objectName(), "FrmWheel");
        EXPECT_EQ(d->windowTitle(), "Добавление объявления \"Литье\"");
        EXPECT_EQ(d->saveButton()->text(), "Добавить");
        EXPECT_TRUE(d->resetButton()->isVisible());
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");
        EXPECT_EQ(d->edit("fFlanec")->text(), "Ширина");
        EXPECT_EQ(d->combo("CBRadius")->currentText(), "Радиус");
        fillSize(d, "7.5", "R15");
        EXPECT_EQ(d->edit("fFlanec")->text(), "7,5");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString() << f.boxes.texts().join("; ").toStdString();
        EXPECT_EQ(d->lastNames(), "id_s_typetyre|compl|wh_size|wh_flanec|use_|id_s_presence|wh_pcb|pricein|id_s_town|"
                                  "id_s_typecurrency|video_url|" + kContacts + "|id_user|SALED|LOCAL_PARAM|LOCAL_VALUE");
        EXPECT_EQ(d->lastValues(), "\"2\"|\" - \"|\"R15\"|\"7,5\"|\"0\"|\"1\"|\"4x100\"|\"0\"|\"4\"|\"1\"|\"\"|"
                                       + kContactValues + kAddTail);

        // Still open and reset; the contacts stay.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->edit("fFlanec")->text(), "Ширина");
        EXPECT_EQ(d->combo("CBRadius")->currentText(), "Радиус");
        EXPECT_EQ(d->combo("CBRadius")->currentIndex(), -1);
        EXPECT_FALSE(d->box("cb_use_new")->isChecked());
        EXPECT_FALSE(d->box("rb_present")->isChecked());
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");

        fillSize(d, "6", "R16");
        fillIn(d, {{"fMarka", "Enkei"}, {"fModel", "RPF1"}, {"fORIGCODE", "E-15"}, {"fHole", "5"}, {"fOff", "45"},
                      {"cbPCD", "5x114.3"}, {"CBCount", "Разнопарка"}, {"CBTown", "Находка"}, {"fPricein", "12000"},
                      {"fCurrType", "USD"}, {"cb_use_use", ""}, {"rb_ontheway", ""}, {"fNOTE", "литые\nкованые"}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_EQ(d->lastNames(), "id_s_typetyre|compl|wh_marka|wh_model|origcode|wh_size|wh_flanec|wh_hole|use_|"
                                  "id_s_presence|wh_off|wh_pcb|pricein|id_s_town|id_s_typecurrency|note|video_url|"
                                      + kContacts + "|id_user|SALED|LOCAL_PARAM|LOCAL_VALUE");
        EXPECT_EQ(d->lastValues(), "\"2\"|\"1\"|\"Enkei\"|\"RPF1\"|\"E-15\"|\"R16\"|\"6\"|\"5\"|\"1\"|\"3\"|\"45\"|"
                                   "\"5x114.3\"|\"12000\"|\"2\"|\"2\"|\"литые\r\nкованые\"|\"\"|"
                                       + kContactValues + kAddTail);
        // The next ad starts with the set, PCD, town and currency chosen last.
        EXPECT_EQ(d->combo("CBCount")->currentText(), "Разнопарка");
        EXPECT_EQ(d->combo("cbPCD")->currentText(), "5x114.3");
        EXPECT_EQ(d->combo("CBTown")->currentText(), "Находка");
        EXPECT_EQ(d->combo("fCurrType")->currentText(), "USD");
        EXPECT_TRUE(d->edit("fMarka")->text().isEmpty());
    });
    ASSERT_EQ(f.adCount(kWheel), 2);
    // The radius and the PCD are kept as their texts.
    const QString second = f.lastId(kWheel);
    EXPECT_EQ(f.value(kWheel, second, "wh_size || '/' || wh_pcb || '/' || id_s_typetyre"), "R16/5x114.3/2");
    EXPECT_EQ(InfoGet("CONTACTS_wheel", "NCL_PHONE", "-"), "+7 900 1");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "COMPL_W", "-"), "1");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "PCD_W", "-"), "3");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "W_CURR", "-"), "1");
    EXPECT_EQ(InfoGet("COMMON", "LAST_TOWN", "-"), "Находка");
}

// The placeholders ask for the width and the radius; an emptied width is no
// size given wrongly and is not asked for.
TEST(WheelDialog, TheWidthAndTheRadiusAreRequired)
{
    struct Case {
        const char* name;
        const char* width;  // typed; nullptr: left at the placeholder
        const char* radius; // picked; nullptr: left at the placeholder
        QString widthMessage, radiusMessage;
        bool stored;
    };
    const Case cases[] = {
        {"neither given", nullptr, nullptr, "неверное значение", "поле не заполнено", false},
        {"no radius", "7", nullptr, "<none>", "поле не заполнено", false},
        {"no width", nullptr, "R15", "неверное значение", "<none>", false},
        {"width emptied", "", "R15", "<none>", "<none>", true},
        {"both", "7", "R15", "<none>", "<none>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        rememberContacts();
        addAd([&](TAdDialog* d) {
            fillIn(d, {{"cb_use_new", ""}, {"rb_present", ""}});
            if (c.width)
                type(d, "fFlanec", c.width);
            if (c.radius)
                pick(d, "CBRadius", c.radius);
            EXPECT_EQ(d->SaveClick(), c.stored);
            if (!c.stored) {
                EXPECT_EQ(messageOf(d, "fFlanec"), c.widthMessage);
                EXPECT_EQ(messageOf(d, "CBRadius"), c.radiusMessage);
            }
        });
        EXPECT_EQ(f.adCount(kWheel), c.stored ? 1 : 0);
    }
}

// Add, edit, save unchanged: the row stays as it was, but for the save's
// stamps; a town sharing its name with another keeps its own id, and a set
// stored as "-" shows and stays "-".
TEST(WheelDialog, AnUnchangedEditStoresTheSameRow)
{
    struct Case {
        const char* name;
        std::function<void(TAdDialog*)> fill;
    };
    const Case cases[] = {
        {"every field",
            [](TAdDialog* d) {
                fillSize(d, "7,5", "R17");
                fillIn(d, {{"fMarka", "Enkei"}, {"fModel", "RPF1"}, {"fORIGCODE", "E-15"}, {"fHole", "5"},
                              {"fOff", "-12,5"}, {"cbPCD", "5x114.3"}, {"CBCount", "4"}, {"fPricein", "1500,5"},
                              {"fCurrType", "EUR"}, {"rb_byorder", ""}, {"cb_use_use", ""}, {"fNOTE", "литые\nкованые"}});
                SetEditTextByName(d, "fVideo", "http://video.example/1");
                QComboBox* town = d->combo("CBTown");
                town->setCurrentIndex(IndexOfListId(town, "11"));
            }},
        {"least fields: no set", [](TAdDialog* d) { fillSize(d, "6", "R13"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        rememberContacts();
        f.folder.sql("INSERT INTO s_town (id, name) VALUES (11, 'Находка')");
        LoadHandbooks();
        addAd([&](TAdDialog* d) {
            c.fill(d);
            ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        });
        ASSERT_EQ(f.adCount(kWheel), 1);
        const QString id = f.lastId(kWheel);
        f.select(kWheel, id);
        const QStringList before = f.row(kWheel, id, {"datein", "l_vxuser"});

        editAd(kWheel, [&](TAdDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Редактирование объявления \"Литье\"");
            EXPECT_EQ(d->saveButton()->text(), "Сохранить");
            EXPECT_FALSE(d->resetButton()->isVisible());
            ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
            EXPECT_FALSE(d->isVisible());
        });
        EXPECT_EQ(f.row(kWheel, id, {"datein", "l_vxuser"}), before);
    }
}

// An edit stores a changed width, and the fields it empties as empty.
TEST(WheelDialog, AnEditStoresTheWidthAndTheFieldsItEmpties)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        fillSize(d, "7", "R15");
        fillIn(d, {{"fMarka", "Enkei"}, {"fModel", "RPF1"}, {"fORIGCODE", "E-15"}, {"fHole", "5"}, {"fOff", "45"},
                      {"fPricein", "1500"}, {"fNOTE", "литые"}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    const QString id = f.lastId(kWheel);
    f.select(kWheel, id);
    editAd(kWheel, [&](TAdDialog* d) {
        EXPECT_EQ(d->edit("fFlanec")->text(), "7");
        type(d, "fFlanec", "7.5");
        for (const char* field : {"fMarka", "fModel", "fORIGCODE", "fHole", "fOff", "fPricein"})
            d->edit(field)->clear();
        d->memo("fNOTE")->clear();
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(kWheel, id, "wh_flanec"), "7,5");
    EXPECT_EQ(f.value(kWheel, id,
                  "ifnull(wh_marka, '?') || '/' || ifnull(wh_model, '?') || '/' || ifnull(origcode, '?') || '/' || "
                  "ifnull(wh_hole, '?') || '/' || ifnull(wh_off, '?') || '/' || ifnull(pricein, '?') || '/' || "
                  "ifnull(note, '?')"),
        "//////");
}

// A stored radius comes back to its item, also when the list writes the
// decimal separator the other way; one that no item matches shows the
// placeholder (never the radius of the ad edited before) and must be chosen.
TEST(WheelDialog, AStoredRadiusFindsItsItemAcrossTheDecimalSeparator)
{
    DialogFixture f;
    f.folder.sql("INSERT INTO s_typetyre_size03 (id, name, id_s_typetyre_category) VALUES "
                 "(17, 'R17,5', 1), (18, 'R16.5', 1)");
    LoadHandbooks();
    struct Case {
        const char* stored;
        const char* shown;
        bool found;
    };
    const Case cases[] = {
        {"R15", "R15", true},
        {"R17.5", "R17,5", true},
        {"R16,5", "R16.5", true},
        {"R99", "Радиус", false},
        {"R19.5", "Радиус", false},
        {"", "Радиус", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const QString id = insertAd(f, c.stored);
        f.select(kWheel, id);
        editAd(kWheel, [&](TAdDialog* d) {
            EXPECT_EQ(d->combo("CBRadius")->currentText(), c.shown);
            EXPECT_EQ(d->combo("CBRadius")->currentIndex() >= 0, c.found);
            EXPECT_EQ(d->SaveClick(), c.found);
            if (!c.found) {
                EXPECT_EQ(messageOf(d, "CBRadius"), "поле не заполнено");
            }
        });
        EXPECT_EQ(f.value(kWheel, id, "wh_size"), c.found ? c.shown : c.stored);
    }
}

// A stored value that names no item of its list leaves the list without a
// choice (never the choice of the ad edited before), and the save asks for it.
TEST(WheelDialog, AStoredValueOfNoItemLeavesItsListWithoutAChoice)
{
    struct Case {
        const char* list;
        const char* change; // of the stored ad
    };
    const Case cases[] = {
        {"cbPCD", "wh_pcb = '3x98'"},
        {"CBCount", "compl = '7'"},
        {"CBTown", "id_s_town = 99"},
        {"fCurrType", "id_s_typecurrency = 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        DialogFixture f;
        const QString good = insertAd(f, "R15");
        const QString id = insertAd(f, "R15");
        f.folder.sql(QString("UPDATE basetyre SET %1 WHERE id = %2").arg(c.change, id));
        f.select(kWheel, good);
        editAd(kWheel, [&](TAdDialog* d) { EXPECT_GE(d->combo(c.list)->currentIndex(), 0); });
        f.select(kWheel, id);
        editAd(kWheel, [&](TAdDialog* d) {
            EXPECT_EQ(d->combo(c.list)->currentIndex(), -1);
            EXPECT_EQ(d->combo(c.list)->currentText(), "");
            EXPECT_FALSE(d->SaveClick());
            EXPECT_EQ(messageOf(d, c.list), "поле не заполнено");
        });
    }
}

// What each field lets the keyboard put in.
TEST(WheelDialog, TheFieldsTakeTheirOwnKeys)
{
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"fFlanec", "7.5x", "7,5"},
        {"fPricein", "1.5|", "1,5"},
        {"fHole", "1,2a.", "12"},
        {"fMarka", "O|Z", "OZ"},
        {"fModel", "A|1", "A1"},
        {"fOff", "+4|5", "+45"},
        {"fORIGCODE", "E|-1", "E-1"},
    };
    DialogFixture f;
    addAd([&](TAdDialog* d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.field);
            type(d, c.field, c.typed);
            EXPECT_EQ(d->edit(c.field)->text(), c.shown);
        }
    });
}

// The lists the reference loader fills: the radii of passenger tyres, the
// PCDs, the sets of the value list, by their texts.
TEST(WheelDialog, TheListsAfterLoadingTheReferenceTables)
{
    DialogFixture f;
    f.folder.sql("INSERT INTO s_typetyre_pcd (id, name) VALUES (7, '3x98')");
    LoadHandbooks();
    auto items = [](QComboBox* b) {
        QStringList r;
        for (int i = 0; b && i < b->count(); ++i)
            r << b->itemText(i);
        return r;
    };
    addAd([&](TAdDialog* d) {
        EXPECT_EQ(items(d->combo("CBRadius")), QStringList({"R13", "R14", "R15", "R16", "R17", "R18", "R19", "R20"}));
        EXPECT_EQ(items(d->combo("cbPCD")),
            QStringList({"3x98", "4x100", "4x114.3", "5x100", "5x114.3", "5x139.7", "6x139.7"}));
        EXPECT_EQ(items(d->combo("CBCount")), QStringList({"-", "Разнопарка", "2", "3", "4", "5"}));
        EXPECT_EQ(items(d->combo("fCurrType")), QStringList({"руб.", "USD", "EUR", "у.е."}));
        EXPECT_EQ(d->combo("CBTown")->count(), 10);
    });
}

// Without a remembered town the list starts at its first item; there is no
// default town name.
TEST(WheelDialog, ANewAdStartsAtTheRememberedTownElseTheFirstOne)
{
    struct Case {
        const char* lastTown; // nullptr: no key
        QString shown;
    };
    const Case cases[] = {{nullptr, "Артем"}, {"Москва", "Москва"}, {"Нигде", "Артем"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastTown ? c.lastTown : "no key");
        DialogFixture f;
        if (c.lastTown)
            InfoSave("COMMON", "LAST_TOWN", c.lastTown);
        addAd([&](TAdDialog* d) {
            EXPECT_EQ(d->combo("CBTown")->currentText(), c.shown);
            d->resetButton()->click();
            EXPECT_EQ(d->combo("CBTown")->currentText(), c.shown);
        });
    }
}

// Esc closes the dialog at once, also while a preview is shown.
TEST(WheelDialog, EscClosesAtOnceWithAPreviewShown)
{
    struct Case {
        const char* page;
        const char* field;
        const char* text;
    };
    const Case cases[] = {{"NoticeTS", "fPricein", "1500"}, {"PrivateTS", "edtnew_contact_phone", "+7 900 2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        DialogFixture f;
        addAd([&](TAdDialog* d) {
            d->pageControl()->setCurrentWidget(d->page(c.page));
            QLineEdit* field = d->edit(c.field);
            field->setFocus();
            field->setText(c.text);
            ASSERT_FALSE(TAdDialog::PreviewShown().isEmpty());
            QTest::keyClick(field, Qt::Key_Escape);
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(TAdDialog::PreviewShown(), "");
        });
        EXPECT_EQ(f.adCount(kWheel), 0);
    }
}

// One remembered currency for the wheel and the water-craft dialogs.
TEST(WheelDialog, TheCurrencyChosenLastIsTheWaterCraftDefaultToo)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        fillSize(d, "7", "R15");
        pick(d, "fCurrType", "EUR");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_EQ(d->combo("fCurrType")->currentText(), "EUR");
    });
    TAdDialog* water = f.openNew(kWater);
    ASSERT_TRUE(water);
    EXPECT_EQ(water->combo("fTypeCurr")->currentText(), "EUR");
    water->reject();
}

TEST(WheelDialog, PagesOfBothModes)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "wheel_add");
        // The messages under the two parts of the size.
        EXPECT_FALSE(d->SaveClick());
        d->pageControl()->setCurrentIndex(0);
        layout::shoot(*d, "wheel_add_refused");
        fillSize(d, "7", "R15");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    f.select(kWheel, f.lastId(kWheel));
    editAd(kWheel, [&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "wheel_edit");
    });
}
