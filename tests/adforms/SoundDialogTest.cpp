// The car-audio dialog: one window that adds ads one after another or edits
// the selected one; the classes, sizes and options follow the sound type, and
// the chosen options are stored as rows of their own with the ad.
#include "DialogFixture.h"
#include "PageLayout.h"

#include "adforms/parts/FormSound.h"
#include "adforms/parts/SoundOptionsForm.h"
#include "exchange/UnitMessageList.h"
#include "exchange/UnitSendNotice.h"
#include "exchange/UnitSendSummary.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "sections/Filters.h"
#include "sections/SData2.h"
#include "support/ButtonKeys.h"
#include "support/TestGate.h"

#include <QListWidget>
#include <QTableWidget>

using namespace vx;
using namespace vxtest;

namespace {

constexpr int kSound = 11;

// What a shown options dialog does; it is cancelled when this leaves it open.
std::function<void(TSoundOptionsFrm*)> optionsScript;

// Runs the opener; the script works on the car-audio dialog it shows, which
// is cancelled when the script leaves it open.
void runSound(const std::function<void()>& opener, const std::function<void(TAdDialog*)>& script)
{
    setModalRunner([&](QWidget* w) {
        if (auto* o = qobject_cast<TSoundOptionsFrm*>(w)) {
            o->show();
            if (optionsScript)
                optionsScript(o);
            if (o->isVisible())
                o->reject();
            return o->result();
        }
        w->show();
        script(qobject_cast<TAdDialog*>(w));
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
        return 0;
    });
    opener();
    optionsScript = nullptr;
}

// The section's "Добавить объявление", with the section shown.
void addAd(const std::function<void(TAdDialog*)>& script)
{
    CurrentSection = kSound;
    runSound([] { AddNoticeCommand(kSound); }, script);
}

void editSound(const std::function<void(TAdDialog*)>& script)
{
    runSound([] { EditNoticeCommand(kSound); }, script);
}

QPushButton* optionButton(TAdDialog* d)
{
    return d->findChild<QPushButton*>("btOptionChange");
}

// The names the check list shows, and those of them that are ticked.
QStringList listed(TSoundOptionsFrm* o, bool tickedOnly = false)
{
    QStringList r;
    for (int i = 0; i < o->lbSoundOptions->count(); ++i)
        if (!tickedOnly || o->lbSoundOptions->item(i)->checkState() == Qt::Checked)
            r << o->lbSoundOptions->item(i)->text();
    return r;
}

// Clicks the item's box, as the user does.
void tick(TSoundOptionsFrm* o, const QString& name)
{
    const auto found = o->lbSoundOptions->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    found[0]->setCheckState(found[0]->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Picks the options through "Добавить" beside them: exactly these names end
// up ticked, then the options dialog's "Добавить" (or "Отмена").
void chooseOptions(TAdDialog* d, const QStringList& names, bool add = true)
{
    optionsScript = [&](TSoundOptionsFrm* o) {
        for (const QString& n : listed(o))
            if (names.contains(n) != listed(o, true).contains(n))
                tick(o, n);
        (add ? o->SaveBtn : o->CancelBtn)->click();
    };
    ASSERT_TRUE(optionButton(d)->isEnabled());
    optionButton(d)->click();
    optionsScript = nullptr;
}

// The fields of a car-audio ad that pass the checks (the contacts come from the settings).
void fillAd(TAdDialog* d, const char* model)
{
    fillIn(d, {{"cbType", "головное устройство"}, {"cbClass", "2 DIN"}, {"cbSize", "1 DIN"},
                  {"cbProducer", "PIONEER"}, {"fModel", model}, {"cb_use_new", ""}, {"rb_present", ""}});
}

void rememberContacts()
{
    InfoSave("CONTACTS_SOUND", "NCL_MAINCONTACT", "Пётр");
    InfoSave("CONTACTS_SOUND", "NCL_COMPANY", "0");
    InfoSave("CONTACTS_SOUND", "NCL_PHONE", "+7 900 1");
}

// The option ids stored for the ad, in id order.
QString storedOptions(const DialogFixture& f, const QString& id)
{
    return f.folder.scalar("select ifnull(group_concat(id_s_sound_options, ','), '') from (select o.id_s_sound_options "
                           "from basesound_options o join basesound b on b.hash = o.hash_basesound where b.id = "
        + id + " order by o.id_s_sound_options)");
}

int optionRows(const DialogFixture& f)
{
    return f.folder.scalar("select count(*) from basesound_options").toInt();
}

const QString kContacts = "maincontact|contact_company|contact_phone|contact_email|contact_skype|contact_icq|contact_web|contact";
const QString kContactValues = "\"Пётр\"|0|\"+7 900 1\"|\"\"|\"\"|\"\"|\"\"|\"\"";

} // namespace

TEST(SoundDialog, TwoAddsInARowStoreTheirColumnsAndOptions)
{
    DialogFixture f;
    rememberContacts();
    InfoSave("COMMON", "LAST_TOWN", "Находка");
    int nakhodka = -2;
    addAd([&](TAdDialog* d) {
        nakhodka = d->combo("cbPlace")->findText("Находка");
        ASSERT_EQ(d->objectName(), "FrmSound");
        EXPECT_EQ(d->windowTitle(), "Добавление объявления \"Автозвук\"");
        EXPECT_EQ(d->saveButton()->text(), "Добавить");
        EXPECT_TRUE(d->resetButton()->isVisible());
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");
        EXPECT_EQ(d->combo("cbPlace")->currentText(), "Находка");
        EXPECT_EQ(d->combo("cbShMarka")->currentText(), "<не штатная>");
        EXPECT_EQ(d->combo("cbProducer")->currentText(), "<Нет в списке>");
        EXPECT_EQ(d->combo("cbTypeCurrency")->currentText(), "руб.");
        // The first type of the list brings its classes.
        EXPECT_EQ(d->combo("cbType")->currentText(), "акустика");
        EXPECT_EQ(d->combo("cbClass")->currentText(), "<не имеет значения>");
        EXPECT_EQ(d->combo("cbClass")->count(), 3);

        fillAd(d, "KDC-300");
        pick(d, "cbPlace", "Уссурийск");
        type(d, "fPricein", "1.5");
        chooseOptions(d, {"USB", "CD"});
        EXPECT_EQ(d->edit("fOptions")->text(), "CD / USB");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString() << f.boxes.texts().join("; ").toStdString();
        EXPECT_EQ(d->lastNames(), "id_s_typecurrency|id_s_sound_type|id_s_sound_class|id_s_sound_size|id_s_town|"
                                  "id_a_firms|id_s_firms|model|pricein|use_|id_s_presence|video_url|" + kContacts
                                      + "|id_user|saled|LOCAL_PARAM|LOCAL_VALUE");
        EXPECT_EQ(d->lastValues(), "\"1\"|\"1\"|\"2\"|\"1\"|\"3\"|\"0\"|\"18\"|\"KDC-300\"|\"1,5\"|\"0\"|\"1\"|\"\"|"
                + kContactValues + "|\"D1U1\"|\"0\"|\"add\"|\"0\"");

        // Still open and reset: the type and its class stay, the options
        // and the typed fields go, the town is the last one of the others.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->combo("cbType")->currentText(), "головное устройство");
        EXPECT_EQ(d->combo("cbClass")->currentText(), "2 DIN");
        EXPECT_EQ(d->combo("cbSize")->currentText(), "<не имеет значения>");
        EXPECT_EQ(d->combo("cbProducer")->currentText(), "<Нет в списке>");
        EXPECT_EQ(d->combo("cbPlace")->currentText(), "Находка");
        EXPECT_EQ(d->edit("fOptions")->text(), "");
        EXPECT_TRUE(optionButton(d)->isEnabled());
        EXPECT_EQ(d->edit("fModel")->text(), "");
        EXPECT_EQ(d->edit("fPricein")->text(), "0");
        EXPECT_TRUE(d->box("cb_use_new")->isChecked());
        EXPECT_FALSE(d->box("rb_present")->isChecked());
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");

        // A model with the inch sign, another type without options picked.
        fillIn(d, {{"cbType", "акустика"}, {"cbSize", "16 см"}, {"cbShMarka", "MAZDA"}, {"fModel", "6,5\" KFC"},
                      {"fORIGCODE", "A-17"}, {"cb_use_use", ""}, {"rb_byorder", ""}, {"fNOTE", "пара\nновые"}});
        f.chooser.files = {f.picture("a.jpg")};
        d->findChild<QPushButton*>("ReView_1")->click();
        d->findChild<QLineEdit*>("fVideo")->setText("youtu.be/q");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_EQ(d->lastNames(), "id_s_typecurrency|id_s_sound_type|id_s_sound_class|id_s_sound_size|id_s_town|"
                                  "id_a_firms|id_s_firms|origcode|model|pricein|use_|id_s_presence|note|video_url|photo|"
                + kContacts + "|id_user|saled|LOCAL_PARAM|LOCAL_VALUE");
        EXPECT_EQ(d->lastValues(), "\"1\"|\"2\"|\"0\"|\"5\"|\"2\"|\"4\"|\"0\"|\"A-17\"|\"6,5\"\" KFC\"|\"0\"|\"1\"|\"2\"|"
                                   "\"пара\r\nновые\"|\"youtu.be/q\"|\"sound000000000000001.jpg\"|" + kContactValues + "|\"D1U1\"|\"0\"|\"add\"|\"0\"");
        EXPECT_TRUE(d->isVisible());
    });
    ASSERT_EQ(f.adCount(kSound), 2);
    const QString second = f.lastId(kSound);
    const QString first = f.folder.scalar("select min(id) from basesound");
    EXPECT_EQ(storedOptions(f, first), "1,3");
    EXPECT_EQ(storedOptions(f, second), "");
    EXPECT_EQ(optionRows(f), 2);
    EXPECT_EQ(f.value(kSound, second, "model"), "6,5\" KFC");
    EXPECT_EQ(InfoGet("CONTACTS_sound", "NCL_PHONE", "-"), "+7 900 1");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "Snd_Typ", "-"), "0");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "Snd_CURR", "-"), "0");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "Snd_COND", "-"), "1");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "snd_town", "-"), QString::number(nakhodka));
    EXPECT_EQ(InfoGet("COMMON", "LAST_TOWN", "-"), "Находка");
}

// What the reset puts back from the settings, also for values that are no
// number or name no item.
TEST(SoundDialog, TheResetTakesTheRememberedChoices)
{
    struct Case {
        const char* cond;
        const char* typeIndex;
        const char* currencyIndex;
        bool isNew, isUsed;
        const char* type;
        const char* currency;
    };
    const Case cases[] = {
        {" ", "1", "1", false, false, "головное устройство", "USD"},
        {"0", "3", "0", true, false, "усилитель", "руб."},
        {"1", "x", "9", false, true, "акустика", "руб."},
        {"2", "", "y", false, false, "акустика", "руб."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cond) + "/" + c.typeIndex + "/" + c.currencyIndex);
        DialogFixture f;
        InfoSave("DEFAULT_DATA", "Snd_COND", c.cond);
        InfoSave("DEFAULT_DATA", "Snd_Typ", c.typeIndex);
        InfoSave("DEFAULT_DATA", "Snd_CURR", c.currencyIndex);
        addAd([&](TAdDialog* d) {
            EXPECT_EQ(d->box("cb_use_new")->isChecked(), c.isNew);
            EXPECT_EQ(d->box("cb_use_use")->isChecked(), c.isUsed);
            EXPECT_EQ(d->combo("cbType")->currentText(), c.type);
            EXPECT_EQ(d->combo("cbTypeCurrency")->currentText(), c.currency);
            EXPECT_EQ(d->combo("cbClass")->currentText(), "<не имеет значения>");

            // "Очистить форму" puts them back and takes the marks away.
            type(d, "fModel", "X");
            pick(d, "cbType", "сабвуфер");
            EXPECT_FALSE(d->SaveClick());
            EXPECT_NE(failures(d), "");
            d->resetButton()->click();
            EXPECT_EQ(failures(d), "");
            EXPECT_EQ(d->edit("fModel")->text(), "");
            EXPECT_EQ(d->combo("cbType")->currentText(), c.type);
            EXPECT_EQ(d->box("cb_use_new")->isChecked(), c.isNew);
        });
    }
}

// The classes, sizes and options follow the type; options of another type
// wait unseen and are not stored.
TEST(SoundDialog, TheTypeDecidesClassesSizesAndOptions)
{
    struct Case {
        const char* type;
        QStringList classes;
        QStringList sizes;
        bool listsEnabled;
        QStringList options;
    };
    const QString any = "<не имеет значения>";
    const Case cases[] = {
        {"головное устройство", {any, "1 DIN", "2 DIN"}, {any, "1 DIN", "2 DIN"}, true,
            {"CD", "MP3", "USB", "Bluetooth", "пульт ДУ"}},
        {"сабвуфер", {any, "пассивный", "активный"}, {any, "25 см", "30 см"}, true, {"в корпусе", "фазоинвертор"}},
        {"прочее", {"<нет значений>"}, {"<нет значений>"}, false, {}},
    };
    DialogFixture f;
    rememberContacts();
    f.folder.sql("INSERT INTO s_sound_type (id, name) VALUES (5, 'прочее')");
    LoadHandbooks();
    ASSERT_EQ(f.boxes.shown.size(), 0) << f.boxes.texts().join("; ").toStdString();
    const auto items = [](QComboBox* b) {
        QStringList r;
        for (int i = 0; i < b->count(); ++i)
            r << b->itemText(i);
        return r;
    };
    addAd([&](TAdDialog* d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.type);
            pick(d, "cbType", c.type);
            EXPECT_EQ(items(d->combo("cbClass")), c.classes);
            EXPECT_EQ(items(d->combo("cbSize")), c.sizes);
            EXPECT_EQ(d->combo("cbClass")->currentIndex(), 0);
            EXPECT_EQ(d->combo("cbClass")->isEnabled(), c.listsEnabled);
            EXPECT_EQ(d->combo("cbSize")->isEnabled(), c.listsEnabled);
            EXPECT_EQ(optionButton(d)->isEnabled(), !c.options.isEmpty());
            EXPECT_EQ(listed(SoundOptionsFrm), c.options);
        }

        // Options of one type are kept while another is picked.
        fillAd(d, "KDC-300");
        chooseOptions(d, {"CD", "MP3"});
        EXPECT_EQ(d->edit("fOptions")->text(), "CD / MP3");
        pick(d, "cbType", "акустика");
        EXPECT_EQ(d->edit("fOptions")->text(), "");
        pick(d, "cbType", "головное устройство");
        EXPECT_EQ(d->edit("fOptions")->text(), "CD / MP3");
        // A type without classes and sizes stores 0 for them, and no option.
        pick(d, "cbType", "прочее");
        EXPECT_EQ(d->edit("fOptions")->text(), "");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    const QString id = f.lastId(kSound);
    EXPECT_EQ(f.value(kSound, id, "id_s_sound_type || '/' || id_s_sound_class || '/' || id_s_sound_size"), "5/0/0");
    EXPECT_EQ(optionRows(f), 0);
}

// The options dialog: its memo follows every click, "Отмена" keeps the
// choice as it was, "Добавить" replaces it.
TEST(SoundDialog, TheOptionsDialogCancelsOrAdds)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        pick(d, "cbType", "головное устройство");
        QStringList memo;
        optionsScript = [&](TSoundOptionsFrm* o) {
            EXPECT_EQ(o->windowTitle(), "Автозвук - Опции");
            EXPECT_EQ(o->ChapterName1->text(), "\"головное устройство\"");
            EXPECT_EQ(listed(o, true), QStringList());
            for (const char* name : {"USB", "CD", "USB", "Bluetooth"}) {
                tick(o, name);
                memo << o->fSoundOptions->toPlainText();
            }
            o->CancelBtn->click();
        };
        optionButton(d)->click();
        EXPECT_EQ(memo, QStringList({"USB", "CD / USB", "CD", "CD / Bluetooth"}));
        EXPECT_EQ(d->edit("fOptions")->text(), "");

        chooseOptions(d, {"MP3", "пульт ДУ"});
        EXPECT_EQ(d->edit("fOptions")->text(), "MP3 / пульт ДУ");
        optionsScript = [&](TSoundOptionsFrm* o) {
            EXPECT_EQ(listed(o, true), QStringList({"MP3", "пульт ДУ"}));
            EXPECT_EQ(o->fSoundOptions->toPlainText(), "MP3 / пульт ДУ");
            tick(o, "MP3");
            o->CancelBtn->click();
        };
        optionButton(d)->click();
        EXPECT_EQ(d->edit("fOptions")->text(), "MP3 / пульт ДУ");
        chooseOptions(d, {"CD"});
        EXPECT_EQ(d->edit("fOptions")->text(), "CD");

        fillAd(d, "KDC-300");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(storedOptions(f, f.lastId(kSound)), "1");
}

// Add, edit, save unchanged: the row and its options stay as they were, but
// for the save's stamps; a town sharing its name with another keeps its own
// id. Then the options are changed, and dropped with their type.
TEST(SoundDialog, AnEditShowsAndRewritesTheOptions)
{
    DialogFixture f;
    rememberContacts();
    f.folder.sql("INSERT INTO s_town (id, name) VALUES (11, 'Находка')");
    LoadHandbooks();
    addAd([&](TAdDialog* d) {
        fillAd(d, "KDC-300");
        fillIn(d, {{"cbShMarka", "TOYOTA"}, {"cbTypeCurrency", "USD"}, {"fPricein", "1500"}, {"fORIGCODE", "A-17"},
                      {"fNOTE", "новый\nв коробке"}, {"rb_ontheway", ""}});
        QComboBox* town = d->combo("cbPlace");
        town->setCurrentIndex(IndexOfListId(town, "11"));
        ASSERT_EQ(town->currentText(), "Находка");
        chooseOptions(d, {"CD", "USB"});
        f.chooser.files = {f.picture("a.jpg")};
        d->findChild<QPushButton*>("ReView_1")->click();
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    const QString id = f.lastId(kSound);
    ASSERT_EQ(f.value(kSound, id, "id_s_town"), "11");
    ASSERT_EQ(f.value(kSound, id, "photo"), "sound000000000000001.jpg");
    ASSERT_EQ(storedOptions(f, id), "1,3");
    f.select(kSound, id);
    const QStringList before = f.row(kSound, id, {"datein", "l_vxuser"});

    editSound([&](TAdDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Редактирование объявления \"Автозвук\"");
        EXPECT_EQ(d->saveButton()->text(), "Сохранить");
        EXPECT_FALSE(d->resetButton()->isVisible());
        EXPECT_EQ(d->edit("fOptions")->text(), "CD / USB");
        EXPECT_EQ(d->combo("cbClass")->currentText(), "2 DIN");
        optionsScript = [&](TSoundOptionsFrm* o) {
            EXPECT_EQ(listed(o, true), QStringList({"CD", "USB"}));
            o->CancelBtn->click();
        };
        optionButton(d)->click();
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(f.row(kSound, id, {"datein", "l_vxuser"}), before);
    EXPECT_EQ(storedOptions(f, id), "1,3");

    f.select(kSound, id);
    editSound([&](TAdDialog* d) {
        chooseOptions(d, {"MP3"});
        d->edit("fModel")->clear();
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(storedOptions(f, id), "2");
    EXPECT_EQ(f.value(kSound, id, "ifnull(model, '<null>')"), "");

    // An option the reference no longer has is not shown and goes with the next save.
    f.folder.sql("DELETE FROM s_sound_options WHERE id = 2");
    f.select(kSound, id);
    editSound([&](TAdDialog* d) {
        EXPECT_EQ(d->edit("fOptions")->text(), "");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(storedOptions(f, id), "");

    f.select(kSound, id);
    editSound([&](TAdDialog* d) {
        chooseOptions(d, {"Bluetooth"});
        pick(d, "cbType", "усилитель");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(storedOptions(f, id), "");
    EXPECT_EQ(optionRows(f), 0);
}

// A stored id that no item holds, or that is no number: the lists with a
// first item show it, the town and the currency show nothing and are asked for.
TEST(SoundDialog, AnEditOfIdsTheListsDoNotHold)
{
    DialogFixture f;
    f.folder.sql("INSERT INTO basesound (id_a_firms, id_s_firms, id_s_sound_type, id_s_sound_class, id_s_sound_size, "
                 "id_s_town, id_s_typecurrency, id_s_presence, use_, model, maincontact, contact_company, contact_phone, "
                 "id_user, local_param, local_value, saled, hash) VALUES ('x', 999, 2, 99, 'abc', 999, 'z', 1, '1', 'A', "
                 "'Пётр', '0', '123', 'D1U1', 'add', '0', '0', 'H1')");
    const QString id = f.lastId(kSound);
    f.select(kSound, id);
    editSound([&](TAdDialog* d) {
        EXPECT_EQ(d->combo("cbShMarka")->currentText(), "<не штатная>");
        EXPECT_EQ(d->combo("cbProducer")->currentText(), "<Нет в списке>");
        EXPECT_EQ(d->combo("cbType")->currentText(), "акустика");
        EXPECT_EQ(d->combo("cbClass")->currentText(), "<не имеет значения>");
        EXPECT_EQ(d->combo("cbSize")->currentText(), "<не имеет значения>");
        EXPECT_EQ(d->combo("cbPlace")->currentIndex(), -1);
        EXPECT_EQ(d->combo("cbTypeCurrency")->currentIndex(), -1);
        EXPECT_TRUE(d->box("cb_use_use")->isChecked());
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "cbPlace"), "поле не заполнено");
        EXPECT_EQ(messageOf(d, "cbTypeCurrency"), "поле не заполнено");
        fillIn(d, {{"cbPlace", "Артем"}, {"cbTypeCurrency", "EUR"}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(kSound, id, "id_a_firms || '/' || id_s_firms || '/' || id_s_sound_class || '/' || id_s_sound_size "
                                  "|| '/' || id_s_town || '/' || id_s_typecurrency"),
        "0/0/0/0/4/3");
}

// A store that is refused or fails keeps the dialog open with everything
// typed, the options included, and leaves no option row behind.
TEST(SoundDialog, ARefusedAddLeavesNoOptionRow)
{
    struct Case {
        const char* name;
        const char* refusal; // SQL; empty: the user may not add ads
        const char* lift;
        bool remembered; // the settings were written on the way
    };
    const Case cases[] = {
        {"no right to add", "", "", false},
        {"an option row refused",
            "CREATE TRIGGER refuse BEFORE INSERT ON basesound_options BEGIN SELECT RAISE(ABORT, 'refused'); END",
            "DROP TRIGGER refuse", true},
        {"the ad refused", "CREATE TRIGGER refuse BEFORE INSERT ON basesound BEGIN SELECT RAISE(ABORT, 'refused'); END",
            "DROP TRIGGER refuse", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        rememberContacts();
        addAd([&](TAdDialog* d) {
            fillAd(d, "KDC-300");
            chooseOptions(d, {"CD", "Bluetooth"});
            if (*c.refusal)
                f.folder.sql(c.refusal);
            else
                CurUserId = "2";
            f.boxes.shown.clear();
            EXPECT_FALSE(d->SaveClick());
            EXPECT_EQ(f.boxes.shown.size(), 1);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(f.adCount(kSound), 0);
            EXPECT_EQ(optionRows(f), 0);
            EXPECT_EQ(d->edit("fModel")->text(), "KDC-300");
            EXPECT_EQ(d->edit("fOptions")->text(), "CD / Bluetooth");
            EXPECT_EQ(InfoGet("DEFAULT_DATA", "Snd_Typ", "-") != "-", c.remembered);

            if (*c.lift)
                f.folder.sql(c.lift);
            CurUserId = "1";
            ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        });
        EXPECT_EQ(f.adCount(kSound), 1);
        EXPECT_EQ(storedOptions(f, f.lastId(kSound)), "1,4");
    }
}

// An edit save that is refused or fails changes neither the ad nor its options.
TEST(SoundDialog, ARefusedEditKeepsTheAdAndItsOptions)
{
    struct Case {
        const char* name;
        const char* refusal; // SQL; empty: the user may not edit ads
    };
    const Case cases[] = {
        {"no right to edit", ""},
        {"an option row refused",
            "CREATE TRIGGER refuse BEFORE INSERT ON basesound_options BEGIN SELECT RAISE(ABORT, 'refused'); END"},
        {"the old options kept",
            "CREATE TRIGGER refuse BEFORE DELETE ON basesound_options BEGIN SELECT RAISE(ABORT, 'refused'); END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        rememberContacts();
        addAd([&](TAdDialog* d) {
            fillAd(d, "KDC-300");
            chooseOptions(d, {"CD", "USB"});
            ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        });
        const QString id = f.lastId(kSound);
        f.select(kSound, id);
        editSound([&](TAdDialog* d) {
            type(d, "fModel", "KDC-400");
            chooseOptions(d, {"MP3"});
            if (*c.refusal)
                f.folder.sql(c.refusal);
            else
                CurUserId = "2";
            f.boxes.shown.clear();
            EXPECT_FALSE(d->SaveClick());
            CurUserId = "1";
            EXPECT_EQ(f.boxes.shown.size(), 1);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->edit("fModel")->text(), "KDC-400");
            EXPECT_EQ(d->edit("fOptions")->text(), "MP3");
        });
        EXPECT_EQ(f.value(kSound, id, "model"), "KDC-300");
        EXPECT_EQ(storedOptions(f, id), "1,3");
    }
}

// The lists as the loader leaves them: first items without an id, nothing
// picked where the reset picks, the hidden condition list filled; no
// loading error.
TEST(SoundDialog, TheListsAfterLoading)
{
    DialogFixture f;
    LoadHandbooks();
    EXPECT_EQ(f.boxes.texts(), QStringList());
    TAdDialog* d = FrmSound;
    ASSERT_TRUE(d);
    struct Case {
        const char* list;
        const char* first;
        int count;
        int current;
    };
    const Case cases[] = {
        {"cbShMarka", "<не штатная>",
            f.folder.scalar("select count(*) + 1 from s_firms where type_of_firm like '%_auto_%'").toInt(), -1},
        {"cbProducer", "<Нет в списке>",
            f.folder.scalar("select count(*) + 1 from s_firms where type_of_firm like '%_sound_%'").toInt(), -1},
        {"cbType", "акустика", 4, -1},
        {"cbPlace", "Артем", f.folder.scalar("select count(*) from s_town").toInt(), -1},
        {"cbTypeCurrency", "руб.", 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        QComboBox* b = d->combo(c.list);
        EXPECT_EQ(b->itemText(0), c.first);
        EXPECT_EQ(b->count(), c.count);
        EXPECT_EQ(b->currentIndex(), c.current);
        EXPECT_EQ(ComboSelectedId(b), 0);
    }
    for (QComboBox* b : {d->combo("cbShMarka"), d->combo("cbProducer")}) {
        b->setCurrentIndex(0);
        EXPECT_EQ(ComboSelectedId(b), 0);
    }
    QComboBox* condition = d->combo("cbCondition");
    ASSERT_LT(1, NTCBValueLists.size());
    ASSERT_EQ(condition->count(), NTCBValueLists[1].size());
    for (int i = 0; i < condition->count(); ++i)
        EXPECT_EQ(condition->itemText(i), NTCBValueLists[1][i].ListValues);
    EXPECT_TRUE(condition->isHidden());
}

// The ad stored through the dialog goes out through the gate with exactly its options.
TEST(SoundDialog, TheSentAdCarriesItsOptions)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        fillAd(d, "KDC-300");
        chooseOptions(d, {"Bluetooth", "CD"});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        fillAd(d, "KDC-400");
        chooseOptions(d, {"MP3"});
        pick(d, "cbType", "акустика"); // its options stay behind
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    TestGate gate;
    ASSERT_TRUE(gate.running());
    gate.pointSettingsHere();
    struct EndReceiver : QObject {
        int ends = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::Type(TSendEndEvent::EventType)) {
                ++ends;
                return true;
            }
            return QObject::event(e);
        }
    } receiver;
    QTableWidget processGrid, statusGrid;
    TSendSummary summary(&processGrid);
    TMessagesList list(&statusGrid);
    TSendNotice t;
    t.BillingForm = &receiver;
    t.DoWriteToLog = false;
    t.SendSummary = &summary;
    t.MessagesList = &list;
    t.VersionName = "VO 3.2.8";
    t.VersionInfo = "01.02.25";
    t.Lang = "RU";
    t.UserName = "Иван";
    t.Lname = "Петров";
    t.ProgramId = "D1U1";
    t.SqliteDBInt = &f.dm.DB1;
    t.NoPartsUrl = gate.noticeUrl();
    t.Resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.ends > 0; }, 60000));
    t.wait();
    QCoreApplication::processEvents();

    QStringList sent;
    for (const GateRequest& r : gate.requests("ad")) {
        QStringList options;
        for (const QByteArray& part : r.body.split('&'))
            if (part.startsWith("SOUND_OPTIONS_ID[]="))
                options << QString::fromLatin1(part.mid(19));
        QString model;
        for (const QByteArray& part : r.body.split('&'))
            if (part.startsWith("MODEL="))
                model = QString::fromLatin1(QByteArray::fromPercentEncoding(part.mid(6)));
        sent << model + ":" + options.join(",");
    }
    EXPECT_EQ(sent, QStringList({"KDC-300:1,4", "KDC-400:"}));
}

TEST(SoundDialog, PagesOfBothModesAndTheOptions)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "sound_add");
        EXPECT_GE(optionButton(d)->width(), optionButton(d)->sizeHint().width());
        fillAd(d, "KDC-300");
        optionsScript = [&](TSoundOptionsFrm* o) {
            layout::skinned(*o);
            tick(o, "CD");
            tick(o, "пульт ДУ");
            QCoreApplication::processEvents();
            // Two columns: the second item stands beside the first.
            const QRect first = o->lbSoundOptions->visualItemRect(o->lbSoundOptions->item(0));
            const QRect second = o->lbSoundOptions->visualItemRect(o->lbSoundOptions->item(1));
            EXPECT_EQ(first.top(), second.top());
            EXPECT_LT(first.right(), second.left());
            for (QWidget* w : {static_cast<QWidget*>(o->SaveBtn), static_cast<QWidget*>(o->CancelBtn)})
                EXPECT_GE(w->width(), w->sizeHint().width());
            layout::shoot(*o, "sound_options");
            o->SaveBtn->click();
        };
        optionButton(d)->click();
        optionsScript = nullptr;
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    f.select(kSound, f.lastId(kSound));
    editSound([&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "sound_edit");
    });
}

// Enter in a field saves once (also in the shown options); Esc hides a shown
// price preview first, and cancels with the next press.
TEST(SoundDialog, EnterSavesOnceAndEscHidesThePreviewFirst)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        fillAd(d, "KDC-300");
        QTest::keyClick(d->edit("fModel"), Qt::Key_Return);
        EXPECT_EQ(f.adCount(kSound), 1);
        fillAd(d, "KDC-400");
        QTest::keyClick(d->edit("fOptions"), Qt::Key_Return);
        EXPECT_EQ(f.adCount(kSound), 2);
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
    EXPECT_EQ(f.adCount(kSound), 2);
}

// Enter stores and Esc cancels only from the order code, the model, the
// options, the price and the first photo row's browse button. The lists, the
// note and the contacts take neither key: a half-typed ad is neither stored
// (and the form reset) nor lost.
TEST(SoundDialog, EnterAndEscPerField)
{
    DialogFixture f;
    rememberContacts();
    const QStringList acting {"fORIGCODE", "fModel", "fOptions", "fPricein", "ReView_1"};
    const QStringList fields = acting
        + QStringList {"cbShMarka", "cbProducer", "cbType", "cbClass", "cbSize", "cbPlace", "cbTypeCurrency", "fNOTE",
            "edtnew_maincontact", "edtnew_contact_phone", "edtnew_contact_email", "edtnew_contact_web",
            "edtnew_contact_icq", "edtnew_contact_skype", "memnew_contact"};
    const QString table = enterEscTable(addAd, [](TAdDialog* d) { fillAd(d, "KDC-300"); },
        [&] { return f.adCount(kSound); }, fields);
    // The browse button takes its own Enter (it asks for pictures); Esc there cancels.
    const QString expected = enterEscActingIn(fields, acting)
                                 .replace("ReView_1 Enter: stored, open", "ReView_1 Enter: not stored, open");
    EXPECT_EQ(table.toStdString(), expected.toStdString());
}

// The options dialog's buttons take their own Enter and Space: "Добавить"
// makes the ticked options (none here) the chosen list and closes, "Отмена"
// closes and leaves the list as it was.
TEST(SoundOptionsDialog, KeysOnItsButtons)
{
    std::unique_ptr<TSoundOptionsFrm> w;
    TSoundOptionList chosen;
    const KeyWindow window{
        [&]() -> QWidget* {
            chosen = {TSoundOption{1, QStringLiteral("Bluetooth"), true, 1}};
            w = std::make_unique<TSoundOptionsFrm>();
            w->setChosen(&chosen);
            w->open();
            return w.get();
        },
        [&] {
            QStringList done;
            if (chosen.isEmpty())
                done << "added";
            if (!w->isVisible())
                done << "closed";
            return done;
        },
        [&] { w.reset(); },
        {},
    };
    ExpectButtonsTakeTheirKeys(window, {{"SaveBtn", {"added", "closed"}}, {"CancelBtn", {"closed"}}});
}
