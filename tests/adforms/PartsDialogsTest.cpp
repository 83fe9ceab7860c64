// What every dialog of the parts and accessories sections does alike, tried
// on each of them from the main window's commands: the contacts a new ad
// starts with, the marks an edit leaves, an unchanged edit, Enter, Esc with
// a preview shown, and the rights.
#include "DialogFixture.h"

#include "adforms/parts/FormContactsReset.h"
#include "exchange/UnitBillingDisplay.h"
#include "exchange/UnitSendNotice.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "sections/ColumnDescriptors.h"
#include "support/TestGate.h"

#include "../mainwindow/ShownSections.h"

#include <QFile>
#include <QUrlQuery>

using namespace vx;
using namespace vxtest;

namespace {

struct PartsDialog {
    int section;
    const char* window;
    const char* contacts; // the settings section of its remembered contacts
    const char* town;     // its town list
    const char* text;     // a free text an edit changes ...
    const char* textColumn; // ... stored in this column
    const char* price;    // the price edit, previewed while typed
    const char* enter;    // a field in which Enter saves
    bool escAtOnce;       // Esc cancels also with a preview shown
    // Fills the ad fields so that the checks pass (the contacts come from
    // the settings).
    std::function<void(TAdDialog*)> fill;
};

const QList<PartsDialog>& dialogs()
{
    static const QList<PartsDialog> all = {
        {7, "FrmTuning", "CONTACTS_TUNING", "CBTown", "fName", "name", "fPricein", "fName", false,
            [](TAdDialog* d) {
                fillIn(d, {{"CBFirms", "TOYOTA"}, {"CBMarks", "Camry"}, {"fcattuning", "Салон"},
                              {"ftypetuning", "чехлы"}, {"fName", "Чехлы"}, {"cb_use_new", ""}});
            }},
        {8, "FrmTyre", "CONTACTS_TYRE", "CBTown", "fMarka", "tr_marka", "fPricein", "fMarka", false,
            [](TAdDialog* d) {
                fillIn(d, {{"CBSize1", "185"}, {"CBSize2", "65"}, {"CBSize3", "R14"}, {"cb_use_new", ""},
                              {"rb_present", ""}});
            }},
        {9, "FrmWheel", "CONTACTS_WHEEL", "CBTown", "fMarka", "wh_marka", "fPricein", "fMarka", true,
            [](TAdDialog* d) {
                fillIn(d, {{"fFlanec", "6"}, {"CBRadius", "R16"}, {"cb_use_new", ""}, {"rb_present", ""}});
            }},
        {10, "FrmTyreWheel", "CONTACTS_TYREWHEEL", "CBTown", "fWheelMarka", "wh_marka", "fPricein", "fWheelMarka",
            false,
            [](TAdDialog* d) {
                fillIn(d, {{"CBSize1", "185"}, {"CBSize2", "65"}, {"CBSize3", "R14"}, {"fFlanec", "6"},
                              {"CBRadius", "R14"}, {"cb_use_new", ""}, {"rb_present", ""}});
            }},
        {11, "FrmSound", "CONTACTS_SOUND", "cbPlace", "fModel", "model", "fPricein", "fModel", false,
            [](TAdDialog* d) {
                fillIn(d, {{"cbType", "головное устройство"}, {"cbClass", "2 DIN"}, {"fModel", "KDC-300"},
                              {"cb_use_new", ""}, {"rb_present", ""}});
            }},
        {12, "FrmPartsSpec", "CONTACTS_POWERPARTS", "CBTown", "fMarka", "mark", "fPricein", "fMarka", false,
            [](TAdDialog* d) {
                if (d->combo("cbPartName")->currentIndex() != 0)
                    pick(d, "cbPartName", "<Нет в списке>");
                fillIn(d, {{"fPartName", "Гидромотор"}, {"cb_use_new", ""}, {"rb_present", ""}, {"cbYear", "2010"},
                              {"fPricein", "500"}});
            }},
        {13, "FrmPartsMoto", "CONTACTS_MOTOPARTS", "CBTown", "fMark", "mark", "fPricein", "fPHOTO_1", false,
            [](TAdDialog* d) { fillIn(d, {{"cb_use_new", ""}, {"rb_present", ""}, {"fPricein", "1500"}}); }},
    };
    return all;
}

std::string traceOf(const PartsDialog& p) { return std::string(p.window); }

// Runs the script on the dialog the section's "Добавить объявление" opens,
// the way the main window shows it; the dialog is cancelled when the script
// leaves it open.
void addAd(const PartsDialog& p, const std::function<void(TAdDialog*)>& script)
{
    setModalRunner([&](QWidget* w) {
        w->show();
        auto* d = qobject_cast<TAdDialog*>(w);
        EXPECT_EQ(d ? d->objectName() : QString(), p.window);
        if (d)
            script(d);
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
        return 0;
    });
    AddNoticeCommand(p.section);
}

void rememberContacts(const PartsDialog& p)
{
    InfoSave(p.contacts, "NCL_MAINCONTACT", "Пётр");
    InfoSave(p.contacts, "NCL_COMPANY", "0");
    InfoSave(p.contacts, "NCL_PHONE", "+7 900 1");
}

// Adds one valid ad through the dialog and selects it; its id.
QString addOne(DialogFixture& f, const PartsDialog& p, const std::function<void(TAdDialog*)>& more = {})
{
    addAd(p, [&](TAdDialog* d) {
        p.fill(d);
        if (more)
            more(d);
        EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    const QString id = f.lastId(p.section);
    f.select(p.section, id);
    return id;
}

QByteArray settingsBytes()
{
    QFile file(SettingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A new ad starts with the section's own contacts, else the common ones,
// else none (a private person).
TEST(PartsDialogs, ANewAdTakesTheSectionsContactsElseTheCommonOnes)
{
    struct Case {
        const char* name;
        bool own, common;
        QString mainContact, phone, web;
        bool privatePerson;
    };
    const Case cases[] = {
        {"own section", true, true, "Пётр", "+7 900 1", "site.example", false},
        {"common only", false, true, "Иван", "222", "", true},
        {"neither", false, false, "", "", "", true},
    };
    for (const PartsDialog& p : dialogs())
        for (const Case& c : cases) {
            SCOPED_TRACE(traceOf(p) + ": " + c.name);
            DialogFixture f;
            if (c.own) {
                InfoSave(p.contacts, "NCL_MAINCONTACT", "Пётр");
                InfoSave(p.contacts, "NCL_COMPANY", "1");
                InfoSave(p.contacts, "NCL_PHONE", "+7 900 1");
                InfoSave(p.contacts, "NCL_WEB", "site.example");
            }
            if (c.common) {
                InfoSave("COMMON", "CL_NAME", "Иван");
                InfoSave("COMMON", "CL_MAINNAME", "222");
            }
            addAd(p, [&](TAdDialog* d) {
                EXPECT_EQ(d->edit("edtnew_maincontact")->text(), c.mainContact);
                EXPECT_EQ(d->edit("edtnew_contact_phone")->text(), c.phone);
                EXPECT_EQ(d->edit("edtnew_contact_web")->text(), c.web);
                EXPECT_EQ(d->box("chk_private")->isChecked(), c.privatePerson);
                EXPECT_EQ(d->box("chk_org")->isChecked(), !c.privatePerson);
            });
        }
}

// Add, edit, save unchanged: every column stays as it was but for the save's
// stamps, also when the ad's town shares its name with another town.
TEST(PartsDialogs, AnUnchangedEditKeepsEveryColumnAndTheTownOfTwoOfOneName)
{
    for (const PartsDialog& p : dialogs()) {
        SCOPED_TRACE(traceOf(p));
        DialogFixture f;
        rememberContacts(p);
        f.folder.sql("INSERT INTO s_town (id, name) VALUES (11, 'Находка')");
        LoadHandbooks();
        const QString id = addOne(f, p, [&](TAdDialog* d) {
            QComboBox* town = d->combo(p.town);
            town->setCurrentIndex(IndexOfListId(town, "11"));
            ASSERT_EQ(town->currentText(), "Находка");
        });
        ASSERT_EQ(f.value(p.section, id, "id_s_town"), "11");
        const QStringList before = f.row(p.section, id, {"datein", "l_vxuser"});
        editAd(p.section, [&](TAdDialog* d) {
            EXPECT_EQ(d->combo(p.town)->currentText(), "Находка");
            ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
            EXPECT_FALSE(d->isVisible());
        });
        EXPECT_EQ(f.row(p.section, id, {"datein", "l_vxuser"}), before);
    }
}

// The marks an edit leaves on an ad, from the marks it had and whether its
// photos changed.
TEST(PartsDialogs, AnEditMarksTheAdAsWaitingForItsUpdate)
{
    struct Case {
        const char* param;
        const char* value;
        bool newPhoto;
        const char* after; // local_param || local_value
    };
    const Case cases[] = {
        {"add", "0", false, "add0"},
        {"add", "0", true, "add0"},
        {"update", "0", false, "update0"},
        {"update", "0", true, "update_photo0"},
        {"update_photo", "0", false, "update_photo0"},
        {"add", "1", false, "update0"},
        {"update", "1", true, "update_photo0"},
        {"update_photo", "2", false, "update0"},
    };
    for (const PartsDialog& p : dialogs()) {
        DialogFixture f;
        rememberContacts(p);
        const QString id = addOne(f, p);
        int pictures = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(traceOf(p) + ": " + c.param + "/" + c.value + (c.newPhoto ? " and a new photo" : ""));
            f.folder.sql(QString("UPDATE %1 SET local_param = '%2', local_value = '%3' WHERE id = %4")
                             .arg(SectionTables[p.section], c.param, c.value, id));
            f.select(p.section, id);
            const QString text = QString("правка %1%2").arg(c.param, c.value);
            f.chooser.files = {f.picture(QString("new%1.jpg").arg(++pictures))};
            editAd(p.section, [&](TAdDialog* d) {
                type(d, p.text, text);
                if (c.newPhoto)
                    d->findChild<QPushButton*>("ReView_1")->click();
                ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
            });
            EXPECT_EQ(f.value(p.section, id, "local_param || local_value"), c.after);
            EXPECT_EQ(f.value(p.section, id, p.textColumn), text);
            if (c.newPhoto) {
                EXPECT_FALSE(f.value(p.section, id, "photo").isEmpty());
            }
        }
    }
}

// Enter in a field saves once; the dialog stays open for the next ad.
TEST(PartsDialogs, EnterSavesOnce)
{
    for (const PartsDialog& p : dialogs()) {
        SCOPED_TRACE(traceOf(p));
        DialogFixture f;
        rememberContacts(p);
        addAd(p, [&](TAdDialog* d) {
            p.fill(d);
            QWidget* field = d->findChild<QWidget*>(p.enter);
            ASSERT_TRUE(field) << p.enter;
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(f.adCount(p.section), 1);
            EXPECT_TRUE(d->isVisible());
        });
    }
}

// Esc while the price preview is shown: it only hides the preview (the next
// Esc cancels), or, where the dialog says so, cancels at once.
TEST(PartsDialogs, EscWithAPreviewShown)
{
    for (const PartsDialog& p : dialogs()) {
        SCOPED_TRACE(traceOf(p));
        DialogFixture f;
        addAd(p, [&](TAdDialog* d) {
            QLineEdit* price = d->edit(p.price);
            price->setFocus();
            price->setText("1500");
            ASSERT_FALSE(TAdDialog::PreviewShown().isEmpty());
            QTest::keyClick(price, Qt::Key_Escape);
            if (!p.escAtOnce) {
                EXPECT_TRUE(d->isVisible());
                EXPECT_EQ(TAdDialog::PreviewShown(), "");
                QTest::keyClick(price, Qt::Key_Escape);
            }
            EXPECT_FALSE(d->isVisible());
        });
        EXPECT_EQ(f.adCount(p.section), 0);
    }
}

// Without the right to add, a save changes nothing (no row, no setting) and
// keeps what was typed; without the right to edit, likewise.
TEST(PartsDialogs, ARefusedRightChangesNothingAndKeepsWhatWasTyped)
{
    for (const PartsDialog& p : dialogs()) {
        SCOPED_TRACE(traceOf(p));
        DialogFixture f;
        rememberContacts(p);
        const QByteArray settings = settingsBytes();
        addAd(p, [&](TAdDialog* d) {
            p.fill(d);
            type(d, p.text, "не сохранится");
            CurUserId = "2"; // a user without rules
            EXPECT_FALSE(d->SaveClick());
            CurUserId = "1";
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->edit(p.text)->text(), "не сохранится");
        });
        EXPECT_EQ(f.adCount(p.section), 0);
        EXPECT_EQ(settingsBytes(), settings);

        const QString id = addOne(f, p);
        const QStringList before = f.row(p.section, id, {});
        editAd(p.section, [&](TAdDialog* d) {
            type(d, p.text, "не сохранится");
            CurUserId = "2";
            EXPECT_FALSE(d->SaveClick());
            CurUserId = "1";
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->edit(p.text)->text(), "не сохранится");
        });
        EXPECT_EQ(f.row(p.section, id, {}), before);
    }
}

// "Редактировать" with no ad selected in the section shows nothing.
TEST(PartsDialogs, TheEditOpenerDoesNothingWithoutASelectedAd)
{
    for (const PartsDialog& p : dialogs()) {
        SCOPED_TRACE(traceOf(p));
        DialogFixture f;
        CurrentSection = p.section;
        bool shown = false;
        setModalRunner([&](QWidget*) {
            shown = true;
            return 0;
        });
        EditNoticeCommand(p.section);
        setModalRunner(nullptr);
        EXPECT_FALSE(shown);
    }
}

// A seller's day in each section, from the main window: two ads added in a
// row (the dialog stays open), both shown as waiting and sent to the gate;
// then the contacts of every section rewritten in the stored ads, one ad
// edited from a double click on its row, and both sent again with the new
// contacts.
TEST(PartsDialogs, ASellersDayFromTheMainWindow)
{
    for (const PartsDialog& p : dialogs()) {
        SCOPED_TRACE(traceOf(p));
        const int k = p.section;
        DialogFixture f;
        TestGate gate;
        gate.pointSettingsHere();
        rememberContacts(p);
        f.main->resize(1000, 640);
        f.main->show();
        f.main->StartUpDone = true;
        f.main->StartUpOk = true;
        f.main->FormActivate();
        f.main->SetupCategories();
        OpenSectionPage(f.main.get(), k);
        ASSERT_EQ(CurrentSection, k);
        f.boxes.shown.clear();

        QStringList seen;
        setModalRunner([&](QWidget* w) {
            w->show();
            auto* d = qobject_cast<TAdDialog*>(w);
            if (d) {
                for (const char* text : {"WALK-1", "WALK-2"}) {
                    p.fill(d);
                    type(d, p.text, text);
                    seen << QString("%1 %2").arg(text).arg(d->SaveClick()) << failures(d);
                }
                seen << QString("open %1").arg(d->isVisible());
            }
            if (w->isVisible())
                static_cast<QDialog*>(w)->reject();
            return 0;
        });
        AddNoticeCommand(k);
        EXPECT_EQ(seen.join(" | "), "WALK-1 1 |  | WALK-2 1 |  | open 1");
        ASSERT_EQ(f.adCount(k), 2);
        EXPECT_EQ(f.folder.scalar(QString("select group_concat(local_param || local_value || %1, ' ') from %2")
                                      .arg(p.textColumn, SectionTables[k])),
            "add0WALK-1 add0WALK-2");
        LoadSection(k);
        EXPECT_EQ(SectionRows[k].size(), 2);

        const auto send = [&] {
            TfrmBillingDisplay* dialog = frmBillingDisplay;
            dialog->show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->CountsDue(); }, 30000));
            dialog->BitBtn3Click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->SendThread && dialog->ButtonsState() == 0; }, 60000));
            dialog->hide();
        };
        send();
        QList<GateRequest> posts = gate.requests("ad");
        ASSERT_EQ(posts.size(), 2);
        for (const GateRequest& post : posts) {
            const QUrlQuery q(QString::fromLatin1(post.body));
            EXPECT_EQ(q.queryItemValue("TYPE_DATA"), GateTypeData[k]);
            EXPECT_EQ(q.queryItemValue("ACT"), "add");
        }
        EXPECT_EQ(f.folder.scalar(QString("select group_concat(local_value, ' ') from %1").arg(SectionTables[k])), "1 1");

        // Every section's contacts, and the stored ads with them.
        setModalRunner([&](QWidget* w) {
            w->show();
            auto* d = qobject_cast<TAdDialog*>(w);
            EXPECT_TRUE(d);
            if (d) {
                d->combo("lb_ChapterList")->setCurrentIndex(0);
                fillIn(d, {{"edtnew_maincontact", "New Seller"}, {"chk_private", ""},
                              {"edtnew_contact_phone", "+7 900 555"}, {"cb_apply_to_old", ""}});
                EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
            }
            if (w->isVisible())
                static_cast<QDialog*>(w)->reject();
            return 0;
        });
        f.main->N9Click();
        EXPECT_EQ(f.folder.scalar(QString("select group_concat(local_param || local_value || maincontact, ' ') from %1")
                                      .arg(SectionTables[k])),
            "update0New Seller update0New Seller");

        // The first ad edited from its row.
        const QString id = f.folder.scalar(QString("select min(id) from %1").arg(SectionTables[k]));
        LoadSection(k);
        FillSectionGrid(k, -1);
        f.select(k, id);
        QStringList edit;
        setModalRunner([&](QWidget* w) {
            w->show();
            if (auto* d = qobject_cast<TAdDialog*>(w)) {
                edit << d->objectName() << d->edit(p.text)->text() << d->edit("edtnew_maincontact")->text();
                type(d, p.text, "WALK-1 edited");
                edit << QString("stored %1").arg(d->SaveClick()) << failures(d);
            }
            if (w->isVisible())
                static_cast<QDialog*>(w)->reject();
            return 0;
        });
        int column = 0; // a cell that is neither the photos nor the site number
        while (column == PhotoCols[k] || column == ServerIdCols[k])
            ++column;
        emit f.main->SectionGrids[k]->cellDoubleClicked(RowSel[k].currRow - 1, column);
        EXPECT_EQ(edit.join(" | "), QString("%1 | WALK-1 | New Seller | stored 1 | ").arg(p.window));
        EXPECT_EQ(f.value(k, id, p.textColumn), "WALK-1 edited");

        send();
        posts = gate.requests("ad");
        ASSERT_EQ(posts.size(), 4);
        for (const GateRequest& post : posts.mid(2)) {
            const QUrlQuery q(QString::fromLatin1(post.body));
            EXPECT_EQ(q.queryItemValue("ACT"), "update");
            EXPECT_EQ(q.queryItemValue("MAINCONTACT").replace('+', ' '), "New Seller");
        }
        EXPECT_TRUE(f.boxes.shown.size() <= 1) << f.boxes.texts().join("; ").toStdString(); // "Контакты успешно изменены"
    }
}
