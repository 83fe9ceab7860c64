// The motorbike parts dialog: one window that adds ads one after another or
// edits the selected one, opened from the main window's commands of its
// section.
#include "DialogFixture.h"
#include "PageLayout.h"

#include "adforms/parts/FormPartsMoto.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "sections/SData2.h"

#include <QDir>
#include <QFileInfo>

using namespace vx;
using namespace vxtest;

namespace {

constexpr int kMotoParts = 13;

const QString kContactNames =
    "maincontact|contact_company|contact_phone|contact_email|contact_skype|contact_icq|contact_web|contact";
const QString kContactValues = "\"Пётр\"|0|\"+7 900 1\"|\"\"|\"\"|\"\"|\"\"|\"\"";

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
    CurrentSection = kMotoParts; // the page shown, as in the main window
    AddNoticeCommand(kMotoParts);
    setModalRunner(nullptr);
}

void edit(DialogFixture& f, const QString& id, const std::function<void(TAdDialog*)>& script)
{
    f.select(kMotoParts, id);
    editAd(kMotoParts, script);
    setModalRunner(nullptr);
}

void rememberContacts()
{
    InfoSave("CONTACTS_MOTOPARTS", "NCL_MAINCONTACT", "Пётр");
    InfoSave("CONTACTS_MOTOPARTS", "NCL_COMPANY", "0");
    InfoSave("CONTACTS_MOTOPARTS", "NCL_PHONE", "+7 900 1");
}

// What an ad needs besides the defaults to pass the checks.
void fillLeast(TAdDialog* d)
{
    fillIn(d, {{"cb_use_new", ""}, {"rb_present", ""}, {"fPricein", "1500"}});
}

// Stores an ad with the least filled in and returns its id.
QString addLeast(DialogFixture& f, const std::function<void(TAdDialog*)>& more = {})
{
    addAd([&](TAdDialog* d) {
        fillLeast(d);
        if (more)
            more(d);
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    return f.lastId(kMotoParts);
}

QStringList itemsOf(const QComboBox* b)
{
    QStringList r;
    for (int i = 0; i < b->count(); ++i)
        r << b->itemText(i);
    return r;
}

} // namespace

// Two ads in a row: the exact lists handed to the store, every field written
// even when empty, the reset between them, the contacts and the photos kept
// (each ad getting its own copies of the pictures).
TEST(PartsMotoDialog, TwoAddsInARowStoreTheirColumnsAndKeepContactsAndPhotos)
{
    DialogFixture f;
    rememberContacts();
    f.chooser.files = {f.picture("a.jpg")};
    addAd([&](TAdDialog* d) {
        ASSERT_EQ(d->objectName(), "FrmPartsMoto");
        EXPECT_EQ(d->windowTitle(), "Добавление объявления \"Запчасти для мотоциклов\"");
        EXPECT_EQ(d->saveButton()->text(), "Добавить");
        EXPECT_TRUE(d->resetButton()->isVisible());
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");
        EXPECT_EQ(d->combo("cbYear")->currentText(), "2024");
        EXPECT_EQ(d->combo("cbYear")->count(), 2024 - 1970 + 1);
        EXPECT_EQ(d->combo("cbPartCat")->currentText(), "Двигатель");
        EXPECT_EQ(itemsOf(d->combo("cbPartType")), QStringList({"глушитель", "карбюратор", "поршневая группа"}));
        EXPECT_EQ(d->combo("CBTown")->currentText(), "Владивосток");
        EXPECT_EQ(d->edit("fPricein")->text(), "0");
        EXPECT_FALSE(d->box("rb_present")->isChecked());

        d->findChild<QPushButton*>("ReView_1")->click();
        d->findChild<QLineEdit*>("fVideo")->setText("youtu.be/x");
        fillLeast(d);
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_EQ(d->lastNames(), "id_s_firms|mark|id_s_typemoto|frame|engine|id_s_town|pricein|id_s_typecurrency|"
                                  "id_s_typemotoparts|name|ayear|id_s_pos_RL|id_s_pos_FR|id_s_pos_UL|use_|id_s_presence|"
                                  "note|video_url|PHOTO|" + kContactNames + "|id_user|SALED|LOCAL_PARAM|LOCAL_VALUE");
        const QStringList values = d->lastValues().split('|');
        ASSERT_EQ(values.size(), 31);
        EXPECT_EQ(values.mid(0, 18).join('|'), "\"3\"|\"\"|\"4\"|\"\"|\"\"|\"1\"|\"1500\"|\"1\"|\"3\"|\"\"|\"2024\"|"
                                               "\"1\"|\"1\"|\"1\"|\"0\"|\"1\"|\"\"|\"youtu.be/x\"");
        EXPECT_EQ(values.mid(19).join('|'), kContactValues + "|\"D1U1\"|\"0\"|\"add\"|\"0\"");

        // Still open and reset, but the photo, the link and the contacts stay.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->edit("fPricein")->text(), "0");
        EXPECT_FALSE(d->box("cb_use_new")->isChecked());
        EXPECT_FALSE(d->box("rb_present")->isChecked());
        EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_1")->text(), f.chooser.files[0]);
        EXPECT_EQ(d->findChild<QLineEdit*>("fVideo")->text(), "youtu.be/x");
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");

        fillIn(d, {{"cbPartCat", "Электрика"}, {"cbPartType", "фара"}, {"fPartName", "передняя \"LED\""},
                      {"cbYear", "2001"}, {"cb_posRL", "лево"}, {"cb_posFR", "перед"}, {"cb_posUD", "верх"},
                      {"cbFirm", "Урал"}, {"fMark", "M-72"}, {"cbType", "мотоцикл"}, {"fFrame", "R1"},
                      {"fEngine", "M-53"}, {"CBTown", "Хабаровск"}, {"fPricein", "2.5"}, {"fCurrType", "USD"},
                      {"cb_use_old", ""}, {"rb_ontheway", ""}, {"fNOTE", "с креплением\nбез лампы"},
                      {"edtnew_contact_icq", "1|2"}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_EQ(d->lastValues().split('|').mid(0, 18).join('|'),
            "\"16\"|\"M-72\"|\"1\"|\"R1\"|\"M-53\"|\"5\"|\"2,5\"|\"2\"|\"9\"|\"передняя \"\"LED\"\"\"|\"2001\"|"
            "\"3\"|\"2\"|\"2\"|\"1\"|\"3\"|\"с креплением\r\nбез лампы\"|\"youtu.be/x\"");
        EXPECT_TRUE(d->isVisible());
    });
    ASSERT_EQ(f.adCount(kMotoParts), 2);
    const QString second = f.lastId(kMotoParts);
    const QString first = f.folder.scalar("select min(id) from basemotoparts");
    const QString photo1 = f.value(kMotoParts, first, "photo"), photo2 = f.value(kMotoParts, second, "photo");
    EXPECT_FALSE(photo1.isEmpty());
    EXPECT_FALSE(photo2.isEmpty());
    EXPECT_NE(photo1, photo2);
    EXPECT_TRUE(QFileInfo::exists(PhotoFolderPath(kMotoParts) + photo1)) << (PhotoFolderPath(kMotoParts) + photo1).toStdString();
    EXPECT_TRUE(QFileInfo::exists(PhotoFolderPath(kMotoParts) + photo2));
    EXPECT_EQ(f.value(kMotoParts, second, "contact_icq"), "1 2");
    EXPECT_EQ(InfoGet("CONTACTS_motoparts", "NCL_ICQ", "-"), "1 2");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "MtP_TYPE", "-"), "2");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "MtP_CURR", "-"), "1");
    EXPECT_EQ(InfoGet("COMMON", "LAST_TOWN", "-"), "Хабаровск");
}

// The part types follow the category, in the dialog and in the edit fill; a
// category without types leaves an empty list that the save refuses.
TEST(PartsMotoDialog, CategoryAndPartType)
{
    DialogFixture f;
    rememberContacts();
    f.folder.sql("INSERT INTO s_typemotoparts_category (id, name) VALUES (9, 'Эмблемы')");
    LoadHandbooks();
    addAd([&](TAdDialog* d) {
        struct Pick {
            const char* category;
            QStringList types;
        };
        const Pick picks[] = {
            {"Ходовая часть", {"амортизатор", "вилка", "колесо"}},
            {"Пластик и кузовные детали", {"бак", "крыло", "обтекатель"}},
            {"Эмблемы", {}},
            {"Двигатель", {"глушитель", "карбюратор", "поршневая группа"}},
        };
        for (const Pick& p : picks) {
            SCOPED_TRACE(p.category);
            pick(d, "cbPartCat", p.category);
            EXPECT_EQ(itemsOf(d->combo("cbPartType")), p.types);
            EXPECT_EQ(d->combo("cbPartType")->currentIndex(), p.types.isEmpty() ? -1 : 0);
        }
        fillLeast(d);
        pick(d, "cbPartCat", "Эмблемы");
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "cbPartType"), "обязательно для заполнения");
        EXPECT_EQ(f.adCount(kMotoParts), 0);
    });

    // The edit fill: the stored type's category and the type; a type, or a
    // category, that is gone gives the first category and its first type.
    struct Case {
        const char* name;
        const char* storedType;
        const char* change;
        const char* category;
        const char* type;
        const char* stored; // id_s_typemotoparts after an unchanged save
    };
    const Case cases[] = {
        {"type of another category", "11", "", "Пластик и кузовные детали", "обтекатель", "11"},
        {"type removed", "11", "DELETE FROM s_typemotoparts WHERE id = 11", "Двигатель", "глушитель", "3"},
        {"category removed", "8", "DELETE FROM s_typemotoparts_category WHERE id = 3", "Двигатель", "глушитель", "3"},
        {"no number", "x", "", "Двигатель", "глушитель", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addLeast(f);
        f.folder.sql(QString("UPDATE basemotoparts SET id_s_typemotoparts = '%1' WHERE id = %2").arg(c.storedType, id));
        if (*c.change) {
            f.folder.sql(c.change);
            LoadHandbooks();
        }
        edit(f, id, [&](TAdDialog* d) {
            EXPECT_EQ(d->combo("cbPartCat")->currentText(), c.category);
            EXPECT_EQ(d->combo("cbPartType")->currentText(), c.type);
            ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        });
        EXPECT_EQ(f.value(kMotoParts, id, "id_s_typemotoparts"), c.stored);
    }
}

// New and used exclude each other, but either can be cleared again; with
// neither ticked the save is refused.
TEST(PartsMotoDialog, TheNewUsedPairIsFree)
{
    struct Case {
        const char* name;
        QStringList clicks;
        bool isNew, used;
        const char* stored; // use_, or "" when refused
    };
    const Case cases[] = {
        {"new", {"cb_use_new"}, true, false, "0"},
        {"used", {"cb_use_old"}, false, true, "1"},
        {"new, then used", {"cb_use_new", "cb_use_old"}, false, true, "1"},
        {"used, then new", {"cb_use_old", "cb_use_new"}, true, false, "0"},
        {"new cleared again", {"cb_use_new", "cb_use_new"}, false, false, ""},
        {"used, then new, new cleared", {"cb_use_old", "cb_use_new", "cb_use_new"}, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        rememberContacts();
        addAd([&](TAdDialog* d) {
            fillIn(d, {{"rb_present", ""}, {"fPricein", "10"}});
            for (const QString& box : c.clicks)
                click(d, box.toLatin1().constData());
            EXPECT_EQ(d->box("cb_use_new")->isChecked(), c.isNew);
            EXPECT_EQ(d->box("cb_use_old")->isChecked(), c.used);
            EXPECT_EQ(d->SaveClick(), *c.stored != 0);
            if (!*c.stored) {
                EXPECT_EQ(messageOf(d, "cb_use_new"), "Укажите один из вариантов");
            }
        });
        if (*c.stored) {
            EXPECT_EQ(f.value(kMotoParts, f.lastId(kMotoParts), "use_"), c.stored);
        }
        else
            EXPECT_EQ(f.adCount(kMotoParts), 0);
    }

    // A stored value of neither box ticks neither.
    DialogFixture f;
    rememberContacts();
    const QString id = addLeast(f);
    f.folder.sql("UPDATE basemotoparts SET use_ = '7' WHERE id = " + id);
    edit(f, id, [&](TAdDialog* d) {
        EXPECT_FALSE(d->box("cb_use_new")->isChecked());
        EXPECT_FALSE(d->box("cb_use_old")->isChecked());
    });
}

// A stored year the list lacks is shown and stored again unchanged; the
// next show's list is the plain years again.
TEST(PartsMotoDialog, AStoredYearOutsideTheListRoundTrips)
{
    struct Case {
        const char* stored;
        const char* shown;
        bool saves;
    };
    const Case cases[] = {
        {"2010", "2010", true},
        {"1965", "1965", true},
        {"2031", "2031", true},
        {"", "", false}, // none chosen: the check asks for one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        DialogFixture f;
        rememberContacts();
        const QString id = addLeast(f);
        f.folder.sql(QString("UPDATE basemotoparts SET ayear = '%1' WHERE id = %2").arg(c.stored, id));
        const QStringList before = f.row(kMotoParts, id, {"datein", "l_vxuser"});
        edit(f, id, [&](TAdDialog* d) {
            EXPECT_EQ(d->combo("cbYear")->currentText(), c.shown);
            EXPECT_EQ(d->SaveClick(), c.saves);
            if (!c.saves) {
                EXPECT_EQ(messageOf(d, "cbYear"), "поле не заполнено");
            }
        });
        EXPECT_EQ(f.row(kMotoParts, id, {"datein", "l_vxuser"}), before);
        addAd([&](TAdDialog* d) {
            EXPECT_EQ(d->combo("cbYear")->count(), 2024 - 1970 + 1);
            EXPECT_EQ(d->combo("cbYear")->findText(c.stored), QString(c.stored).toInt() >= 1970
                    && QString(c.stored).toInt() <= 2024 ? 2024 - QString(c.stored).toInt() : -1);
        });
    }
}

// Add, edit, save unchanged: every column stays as it was but for the save's
// stamps, with a town sharing its name with another.
TEST(PartsMotoDialog, AnUnchangedEditStoresEveryColumnAsItWas)
{
    DialogFixture f;
    rememberContacts();
    f.folder.sql("INSERT INTO s_town (id, name) VALUES (11, 'Находка')");
    LoadHandbooks();
    addAd([&](TAdDialog* d) {
        fillIn(d, {{"cbPartCat", "Ходовая часть"}, {"cbPartType", "вилка"}, {"fPartName", "левая"},
                      {"cbYear", "1999"}, {"cb_posRL", "лево"}, {"cb_posFR", "зад"}, {"cb_posUD", "низ"},
                      {"cbFirm", "KAWASAKI"}, {"fMark", "ZZR"}, {"cbType", "скутер"}, {"fFrame", "F"},
                      {"fEngine", "E"}, {"fPricein", "100,5"}, {"fCurrType", "EUR"}, {"cb_use_old", ""},
                      {"rb_byorder", ""}, {"fNOTE", "а\nб"}, {"chk_org", ""}, {"edtnew_contact_email", "a@b.ru"},
                      {"edtnew_contact_web", "w"}, {"edtnew_contact_icq", "1"}, {"edtnew_contact_skype", "s"},
                      {"memnew_contact", "x\ny"}});
        QComboBox* town = d->combo("CBTown");
        town->setCurrentIndex(IndexOfListId(town, "11"));
        ASSERT_EQ(town->currentText(), "Находка");
        f.chooser.files = {f.picture("a.jpg")};
        d->findChild<QPushButton*>("ReView_1")->click();
        d->findChild<QLineEdit*>("fVideo")->setText("v");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    const QString id = f.lastId(kMotoParts);
    ASSERT_EQ(f.value(kMotoParts, id, "id_s_town"), "11");
    const QStringList before = f.row(kMotoParts, id, {"datein", "l_vxuser"});
    edit(f, id, [&](TAdDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Редактирование объявления \"Запчасти для мотоциклов\"");
        EXPECT_EQ(d->saveButton()->text(), "Сохранить");
        EXPECT_FALSE(d->resetButton()->isVisible());
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(f.row(kMotoParts, id, {"datein", "l_vxuser"}), before);
    EXPECT_EQ(f.value(kMotoParts, id, "ayear || '/' || id_s_pos_RL || id_s_pos_FR || id_s_pos_UL || '/' || note"),
        "1999/333/а\r\nб");
}

// Stored ids that name no item, or are no number, show the first item of
// their list, and the save stores what is shown. The edit fill starts from
// a cleared dialog: nothing of the ad edited before stays.
TEST(PartsMotoDialog, UnknownIdsShowTheFirstItemAndNothingOfAnEarlierAdStays)
{
    DialogFixture f;
    rememberContacts();
    const QString full = addLeast(f, [](TAdDialog* d) {
        fillIn(d, {{"cbFirm", "Урал"}, {"fMark", "M-72"}, {"fPartName", "вилка"}, {"fNOTE", "старое"},
                      {"cb_posRL", "лево"}, {"fCurrType", "USD"}});
    });
    f.folder.sql("INSERT INTO basemotoparts (id_s_firms, id_s_typemoto, id_s_town, id_s_typecurrency, id_s_typemotoparts, "
                 "id_s_pos_RL, id_s_pos_FR, id_s_pos_UL, ayear, pricein, use_, id_s_presence, maincontact, contact_company, "
                 "contact_phone, id_user, local_param, local_value, saled) VALUES ('abc', 999, 'x', '', 'x', 998, '2z', "
                 "-1, 2000, 5, '', 9, 'Иван', '0', '123', 'D1U1', 'add', '0', '0')");
    const QString sparse = f.lastId(kMotoParts);
    edit(f, full, [&](TAdDialog* d) { EXPECT_EQ(d->edit("fMark")->text(), "M-72"); });
    edit(f, sparse, [&](TAdDialog* d) {
        struct Shown {
            const char* list;
            const char* text;
        };
        for (const Shown& s : {Shown {"cbFirm", "HONDA"}, Shown {"cbType", "квадроцикл"}, Shown {"CBTown", "Артем"},
                 Shown {"fCurrType", "руб."}, Shown {"cbPartCat", "Двигатель"}, Shown {"cbPartType", "глушитель"},
                 Shown {"cb_posRL", "не указано"}, Shown {"cb_posFR", "не указано"}, Shown {"cb_posUD", "не указано"}}) {
            SCOPED_TRACE(s.list);
            EXPECT_EQ(d->combo(s.list)->currentText(), s.text);
        }
        for (const char* e : {"fMark", "fPartName", "fFrame", "fEngine"})
            EXPECT_EQ(d->edit(e)->text(), "") << e;
        EXPECT_EQ(d->memo("fNOTE")->toPlainText(), "");
        EXPECT_FALSE(d->box("cb_use_new")->isChecked());
        EXPECT_FALSE(d->box("cb_use_old")->isChecked());
        EXPECT_FALSE(d->box("rb_present")->isChecked());
        fillIn(d, {{"cb_use_new", ""}, {"rb_present", ""}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(kMotoParts, sparse,
                  "id_s_firms || '/' || id_s_typemoto || '/' || id_s_town || '/' || id_s_typecurrency || '/' || "
                  "id_s_typemotoparts || '/' || id_s_pos_RL || id_s_pos_FR || id_s_pos_UL || '/' || ifnull(mark, '<null>')"),
        "3/4/4/1/3/111/");
}

// The reset of "Очистить форму" and of every show: remembered positions that
// name no item, or are no number, give the first item; a remembered town the
// list lacks gives the first town.
TEST(PartsMotoDialog, TheResetTakesTheRememberedItemsElseTheFirst)
{
    struct Case {
        const char* type;
        const char* currency;
        const char* town;
        const char* shownType;
        const char* shownCurrency;
        const char* shownTown;
    };
    const Case cases[] = {
        {"2", "1", "Хабаровск", "мотоцикл", "USD", "Хабаровск"},
        {"99", "-1", "Нигде", "квадроцикл", "руб.", "Артем"},
        {"x", "2a", "", "квадроцикл", "руб.", "Артем"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        DialogFixture f;
        rememberContacts();
        InfoSave("DEFAULT_DATA", "MtP_TYPE", c.type);
        InfoSave("DEFAULT_DATA", "MtP_CURR", c.currency);
        InfoSave("COMMON", "LAST_TOWN", c.town);
        addAd([&](TAdDialog* d) {
            EXPECT_EQ(d->combo("cbType")->currentText(), c.shownType);
            EXPECT_EQ(d->combo("fCurrType")->currentText(), c.shownCurrency);
            EXPECT_EQ(d->combo("CBTown")->currentText(), c.shownTown);
            f.chooser.files = {f.picture("a.jpg")};
            d->findChild<QPushButton*>("ReView_1")->click();
            fillIn(d, {{"cbPartCat", "Электрика"}, {"fMark", "M"}, {"cbYear", "2000"}, {"cbType", "снегоход"},
                          {"fCurrType", "EUR"}, {"cb_use_old", ""}, {"rb_ontheway", ""}, {"fPricein", "5"},
                          {"edtnew_contact_phone", "555"}});
            d->resetButton()->click();
            EXPECT_EQ(d->combo("cbType")->currentText(), c.shownType);
            EXPECT_EQ(d->combo("fCurrType")->currentText(), c.shownCurrency);
            EXPECT_EQ(d->combo("CBTown")->currentText(), c.shownTown);
            EXPECT_EQ(d->combo("cbPartCat")->currentText(), "Двигатель");
            EXPECT_EQ(d->combo("cbPartType")->currentText(), "глушитель");
            EXPECT_EQ(d->combo("cbYear")->currentText(), "2024");
            EXPECT_EQ(d->edit("fMark")->text(), "");
            EXPECT_EQ(d->edit("fPricein")->text(), "0");
            EXPECT_FALSE(d->box("cb_use_old")->isChecked());
            EXPECT_FALSE(d->box("rb_ontheway")->isChecked());
            EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_1")->text(), f.chooser.files[0]);
            EXPECT_EQ(d->edit("edtnew_contact_phone")->text(), "555");
        });
    }
}

// The lists as the loader leaves them, before any show: no category chosen
// (and so no part types, without the loader reporting a failure), the first
// currency chosen.
TEST(PartsMotoDialog, TheListsAfterLoading)
{
    DialogFixture f;
    f.boxes.shown.clear();
    LoadHandbooks();
    EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
    TAdDialog* d = DialogFixture::dialog("FrmPartsMoto");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->combo("cbPartCat")->currentIndex(), -1);
    EXPECT_EQ(itemsOf(d->combo("cbPartCat")),
        QStringList({"Двигатель", "Пластик и кузовные детали", "Ходовая часть", "Электрика"}));
    EXPECT_EQ(d->combo("cbPartType")->count(), 0);
    EXPECT_EQ(d->combo("fCurrType")->currentText(), "руб.");
    EXPECT_EQ(itemsOf(d->combo("cbFirm")), QStringList({"HONDA", "KAWASAKI", "SUZUKI", "YAMAHA", "Урал"}));
    EXPECT_EQ(itemsOf(d->combo("cb_posFR")), QStringList({"не указано", "перед", "зад"}));
    EXPECT_EQ(ComboSelectedId(d->combo("cbType")), 4);
}

// Enter saves only from the price and the first photo row; elsewhere it does
// nothing, and the note breaks no line on it. Esc hides a shown preview
// first. The currency list takes no typed key. A "|" can be typed but is refused by the
// checks, except in the contacts, where it becomes a blank.
TEST(PartsMotoDialog, Keys)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        fillLeast(d);
        for (const char* field : {"fPartName", "cbType", "edtnew_contact_phone"}) {
            SCOPED_TRACE(field);
            QTest::keyClick(d->control(field), Qt::Key_Return);
            EXPECT_EQ(f.adCount(kMotoParts), 0);
            EXPECT_TRUE(d->isVisible());
        }
        QPlainTextEdit* note = d->memo("fNOTE");
        keys(note, "a");
        QTest::keyClick(note, Qt::Key_Return);
        keys(note, "b");
        QTest::keyClick(note, Qt::Key_Return, Qt::ControlModifier);
        keys(note, "c");
        EXPECT_EQ(note->toPlainText(), "ab\nc");
        EXPECT_EQ(f.adCount(kMotoParts), 0);

        keys(d->combo("fCurrType"), "U");
        EXPECT_EQ(d->combo("fCurrType")->currentText(), "руб.");

        type(d, "fPartName", "a|b");
        EXPECT_EQ(d->edit("fPartName")->text(), "a|b");
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "fPartName"), "неверное значение");
        type(d, "fPartName", "ab");

        QTest::keyClick(d->findChild<QLineEdit*>("fPHOTO_1"), Qt::Key_Return);
        EXPECT_EQ(f.adCount(kMotoParts), 1);
        EXPECT_TRUE(d->isVisible());

        d->edit("fPricein")->setFocus();
        d->edit("fPricein")->setText("1500");
        ASSERT_FALSE(TAdDialog::PreviewShown().isEmpty());
        QTest::keyClick(d->edit("fPricein"), Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(TAdDialog::PreviewShown(), "");
        QTest::keyClick(d->edit("fPricein"), Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(f.adCount(kMotoParts), 1);
    EXPECT_EQ(f.value(kMotoParts, f.lastId(kMotoParts), "name || '/' || note"), "ab/ab\r\nc");
}

// Enter stores and Esc cancels only from the price and the first photo row;
// every other field takes neither key, so nothing typed is stored half-done
// or lost.
TEST(PartsMotoDialog, EnterAndEscPerField)
{
    DialogFixture f;
    rememberContacts();
    const QStringList acting {"fPricein", "fPHOTO_1"};
    const QStringList fields = acting
        + QStringList {"cbPartCat", "cbPartType", "fPartName", "cbYear", "cb_posRL", "cb_posFR", "cb_posUD", "cbFirm",
            "fMark", "cbType", "fFrame", "fEngine", "CBTown", "fCurrType", "ReView_1", "fVideo", "fNOTE",
            "edtnew_maincontact", "edtnew_contact_phone", "edtnew_contact_email", "edtnew_contact_web",
            "edtnew_contact_icq", "edtnew_contact_skype", "memnew_contact"};
    const QString table = enterEscTable(addAd, fillLeast, [&] { return f.adCount(kMotoParts); }, fields);
    EXPECT_EQ(table.toStdString(), enterEscActingIn(fields, acting).toStdString());
}

// A save refused for want of a right, or failed in the database, shows why,
// changes nothing and keeps the dialog open with everything typed; a refused
// add copies no photo and remembers nothing.
TEST(PartsMotoDialog, ARefusedOrFailedSaveKeepsTheDialogAsTyped)
{
    DialogFixture f;
    rememberContacts();
    const QString before = f.folder.scalar("select count(*) from basemotoparts");
    addAd([&](TAdDialog* d) {
        f.chooser.files = {f.picture("a.jpg")};
        d->findChild<QPushButton*>("ReView_1")->click();
        fillLeast(d);
        fillIn(d, {{"fMark", "M-72"}, {"cbType", "скутер"}});
        CurUserId = "2"; // no rights
        EXPECT_FALSE(d->SaveClick());
        CurUserId = "1";
        ASSERT_EQ(f.boxes.shown.size(), 1);
        EXPECT_TRUE(f.boxes.shown[0].text.startsWith("Вы не имеете прав на совершение операции"));
        EXPECT_TRUE(QDir(PhotoFolderPath(kMotoParts)).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(InfoGet("DEFAULT_DATA", "MtP_TYPE", "-"), "-");

        f.folder.sql("CREATE TRIGGER refuse BEFORE INSERT ON basemotoparts BEGIN SELECT RAISE(ABORT, 'refused'); END");
        f.boxes.shown.clear();
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(f.boxes.shown.size(), 1);
        EXPECT_TRUE(QDir(PhotoFolderPath(kMotoParts)).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->edit("fMark")->text(), "M-72");
        EXPECT_EQ(d->edit("fPricein")->text(), "1500");
        EXPECT_EQ(d->combo("cbType")->currentText(), "скутер");
        EXPECT_TRUE(d->box("cb_use_new")->isChecked());
        EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_1")->text(), f.chooser.files[0]);
        f.folder.sql("DROP TRIGGER refuse");
    });
    EXPECT_EQ(f.folder.scalar("select count(*) from basemotoparts"), before);

    const QString id = addLeast(f);
    const QStringList row = f.row(kMotoParts, id);
    edit(f, id, [&](TAdDialog* d) {
        type(d, "fMark", "новая");
        CurUserId = "2";
        EXPECT_FALSE(d->SaveClick());
        CurUserId = "1";
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->edit("fMark")->text(), "новая");
        f.folder.sql("CREATE TRIGGER refuse BEFORE UPDATE ON basemotoparts BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EXPECT_FALSE(d->SaveClick());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->edit("fMark")->text(), "новая");
        f.folder.sql("DROP TRIGGER refuse");
    });
    EXPECT_EQ(f.row(kMotoParts, id), row);
}

TEST(PartsMotoDialog, PagesOfBothModes)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        layout::skinned(*d);
        EXPECT_FALSE(d->SaveClick()); // the marks of the checks are shown too
        layout::checkPages(d, "partsmoto_add");
        fillLeast(d);
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    edit(f, f.lastId(kMotoParts), [&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "partsmoto_edit");
    });
}

// The price must be given, be a number and not be zero.
TEST(PartsMotoDialog, ThePriceIsRequiredANumberAndNotZero)
{
    struct Case {
        const char* price; // put in as pasted
        const char* message;
    };
    const Case cases[] = {
        {"", "обязательно для заполнения"},
        {"0", "обязательно для заполнения"},
        {"0,00", "обязательно для заполнения"},
        {"12a", "обязательно для заполнения"}, // no number: read as 0 by the rule tested first
        {"1,5", "<none>"},
    };
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.price);
            fillLeast(d);
            d->edit("fPricein")->setText(c.price);
            EXPECT_EQ(d->SaveClick(), QString(c.message) == "<none>");
            EXPECT_EQ(messageOf(d, "fPricein"), c.message);
        }
    });
    EXPECT_EQ(f.adCount(kMotoParts), 1);
    EXPECT_EQ(f.value(kMotoParts, f.lastId(kMotoParts), "pricein"), "1,5");
}

// A dialog left open over the new year lists that year first after its next
// reset.
TEST(PartsMotoDialog, TheYearListFollowsTheCalendar)
{
    struct NextYear : vx::Clock {
        QDateTime now() const override { return QDateTime(QDate(2025, 1, 1), QTime(0, 5)); }
    } nextYear;
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        EXPECT_EQ(d->combo("cbYear")->itemText(0), "2024");
        setClock(&nextYear);
        d->resetButton()->click();
        EXPECT_EQ(d->combo("cbYear")->itemText(0), "2025");
        EXPECT_EQ(d->combo("cbYear")->currentText(), "2025");
        EXPECT_EQ(d->combo("cbYear")->count(), 2025 - 1970 + 1);
        setClock(&f.clock);
    });
}
