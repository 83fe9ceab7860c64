// Enter and Space on the buttons of the exchange windows: a focused button
// takes its own keys; the window's own Enter acts where the focus is not on a
// button.
#include "exchange/FormNews.h"
#include "exchange/FormParam.h"
#include "mainwindow/Settings.h"
#include "support/ButtonKeys.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace vxtest;

// The connection settings with a proxy typed, the box ticked: "Применить"
// shows once something changed.
TEST(KeysOnButtons, ConnectionSettings)
{
    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<vx::TFrmParam> w;
    const KeyWindow window{
        [&]() -> QWidget* {
            w.reset();
            folder.reset(); // the program folder is the new one's alone
            folder = std::make_unique<TestFolder>(false);
            w = std::make_unique<vx::TFrmParam>();
            w->FillFromSettings();
            w->BLan->setChecked(true);
            w->BProxyServer->setText("10.0.0.1");
            w->BProxyPort->setText("3128");
            w->show();
            return w.get();
        },
        [&] {
            QStringList done;
            if (vx::InfoGet("CONNECT", "ProxyServer", QString()) == "10.0.0.1")
                done << "saved";
            if (!w->isVisible())
                done << "closed";
            return done;
        },
        [&] { w.reset(); },
        {},
    };
    ExpectKeyTable(window,
        {
            {"BOk", {"saved", "closed"}},
            {"BApply", {"saved"}},
            {"BCancel", {"closed"}},
        },
        {
            {"BProxyServer", {"saved", "closed"}},
            {"BProxyPassword", {"saved", "closed"}},
            {"BLan", {"saved", "closed"}},
        });
}

// The messages window: "Закрыть" closes it, and nothing else does: Enter in
// the list of messages, or on the window itself, leaves it open.
TEST(KeysOnButtons, MessagesWindow)
{
    std::unique_ptr<vx::TFrmNews> w;
    const KeyWindow window{
        [&]() -> QWidget* {
            w = std::make_unique<vx::TFrmNews>();
            w->open();
            return w.get();
        },
        [&] { return w->isVisible() ? QStringList() : QStringList{"closed"}; },
        [&] { w.reset(); },
        {},
    };
    ExpectKeyTable(window, {{"bsSkinButton1", {"closed"}}},
        {
            {"spSkinScrollBox1", {}},
            {"FrmNews", {}},
        });
}
