// The dialog of the parts for special vehicles: one window that adds ads one
// after another or edits the selected one; the part's name is picked from the
// names the section's ads use or typed in a row that opens under the list.
#include "DialogChecks.h"

#include "adforms/parts/FormPartsSpec.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "sections/SData2.h"

using namespace vx;
using namespace vxtest;

namespace {

constexpr int kParts = 12;

const QString kContacts =
    "maincontact|contact_company|contact_phone|contact_email|contact_skype|contact_icq|contact_web|contact";
const QString kContactValues = "\"Пётр\"|0|\"+7 900 1\"|\"\"|\"\"|\"\"|\"\"|\"\"";
// Every column an add stores, whatever is empty.
const QString kAddNames = "name|id_s_firms|mark|use_|id_s_presence|ayear|oem|id_s_town|id_s_pos_RL|id_s_pos_FR|"
                          "id_s_pos_UL|id_s_compl|pricein|id_s_typecurrency|note|video_url|"
    + kContacts + "|id_user|SALED|LOCAL_PARAM|LOCAL_VALUE";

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
    AddNoticeCommand(kParts);
}

void rememberContacts()
{
    InfoSave("CONTACTS_POWERPARTS", "NCL_MAINCONTACT", "Пётр");
    InfoSave("CONTACTS_POWERPARTS", "NCL_COMPANY", "0");
    InfoSave("CONTACTS_POWERPARTS", "NCL_PHONE", "+7 900 1");
}

QStringList items(QComboBox* list)
{
    QStringList r;
    for (int i = 0; i < list->count(); ++i)
        r << list->itemText(i);
    return r;
}

QLineEdit* video(TAdDialog* d) { return d->findChild<QLineEdit*>("fVideo"); }

// The least ad that passes the checks (the contacts come from the settings).
void fillLeast(TAdDialog* d, const char* newName)
{
    if (d->combo("cbPartName")->currentIndex() != 0)
        pick(d, "cbPartName", "<Нет в списке>");
    fillIn(d, {{"fPartName", newName}, {"cb_use_new", ""}, {"rb_present", ""}, {"cbYear", "2010"}, {"fPricein", "500"}});
}

// Puts an ad into the table as another program would; its id.
QString insertAd(DialogFixture& f, const QString& name, const QString& more = {}, const QString& moreValues = {})
{
    f.folder.sql(QString("INSERT INTO basepowerparts (name, id_s_firms, id_s_town, id_s_pos_RL, id_s_pos_FR, id_s_pos_UL, "
                         "id_s_compl, id_s_typecurrency, id_s_presence, use_, ayear, pricein, maincontact, "
                         "contact_company, contact_phone, id_user, local_param, local_value, saled%1) "
                         "VALUES ('%2', 11, 2, 2, 3, 2, 3, 2, 2, '1', 2001, 900, 'Пётр', '0', '123', 'D1U1', 'add', '0', "
                         "'0'%3)")
                     .arg(more, name, moreValues));
    return f.lastId(kParts);
}

// Enters the control as Tab does (an edit part's text selected, so that the
// keys typed next replace it).
void enterByTab(TAdDialog* d, QWidget* w)
{
    d->activateWindow(); // the focus goes to the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));
    w->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(w->hasFocus());
}

} // namespace

// Two ads in a row: every column is stored, empty ones too; the dialog stays
// open, resets to the first town and currency (whatever the settings
// remember), keeps the contacts and the video link, and offers the name just
// stored, picked, for the next ad.
TEST(PartsSpecDialog, TwoAddsInARowStoreEveryColumnAndOfferTheNewName)
{
    DialogFixture f;
    rememberContacts();
    InfoSave("COMMON", "LAST_TOWN", "Москва");
    InfoSave("DEFAULT_DATA", "PwP_CURR", "2");
    addAd([&](TAdDialog* d) {
        ASSERT_EQ(d->objectName(), "FrmPartsSpec");
        EXPECT_EQ(d->windowTitle(), "Добавление объявления \"Запчасти для спецтехники\"");
        EXPECT_EQ(d->saveButton()->text(), "Добавить");
        EXPECT_TRUE(d->resetButton()->isVisible());
        // An empty section: only "<Нет в списке>", the new-name row open.
        EXPECT_EQ(items(d->combo("cbPartName")), QStringList {"<Нет в списке>"});
        EXPECT_TRUE(d->edit("fPartName")->isVisible());
        EXPECT_EQ(d->combo("CBTown")->currentText(), "Артем");
        EXPECT_EQ(d->combo("fCurrType")->currentText(), "руб.");
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");

        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "fPartName"), "обязательно для заполнения");

        fillIn(d, {{"fPartName", "Гидромотор"}, {"cbProducer", "KOMATSU"}, {"fMarka", "PC200"}, {"cbYear", "2010"},
                      {"fOEM", "708-2L"}, {"cb_use_new", ""}, {"rb_byorder", ""}, {"cbPosRL", "право"},
                      {"cbPosFR", "перед"}, {"cbPosUD", "низ"}, {"cbCompl", "неполная"}, {"CBTown", "Находка"},
                      {"fPricein", "15000"}, {"fCurrType", "USD"}, {"fNOTE", "с гарантией\nбез пробега"}});
        video(d)->setText("http://v.example/1");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_EQ(d->lastNames(), kAddNames);
        EXPECT_EQ(d->lastValues(), "\"Гидромотор\"|\"11\"|\"PC200\"|\"0\"|\"2\"|\"2010\"|\"708-2L\"|\"2\"|\"2\"|\"2\"|"
                                   "\"3\"|\"2\"|\"15000\"|\"2\"|\"с гарантией\r\nбез пробега\"|\"http://v.example/1\"|"
                + kContactValues + "|\"D1U1\"|\"0\"|\"add\"|\"0\"");

        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(items(d->combo("cbPartName")), (QStringList {"<Нет в списке>", "Гидромотор"}));
        EXPECT_EQ(d->combo("cbPartName")->currentText(), "Гидромотор");
        EXPECT_FALSE(d->edit("fPartName")->isVisible());
        EXPECT_EQ(d->combo("cbProducer")->currentText(), "HITACHI");
        EXPECT_EQ(d->combo("CBTown")->currentText(), "Артем");
        EXPECT_EQ(d->combo("fCurrType")->currentText(), "руб.");
        EXPECT_EQ(d->edit("fPricein")->text(), "0");
        EXPECT_TRUE(d->edit("fMarka")->text().isEmpty());
        EXPECT_FALSE(d->box("cb_use_new")->isChecked());
        EXPECT_FALSE(d->box("rb_byorder")->isChecked());
        EXPECT_EQ(video(d)->text(), "http://v.example/1");
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");

        // The second ad takes the offered name and leaves mark, code and note empty.
        fillIn(d, {{"cb_use_use", ""}, {"rb_present", ""}, {"cbYear", "1999"}, {"fPricein", "700"}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_EQ(d->lastNames(), kAddNames);
        EXPECT_EQ(d->lastValues(), "\"Гидромотор\"|\"12\"|\"\"|\"1\"|\"1\"|\"1999\"|\"\"|\"4\"|\"1\"|\"1\"|\"1\"|\"1\"|"
                                   "\"700\"|\"1\"|\"\"|\"http://v.example/1\"|"
                + kContactValues + "|\"D1U1\"|\"0\"|\"add\"|\"0\"");
        EXPECT_EQ(items(d->combo("cbPartName")), (QStringList {"<Нет в списке>", "Гидромотор"}));
    });
    EXPECT_EQ(f.adCount(kParts), 2);
    EXPECT_EQ(f.folder.scalar("select group_concat(name || '/' || mark || '/' || oem || '/' || note, ';') "
                              "from basepowerparts"),
        "Гидромотор/PC200/708-2L/с гарантией\r\nбез пробега;Гидромотор///");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "PwP_PartName", "-"), "Гидромотор");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "PwP_CURR", "-"), "0");
    EXPECT_EQ(InfoGet("COMMON", "LAST_TOWN", "-"), "Артем");
    EXPECT_EQ(InfoGet("CONTACTS_powerparts", "NCL_PHONE", "-"), "+7 900 1");
}

// The names offered are those the section's ads use, decoded and each once.
// "<Нет в списке>" opens the new-name row under the list and moves the six
// controls below it down; another name closes it again, and the messages
// a failed check left there go.
TEST(PartsSpecDialog, TheNameListAndTheNewNameRow)
{
    DialogFixture f;
    rememberContacts();
    insertAd(f, "Фильтр");
    insertAd(f, "Насос");
    insertAd(f, StrToUnicode("Насос"));
    insertAd(f, "");
    f.folder.sql("UPDATE basepowerparts SET name = NULL WHERE name = ''");
    addAd([&](TAdDialog* d) {
        QComboBox* names = d->combo("cbPartName");
        EXPECT_EQ(items(names), (QStringList {"<Нет в списке>", "Насос", "Фильтр"}));
        EXPECT_EQ(names->currentIndex(), 0);

        QLineEdit* newName = d->edit("fPartName");
        const int top = names->y();
        const QStringList below {"cbProducer", "lblcbProducer", "fMarka", "lblfMarka", "cbYear", "lblcbYear", "fOEM",
            "lblfOEM", "cb_use_new", "lblcb_use_new", "cb_use_use"};
        QMap<QString, int> open;
        for (const QString& name : below)
            open[name] = d->control(name)->y();
        EXPECT_TRUE(newName->isVisible());
        EXPECT_TRUE(newName->isEnabled());
        EXPECT_TRUE(d->control("lbl_new_part_caption")->isVisible());
        EXPECT_EQ(newName->property("Tag").toInt(), 36);
        EXPECT_EQ(newName->y(), top + 36);
        EXPECT_EQ(open["cbProducer"], top + 72);

        uncheck(d, "cb_use_new");
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "fPartName"), "обязательно для заполнения");
        EXPECT_EQ(messageOf(d, "cb_use_new"), "Укажите один из вариантов");

        type(d, "fPartName", "Гидромотор");
        pick(d, "cbPartName", "Фильтр");
        EXPECT_FALSE(newName->isVisible());
        EXPECT_FALSE(newName->isEnabled());
        EXPECT_FALSE(d->control("lbl_new_part_caption")->isVisible());
        EXPECT_EQ(newName->property("Tag").toInt(), 0);
        for (const QString& name : below)
            EXPECT_EQ(d->control(name)->y(), open[name] - 36) << name.toStdString();
        EXPECT_EQ(messageOf(d, "fPartName"), "<none>");
        EXPECT_EQ(messageOf(d, "cb_use_new"), "<none>");

        // A picked name stores it, whatever the closed row still holds.
        fillIn(d, {{"cb_use_new", ""}, {"rb_present", ""}, {"fPricein", "500"}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_TRUE(d->lastValues().startsWith("\"Фильтр\"|"));

        pick(d, "cbPartName", "<Нет в списке>");
        EXPECT_TRUE(newName->isVisible());
        for (const QString& name : below)
            EXPECT_EQ(d->control(name)->y(), open[name]) << name.toStdString();
    });
}

// A letter typed into a list selects an item starting with it, as lists do;
// only the currency takes no key.
TEST(PartsSpecDialog, ListsSelectByATypedLetter)
{
    DialogFixture f;
    rememberContacts();
    insertAd(f, "Фильтр");
    insertAd(f, "Насос");
    addAd([&](TAdDialog* d) {
        for (const char* name : {"cbPartName", "cbProducer", "cbYear", "cbPosRL", "cbPosFR", "cbPosUD", "cbCompl", "CBTown"}) {
            SCOPED_TRACE(name);
            QComboBox* list = d->combo(name);
            ASSERT_TRUE(list);
            // The letter of the last item whose first letter is not the shown one's.
            const QString shown = list->currentText();
            QString letter;
            for (int i = list->count() - 1; i >= 0 && letter.isEmpty(); --i)
                if (const QString t = list->itemText(i); !t.isEmpty() && !shown.startsWith(t.left(1), Qt::CaseInsensitive))
                    letter = t.left(1);
            ASSERT_FALSE(letter.isEmpty()) << items(list).join(",").toStdString();
            enterByTab(d, list);
            keys(list, letter);
            EXPECT_NE(list->currentText(), shown);
            EXPECT_TRUE(list->currentText().startsWith(letter, Qt::CaseInsensitive))
                << letter.toStdString() << " gave " << list->currentText().toStdString();
        }
        QComboBox* currency = d->combo("fCurrType");
        const QString shown = currency->currentText();
        for (const QString& t : items(currency))
            keys(currency, t.left(1));
        EXPECT_EQ(currency->currentText(), shown);
    });
}

// The front/rear and up/down lists take typed text: the beginning of an
// item proposes the rest, a text naming an item (case aside) stores that
// item, a text naming none is refused under the list and stores nothing
// until the reset puts the first item back.
TEST(PartsSpecDialog, ThePositionListsTakeTypedText)
{
    struct Case {
        const char* list;
        const char* column;
        QString typed;
        QString shown;      // the list's text after the typing
        const char* stored; // the id stored on Enter; nullptr: refused
    };
    const Case cases[] = {
        {"cbPosFR", "id_s_pos_FR", "зад", "зад", "3"},
        {"cbPosFR", "id_s_pos_FR", "ПЕРЕД", "ПЕРЕД", "2"},
        {"cbPosFR", "id_s_pos_FR", "з", "зад", "3"},
        {"cbPosFR", "id_s_pos_FR", "xyz", "xyz", nullptr},
        {"cbPosUD", "id_s_pos_UL", "низ", "низ", "3"},
        {"cbPosUD", "id_s_pos_UL", "в", "верх", "2"},
        {"cbPosUD", "id_s_pos_UL", "xyz", "xyz", nullptr},
    };
    DialogFixture f;
    rememberContacts();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.typed.toStdString());
        const int before = f.adCount(kParts);
        addAd([&](TAdDialog* d) {
            fillLeast(d, "Насос");
            QComboBox* list = d->combo(c.list);
            ASSERT_TRUE(list);
            enterByTab(d, list);
            keys(list, c.typed);
            EXPECT_EQ(list->currentText().toStdString(), c.shown.toStdString());
            QTest::keyClick(list, Qt::Key_Return); // Enter saves
            if (c.stored) {
                ASSERT_EQ(f.adCount(kParts), before + 1) << failures(d).toStdString();
                EXPECT_EQ(f.value(kParts, f.lastId(kParts), c.column).toStdString(), c.stored);
                return;
            }
            EXPECT_EQ(f.adCount(kParts), before);
            EXPECT_EQ(failures(d).toStdString(), std::string(c.list) + ": поле не заполнено");
            EXPECT_EQ(list->currentText().toStdString(), c.typed.toStdString());
            d->resetButton()->click();
            EXPECT_EQ(list->currentText().toStdString(), "не указано");
            EXPECT_EQ(messageOf(d, c.list).toStdString(), "<none>");
        });
    }
}

// An edited ad's name is picked in the list (which holds every stored name,
// decoded), the new-name row closed; saved unchanged, the name stays.
TEST(PartsSpecDialog, AnEditedAdsNameIsPickedInTheList)
{
    struct Case {
        const char* name;
        QString stored, picked;
    };
    const Case cases[] = {
        {"a plain name", "Фильтр", "Фильтр"},
        {"a name stored as references", StrToUnicode("Фильтр"), "Фильтр"},
        // Stored, it is a name like any other.
        {"the text of the first item", "<Нет в списке>", "<Нет в списке>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        insertAd(f, "Фильтр");
        const QString id = insertAd(f, c.stored);
        f.select(kParts, id);
        expectSavedUnchanged(f, kParts, id, [&](TAdDialog* d) {
            EXPECT_EQ(d->combo("cbPartName")->currentText(), c.picked);
            EXPECT_GT(d->combo("cbPartName")->currentIndex(), 0);
            EXPECT_EQ(d->edit("fPartName")->text(), "");
            EXPECT_FALSE(d->edit("fPartName")->isVisible());
        }, {"datein", "l_vxuser", "name"});
        EXPECT_EQ(UnicodeToStr(f.value(kParts, id, "name")), c.picked);
    }
}

TEST(PartsSpecDialog, AnEmptyOrZeroPriceIsRefused)
{
    struct Case {
        const char* typed;
        QString shown, message;
    };
    const Case cases[] = {
        {"0", "0", "обязательно для заполнения"},
        {"0,00", "0,00", "обязательно для заполнения"},
        {"", "", "поле не заполнено"},
        {"12.5", "12,5", "<none>"},
    };
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            fillLeast(d, "Гидромотор");
            type(d, "fPricein", QString::fromUtf8(c.typed));
            EXPECT_EQ(d->edit("fPricein")->text(), c.shown);
            EXPECT_EQ(d->SaveClick(), c.message == "<none>");
            EXPECT_EQ(messageOf(d, "fPricein"), c.message);
        }
    });
    EXPECT_EQ(f.adCount(kParts), 1);
    EXPECT_EQ(f.value(kParts, f.lastId(kParts), "pricein"), "12,5");
}

// A year the year list lacks is shown and stored back unchanged; the next ad
// is not offered it.
TEST(PartsSpecDialog, AStoredYearOutsideTheListRoundTrips)
{
    struct Case {
        const char* stored;
        QString shown;
        bool outside;
    };
    const Case cases[] = {{"1965", "1965", true}, {"2999", "2999", true}, {"NULL", "", false}, {"2001", "2001", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        DialogFixture f;
        const QString id = insertAd(f, "Фильтр");
        f.folder.sql(QString("UPDATE basepowerparts SET ayear = %1 WHERE id = %2").arg(c.stored, id));
        f.select(kParts, id);
        int shownYears = 0, offeredYears = 0;
        expectSavedUnchanged(f, kParts, id, [&](TAdDialog* d) {
            EXPECT_EQ(d->combo("cbYear")->currentText(), c.shown);
            shownYears = d->combo("cbYear")->count();
        }, {"datein", "l_vxuser"});
        EXPECT_EQ(f.value(kParts, id, "ifnull(ayear, '<null>')"), c.shown);
        addAd([&](TAdDialog* d) {
            if (c.outside) {
                EXPECT_EQ(d->combo("cbYear")->findText(c.shown), -1);
            }
            EXPECT_EQ(d->combo("cbYear")->currentIndex(), 0);
            offeredYears = d->combo("cbYear")->count();
        });
        EXPECT_EQ(shownYears - offeredYears, c.outside ? 1 : 0);
    }
}

// Added and edited unchanged, an ad keeps every column but the save's stamps;
// its town is the one of its id where two towns share a name.
TEST(PartsSpecDialog, AnUnchangedEditKeepsEveryColumn)
{
    DialogFixture f;
    rememberContacts();
    f.folder.sql("INSERT INTO s_town (id, name) VALUES (11, 'Находка')");
    LoadHandbooks();
    addAd([&](TAdDialog* d) {
        fillIn(d, {{"fPartName", "Гидромотор"}, {"cbProducer", "КАМАЗ"}, {"fMarka", "PC200"}, {"cbYear", "2010"},
                      {"fOEM", "708-2L"}, {"cb_use_use", ""}, {"rb_ontheway", ""}, {"cbPosRL", "лево"},
                      {"cbPosFR", "зад"}, {"cbPosUD", "верх"}, {"cbCompl", "одна деталь"}, {"fPricein", "1,5"},
                      {"fCurrType", "EUR"}, {"fNOTE", "с гарантией\nбез пробега"}, {"edtnew_contact_email", "a@b.ru"},
                      {"edtnew_contact_web", "w.example"}, {"edtnew_contact_icq", "123"},
                      {"edtnew_contact_skype", "sk"}, {"memnew_contact", "звонить\nвечером"}});
        video(d)->setText("http://v.example/1");
        QComboBox* town = d->combo("CBTown");
        town->setCurrentIndex(IndexOfListId(town, "11"));
        ASSERT_EQ(town->currentText(), "Находка");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    const QString id = f.lastId(kParts);
    ASSERT_EQ(f.value(kParts, id, "id_s_town"), "11");
    f.select(kParts, id);
    expectSavedUnchanged(f, kParts, id, [&](TAdDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Редактирование объявления \"Запчасти для спецтехники\"");
        EXPECT_EQ(d->saveButton()->text(), "Сохранить");
        EXPECT_FALSE(d->resetButton()->isVisible());
        EXPECT_EQ(d->combo("cbPartName")->currentText(), "Гидромотор");
        EXPECT_EQ(d->combo("cbProducer")->currentText(), "КАМАЗ");
        EXPECT_EQ(d->combo("cbCompl")->currentText(), "одна деталь");
        EXPECT_TRUE(d->box("rb_ontheway")->isChecked());
        EXPECT_EQ(video(d)->text(), "http://v.example/1");
    }, {"datein", "l_vxuser"});
}

// The edit starts from a reset dialog: nothing of the ad edited before shows
// or is stored; a reference id that names no item (gone, or no number) shows
// the list's first item, and the save stores that item's id.
TEST(PartsSpecDialog, AnEditShowsOnlyItsOwnAdAndTheFirstItemForAnUnknownId)
{
    DialogFixture f;
    const QString full = insertAd(f, "Насос", ", mark, oem, note, video_url, photo",
        ", 'PC200', '708-2L', 'с гарантией', 'http://v.example/1', ''");
    const QString bare = insertAd(f, "Фильтр");
    f.folder.sql(QString("UPDATE basepowerparts SET id_s_firms = 999, id_s_pos_FR = 'abc', id_s_compl = NULL, "
                         "id_s_town = 997, id_s_typecurrency = 'x' WHERE id = %1")
                     .arg(bare));
    f.select(kParts, full);
    editAd(kParts, [&](TAdDialog* d) { EXPECT_EQ(d->edit("fMarka")->text(), "PC200"); });
    f.select(kParts, bare);
    editAd(kParts, [&](TAdDialog* d) {
        EXPECT_EQ(d->combo("cbPartName")->currentText(), "Фильтр");
        EXPECT_EQ(d->edit("fMarka")->text(), "");
        EXPECT_EQ(d->edit("fOEM")->text(), "");
        EXPECT_EQ(d->memo("fNOTE")->toPlainText(), "");
        EXPECT_EQ(video(d)->text(), "");
        EXPECT_EQ(d->combo("cbProducer")->currentText(), "HITACHI");
        EXPECT_EQ(d->combo("cbPosFR")->currentText(), "не указано");
        EXPECT_EQ(d->combo("cbCompl")->currentText(), "полная");
        EXPECT_EQ(d->combo("CBTown")->currentText(), "Артем");
        EXPECT_EQ(d->combo("fCurrType")->currentText(), "руб.");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(kParts, bare,
                  "id_s_firms || '/' || id_s_pos_FR || '/' || id_s_compl || '/' || id_s_town || '/' || id_s_typecurrency "
                  "|| '/' || mark || '/' || oem || '/' || note || '/' || video_url"),
        "12/1/1/4/1////");
}

// A refused or failed store keeps the dialog open with everything typed and
// stores and remembers nothing; the edit save needs its right.
TEST(PartsSpecDialog, ARefusedOrFailedStoreKeepsWhatWasTyped)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        fillLeast(d, "Гидромотор");
        type(d, "fMarka", "PC200");
        const auto kept = [&] {
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->combo("cbPartName")->currentIndex(), 0);
            EXPECT_EQ(d->edit("fPartName")->text(), "Гидромотор");
            EXPECT_EQ(d->edit("fMarka")->text(), "PC200");
            EXPECT_EQ(d->edit("fPricein")->text(), "500");
            EXPECT_EQ(f.adCount(kParts), 0);
        };
        CurUserId = "2";
        EXPECT_FALSE(d->SaveClick());
        CurUserId = "1";
        kept();
        EXPECT_EQ(InfoGet("DEFAULT_DATA", "PwP_PartName", "<none>"), "<none>");

        f.boxes.shown.clear();
        f.folder.sql("create trigger no_ads before insert on basepowerparts begin select raise(abort, 'disk full'); end;");
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(f.boxes.shown.size(), 1);
        kept();
        f.folder.sql("drop trigger no_ads");

        // Enter saves, once.
        QTest::keyClick(d->edit("fMarka"), Qt::Key_Return);
        EXPECT_EQ(f.adCount(kParts), 1);
        EXPECT_TRUE(d->isVisible());
    });
    const QString id = f.lastId(kParts);
    f.select(kParts, id);
    f.boxes.shown.clear();
    expectRefusedEditKept(f, kParts, id, [](TAdDialog* d) { type(d, "fMarka", "PC300"); },
        [](TAdDialog* d) { EXPECT_EQ(d->edit("fMarka")->text(), "PC300"); });
}

// Every page in both modes, with the new-name row open and closed.
TEST(PartsSpecDialog, PagesOfBothModes)
{
    DialogFixture f;
    rememberContacts();
    addAd([&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "partsspec_add_new_name");
        checkFailedPages(d, "partsspec_add_new_name");
    });
    addAd([&](TAdDialog* d) {
        layout::skinned(*d);
        fillLeast(d, "Гидромотор");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        ASSERT_FALSE(d->edit("fPartName")->isVisible());
        layout::checkPages(d, "partsspec_add");
    });
    f.select(kParts, f.lastId(kParts));
    editAd(kParts, [&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "partsspec_edit");
    });
}
