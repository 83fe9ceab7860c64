// Engine features of dialogs that keep something other than an ad: a save of
// their own, Enter that does not save, one page shown as a panel, a wrapped
// label, a button as wide as its caption, and the contact page filled from a
// chosen settings section.
#include "DialogFixture.h"

#include "adforms/common/ContactBlock.h"
#include "mainwindow/Settings.h"

#include <QTabBar>

using namespace vx;
using namespace vxtest;

namespace {

DialogDesc panelDesc(bool enterSaves)
{
    DialogDesc d;
    d.window = "FrmPanelTest";
    d.mode = AdMode::Edit;
    d.title = "Панель";
    d.pageControl = "PC";
    d.pages = {{"pnl", "Панель"}};
    d.tabsShown = false;
    d.enterSaves = enterSaves;
    d.saveButton = "Save";
    d.saveCaption = "Сохранить все данные этой панели";
    d.cancelButton = "Close";
    d.contactsSection = "CONTACTS_";
    d.controls = {Ctl("lblNote", CtlKind::Label, "pnl", 2).rows(3).wide(200)
                      .says("Длинное пояснение, которое не помещается в одну строку и переносится по словам")};
    d.controls << ModernContactControls("pnl");
    d.columns = ModernContactColumns(AdMode::New, d.contactsSection);
    d.checks = ModernContactChecks();
    return d;
}

class PanelDialog : public TAdDialog {
public:
    PanelDialog(bool enterSaves, QWidget* parent) : TAdDialog(panelDesc(enterSaves), parent) {}
    int saves = 0;
    bool answer = true;

protected:
    std::optional<bool> ownSave() override
    {
        ++saves;
        return answer;
    }
};

} // namespace

// The own save runs instead of the checks and the record store, and its
// answer is the save's; Enter runs it only where the description says so.
TEST(OnePanelDialog, OwnSaveEnterPanelLabelAndButton)
{
    for (const bool enterSaves : {true, false}) {
        SCOPED_TRACE(enterSaves ? "Enter saves" : "Enter does not save");
        DialogFixture f;
        PanelDialog d(enterSaves, f.main.get());
        d.show();
        const int adsBefore = f.adCount(0);
        // The empty name would fail the checks: the own save does its own.
        d.answer = false;
        EXPECT_FALSE(d.SaveClick());
        d.answer = true;
        EXPECT_TRUE(d.SaveClick());
        EXPECT_EQ(d.saves, 2);
        EXPECT_EQ(messageOf(&d, "edtnew_maincontact"), "<none>");
        EXPECT_EQ(f.adCount(0), adsBefore);

        QTest::keyClick(d.edit("edtnew_contact_phone"), Qt::Key_Return);
        QTest::keyClick(d.memo("memnew_contact"), Qt::Key_Return);
        EXPECT_EQ(d.saves, enterSaves ? 4 : 2);
        EXPECT_EQ(d.memo("memnew_contact")->toPlainText(), "");
        QTest::keyClick(d.memo("memnew_contact"), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(d.memo("memnew_contact")->toPlainText(), "\n");

        // One page without its tab; a label of three rows wraps; the long
        // caption has its room.
        EXPECT_FALSE(d.pageControl()->tabBar()->isVisible());
        auto* note = qobject_cast<QLabel*>(d.control("lblNote"));
        EXPECT_TRUE(note->wordWrap());
        EXPECT_GE(note->height(), 3 * 16);
        EXPECT_LT(d.control("lblNote")->geometry().bottom(), d.control("edtnew_maincontact")->geometry().top());
        EXPECT_GE(d.saveButton()->width(), d.saveButton()->sizeHint().width());
        EXPECT_LT(d.saveButton()->geometry().right(), d.cancelButton()->geometry().left());
        d.reject();
    }
}

// The contact page from a chosen settings section, else from [COMMON]: with
// "Частное лицо " ticked first or not, and web, ICQ and Skype kept or emptied
// on the common fallback.
TEST(OnePanelDialog, TheContactPageFromAChosenSection)
{
    // name, org, private, phone, web, ICQ, Skype
    struct Case {
        const char* name;
        const char* section;
        ContactFill how;
        QStringList shown;
    };
    const Case cases[] = {
        {"own, company kept", "CONTACTS_sound", {false, false}, {"Звук", "org", "", "777", "", "", ""}},
        {"own, private first", "CONTACTS_sound", {true, false}, {"Звук", "", "private", "777", "", "", ""}},
        {"common, web emptied", "CONTACTS_tyre", {false, false}, {"Иван", "", "private", "222", "", "", ""}},
        {"common, web kept", "CONTACTS_tyre", {true, true}, {"Иван", "", "private", "222", "w", "i", "s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        InfoSave("CONTACTS_SOUND", "NCL_MAINCONTACT", "Звук");
        InfoSave("CONTACTS_SOUND", "NCL_PHONE", "777");
        InfoSave("COMMON", "CL_NAME", "Иван");
        InfoSave("COMMON", "CL_MAINNAME", "222");
        PanelDialog d(false, f.main.get());
        d.show();
        fillIn(&d, {{"chk_org", ""}, {"edtnew_contact_web", "w"}, {"edtnew_contact_icq", "i"}, {"edtnew_contact_skype", "s"}});
        d.FillContactPage(c.section, c.how);
        EXPECT_EQ(QStringList({d.edit("edtnew_maincontact")->text(), d.box("chk_org")->isChecked() ? "org" : "",
                      d.box("chk_private")->isChecked() ? "private" : "", d.edit("edtnew_contact_phone")->text(),
                      d.edit("edtnew_contact_web")->text(), d.edit("edtnew_contact_icq")->text(),
                      d.edit("edtnew_contact_skype")->text()}),
            c.shown);
        d.reject();
    }
}
