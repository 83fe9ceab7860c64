// The send dialog: what it counts, its buttons, the links and account
// requests, the start of the thread, closing while something runs, and the
// reload after the end.
#include "exchange/SendFixture.h"

#include "exchange/UnitBillingDisplay.h"
#include "mainwindow/Settings.h"
#include "sections/SectionModel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QJsonArray>
#include <QStyle>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>

using namespace vxtest;

namespace {

class DialogFixture : public SendFixture {
public:
    DialogFixture()
    {
        dlg = vx::frmBillingDisplay;
        EXPECT_NE(dlg, nullptr);
    }
    ~DialogFixture()
    {
        if (dlg->SendThread) {
            dlg->SendThread->Terminate();
            QTRY_VERIFY_WITH_TIMEOUT(!dlg->SendThread, 30000);
        }
    }
    void open()
    {
        dlg->show();
        QCoreApplication::processEvents();
    }
    // Waits until the thread's end message was handled.
    void waitEnd()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->SendThread && dlg->ButtonsState() == 0, 60000);
    }
    QStringList statusLines() const
    {
        QStringList out;
        for (int i = 0; dlg->MessagesList && i < dlg->MessagesList->Count(); ++i)
            out << dlg->MessagesList->GetMessage(i)->ShortMessage();
        return out;
    }
    vx::TfrmBillingDisplay* dlg = nullptr;
};

} // namespace

// The counts that enable sending: the logged-in identity only, per section
// (the tyre sections apart), half-cuts and constructor sets included.
TEST(SendDialog, CountsPerSection)
{
    SendFixture f;
    for (int k = 0; k < vx::SectionCount; ++k) {
        f.addAd(k, "D1U1", "add");
        const QString withPhotos = f.addAd(k, "D1U1", "add");
        f.addAd(k, "D9U9", "add");
        f.addAd(k, "D1U1", "add", "1");
        const QString upd = f.addAd(k, "D1U1", "update");
        const QString updPhoto = f.addAd(k, "D1U1", "update_photo");
        f.addAd(k, "D1U1", "update_p");
        f.addAd(k, "D1U1", "del");
        f.addAd(k, "D1U1", "del", "2");
        const QString table = vx::SectionTables[k];
        f.folder.sql(QString("update %1 set photo = 'a.jpg;b.jpg c.jpg' where id = %2;"
                             "update %1 set photo = 'x.jpg' where id = %3;"
                             "update %1 set photo = 'y.jpg;z.jpg' where id = %4;")
                         .arg(table, withPhotos, upd, updPhoto));
    }
    for (int k = 0; k < vx::SectionCount; ++k) {
        SCOPED_TRACE(k);
        const vx::RPendingCounts c = vx::CountPendingAds(k, "D1U1");
        EXPECT_EQ(c.Add, 2);
        EXPECT_EQ(c.Edit, 3);
        EXPECT_EQ(c.Delete, 1);
        EXPECT_EQ(c.AddPhotos, 3);
        EXPECT_EQ(c.EditPhotos, 2);
    }
    const vx::RPendingCounts all = vx::CountPendingAds("D1U1");
    EXPECT_EQ(all.Add, 28);
    EXPECT_EQ(all.Delete, 14);
    EXPECT_EQ(vx::CountPendingAds("D9U9").Add, 14);
}

// The start button is enabled exactly when some ad waits.
TEST(SendDialog, StartButtonFollowsTheCounts)
{
    struct Case {
        int section;
        const char* param;
        const char* owner;
        bool enabled;
    };
    const Case cases[] = {{-1, "", "", false}, {4, "add", "D1U1", true}, {6, "del", "D1U1", true},
        {12, "update", "D1U1", true}, {0, "add", "D9U9", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + c.param);
        DialogFixture f;
        if (c.section >= 0)
            f.addAd(c.section, c.owner, c.param);
        f.open();
        EXPECT_EQ(f.dlg->ButtonsState(), 0);
        EXPECT_EQ(f.dlg->BitBtn3->isEnabled(), c.enabled);
        EXPECT_TRUE(f.dlg->btnGetBilling->isEnabled());
        EXPECT_FALSE(f.dlg->BitBtn4->isVisibleTo(f.dlg));
        EXPECT_EQ(f.dlg->SendSummary->StatusStr(), "Готово");
    }
}

TEST(SendDialog, ButtonStates)
{
    DialogFixture f;
    f.addAd(0);
    f.open();
    struct Case {
        int state;
        bool startShown, startEnabled, billingEnabled, stopShown, stopEnabled;
    };
    const Case cases[] = {{1, true, false, false, false, false}, {2, false, false, false, true, true},
        {0, true, true, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        f.dlg->SetButtonsState(c.state);
        EXPECT_EQ(f.dlg->BitBtn3->isVisibleTo(f.dlg), c.startShown);
        EXPECT_EQ(f.dlg->BitBtn3->isEnabled(), c.startEnabled);
        EXPECT_EQ(f.dlg->btnGetBilling->isEnabled(), c.billingEnabled);
        EXPECT_EQ(f.dlg->BitBtn4->isVisibleTo(f.dlg), c.stopShown);
        EXPECT_EQ(f.dlg->BitBtn4->isEnabled(), c.stopEnabled);
    }
}

// A links answer that gives no notice_path is an unreachable gate: no thread,
// nothing sent, the buttons back in their first state.
TEST(SendDialog, UnusableLinksAnswer)
{
    struct Case {
        const char* name;
        QJsonObject links;
        bool closedPort;
    };
    const Case cases[] = {
        {"not ok", QJsonObject{{"body", "error\r\nnotice_path=http://x/"}}, false},
        {"ok without notice_path", QJsonObject{{"body", "ok\r\nnews_path=http://x/"}}, false},
        {"no gate", QJsonObject(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        f.addAd(0, "D1U1", "update");
        if (c.closedPort)
            vx::InfoSave("COMMON", "GATE_HOST", QString("http://127.0.0.1:%1").arg(TestGate::closedPort()));
        else
            f.gate.script("links", c.links);
        f.open();
        f.dlg->BitBtn3Click();
        EXPECT_EQ(f.statusLines().last(), "Сервер недоступен.");
        EXPECT_EQ(f.dlg->SendThread, nullptr);
        EXPECT_EQ(f.dlg->ButtonsState(), 0);
        EXPECT_TRUE(f.dlg->BitBtn3->isEnabled());
        QTest::qWait(50);
        EXPECT_TRUE(f.gate.requests("ad").isEmpty());
        EXPECT_TRUE(f.gate.requests("account").isEmpty());
    }
}

// Only changes wait: sent at once without the new-ads pass and without an
// account request; the end reloads every section.
TEST(SendDialog, ChangesAreSentAtOnceAndSectionsReloaded)
{
    DialogFixture f;
    const QString upd = f.addAd(13, "D1U1", "update");
    const QString half = f.addAd(4, "D1U1", "update");
    const QString del = f.addAd(6, "D1U1", "del");
    f.open();
    for (auto& rows : vx::SectionRows)
        rows.clear();
    f.dlg->BitBtn3Click();
    EXPECT_EQ(f.dlg->ButtonsState(), 2);
    EXPECT_FALSE(f.dlg->fSafeToClose);
    f.waitEnd();
    EXPECT_TRUE(f.gate.requests("account").isEmpty());
    EXPECT_EQ(f.posted(),
        QStringList({"half/" + half + "/update", "motoparts/" + upd + "/update", "constr/" + del + "/del"}));
    EXPECT_EQ(f.value("basemotoparts", upd, "local_value"), "1");
    EXPECT_EQ(f.value("constrbase", del, "local_value"), "1");
    EXPECT_EQ(f.dlg->SendSummary->StatusStr(), "Передача данных окончена");
    EXPECT_TRUE(f.dlg->fSafeToClose);
    EXPECT_FALSE(f.dlg->BitBtn3->isEnabled());
    EXPECT_EQ(vx::SectionRows[13].size(), 1);
    EXPECT_EQ(vx::SectionRows[4].size(), 1);
    EXPECT_EQ(f.value("halfbase", half, "local_value"), "1");
}

// New ads wait and the account covers them: everything is sent.
TEST(SendDialog, NewAdsAfterTheAccountAnswer)
{
    DialogFixture f;
    const QString car = f.addAd(0);
    f.open();
    f.dlg->BitBtn3Click();
    f.waitEnd();
    EXPECT_EQ(f.gate.requests("account").size(), 1);
    EXPECT_EQ(f.posted(), QStringList({"auto/" + car + "/add"}));
}

// The account button refreshes the account and never sends.
TEST(SendDialog, AccountButtonSendsNothing)
{
    DialogFixture f;
    f.addAd(0);
    f.open();
    f.dlg->btnGetBillingClick();
    EXPECT_EQ(f.gate.requests("account").size(), 1);
    EXPECT_EQ(f.dlg->SendThread, nullptr);
    EXPECT_EQ(f.dlg->ButtonsState(), 0);
    QTest::qWait(50);
    EXPECT_TRUE(f.gate.requests("ad").isEmpty());
}

// A decision not to send creates no thread.
TEST(SendDialog, DecisionNotToSend)
{
    DialogFixture f;
    f.addAd(0);
    f.open();
    f.dlg->Decide = [](int, bool) { return 3; };
    f.gate.script("account", QJsonObject{{"body", "<html>"}});
    f.dlg->BitBtn3Click();
    EXPECT_EQ(f.dlg->SendThread, nullptr);
    EXPECT_EQ(f.dlg->ButtonsState(), 0);
    EXPECT_TRUE(f.statusLines().contains("Получены не корректные данные от системы биллинга."));
}

// A close during the sending waits for the thread's end, then happens.
TEST(SendDialog, CloseWaitsForTheThread)
{
    DialogFixture f;
    const QString a = f.addAd(0, "D1U1", "update");
    f.addAd(0, "D1U1", "update");
    f.gate.script("ad", QJsonArray{QJsonObject{{"hang", true}}});
    f.open();
    f.dlg->BitBtn3Click();
    ASSERT_TRUE(f.gate.waitHung(1));
    f.dlg->close();
    EXPECT_TRUE(f.dlg->isVisible());
    EXPECT_TRUE(f.dlg->fNeedToClose);
    f.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!f.dlg->isVisible(), 30000);
    EXPECT_EQ(f.dlg->SendSummary, nullptr);
    EXPECT_EQ(f.gate.requests("ad").size(), 1);
    EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
}

// The stop button: the ad in flight finishes, no other follows.
TEST(SendDialog, StopButton)
{
    DialogFixture f;
    f.addAd(0, "D1U1", "del");
    f.addAd(0, "D1U1", "del");
    f.gate.script("ad", QJsonArray{QJsonObject{{"hang", true}}});
    f.open();
    f.dlg->BitBtn3Click();
    ASSERT_TRUE(f.gate.waitHung(1));
    f.dlg->BitBtn4Click();
    EXPECT_FALSE(f.dlg->BitBtn4->isEnabled());
    EXPECT_EQ(f.dlg->SendSummary->StatusStr(), "Завершение ...");
    f.gate.release();
    f.waitEnd();
    EXPECT_EQ(f.gate.requests("ad").size(), 1);
    EXPECT_TRUE(f.dlg->isVisible());
}

// A close that comes while the links or account request runs waits for it;
// then the dialog closes and no thread is started.
TEST(SendDialog, CloseDuringARequest)
{
    for (const char* kind : {"links", "account"}) {
        SCOPED_TRACE(kind);
        DialogFixture f;
        f.addAd(0);
        f.open();
        f.gate.script(kind, QJsonObject{{"delay_ms", 300}});
        QTimer::singleShot(100, f.dlg, [&] {
            EXPECT_TRUE(f.dlg->RequestRunning());
            f.dlg->close();
            EXPECT_TRUE(f.dlg->isVisible());
        });
        f.dlg->BitBtn3Click();
        EXPECT_FALSE(f.dlg->isVisible());
        EXPECT_EQ(f.dlg->SendThread, nullptr);
        QTest::qWait(50);
        EXPECT_TRUE(f.gate.requests("ad").isEmpty());
    }
}

// The progress table's texts.
TEST(SendProgress, SummaryCells)
{
    QTableWidget grid;
    grid.resize(300, 150);
    vx::TSendSummary s(&grid);
    s.setNameForTotal("Всего: ");
    EXPECT_EQ(s.CellText(5, 1), "0 / 0");
    s.setTotalForEdit(12000);
    s.setCurrentForEdit(3);
    s.setTotalForAddPhoto(5);
    EXPECT_EQ(s.CellText(1, 1), "3 / " + QLocale().toString(12000));
    EXPECT_NE(QLocale().toString(12000), "12000");
    EXPECT_EQ(s.Total(), 12005);
    EXPECT_EQ(s.CellText(5, 0), "Всего: ");
    EXPECT_EQ(grid.item(1, 1)->text(), s.CellText(1, 1));
    s.setStatusStr("Готово");
    EXPECT_EQ(grid.item(6, 1)->text(), "Готово");
    EXPECT_EQ(grid.item(4, 0)->text(), "");
}

// A cell text wider than its column ends with an ellipsis after a whole word.
TEST(SendProgress, LongTextsEndAtAWord)
{
    const QFontMetrics fm(QApplication::font());
    const QString e(QChar(0x2026));
    const QString text = QStringLiteral("Раздел: Автомобили объявление №15");
    struct Case {
        const char* name;
        int width;
        QString shown;
    };
    const QList<Case> cases = {
        {"fits", fm.horizontalAdvance(text), text},
        {"one word less", fm.horizontalAdvance(QStringLiteral("Раздел: Автомобили объявление") + e), QStringLiteral("Раздел: Автомобили объявление") + e},
        {"just short of two words", fm.horizontalAdvance(QStringLiteral("Раздел: Автомобили") + e) + 1, QStringLiteral("Раздел: Автомобили") + e},
        {"first word only", fm.horizontalAdvance(QStringLiteral("Раздел:") + e), QStringLiteral("Раздел:") + e},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vx::TSendSummary::ElideAtWord(text, fm, c.width), c.shown);
    }
    // Narrower than the first word: cut inside it.
    const QString cut = vx::TSendSummary::ElideAtWord(text, fm, fm.horizontalAdvance(QStringLiteral("Раз") + e));
    EXPECT_TRUE(cut.endsWith(e));
    EXPECT_TRUE(QStringLiteral("Раздел:").startsWith(cut.chopped(1)));

    // The status cell of a grid a little narrower than the text shows it cut
    // at a word; the model keeps the whole text.
    QTableWidget grid;
    grid.resize(400, 150);
    grid.show();
    vx::TSendSummary s(&grid);
    s.setNameForStatus("Текущее действие:");
    const QFontMetrics gm(grid.font());
    const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    const int chrome = grid.width() - grid.viewport()->width();
    grid.resize(grid.columnWidth(0) + 2 + chrome + gm.horizontalAdvance(text) - 5 + margin, 150);
    s.setStatusStr(text);
    s.setNameForStatus("Текущее действие:"); // lays the columns out for the new width
    ASSERT_LT(grid.columnWidth(1) - margin, gm.horizontalAdvance(text));
    EXPECT_EQ(s.CellText(6, 1), text);
    EXPECT_EQ(grid.item(6, 1)->text(), QStringLiteral("Раздел: Автомобили объявление") + e);
}

// Lines made from gate messages: type, icon, colour and date.
TEST(SendProgress, StatusLinesFromGateMessages)
{
    struct Case {
        const char* result;
        int warnings;
        const char* datetime;
        const char* type;
        int icon;
        const char* shown;
    };
    const Case cases[] = {
        {"SUCCESS", 0, "2024-03-05 10:20:30", "success", 2, "05.03.2024 10:20:30  T"},
        {"SUCCESS", 1, "2024-03-05 10:20:30", "warning", 1, "05.03.2024 10:20:30  T"},
        {"Success", 0, "2024-03-05 10:20:30", "error", 0, "05.03.2024 10:20:30  T"},
        {"SUCCESS ", 0, "", "error", 0, "  T"},
        {"ERROR", 0, "05.03.2024", "error", 0, "  T"},
    };
    QTableWidget grid;
    vx::TMessagesList list(&grid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        vx::TServerMessage m;
        m.Result = c.result;
        m.DateTime = c.datetime;
        m.Text = "T";
        m.SetGroup("auto", "main", "Автомобили");
        for (int i = 0; i < c.warnings; ++i)
            m.AddWarning("w", "внимание");
        m.AddLink("http://x/", "site");
        vx::TStatusMessage* line = list.AddMessage(m);
        EXPECT_EQ(line->MesType(), c.type);
        EXPECT_EQ(vx::TMessagesList::IconIndex(line->MesType()), c.icon);
        EXPECT_EQ(list.RowText(list.Count() - 1), c.shown);
        EXPECT_EQ(line->Details().Src, "Автомобили");
        EXPECT_EQ(line->Details().LinksCount(), 1);
        EXPECT_EQ(line->Details().GetLink(0)->DirectLink(), "http://x/");
        EXPECT_EQ(line->Details().GetLink(1), nullptr);
        EXPECT_EQ(grid.rowCount(), list.Count());
        EXPECT_EQ(grid.item(list.Count() - 1, 0)->background().color(), vx::TMessagesList::Background(c.type));
    }
    vx::TStatusMessage* odd = list.AddCustomMessage();
    odd->setMesType("other");
    EXPECT_EQ(vx::TMessagesList::IconIndex("other"), 0);
    EXPECT_EQ(grid.item(list.Count() - 1, 0)->background().color(), QColor(Qt::white));
}
