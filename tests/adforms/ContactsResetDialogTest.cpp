// The default contacts dialog: opened from the main window's menu, it shows
// one section's contacts, saves them for that section or for all of them and
// on request rewrites the stored ads.
#include "DialogFixture.h"
#include "PageLayout.h"

#include "adforms/parts/ContactsRewrite.h"
#include "adforms/parts/FormContactsReset.h"
#include "exchange/SendFixture.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "platform/Codec.h"
#include "sections/Records.h"
#include "sections/ReserveUnit.h"

#include <QSet>
#include <QTabBar>
#include <QWindow>

using namespace vx;
using namespace vxtest;

namespace {

const QStringList kContactColumns {"maincontact", "contact_company", "contact_phone", "contact_email", "contact_web",
    "contact_icq", "contact_skype", "contact"};
const QStringList kSettingKeys {"NCL_MAINCONTACT", "NCL_COMPANY", "NCL_PHONE", "NCL_EMAIL", "NCL_WEB", "NCL_ICQ",
    "NCL_SKYPE", "NCL_CONTACT"};
// What the columns and the settings hold after the save of typeContacts(),
// in the order of kContactColumns / kSettingKeys: every field its own value,
// the "|" typed into ICQ (the one field without a check) stored as a blank.
const QStringList kTyped {"Пётр Иванов", "1", "+7 111 222", "mail@example.ru", "www.example.ru", "123 456",
    "skype.name", "звонить\r\nвечером"};
const QStringList kOld {"old name", "old company", "old phone", "old mail", "old web", "old icq", "old skype", "old memo"};

// Runs the script on the dialog the main window's "Контактные данные ..."
// opens; the dialog is closed when the script leaves it open.
void openContacts(TFrmMain& main, const std::function<void(TFrmContactsReset*)>& script)
{
    setModalRunner([&](QWidget* w) {
        w->show();
        script(qobject_cast<TFrmContactsReset*>(w));
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
        return 0;
    });
    main.N9Click();
}

void chooseSection(TAdDialog* d, int section)
{
    QComboBox* list = d->combo("lb_ChapterList");
    const int at = IndexOfListId(list, QString::number(section));
    ASSERT_GE(at, 0) << section;
    list->setCurrentIndex(at);
}

// Types a value of its own into every contact field, as the user does.
void typeContacts(TAdDialog* d)
{
    fillIn(d, {{"edtnew_maincontact", "Пётр Иванов"}, {"chk_org", ""}, {"edtnew_contact_phone", "+7 111 222"},
                  {"edtnew_contact_email", "mail@example.ru"}, {"edtnew_contact_web", "www.example.ru"},
                  {"edtnew_contact_icq", "123|456"}, {"edtnew_contact_skype", "skype.name"},
                  {"memnew_contact", "звонить\nвечером"}});
}

QStringList shownContacts(TAdDialog* d)
{
    return {d->edit("edtnew_maincontact")->text(), d->box("chk_org")->isChecked() ? "org" : "",
        d->box("chk_private")->isChecked() ? "private" : "", d->edit("edtnew_contact_phone")->text(),
        d->edit("edtnew_contact_email")->text(), d->edit("edtnew_contact_web")->text(),
        d->edit("edtnew_contact_icq")->text(), d->edit("edtnew_contact_skype")->text(),
        d->memo("memnew_contact")->toPlainText()};
}

// The ads of one section: one on the site, one waiting to be added, one
// deleted after it was sent.
struct SectionAds {
    QString sent, waiting, deleted;
};

// The dialog's fixture with three ads in every section, all with the old contacts.
struct ContactsFixture : DialogFixture {
    ContactsFixture()
    {
        for (int k = 0; k < SectionCount; ++k)
            ads[k] = {addAd(k, "D1U1", "update", "1"), addAd(k, "D1U1", "add", "0"), addAd(k, "D1U1", "del", "1")};
        for (const QString& table : QSet<QString>(SectionTables.begin(), SectionTables.end())) {
            QStringList sets;
            for (int i = 0; i < kContactColumns.size(); ++i)
                sets << QString("%1 = '%2'").arg(kContactColumns[i], kOld[i]);
            folder.sql(QString("update %1 set %2;").arg(table, sets.join(", ")));
        }
        LoadAllSections("1");
    }

    QString ad(int k, const QString& id, const QString& expr) const
    {
        return folder.scalar(QString("select %1 from %2 where id = %3").arg(expr, SectionTables[k], id));
    }
    QStringList contactsOf(int k, const QString& id) const
    {
        QStringList values;
        for (const QString& c : kContactColumns)
            values << ad(k, id, c);
        return values;
    }
    QStringList settingsOf(int k) const
    {
        QStringList values;
        for (const QString& key : kSettingKeys)
            values << InfoGet("CONTACTS_" + SectionKeys[k], key, "<none>");
        return values;
    }
    // The marker rows of the section's history table as "par_id/pr/dateres",
    // with "/kind" in the tyre table (only the rows of the section's kind).
    QStringList markers(int k) const
    {
        const bool tyre = k >= 8 && k <= 10;
        const QString list = folder.scalar(
            QString("select group_concat(par_id || '/' || pr || '/' || dateres%1, ';') from %2 where pr = "
                    "'contacts_update'%3")
                .arg(tyre ? QString(" || '/' || id_s_typetyre") : QString(), ReserveTables[k],
                    tyre ? QString(" and id_s_typetyre = %1").arg(k - 7) : QString()));
        return list.isEmpty() ? QStringList() : list.split(';');
    }
    // Every table of the database, row by row.
    QString dump()
    {
        QString out;
        const auto tables = dm.DB1.select("select name from sqlite_master where type = 'table' order by name");
        for (const auto& t : tables->data) {
            out += "## " + t.value(0).toString() + "\n";
            const auto rows = dm.DB1.select(QString("select * from \"%1\" order by rowid").arg(t.value(0).toString()));
            for (const auto& row : rows->data) {
                QStringList cells;
                for (const QVariant& v : row)
                    cells << (v.isNull() ? QString("<null>") : v.toString());
                out += cells.join('|') + "\n";
            }
        }
        return out;
    }
    QByteArray settingsFile() const { return folder.exists("VxOffline.ini") ? folder.readFile("VxOffline.ini") : "<none>"; }

    std::array<SectionAds, SectionCount> ads;
};

const QSet<int> kListed {0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13};

} // namespace

TEST(ContactsResetDialog, TheMenuOpensItOnTheCarsSection)
{
    DialogFixture f;
    QStringList opened;
    openContacts(*f.main, [&](TFrmContactsReset* d) {
        ASSERT_TRUE(d);
        opened << d->objectName();
        EXPECT_EQ(d, FrmContactsReset.created());
        EXPECT_EQ(d->windowTitle(), "Контактные данные");
        EXPECT_EQ(d->saveButton()->objectName(), "btn_reset_contacts");
        EXPECT_EQ(d->saveButton()->text(), "Сохранить контактные данные");
        EXPECT_EQ(d->cancelButton()->objectName(), "btn_close");
        EXPECT_EQ(d->cancelButton()->text(), "Закрыть");
        EXPECT_FALSE(d->resetButton()->isVisible());
        EXPECT_EQ(d->box("cb_apply_to_old")->text(), "  Изменять контакты в объявлениях");
        // The list the loader filled: every section but the half-cuts and the
        // constructor sets, after "Все разделы"; the dialog opens on the cars.
        QComboBox* list = d->combo("lb_ChapterList");
        EXPECT_EQ(ListIds(list), QStringList({"14", "0", "1", "2", "3", "5", "7", "8", "9", "10", "11", "12", "13"}));
        EXPECT_EQ(list->currentIndex(), 1);
        EXPECT_TRUE(d->saveButton()->isEnabled());
        const QString cars = list->itemText(1);
        EXPECT_EQ(qobject_cast<QLabel*>(d->control("lbl_comment"))->text(),
            "Если эта опция включена, то контакты во всех объявлениях в разделе \"" + cars
                + "\" будут заменены на те, которые указаны здесь");
        // A typed letter picks the next section starting with it.
        const QString sound = list->itemText(IndexOfListId(list, "11"));
        keys(list, sound.left(1));
        EXPECT_TRUE(list->currentText().startsWith(sound.left(1))) << list->currentText().toStdString();
        list->setCurrentIndex(0);
        EXPECT_EQ(qobject_cast<QLabel*>(d->control("lbl_comment"))->text(),
            "Если эта опция включена, то контакты во всех объявлениях во всех разделах будут заменены на те, "
            "которые указаны здесь");
        // Закрыть closes it.
        d->cancelButton()->click();
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(opened, QStringList {"FrmContactsReset"});
}

// (one section / all) x (ads rewritten / not): the settings, each contact
// column with its own value, the marks and the marker rows with their tyre kind.
TEST(ContactsResetDialog, SaveOneSectionOrAllWithOrWithoutTheAds)
{
    struct Case {
        const char* name;
        int choice;
        bool applyToOld;
        QSet<int> affected;
    };
    const Case cases[] = {
        {"tyres, settings only", 8, false, {8}},
        {"tyres, ads rewritten", 8, true, {8}},
        {"all, settings only", AllContactSections, false, kListed},
        {"all, ads rewritten", AllContactSections, true, kListed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactsFixture f;
        openContacts(*f.main, [&](TFrmContactsReset* d) {
            if (c.choice == AllContactSections)
                d->combo("lb_ChapterList")->setCurrentIndex(0);
            else
                chooseSection(d, c.choice);
            typeContacts(d);
            if (c.applyToOld)
                click(d, "cb_apply_to_old");
            f.boxes.shown.clear();
            EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
            ASSERT_EQ(f.boxes.shown.size(), 1) << f.boxes.texts().join("; ").toStdString();
            EXPECT_EQ(f.boxes.shown[0].text, "Контакты успешно изменены");
            EXPECT_EQ(f.boxes.shown[0].type, ftInformation);
            EXPECT_TRUE(d->isVisible()); // the dialog stays open
        });
        for (int k = 0; k < SectionCount; ++k) {
            SCOPED_TRACE(QString("section %1").arg(k).toStdString());
            const bool listed = c.affected.contains(k);
            const bool rewritten = listed && c.applyToOld;
            EXPECT_EQ(f.settingsOf(k), listed ? kTyped : QStringList(8, "<none>"));
            const SectionAds& a = f.ads[k];
            for (const QString& id : {a.sent, a.waiting, a.deleted})
                EXPECT_EQ(f.contactsOf(k, id), rewritten ? kTyped : kOld) << id.toStdString();
            const QString marks = "local_param || '/' || local_value";
            // Only the rewritten tyre kind goes to the site again.
            EXPECT_EQ(f.ad(k, a.sent, marks), rewritten ? "update/0" : "update/1");
            EXPECT_EQ(f.ad(k, a.waiting, marks), "add/0");
            EXPECT_EQ(f.ad(k, a.deleted, marks), "del/1");
            const QString kind = k >= 8 && k <= 10 ? QString("/%1").arg(k - 7) : QString();
            EXPECT_EQ(f.markers(k), rewritten ? QStringList {"-1/contacts_update/" + NowDayNumberText() + kind} : QStringList());
        }
    }
}

// A history table that refuses its marker row half-way through "all": every
// table and the settings file stay as they were, the reason is shown, no
// success, and the dialog keeps what was typed.
TEST(ContactsResetDialog, ARefusalHalfWayChangesNothingAndKeepsTheTypedText)
{
    ContactsFixture f;
    f.folder.sql("create trigger refuse_wheels before insert on basetyre_res when new.id_s_typetyre = 2 "
                 "begin select raise(abort, 'wheel history refused'); end;");
    InfoSave("CONTACTS_auto", "NCL_MAINCONTACT", "kept");
    const QString before = f.dump();
    const QByteArray settingsBefore = f.settingsFile();
    openContacts(*f.main, [&](TFrmContactsReset* d) {
        d->combo("lb_ChapterList")->setCurrentIndex(0);
        typeContacts(d);
        click(d, "cb_apply_to_old");
        const QStringList typed = shownContacts(d);
        f.boxes.shown.clear();
        EXPECT_FALSE(d->SaveClick());
        ASSERT_EQ(f.boxes.shown.size(), 1) << f.boxes.texts().join("; ").toStdString();
        EXPECT_TRUE(f.boxes.shown[0].text.contains("wheel history refused")) << f.boxes.shown[0].text.toStdString();
        EXPECT_EQ(f.boxes.shown[0].type, ftError);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(shownContacts(d), typed);
        EXPECT_TRUE(d->box("cb_apply_to_old")->isChecked());
        EXPECT_EQ(d->combo("lb_ChapterList")->currentIndex(), 0);
    });
    EXPECT_EQ(f.dump(), before);
    EXPECT_EQ(f.settingsFile(), settingsBefore);
}

// Saves that write nothing: no right, no section, a field refused.
TEST(ContactsResetDialog, RefusedSavesWriteNothing)
{
    struct Case {
        const char* name;
        std::function<void(TAdDialog*)> spoil;
        QString message; // the box shown; empty: none
        const char* marked; // the field showing a message
    };
    const Case cases[] = {
        {"no right", [](TAdDialog*) { CurUserId = "2"; }, "Вы не имеете прав на совершение операции", nullptr},
        {"no section", [](TAdDialog* d) { d->combo("lb_ChapterList")->setCurrentIndex(-1); }, "Выберите раздел", nullptr},
        {"no name", [](TAdDialog* d) { d->edit("edtnew_maincontact")->clear(); }, "", "edtnew_maincontact"},
        {"neither phone nor e-mail",
            [](TAdDialog* d) {
                d->edit("edtnew_contact_phone")->clear();
                d->edit("edtnew_contact_email")->clear();
            },
            "", "edtnew_contact_phone"},
        {"a bar in the web address", [](TAdDialog* d) { d->edit("edtnew_contact_web")->setText("a|b"); }, "",
            "edtnew_contact_web"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactsFixture f;
        const QString before = f.dump();
        const QByteArray settingsBefore = f.settingsFile();
        openContacts(*f.main, [&](TFrmContactsReset* d) {
            chooseSection(d, 3);
            typeContacts(d);
            click(d, "cb_apply_to_old");
            c.spoil(d);
            f.boxes.shown.clear();
            EXPECT_FALSE(d->SaveClick());
            CurUserId = "1";
            if (c.message.isEmpty()) {
                EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
            } else {
                ASSERT_EQ(f.boxes.shown.size(), 1);
                EXPECT_TRUE(f.boxes.shown[0].text.startsWith(c.message)) << f.boxes.shown[0].text.toStdString();
            }
            if (c.marked) {
                EXPECT_NE(messageOf(d, c.marked), "<none>");
            }
            EXPECT_TRUE(d->isVisible());
        });
        EXPECT_EQ(f.dump(), before);
        EXPECT_EQ(f.settingsFile(), settingsBefore);
    }
}

// What the editors show for a section: its own contacts, else the common
// ones. A section change empties web, ICQ and Skype on the common fallback,
// a show keeps them; without NCL_COMPANY "Частное лицо " is ticked.
TEST(ContactsResetDialog, TheEditorsShowTheSectionsContactsElseTheCommonOnes)
{
    // name, org, private, phone, e-mail, web, ICQ, Skype, extra information
    struct Case {
        const char* name;
        bool byShow; // the section is chosen, the dialog closed and shown again
        QStringList shown;
    };
    const Case cases[] = {
        {"own, by change", false, {"Мото Пётр", "org", "", "333", "moto@example.ru", "moto.example", "55", "moto.sk", "a\nb"}},
        {"own, by show", true, {"Мото Пётр", "org", "", "333", "moto@example.ru", "moto.example", "55", "moto.sk", "a\nb"}},
        {"own without company", false, {"Вода", "", "private", "", "", "", "", "", ""}},
        {"common, by change", false, {"Иван", "", "private", "222", "ivan@example.ru", "", "", "", "по\nутрам"}},
        {"common, by show", true, {"Иван", "", "private", "222", "ivan@example.ru", "typed web", "typed icq", "typed skype",
                                      "по\nутрам"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        InfoSave("CONTACTS_MOTO", "NCL_MAINCONTACT", "Мото Пётр");
        InfoSave("CONTACTS_MOTO", "NCL_COMPANY", "1");
        InfoSave("CONTACTS_MOTO", "NCL_PHONE", "333");
        InfoSave("CONTACTS_MOTO", "NCL_EMAIL", "moto@example.ru");
        InfoSave("CONTACTS_MOTO", "NCL_WEB", "moto.example");
        InfoSave("CONTACTS_MOTO", "NCL_ICQ", "55");
        InfoSave("CONTACTS_MOTO", "NCL_SKYPE", "moto.sk");
        InfoSave("CONTACTS_MOTO", "NCL_CONTACT", "a\r\nb");
        InfoSave("CONTACTS_water", "NCL_MAINCONTACT", "Вода");
        InfoSave("COMMON", "CL_NAME", "Иван");
        InfoSave("COMMON", "CL_MAINNAME", "222");
        InfoSave("COMMON", "CL_EMAIL", "ivan@example.ru");
        InfoSave("COMMON", "CL_REM", "по\r\nутрам");
        const int section = QString(c.name).startsWith("own without") ? 3 : QString(c.name).startsWith("own") ? 2 : 11;
        openContacts(*f.main, [&](TFrmContactsReset* d) {
            // What the user types and ticks.
            const auto typeOwn = [&] {
                fillIn(d, {{"chk_org", ""}, {"edtnew_contact_web", "typed web"}, {"edtnew_contact_icq", "typed icq"},
                              {"edtnew_contact_skype", "typed skype"}});
            };
            if (c.byShow) {
                chooseSection(d, section);
                typeOwn();
                d->reject();
                d->show();
            } else {
                typeOwn();
                chooseSection(d, section);
            }
            EXPECT_EQ(shownContacts(d), c.shown);
        });
    }
}

// Choosing a section fills the editors without the large preview; typing
// into a contact field shows it.
TEST(ContactsResetDialog, SwitchingSectionsOpensNoPreviewTypingDoes)
{
    DialogFixture f;
    InfoSave("CONTACTS_MOTO", "NCL_MAINCONTACT", "Мото Пётр");
    InfoSave("COMMON", "CL_NAME", "Иван");
    openContacts(*f.main, [&](TFrmContactsReset* d) {
        EXPECT_EQ(TAdDialog::PreviewShown(), "");
        for (int section : {2, 11, 0}) {
            chooseSection(d, section);
            EXPECT_EQ(TAdDialog::PreviewShown(), "") << section;
        }
        keys(d->edit("edtnew_contact_phone"), "+7 42");
        EXPECT_EQ(TAdDialog::PreviewShown(), "+7 42");
        // Enter in a field saves nothing and a memo takes no line break from it.
        f.boxes.shown.clear();
        QTest::keyClick(d->edit("edtnew_contact_phone"), Qt::Key_Return);
        QTest::keyClick(d->memo("memnew_contact"), Qt::Key_Return);
        EXPECT_TRUE(f.boxes.shown.isEmpty());
        EXPECT_EQ(InfoGet("CONTACTS_auto", "NCL_PHONE", "<none>"), "<none>");
        EXPECT_FALSE(d->memo("memnew_contact")->toPlainText().contains('\n'));
    });
}

// No key closes the dialog: Esc in any of its controls, or on the window
// itself, leaves it open with everything typed and saves nothing.
TEST(ContactsResetDialog, EscInAnyControlLeavesItOpenAsTyped)
{
    const QStringList controls {"FrmContactsReset", "lb_ChapterList", "cb_apply_to_old", "edtnew_maincontact",
        "chk_private", "chk_org", "edtnew_contact_phone", "edtnew_contact_email", "edtnew_contact_web",
        "edtnew_contact_icq", "edtnew_contact_skype", "memnew_contact", "btn_reset_contacts", "btn_close"};
    DialogFixture f;
    QStringList got, expected;
    for (const QString& name : controls) {
        openContacts(*f.main, [&](TFrmContactsReset* d) {
            chooseSection(d, 3);
            typeContacts(d);
            if (!d->box("cb_apply_to_old")->isChecked()) // the box keeps its state from the last show
                click(d, "cb_apply_to_old");
            // A click on the panel's margin hides the preview the typing left.
            QTest::mouseClick(d->pageControl()->currentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
            ASSERT_EQ(TAdDialog::PreviewShown(), "");
            const QStringList typed = shownContacts(d);
            QWidget* w = name == d->objectName() ? d : d->findChild<QWidget*>(name);
            ASSERT_TRUE(w) << name.toStdString();
            QTest::keyClick(w, Qt::Key_Escape);
            const bool kept = shownContacts(d) == typed && d->box("cb_apply_to_old")->isChecked()
                && d->combo("lb_ChapterList")->currentIndex() == IndexOfListId(d->combo("lb_ChapterList"), "3");
            got << name + (d->isVisible() ? ": open" : ": closed") + (kept ? ", kept" : ", changed");
        });
        expected << name + ": open, kept";
    }
    EXPECT_EQ(got.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(InfoGet("CONTACTS_" + SectionKeys[3], "NCL_MAINCONTACT", "<none>"), "<none>");
}

// With a contact field's preview shown, Esc hides the preview and the next
// Esc still leaves the dialog open; the title bar's close button closes it,
// the preview with it.
TEST(ContactsResetDialog, EscHidesThePreviewTheTitleBarCloses)
{
    DialogFixture f;
    for (const char* name : {"edtnew_maincontact", "edtnew_contact_phone", "edtnew_contact_email", "edtnew_contact_web",
             "edtnew_contact_icq", "edtnew_contact_skype"}) {
        SCOPED_TRACE(name);
        openContacts(*f.main, [&](TFrmContactsReset* d) {
            QLineEdit* e = d->edit(name);
            e->clear();
            keys(e, "42");
            ASSERT_EQ(TAdDialog::PreviewShown(), "42");
            QTest::keyClick(e, Qt::Key_Escape);
            EXPECT_EQ(TAdDialog::PreviewShown(), "");
            EXPECT_TRUE(d->isVisible());
            QTest::keyClick(e, Qt::Key_Escape);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(e->text(), "42");
            keys(e, "7");
            ASSERT_EQ(TAdDialog::PreviewShown(), "427");
            ASSERT_TRUE(d->windowHandle());
            d->windowHandle()->close(); // as the title bar's close button asks
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(TAdDialog::PreviewShown(), "");
        });
    }
}

TEST(ContactsResetDialog, Layout)
{
    DialogFixture f;
    openContacts(*f.main, [&](TFrmContactsReset* d) {
        layout::skinned(*d);
        EXPECT_FALSE(d->pageControl()->tabBar()->isVisible());
        chooseSection(d, 12);
        layout::checkPages(d, "contacts_reset");
    });
}

// After a tyre-section rewrite the sent tyre ads go to the site again with
// the new contacts; the wheel ads of the same table stay as sent.
TEST(ContactsResetThroughTheGate, TheRewrittenTyreAdsAreSentAgain)
{
    SendFixture f;
    ScriptedMessages boxes;
    f.main->SetupCategories();
    LoadHandbooks();
    const auto store = [&](int kind, const QString& name) {
        QString hash;
        EXPECT_TRUE(CreateNotice(7 + kind,
            "id_s_typetyre|maincontact|contact_company|contact_phone|id_user|local_param|local_value|saled",
            QString("%1|\"%2\"|0|\"old phone\"|\"D1U1\"|\"add\"|\"0\"|\"0\"").arg(kind).arg(name), hash));
        return f.folder.scalar("select max(id) from basetyre");
    };
    const QString tyre = store(1, "tyre seller"), wheel = store(2, "wheel seller");
    f.folder.sql("update basetyre set local_value = '1', id_tnv = id + 100");
    LoadAllSections("1");
    openContacts(*f.main, [&](TFrmContactsReset* d) {
        chooseSection(d, 8);
        fillIn(d, {{"edtnew_maincontact", "New Seller"}, {"chk_private", ""}, {"edtnew_contact_phone", "+7 900 555"}});
        click(d, "cb_apply_to_old");
        EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    auto t = f.makeThread();
    f.run(*t);
    EXPECT_EQ(f.posted(), QStringList {"tyre/" + tyre + "/update"});
    const QList<GateRequest> posts = f.gate.requests("ad");
    ASSERT_EQ(posts.size(), 1);
    const auto text = [&](const QByteArray& key) {
        return codec::fromCp1251(QByteArray::fromPercentEncoding(field(posts[0].body, key)));
    };
    EXPECT_EQ(text("MAINCONTACT"), "New Seller");
    EXPECT_EQ(text("CONTACT_PHONE"), "+7 900 555");
    EXPECT_EQ(f.value("basetyre", wheel, "maincontact || '/' || local_param || '/' || local_value"), "wheel seller/add/1");
}
