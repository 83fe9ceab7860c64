// The connection settings window and its menu command.
#include "exchange/FormParam.h"
#include "exchange/UnitTransmit.h"
#include "mainwindow/SectionFixture.h"
#include "mainwindow/Settings.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vx;
using vxtest::TestFolder;

namespace {

// The [CONNECT] keys a test puts in the settings before the window reads them. For the server,
// nullptr and "" are different cases: a missing key leaves the proxy box checked, a key stored
// empty unchecks it.
struct Stored {
    const char* server; // nullptr: key missing
    const char* port;
    const char* user;
    const char* password;
};

// Needs the test's TestFolder or SectionFixture to exist already. A null member is skipped, not
// erased, so a value stored earlier under that key would stay.
void store(const Stored& s)
{
    auto put = [](const char* key, const char* value) {
        if (value)
            InfoSave("CONNECT", key, value);
    };
    put("ProxyServer", s.server);
    put("ProxyPort", s.port);
    put("ProxyUsername", s.user);
    put("ProxyPassword", s.password);
}

QStringList connectKeys()
{
    return {InfoGet("CONNECT", "ProxyServer", "<none>"), InfoGet("CONNECT", "ProxyPort", "<none>"),
        InfoGet("CONNECT", "ProxyUsername", "<none>"), InfoGet("CONNECT", "ProxyPassword", "<none>")};
}

} // namespace

TEST(FormParamTest, FillsFromTheSettingsFile)
{
    struct Case {
        const char* name;
        Stored stored;
        bool lan;
        QStringList fields;
    };
    // Only the server key decides the box; the other three fill their fields either way. With
    // server "" and port "3128" the box is unchecked, yet the port field still shows 3128.
    const Case cases[] = {
        {"no key at all: checked, empty fields", {nullptr, nullptr, nullptr, nullptr}, true, {"", "", "", ""}},
        {"empty server: unchecked", {"", "3128", "bob", "pw"}, false, {"", "3128", "bob", "pw"}},
        {"server set", {"proxy.local", "3128", "bob", "pw"}, true, {"proxy.local", "3128", "bob", "pw"}},
        {"server missing, others set", {nullptr, "3128", "bob", "pw"}, true, {"", "3128", "bob", "pw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder(false);
        store(c.stored);
        TFrmParam w;
        // Apply is shown and state_param set to "1" first, so the checks below prove that the fill
        // resets both and did not just find them at their defaults.
        w.BApply->show();
        w.state_param = "1";
        w.FillFromSettings();
        EXPECT_EQ(w.BLan->isChecked(), c.lan);
        EXPECT_EQ((QStringList{w.BProxyServer->text(), w.BProxyPort->text(), w.BProxyUsername->text(),
                      w.BProxyPassword->text()}),
            c.fields);
        EXPECT_EQ(w.state_param, "0");
        // The window itself is never shown here, so isVisible() would be false whatever the fill
        // did; isHidden() reads the button's own state.
        EXPECT_TRUE(w.BApply->isHidden());
        EXPECT_EQ(w.BProxyPassword->echoMode(), QLineEdit::Password);
    }
}

TEST(FormParamTest, SavesByTheBoxAndBothFields)
{
    struct Case {
        const char* name;
        ProxyForm form;
        QStringList stored;
    };
    // The proxy is kept only with the box checked and both server and port non-empty. Otherwise
    // all four keys are stored empty, user and password included: "proxy.local" without a port
    // gives {"", "", "", ""}.
    const Case cases[] = {
        {"checked, server and port", {true, "proxy.local", "3128", "bob", "pw"}, {"proxy.local", "3128", "bob", "pw"}},
        // Blanks count as typed text; the settings file reads values trimmed.
        {"server of blanks", {true, "   ", "x1", "", ""}, {"", "x1", "", ""}},
        {"checked, no port", {true, "proxy.local", "", "bob", "pw"}, {"", "", "", ""}},
        {"checked, no server", {true, "", "3128", "bob", "pw"}, {"", "", "", ""}},
        {"unchecked", {false, "proxy.local", "3128", "bob", "pw"}, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder(false);
        // Old values in all four keys make a save that skips a key visible, since "old" or "1"
        // would remain.
        store({"old", "1", "old", "old"});
        SaveProxyForm(c.form);
        EXPECT_EQ(connectKeys(), c.stored);
    }
}

// The edge case of the menu command: a first opening with no key shows the
// box checked; once the window saved "no proxy", it shows it unchecked.
TEST(FormParamTest, OkAndCancelAndTheNextOpening)
{
    TestFolder folder(false);
    TFrmParam w;
    w.FillFromSettings();
    EXPECT_TRUE(w.BLan->isChecked());
    EXPECT_TRUE(w.BApply->isHidden());

    w.BProxyServer->setText("typed.only");
    EXPECT_EQ(w.state_param, "1");
    EXPECT_FALSE(w.BApply->isHidden());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(connectKeys(), (QStringList{"<none>", "<none>", "<none>", "<none>"})) << "cancel stores nothing";

    // Filling again drops the cancelled text, and as no key is stored yet, the box comes back
    // checked with an empty port.
    w.FillFromSettings();
    w.BProxyServer->setText("proxy.local"); // no port: no proxy
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(connectKeys(), (QStringList{"", "", "", ""}));

    w.FillFromSettings();
    EXPECT_FALSE(w.BLan->isChecked());

    w.BLan->setChecked(true);
    w.BProxyServer->setText("proxy.local");
    w.BProxyPort->setText("3128");
    w.BProxyUsername->setText("bob");
    w.BProxyPassword->setText("pw");
    // -1 is neither Rejected (0) nor Accepted (1). Without it the Accepted left by the Return key
    // above would hide whether Apply closed the window.
    w.setResult(-1);
    w.BApply->click();
    EXPECT_EQ(w.result(), -1) << "apply keeps the window open";
    EXPECT_EQ(connectKeys(), (QStringList{"proxy.local", "3128", "bob", "pw"}));
    // Built after Apply has stored the values, so its host reflects the new settings.
    TProxyParam p;
    EXPECT_EQ(p.Host(), "proxy.local");
}

// A settings file that cannot be written is reported and the window stays.
TEST(FormParamTest, UnwritableSettingsAreReported)
{
    TestFolder folder(false);
    vxtest::ScriptedMessages boxes;
    // A folder cannot be opened for writing as a file, even by a privileged user, whom a read-only
    // file would not stop.
    ASSERT_TRUE(QDir().mkpath(folder.file("VxOffline.ini"))); // a folder in the file's place
    TFrmParam w;
    w.BLan->setChecked(true);
    w.BProxyServer->setText("proxy.local");
    w.BProxyPort->setText("3128");
    w.setResult(-1);
    w.BOk->click();
    EXPECT_EQ(w.result(), -1);
    // Stops the test here when no message came, as shown[0] below would be out of range.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].type, ftError);
    EXPECT_TRUE(boxes.shown[0].text.contains("VxOffline.ini"));
}

TEST(FormParamTest, MenuCommandFillsAndShowsTheWindow)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    ASSERT_NE(FrmParam.get(), nullptr);
    EXPECT_EQ(FrmParam->objectName(), "FrmParam");
    EXPECT_EQ(FindProgramWindow("FrmParam"), static_cast<QWidget*>(FrmParam.get()));
    // Stored after the fixture has made the window, so the fields can get these values only from
    // the menu command's fill.
    store({"proxy.local", "3128", "bob", "pw"});
    FrmParam->BApply->show();
    f.main->N16Click();
    EXPECT_EQ(f.modal, QStringList{"FrmParam"});
    EXPECT_TRUE(FrmParam->BLan->isChecked());
    EXPECT_EQ(FrmParam->BProxyServer->text(), "proxy.local");
    EXPECT_EQ(FrmParam->BProxyPassword->text(), "pw");
    EXPECT_TRUE(FrmParam->BApply->isHidden());
    EXPECT_EQ(FrmParam->state_param, "0");

    // A user without the right "prog_tuning": the refusal and nothing else.
    f.modal.clear();
    CurUserId = "2";
    f.main->N16Click();
    EXPECT_TRUE(f.modal.isEmpty());
    // The list runs from the start of the test, so a count of one also shows that the permitted
    // opening raised no message.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("Настройка программы"));
}
