// SIGTERM during a sending, in the program started as a user starts it: the
// signal closes the send dialog the way its close does (the sending stops,
// the ad in flight gets its answer written back), and only then the main
// window closes.
#include "exchange/UnitBillingDisplay.h"
#include "exchange/UnitSendNotice.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/Users.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/Windows.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"
#include "support/TestGate.h"

#include "ProgramStart.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

using namespace vx;

TEST(SignalClose, SendingInFlightIsWrittenBackBeforeTheProgramEnds)
{
    for (const int signalCount : {1, 2}) {
        SCOPED_TRACE(signalCount);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        vxtest::TestGate gate;
        ASSERT_TRUE(gate.running());
        gate.pointSettingsHere();
        vxtest::ScriptedMessages boxes;
        // The send dialog runs its own loop as in the program; other windows
        // shown modally (the login's user selection) answer at once.
        setModalRunner([](QWidget* w) {
            if (w->objectName() == QLatin1String("frmBillingDisplay"))
                return static_cast<QDialog*>(w)->exec();
            return 2;
        });
        ClearCurrentUser();
        {
            ProgramEntry entry;
            TFrmMain* w = vxtest::startAndActivate(entry);
            ASSERT_TRUE(w);
            ASSERT_TRUE(w->StartUpOk);
            folder.sql(QString("insert into autobase (id_user, local_param, local_value, saled, photo) "
                               "values ('%1', 'update', '0', '0', '')")
                           .arg(GetProgramId()));
            const QString id = folder.scalar("select max(id) from autobase");
            gate.script("ad", QJsonObject{{"hang", true}});
            SignalClose signalClose(entry);
            ASSERT_TRUE(signalClose.install());

            // Inside the dialog's loop: start the sending; once the gate holds
            // the ad, the signal; once the sending was told to stop, the
            // gate answers.
            enum { Idle, Sending, Signalled, Released } stage = Idle;
            bool openWhenReleased = false;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                TfrmBillingDisplay* dlg = frmBillingDisplay;
                if (!dlg || !dlg->isVisible() || dlg->CountsDue())
                    return;
                if (stage == Idle) {
                    stage = Sending;
                    dlg->BitBtn3Click();
                } else if (stage == Sending && gate.hungCount() >= 1) {
                    stage = Signalled;
                    for (int i = 0; i < signalCount; ++i)
                        ::raise(SIGTERM);
                } else if (stage == Signalled && dlg->SendThread && dlg->SendThread->Stopped()) {
                    stage = Released;
                    openWhenReleased = w->isVisible() && dlg->isVisible();
                    gate.release();
                }
            });
            poll.start(20);
            ShowModalWindow(QStringLiteral("frmBillingDisplay"));
            poll.stop();
            EXPECT_EQ(stage, Released);
            EXPECT_TRUE(openWhenReleased) << "the windows wait for the sending";
            // The dialog closed after the sending's end: the answer is in.
            EXPECT_EQ(frmBillingDisplay->SendThread, nullptr);
            EXPECT_EQ(folder.scalar("select local_value from autobase where id = " + id), "1");
            const QJsonArray ads = gate.ads();
            ASSERT_EQ(ads.size(), 1);
            EXPECT_EQ(folder.scalar("select id_tnv from autobase where id = " + id),
                ads[0].toObject().value("site_id").toVariant().toString());
            EXPECT_EQ(gate.requests("ad").size(), 1);
            // Then the main window closes, through its normal path.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 30000));
        }
        setModalRunner(nullptr);
    }
}
