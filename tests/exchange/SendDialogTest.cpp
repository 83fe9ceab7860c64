// The send dialog: what it counts, its buttons, the links and account
// requests, the start of the thread, closing while something runs, and the
// reload after the end.
#include "exchange/SendFixture.h"

#include "exchange/UnitBillingDisplay.h"
#include "exchange/UnitBillingList.h"
#include "exchange/UnitBillingUserRequest.h"
#include "mainwindow/Settings.h"
#include "mainwindow/SectionViews.h"
#include "sections/SData2.h"
#include "sections/SectionModel.h"
#include "platform/Http.h"
#include "platform/Xml.h"
#include "support/ButtonKeys.h"
#include "support/HeldRequest.h"
#include "exchange/SendRecord.h"
#include "support/ScriptedMessages.h"
#include "support/StandInLibrary.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QJsonArray>
#include <QStyle>
#include <QTableWidget>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace vxtest;

namespace {

// Runs a function whenever an object is about to receive an event of a type.
class EventProbe : public QObject {
public:
    EventProbe(QObject* target, QEvent::Type type, std::function<void()> seen)
        : m_type(type), m_seen(std::move(seen))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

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
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->SendThread; }, 30000));
        }
    }
    // Shows the dialog and waits for its counts, which come once it has been
    // painted.
    void open()
    {
        dlg->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return counted(); }, 30000)) << "the dialog never counted";
    }
    bool counted() const { return dlg->SendSummary && dlg->SendSummary->StatusStr() == "Готово"; }
    // Waits until the thread's end message was handled.
    void waitEnd()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->SendThread && dlg->ButtonsState() == 0; }, 60000));
    }
    QStringList statusLines() const
    {
        QStringList out;
        for (int i = 0; dlg->MessagesList && i < dlg->MessagesList->Count(); ++i)
            out << dlg->MessagesList->GetMessage(i)->ShortMessage();
        return out;
    }
    // Clicks "Отправить объявления" and, once the gate holds the links or
    // account request it was scripted to hold, runs the action inside the
    // dialog's wait for it. False when the request was never held.
    bool sendAndActWhileHeld(const std::function<void()>& act)
    {
        bool acted = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, dlg, [&] {
            if (acted || gate.hungCount() < 1)
                return;
            acted = true;
            EXPECT_TRUE(dlg->RequestRunning());
            act();
        });
        poll.start(20);
        dlg->BitBtn3Click();
        poll.stop();
        return acted;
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
    const vx::RPendingTally tally = vx::CountPendingAds("D1U1");
    for (int k = 0; k < vx::SectionCount; ++k) {
        SCOPED_TRACE(k);
        const vx::RPendingCounts& c = tally.Sections[k];
        EXPECT_EQ(c.Add, 2);
        EXPECT_EQ(c.Edit, 3);
        EXPECT_EQ(c.Delete, 1);
        EXPECT_EQ(c.AddPhotos, 3);
        EXPECT_EQ(c.EditPhotos, 2);
    }
    const vx::RPendingCounts all = tally.Total();
    EXPECT_EQ(all.Add, 28);
    EXPECT_EQ(all.Delete, 14);
    EXPECT_EQ(vx::CountPendingAds("D9U9").Total().Add, 14);
}

// What the dialog counts, on ads in every state: per section the new, changed
// and deleted ads of the logged-in identity that wait, the photos of the new
// ads and of the changed ads that carry theirs ("update" does not), and per
// site area the new ads that the account request names. The three tyre
// sections share one table, whose rows of no tyre kind count for the area
// only; half-cuts name no area. A photo list is split at ";" and blanks, its
// empty names dropped, a quoted name kept whole, a list written as character
// references read first.
TEST(SendDialog, PendingCountsOfEveryState)
{
    struct Ad {
        int section;
        QVariant param, value, photo;
        const char* owner = "D1U1";
        int tyreKind = 0; // 0: the section's own
    };
    const QVariant null;
    const Ad ads[] = {
        {0, "add", "0", "a.jpg;b.jpg;c.jpg"},
        {0, "add", "0", ""},
        {0, "add", "0", ";a.jpg;;b.jpg;"},
        {0, "add", "1", "x.jpg"},
        {0, "add", "2", "x.jpg"},
        {0, "update", "0", "u.jpg"},
        {0, "update_p", "0", "p1.jpg;p2.jpg"},
        {0, "update_photo", "0", "q.jpg q2.jpg;q3.jpg"},
        {0, "del", "0", "d.jpg"},
        {0, "del", "1", ""},
        {0, "add", "0", "z.jpg", "D9U9"},
        {0, "ADD", "0", "a.jpg"},
        {0, null, "0", "a.jpg"},
        {0, "add", null, "a.jpg"},
        {0, "update_x", "0", "a.jpg"},
        {4, "add", "0", "h.jpg;"},
        {4, "del", "0", ""},
        {5, "add", "0", vx::StrToUnicode("a.jpg;b.jpg")},
        {5, "add", "0", "  "},
        {5, "update_p", "0", ";"},
        {5, "update_p", "2", "x.jpg"},
        {8, "add", "0", "\"a b.jpg\";c.jpg"},
        {8, "update_photo", "0", QStringLiteral("Фото1.jpg;Фото2.jpg")},
        {8, "add", "0", "t.jpg", "D1U1", 7},
        {9, "add", "0", "w.jpg"},
        {9, "add", "0", null},
        {9, "del", "0", ""},
        {10, "del", "0", ""},
        {10, "update", "0", ""},
        {13, "add", "0", "m1.jpg;m2.jpg"},
        {13, "update_photo", "0", ""},
    };
    struct Expected {
        int section, add, edit, del, addPhotos, editPhotos;
    };
    const Expected expected[] = {
        {0, 3, 3, 1, 5, 5}, {4, 1, 0, 1, 1, 0}, {5, 2, 1, 0, 2, 0}, {8, 1, 1, 0, 2, 2},
        {9, 2, 0, 1, 1, 0}, {10, 0, 1, 1, 0, 0}, {13, 1, 1, 0, 2, 0},
    };
    DialogFixture f;
    for (const Ad& a : ads) {
        const bool tyre = a.section >= 8 && a.section <= 10;
        f.dm.DB1.exec(QString("insert into %1 (id_user, local_param, local_value, photo%2) values (?, ?, ?, ?%3)")
                          .arg(vx::SectionTables[a.section], tyre ? ", id_s_typetyre" : "", tyre ? ", ?" : ""),
            tyre ? QVariantList{a.owner, a.param, a.value, a.photo, a.tyreKind ? a.tyreKind : a.section - 7}
                 : QVariantList{a.owner, a.param, a.value, a.photo});
    }

    const vx::RPendingTally tally = vx::CountPendingAds(f.dm.DB1, "D1U1");
    for (int k = 0; k < vx::SectionCount; ++k) {
        SCOPED_TRACE(k);
        Expected e{k, 0, 0, 0, 0, 0};
        for (const Expected& x : expected)
            if (x.section == k)
                e = x;
        const vx::RPendingCounts& c = tally.Sections[k];
        EXPECT_EQ(c.Add, e.add);
        EXPECT_EQ(c.Edit, e.edit);
        EXPECT_EQ(c.Delete, e.del);
        EXPECT_EQ(c.AddPhotos, e.addPhotos);
        EXPECT_EQ(c.EditPhotos, e.editPhotos);
    }

    // The dialog: the totals and the photos of the new and the changed ads
    // in the progress table, the areas' new ads in the account grids.
    f.open();
    const vx::TSendSummary* s = f.dlg->SendSummary;
    EXPECT_EQ(s->CellText(0, 1), "0 / 10");
    EXPECT_EQ(s->CellText(1, 1), "0 / 7");
    EXPECT_EQ(s->CellText(2, 1), "0 / 4");
    EXPECT_EQ(s->CellText(3, 1), "0 / 20");
    EXPECT_EQ(s->CellText(5, 1), "0 / 41");
    EXPECT_EQ(s->TotalPhotoForNew, 13);
    QStringList areas;
    for (int i = 0; i < f.dlg->BillingList->ItemsCount(); ++i)
        areas << f.dlg->BillingList->GetItem(i)->Id() + "=" + QString::number(f.dlg->BillingList->GetItem(i)->TotalCount());
    EXPECT_EQ(areas, QStringList({"auto=3", "hlam=2", "motoparts=1", "tyre=4"}));
    EXPECT_EQ(f.dlg->BillingList->DetailGridText(1, 5), "10");
    // The start button's own count of the areas gives the same.
    f.dlg->BillingList->GetAdded();
    EXPECT_EQ(f.dlg->BillingList->ItemsCount(), 4);
    EXPECT_EQ(f.dlg->BillingList->DSummaryTotal(), 10);
}

// The dialog is painted before it counts; until its counts are in, its
// start button refuses the user's clicks and keys, while the account button
// stays enabled and its press is taken: it asks the gate once the counts are
// in, once however often it was pressed. A close is taken: at once before
// the count, after it while it runs.
TEST(SendDialog, CountsComeAfterTheFirstPaint)
{
    enum When { AfterThePaint, DuringTheCount };
    struct Case {
        const char* name;
        When when;
        std::function<void(vx::TfrmBillingDisplay*)> act;
        bool closes;
    };
    auto clickBoth = [](vx::TfrmBillingDisplay* w) {
        QTest::mouseClick(w->btnGetBilling, Qt::LeftButton);
        QTest::mouseClick(w->BitBtn3, Qt::LeftButton);
        QTest::keyClick(w->btnGetBilling, Qt::Key_Space);
        QTest::keyClick(w->BitBtn3, Qt::Key_Space);
    };
    auto esc = [](vx::TfrmBillingDisplay* w) { QTest::keyClick(w, Qt::Key_Escape); };
    const Case cases[] = {
        {"clicks after the paint", AfterThePaint, clickBoth, false},
        {"clicks during the count", DuringTheCount, clickBoth, false},
        {"Esc after the paint", AfterThePaint, esc, true},
        {"Esc during the count", DuringTheCount, esc, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        f.addAd(0);
        f.addAd(2, "D1U1", "update");
        vx::TfrmBillingDisplay* w = f.dlg;
        int decisions = 0;
        w->Decide = [&](int, bool showSend) {
            ++decisions;
            EXPECT_FALSE(showSend);
            return vx::TfrmBillingDisplay::SendAll;
        };
        const QString counting = "Создание списка объявлений ...";
        struct Seen {
            bool painted = false, acted = false;
            QString status;
            int waiting = -1;
            bool startEnabled = true, billingEnabled = true;
        } atPaint, atAction;
        auto look = [w](Seen& s) {
            s.status = w->SendSummary ? w->SendSummary->StatusStr() : QString("<none>");
            s.waiting = w->SendSummary ? w->SendSummary->Total() : -1;
            s.startEnabled = w->BitBtn3->isEnabled();
            s.billingEnabled = w->btnGetBilling->isEnabled();
        };
        // The first paint of the dialog; the action comes in the turn after
        // it, or one turn later, which the count takes.
        bool shownAfterAction = false;
        auto act = [&] {
            atAction.acted = true;
            look(atAction);
            c.act(w);
            shownAfterAction = w->isVisible() && w->SendSummary;
        };
        EventProbe paints(w, QEvent::Paint, [&] {
            if (atPaint.painted)
                return;
            atPaint.painted = true;
            look(atPaint);
            QMetaObject::invokeMethod(w, [&] {
                if (c.when == AfterThePaint)
                    act();
                else
                    QMetaObject::invokeMethod(w, act, Qt::QueuedConnection);
            }, Qt::QueuedConnection);
        });
        w->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return atAction.acted; }, 30000)) << "no paint, or no turn after it";
        // The counts in, and the account run they let go by then.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.closes ? !w->isVisible() : w->SendSummary && !w->CountsDue(); },
            30000));
        EXPECT_EQ(atPaint.status, counting);
        EXPECT_EQ(atPaint.waiting, 0);
        EXPECT_FALSE(atPaint.startEnabled);
        EXPECT_TRUE(atPaint.billingEnabled);
        EXPECT_EQ(atAction.status, counting);
        EXPECT_EQ(atAction.waiting, c.when == DuringTheCount ? 2 : 0);
        EXPECT_FALSE(atAction.startEnabled);
        EXPECT_TRUE(atAction.billingEnabled);
        // The account button's presses: one account run after the counts,
        // which sends nothing.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->RequestRunning(); }, 30000));
        EXPECT_EQ(f.gate.requests("links").size(), c.closes ? 0 : 1);
        EXPECT_EQ(f.gate.requests("account").size(), c.closes ? 0 : 1);
        EXPECT_TRUE(f.gate.requests("ad").isEmpty());
        EXPECT_LE(decisions, 1);
        EXPECT_EQ(w->SendThread, nullptr);
        // A close during the count waits for its end.
        EXPECT_EQ(shownAfterAction, !c.closes || c.when == DuringTheCount);
        if (c.closes) {
            // Shown again, it counts afresh.
            f.open();
        }
        EXPECT_EQ(w->SendSummary->Total(), 2);
        EXPECT_TRUE(w->BitBtn3->isEnabled());
        EXPECT_TRUE(w->btnGetBilling->isEnabled());
    }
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
    // While the dialog waits for the gate (1) or sends (2), the stop button
    // stands in the start button's place.
    const Case cases[] = {{1, false, false, false, true, true}, {2, false, false, false, true, true},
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
        {"dropped inside the headers", QJsonObject{{"cut_after", 30}}, false},
        {"dropped after the first line", QJsonObject{{"cut_after", 120}}, false},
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

// A library the exchange cannot have, missing, of a build that lacks
// functions or of one whose calls fail: the user's click is answered by one line that names it, not by
// a server or billing system said to be down; nothing is asked of the gate,
// no decision is asked of the user, nothing is sent.
TEST(SendDialog, AMissingLibraryIsNamedOnce)
{
    struct Case {
        const char* name;
        void (*use)(const char*);
        QString file;
        const char* button;
        const char* package;
    };
    const Case cases[] = {
        {"HTTP library missing, send", vx::http::useLibraryFile, StandInLibrary::missing(), "BitBtn3", "libcurl4"},
        {"HTTP library lacking functions, send", vx::http::useLibraryFile, StandInLibrary::brokenBuild(), "BitBtn3",
            "libcurl4"},
        {"XML library lacking functions, send", vx::xml::useLibraryFile, StandInLibrary::brokenBuild(), "BitBtn3",
            "libxml2"},
        {"XML library lacking functions, account", vx::xml::useLibraryFile, StandInLibrary::brokenBuild(),
            "btnGetBilling", "libxml2"},
        {"HTTP library failing, send", vx::http::useLibraryFile, StandInLibrary::failingBuild(), "BitBtn3",
            "libcurl4"},
        {"HTTP library failing, account", vx::http::useLibraryFile, StandInLibrary::failingBuild(), "btnGetBilling",
            "libcurl4"},
        {"XML library failing, send", vx::xml::useLibraryFile, StandInLibrary::failingBuild(), "BitBtn3", "libxml2"},
        {"XML library failing, account", vx::xml::useLibraryFile, StandInLibrary::failingBuild(), "btnGetBilling",
            "libxml2"},
    };
    int shots = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        f.addAd(0);
        f.addAd(2, "D1U1", "update");
        StandInLibrary standIn(c.use, c.file);
        int decisions = 0;
        f.dlg->Decide = [&](int, bool) {
            ++decisions;
            return vx::TfrmBillingDisplay::SendNotNew;
        };
        f.open();
        auto* button = f.dlg->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        if (f.dlg->SendThread)
            f.waitEnd();
        const QStringList lines = f.statusLines();
        const QString all = lines.join("\n");
        // The library and the package to install; the system's reason is
        // left to the log.
        const QString told = "Не удалось загрузить библиотеку " + c.file + ". Установите пакет "
            + QString::fromLatin1(c.package) + " и запустите программу снова.";
        EXPECT_EQ(lines.count(told), 1) << all.toStdString();
        // The whole line shows: wrapped to the list's width, its row as high
        // as its lines, nothing beside the list to scroll to.
        QTableWidget* grid = f.dlg->SendInfo;
        const int row = int(lines.indexOf(told));
        ASSERT_GE(row, 0);
        const QString rowText = f.dlg->MessagesList->RowText(row);
        const QRect need = QFontMetrics(grid->font()).boundingRect(
            QRect(0, 0, grid->columnWidth(0) - 19, 0), Qt::TextWordWrap, rowText);
        EXPECT_LE(grid->columnWidth(0), grid->viewport()->width());
        EXPECT_GT(need.height(), QFontMetrics(grid->font()).height()) << "the line fits one row: no wrap to see";
        EXPECT_GE(grid->rowHeight(row), need.height());
        if (const QString dir = qEnvironmentVariable("VX_SHOT_DIR"); !dir.isEmpty())
            f.dlg->grab().save(QDir(dir).filePath(QString("send-missing-library-%1.png").arg(++shots)));
        for (const char* blame : {"Сервер", "сервер", "биллинг", "не корректные"})
            EXPECT_TRUE(lines.filter(QString::fromUtf8(blame)).isEmpty()) << blame << " in\n" << all.toStdString();
        EXPECT_EQ(decisions, 0);
        EXPECT_EQ(f.dlg->SendThread, nullptr);
        EXPECT_EQ(f.dlg->ButtonsState(), 0);
        EXPECT_TRUE(f.gate.requests("links").isEmpty());
        EXPECT_TRUE(f.gate.requests("account").isEmpty());
        EXPECT_TRUE(f.gate.requests("ad").isEmpty());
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

// A new ad whose last post was cut short: the sending asks about it before
// the account request, which then counts only the new ads this sending will
// post; "Нет" leaves it alone, "Да" posts it again.
TEST(SendDialog, TheAdsInDoubtAreAskedAboutBeforeTheAccountCountsThem)
{
    struct Case {
        int answer;
        QString counted;
        bool posted;
    };
    for (const Case& c : {Case{vx::mrNo, "&counts[]=1", false}, Case{vx::mrYes, "&counts[]=2", true}}) {
        SCOPED_TRACE(c.answer);
        DialogFixture f;
        const QString doubt = f.addAd(0), other = f.addAd(0);
        {
            vx::TSendRecord record(f.folder.dbPath());
            QString why;
            ASSERT_TRUE(record.Open(&why)) << why.toStdString();
            vx::RPostOut out;
            out.ad = vx::RRecordAd{"autobase", doubt, 0, QString()};
            out.pass = int(vx::SendPass::Add);
            out.fingerprint = vx::RowFingerprint(f.dm.DB1, "autobase", doubt);
            ASSERT_TRUE(record.NoteOut(out, &why)) << why.toStdString();
        }
        ScriptedMessages boxes;
        boxes.answers = {c.answer};
        f.open();
        f.dlg->BitBtn3Click();
        f.waitEnd();
        ASSERT_EQ(boxes.shown.size(), 1) << boxes.texts().join("\n").toStdString();
        EXPECT_TRUE(boxes.shown[0].text.contains("Раздел: Автомобили, объявление № " + doubt));
        const auto account = f.gate.requests("account");
        ASSERT_EQ(account.size(), 1);
        EXPECT_TRUE(account[0].body.endsWith("&base_tables[]=auto" + c.counted.toUtf8())) << account[0].body.constData();
        EXPECT_EQ(f.posted(), c.posted ? QStringList({"auto/" + doubt + "/add", "auto/" + other + "/add"})
                                       : QStringList({"auto/" + other + "/add"}));
    }
}

// New ads only among the half-cuts and constructor sets: they are counted and
// sent, while the account request, which knows no area for them, asks for
// "parts" with 0.
TEST(SendDialog, NewHalfCutsAndConstructorSetsOnly)
{
    DialogFixture f;
    const QString half = f.addAd(4);
    const QString constr = f.addAd(6);
    f.open();
    EXPECT_EQ(f.dlg->SendSummary->TotalForAdd(), 2);
    EXPECT_TRUE(f.dlg->BitBtn3->isEnabled());
    f.dlg->BitBtn3Click();
    f.waitEnd();
    const auto account = f.gate.requests("account");
    ASSERT_EQ(account.size(), 1);
    EXPECT_EQ(account[0].body, "ACT=get_status_money&TYPE_DATA=billing&period=1&USER=D1U1&base_tables[]=parts&counts[]=0");
    EXPECT_EQ(f.posted(), QStringList({"half/" + half + "/add", "constr/" + constr + "/add"}));
    EXPECT_EQ(f.value("halfbase", half, "local_value"), "1");
    EXPECT_EQ(f.value("constrbase", constr, "local_value"), "1");
}

// The logged-in identity is the one that counts, pays and sends, even when
// the first row of "users" belongs to another installation.
TEST(SendDialog, TheLoggedInIdentitySends)
{
    DialogFixture f;
    f.folder.sql("update users set disk_ident = 'D7', user_ident = 'U7' where id = 1");
    const QString mine = f.addAd(0, "D1U1");
    f.addAd(0, "D7U7");
    const QString myChange = f.addAd(2, "D1U1", "update");
    f.addAd(2, "D7U7", "update");
    f.open();
    EXPECT_EQ(f.dlg->SendSummary->TotalForAdd(), 1);
    EXPECT_EQ(f.dlg->SendSummary->TotalForEdit(), 1);
    f.dlg->BitBtn3Click();
    f.waitEnd();
    const auto account = f.gate.requests("account");
    ASSERT_EQ(account.size(), 1);
    EXPECT_TRUE(account[0].body.contains("&USER=D1U1&base_tables[]=auto&counts[]=1"));
    EXPECT_EQ(f.posted(), QStringList({"auto/" + mine + "/add", "moto/" + myChange + "/update"}));
    for (const GateRequest& r : f.gate.requests("ad"))
        EXPECT_EQ(field(r.body, "USER"), "D1U1");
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.dlg->isVisible(); }, 30000));
    EXPECT_EQ(f.dlg->SendSummary, nullptr);
    EXPECT_EQ(f.gate.requests("ad").size(), 1);
    EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
}

// A close while the gate holds the ad's request open, silent or trickling a
// byte now and then: the dialog closes once the stop's grace is over, and
// the ad keeps waiting.
TEST(SendDialog, CloseEndsAHeldRequest)
{
    struct Case {
        const char* name;
        QJsonObject answer;
    };
    const Case cases[] = {{"silent", QJsonObject{{"hang", true}}}, {"trickling", QJsonObject{{"trickle_ms", 2000}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        const QString a = f.addAd(0, "D1U1", "update");
        f.gate.script("ad", QJsonArray{c.answer});
        f.dlg->OnThreadCreated = [](vx::TSendNotice* t) { t->StopGraceMs = 1000; };
        f.open();
        f.dlg->BitBtn3Click();
        f.dlg->OnThreadCreated = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.gate.requests("ad").size() == 1; }, 30000));
        f.dlg->close();
        EXPECT_TRUE(f.dlg->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.dlg->isVisible(); }, 30000));
        EXPECT_EQ(f.dlg->SendThread, nullptr);
        EXPECT_EQ(f.value("autobase", a, "local_value"), "0");
        EXPECT_EQ(f.value("autobase", a, "id_tnv"), "");
        f.gate.release();
    }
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
        f.gate.script(kind, QJsonObject{{"hang", true}});
        // The close comes while the gate holds the request, then it answers.
        EXPECT_TRUE(f.sendAndActWhileHeld([&] {
            f.dlg->close();
            EXPECT_TRUE(f.dlg->isVisible());
            f.gate.release();
        }));
        EXPECT_FALSE(f.dlg->isVisible());
        EXPECT_EQ(f.dlg->SendThread, nullptr);
        EXPECT_TRUE(f.gate.requests("ad").isEmpty());
    }
}

// The user ends the links or the account request while the gate holds it,
// silent or trickling: the stop button (shown in the start button's place
// while the dialog waits; clicked, or Enter or Space with the focus on it),
// Esc, Esc twice and the title bar's close each end the wait at once. Nothing
// is decided or sent and no ad is marked; the stop and Esc leave the dialog
// idle, Esc twice and a close hide it once its run has returned.
TEST(SendDialog, StopOrCloseEndsAHeldRequestAtOnce)
{
    std::vector<UserAction> actions = ClickAndCloses("BitBtn4", "the stop button", false);
    actions[1].closes = false; // Esc stops the run
    for (PressKey key : {PressKey::Return, PressKey::KeypadEnter, PressKey::Space})
        actions.push_back({std::string(PressKeyName(key)) + " on the stop button", false, [key](QWidget* w) {
            ASSERT_NO_FATAL_FAILURE(FocusOn(ButtonOf(w, "BitBtn4")));
            PressOn(ButtonOf(w, "BitBtn4"), key);
        }});
    actions.push_back({"Esc twice", true, [](QWidget* w) {
        QTest::keyClick(w, Qt::Key_Escape);
        QTest::keyClick(w, Qt::Key_Escape);
    }});
    const auto button = ButtonOf;
    for (const char* kind : {"links", "account"})
        for (const Holding& h : Holdings())
            for (const UserAction& a : actions) {
                SCOPED_TRACE(std::string(kind) + ", " + h.name + ", " + a.name);
                DialogFixture f;
                const QString car = f.addAd(0);
                const QString moto = f.addAd(2, "D1U1", "update");
                auto* w = qobject_cast<vx::TfrmBillingDisplay*>(vx::FindProgramWindow("frmBillingDisplay"));
                ASSERT_TRUE(w);
                int decisions = 0;
                w->Decide = [&](int, bool) {
                    ++decisions;
                    return vx::TfrmBillingDisplay::SendAll;
                };
                f.open();
                f.gate.script(kind, h.answer);
                ASSERT_NO_FATAL_FAILURE(ExpectActionEndsTheWait(f.gate, kind, 1, w, button(w, "BitBtn3"),
                    [w] { return w->RequestRunning(); }, [&] {
                        EXPECT_TRUE(button(w, "BitBtn4")->isVisible());
                        EXPECT_TRUE(button(w, "BitBtn4")->isEnabled());
                        EXPECT_FALSE(button(w, "BitBtn3")->isVisible());
                        a.act(w);
                    }));
                EXPECT_EQ(decisions, 0);
                EXPECT_EQ(w->SendThread, nullptr);
                EXPECT_TRUE(f.gate.requests("ad").isEmpty());
                if (QByteArray(kind) == "links") {
                    EXPECT_TRUE(f.gate.requests("account").isEmpty());
                }
                for (const auto& [table, id] : {std::pair{"autobase", car}, std::pair{"motobase", moto}}) {
                    EXPECT_EQ(f.value(table, id, "local_value"), "0") << table;
                    EXPECT_EQ(f.value(table, id, "id_tnv"), "") << table;
                }
                EXPECT_EQ(w->isVisible(), !a.closes);
                if (!a.closes) {
                    EXPECT_EQ(w->ButtonsState(), 0);
                    EXPECT_TRUE(button(w, "BitBtn3")->isVisible());
                    EXPECT_TRUE(button(w, "BitBtn3")->isEnabled());
                    EXPECT_FALSE(button(w, "BitBtn4")->isVisible());
                    EXPECT_TRUE(button(w, "btnGetBilling")->isEnabled());
                    ASSERT_TRUE(w->SendSummary) << "the dialog closed";
                    EXPECT_EQ(w->SendSummary->StatusStr(), "Ожидание действий пользователя");
                    EXPECT_EQ(f.statusLines(),
                        QStringList({"Подготовка к передаче данных.", "Передача данных остановлена."}));
                }
            }
}

// Esc during a sending stops it as the stop button does: the ad in flight is
// answered and written back, no other follows, and the dialog stays open with
// the gate's answers in its status list; Esc again closes it. Esc twice, or
// the window's close, during the sending closes the dialog once the ad in
// flight is done.
TEST(SendDialog, EscDuringASendingStopsItAndKeepsTheAnswers)
{
    struct Case {
        const char* name;
        std::function<void(vx::TfrmBillingDisplay*)> act;
        bool closes;
    };
    const auto esc = [](vx::TfrmBillingDisplay* w) { QTest::keyClick(w, Qt::Key_Escape); };
    const Case cases[] = {
        {"Esc", esc, false},
        {"Esc twice", [&](vx::TfrmBillingDisplay* w) { esc(w); esc(w); }, true},
        {"the window's close", [](vx::TfrmBillingDisplay* w) { w->close(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        const QString first = f.addAd(0, "D1U1", "update");
        const QString second = f.addAd(0, "D1U1", "update");
        f.gate.script("ad", QJsonArray{QJsonObject{{"hang", true}}});
        f.open();
        f.dlg->BitBtn3Click();
        ASSERT_TRUE(f.gate.waitHung(1, 30000));
        c.act(f.dlg);
        EXPECT_TRUE(f.dlg->isVisible());
        f.gate.release();
        if (c.closes) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f.dlg->isVisible(); }, 60000));
        } else {
            f.waitEnd();
            ASSERT_TRUE(f.dlg->isVisible());
            const QStringList lines = f.statusLines();
            EXPECT_EQ(lines.value(lines.size() - 1), "Передача данных остановлена.") << lines.join("\n").toStdString();
            // The gate's answer to the ad in flight stays in view.
            EXPECT_GE(f.dlg->MessagesList->Count(), 4) << lines.join("\n").toStdString();
            EXPECT_EQ(f.dlg->SendSummary->StatusStr(), "Передача данных окончена");
            esc(f.dlg);
            EXPECT_FALSE(f.dlg->isVisible());
        }
        EXPECT_EQ(f.gate.requests("ad").size(), 1);
        const QString firstDone = f.value("autobase", first, "local_value");
        const QString secondDone = f.value("autobase", second, "local_value");
        EXPECT_EQ(QStringList({firstDone, secondDone}).count("1"), 1);
        EXPECT_EQ(QStringList({firstDone, secondDone}).count("0"), 1);
    }
}

// Enter and Space on each focused button of the dialog press that button
// alone: idle, the start button sends the waiting change and the account
// button asks the gate for the account; while the ads go, the stop button
// stops the sending. The dialog has no Enter of its own: Enter in the status
// list does nothing.
TEST(SendDialog, KeysOnItsButtons)
{
    std::unique_ptr<DialogFixture> f;
    bool sending = false;
    const auto open = [&]() -> QWidget* {
        f.reset();
        f = std::make_unique<DialogFixture>();
        f->addAd(0, "D1U1", "update");
        f->dlg->Decide = [](int, bool) { return vx::TfrmBillingDisplay::SendAll; };
        f->open();
        if (sending) {
            f->gate.script("ad", QJsonArray{QJsonObject{{"hang", true}}});
            f->dlg->BitBtn3Click();
            EXPECT_TRUE(f->gate.waitHung(1, 30000));
        }
        return f->dlg;
    };
    const auto done = [&] {
        QStringList done;
        if (!sending) {
            // The run the key started, to its end.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !f->dlg->SendThread && !f->dlg->RequestRunning(); }, 60000));
            if (!f->gate.requests("ad").isEmpty())
                done << "sent";
        } else if (f->dlg->SendSummary->StatusStr() == "Завершение ...") {
            done << "stopped";
        }
        if (!f->gate.requests("account").isEmpty())
            done << "account asked";
        if (!f->dlg->isVisible())
            done << "closed";
        return done;
    };
    const auto close = [&] {
        f->gate.release();
        f->dlg->hide();
        f.reset();
    };
    ExpectKeyTable({open, done, close, {}},
        {
            {"BitBtn3", {"sent"}},
            {"btnGetBilling", {"account asked"}},
        },
        {{"SendInfo", {}}});
    sending = true;
    ExpectButtonsTakeTheirKeys({open, done, close, {}}, {{"BitBtn4", {"stopped"}}});
}

// The stop button says what it stops, and once it has stopped, the status
// list ends with a line that says so. The account button's run only asks the
// gate (links, then account): its stop ends a request. The start button's run
// sends: its stop, during its links or account request or while the ads go,
// ends the sending. A new car ad and a changed motorbike ad wait; each run is
// stopped while the gate holds the request named. Pictures of the dialog go
// to VX_SHOT_DIR when it is set.
TEST(SendDialog, StopCaptionAndLastStatusLine)
{
    struct Run {
        const char* button; // the run's button
        const char* held;   // the request the gate holds when the stop comes
        bool byKey;         // the stop by the space key, else a click
        const char* caption;
        const char* lastLine;
    };
    const char* stopRequest = "Остановить запрос";
    const char* stopSending = "Остановить передачу данных";
    const char* requestStopped = "Запрос остановлен.";
    const char* sendingStopped = "Передача данных остановлена.";
    struct Case {
        const char* name;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {"account, links", {{"btnGetBilling", "links", false, stopRequest, requestStopped}}},
        {"account, account", {{"btnGetBilling", "account", true, stopRequest, requestStopped}}},
        {"sending, links", {{"BitBtn3", "links", false, stopSending, sendingStopped}}},
        {"sending, account", {{"BitBtn3", "account", true, stopSending, sendingStopped}}},
        {"sending, ad", {{"BitBtn3", "ad", false, stopSending, sendingStopped}}},
        {"account, then sending",
         {{"btnGetBilling", "account", false, stopRequest, requestStopped},
          {"BitBtn3", "ad", true, stopSending, sendingStopped}}},
    };
    const QString shots = qEnvironmentVariable("VX_SHOT_DIR");
    auto shoot = [&](QWidget* w, const QString& name) {
        if (shots.isEmpty())
            return;
        QDir().mkpath(shots);
        w->grab().save(QDir(shots).filePath(name + ".png"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        f.addAd(0);
        f.addAd(2, "D1U1", "update");
        auto* w = qobject_cast<vx::TfrmBillingDisplay*>(vx::FindProgramWindow("frmBillingDisplay"));
        ASSERT_TRUE(w);
        w->Decide = [](int, bool) { return vx::TfrmBillingDisplay::SendAll; };
        f.open();
        QPushButton* stop = ButtonOf(w, "BitBtn4");
        int run = 0;
        for (const Run& r : c.runs) {
            SCOPED_TRACE(run);
            const QString shot = QString("send_dialog_%1_%2_%3").arg(r.button, r.held).arg(run++);
            auto stopNow = [&] {
                EXPECT_TRUE(stop->isVisible());
                EXPECT_EQ(stop->text(), QString(r.caption));
                shoot(w, shot + "_held");
                if (r.byKey)
                    QTest::keyClick(stop, Qt::Key_Space);
                else
                    QTest::mouseClick(stop, Qt::LeftButton);
            };
            f.gate.script(r.held, QJsonObject{{"hang", true}});
            if (QByteArray(r.held) == "ad") {
                QTest::mouseClick(ButtonOf(w, r.button), Qt::LeftButton);
                ASSERT_TRUE(f.gate.waitHung(1));
                stopNow();
                f.gate.release();
                f.waitEnd();
            } else {
                ASSERT_NO_FATAL_FAILURE(ExpectActionEndsTheWait(f.gate, r.held, 1, w, ButtonOf(w, r.button),
                    [w] { return w->RequestRunning(); }, stopNow));
                f.gate.reset();
            }
            shoot(w, shot + "_stopped");
            EXPECT_EQ(w->ButtonsState(), 0);
            EXPECT_FALSE(stop->isVisible());
            ASSERT_FALSE(f.statusLines().isEmpty());
            EXPECT_EQ(f.statusLines().last(), QString(r.lastLine)) << f.statusLines().join(" | ").toStdString();
        }
    }
}

// Each billing answer through the gate and each decision of the user: the
// status lines, the decision dialog's mode (none when the money suffices or
// nothing may be decided), and what is sent. A new car ad and a changed
// motorbike ad wait.
TEST(SendDialog, BillingResultsAndDecisions)
{
    auto billing = [](const QString& result, const QString& possible, double money, double cost) {
        const QJsonObject account{{"added_count", 3}, {"money", money}, {"currency_id", 1}, {"currency_name", "руб."}};
        const QJsonObject detail{{"result", result}, {"posible", possible}, {"cost", cost}, {"currency_id", 1},
            {"summary", QJsonObject{{"auto", QJsonObject{{"cash", QJsonObject{{"count", 1}, {"cost", cost},
                                                                     {"atom_cost", cost}}}}}}}};
        return TestGate::messages(QJsonArray{
            QJsonObject{{"action", "account"}, {"result", "SUCCESS"}, {"datetime", "$NOW"}, {"techinfo", account}},
            QJsonObject{{"action", "detail"}, {"result", "SUCCESS"}, {"datetime", "$NOW"}, {"techinfo", detail}}});
    };
    const QJsonObject detailError = TestGate::messages(QJsonArray{QJsonObject{
        {"action", "detail"}, {"result", "ERROR"}, {"text", "Биллинг: ошибка расчета"}}});
    const QJsonObject accountOnly = TestGate::messages(QJsonArray{QJsonObject{
        {"action", "account"}, {"result", "SUCCESS"}, {"text", "Состояние счета"},
        {"techinfo", QJsonObject{{"added_count", 1}, {"money", 5}}}}});
    struct Case {
        const char* name;
        QJsonObject answer;
        bool noIdentity;
        int decision; // the user's choice in the decision dialog
        int mode;     // the dialog's mode; -1: no dialog
        QString line; // a status line that must be there
        bool sentNew, sentChange;
    };
    const Case cases[] = {
        {"money suffices", billing("1", "ok", 100, 50), false, 3, -1,
            "Получена информация от системы биллинга", true, true},
        {"money goes negative, send all", billing("1", "ok", 10, 50), false, 14, 2,
            "Получена информация от системы биллинга", true, true},
        {"money goes negative, all but the new", billing("1", "ok", 10, 50), false, 6, 2,
            "Получена информация от системы биллинга", false, true},
        {"money goes negative, close", billing("1", "ok", 10, 50), false, 3, 2,
            "Получена информация от системы биллинга", false, false},
        {"not enough money", billing("0", "not_enough_money", 10, 50), false, 6, 5, "Недостаточно денег на счету.",
            false, true},
        {"no account", billing("0", "no_account", 0, 50), false, 6, 4, "Счет не открыт.", false, true},
        {"account blocked", billing("0", "account_blocked", 0, 50), false, 3, 6, "Ваш счет заблокирован.", false, false},
        {"adding blocked", billing("0", "other", 0, 50), false, 6, 1, "Блокировка добавления новых объявлений.", false,
            true},
        {"billing unreachable", billing("0", "error_serviceunreach", 0, 50), false, 6, 0,
            "Система биллинга недоступна.", false, true},
        {"billing down", billing("-1", "", 0, 50), false, 6, 0, "Система биллинга недоступна.", false, true},
        {"detail refused, with the gate's text", detailError, false, 6, 0, "Биллинг: ошибка расчета", false, true},
        {"no detail", accountOnly, false, 6, 0, "Состояние счета", false, true},
        {"unreadable answer", QJsonObject{{"body", "<html>"}}, false, 3, 0,
            "Получены не корректные данные от системы биллинга.", false, false},
        {"empty answer", QJsonObject{{"body", ""}}, false, 6, 0, "Сервер не ответил вовремя.", false, true},
        {"connection closed", QJsonObject{{"close", true}}, false, 6, 0, "Сервер не доступен.", false, true},
        {"no identity", QJsonObject(), true, 14, -1, "Отправьте информацию о магазине на сервер.", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        const QString car = f.addAd(0);
        const QString moto = f.addAd(2, "D1U1", "update");
        int shownMode = -1;
        bool showSend = false;
        vx::setModalRunner([&](QWidget* w) {
            if (w == vx::frmBillingUserRequest) {
                shownMode = vx::frmBillingUserRequest->ShowMode;
                showSend = vx::frmBillingUserRequest->ShowSend;
            }
            return c.decision;
        });
        if (!c.answer.isEmpty())
            f.gate.script("account", c.answer);
        f.open();
        if (c.noIdentity)
            vx::CurUserIdent = vx::CurDiskIdent = QString();
        f.dlg->BitBtn3Click();
        vx::CurDiskIdent = "D1";
        vx::CurUserIdent = "U1";
        if (f.dlg->SendThread)
            f.waitEnd();
        EXPECT_EQ(shownMode, c.mode);
        if (c.mode >= 0) {
            EXPECT_TRUE(showSend);
        }
        EXPECT_TRUE(f.statusLines().contains(c.line)) << f.statusLines().join(" | ").toStdString();
        EXPECT_EQ(f.gate.requests("account").size(), c.noIdentity ? 0 : 1);
        QStringList sent;
        if (c.sentNew)
            sent << "auto/" + car + "/add";
        if (c.sentChange)
            sent << "moto/" + moto + "/update";
        EXPECT_EQ(f.posted(), sent);
        EXPECT_EQ(f.dlg->ButtonsState(), 0);
        EXPECT_EQ(f.statusLines().value(0), "Подготовка к передаче данных.");
        EXPECT_EQ(f.dlg->SendSummary->StatusStr(),
            sent.isEmpty() ? "Информация о счете получена" : "Передача данных окончена");
    }
}

// The whole road through a proxy with credentials: the links request, the
// account request and the ad post all pass the proxy.
TEST(SendDialog, EverythingThroughTheProxy)
{
    DialogFixture f;
    TestGate proxied({true, "alice", "s3cr3t"});
    ASSERT_TRUE(proxied.running());
    proxied.pointSettingsHere();
    proxied.useAsProxy("alice", "s3cr3t");
    const QString car = f.addAd(0);
    f.open();
    f.dlg->BitBtn3Click();
    f.waitEnd();
    QStringList kinds;
    for (const GateRequest& r : proxied.requests()) {
        kinds << r.kind;
        EXPECT_FALSE(r.hasHeader("Proxy-Authorization"));
    }
    EXPECT_EQ(kinds, QStringList({"links", "account", "ad"}));
    // The links address is built from [COMMON] GATE_HOST and SITE_DOMAIN; the
    // account request and the ads go to the notice_path it answers.
    const QList<GateRequest> got = proxied.requests();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].target, "/vxgate/gate.php?for=vxoffline&object=links&ver=127.0.0.1&type=plain_text&answer_version=1");
    EXPECT_EQ(got[1].target, "/vxgate/notice.php");
    EXPECT_EQ(got[2].target, "/vxgate/notice.php");
    const auto hits = proxied.proxyLog();
    ASSERT_EQ(hits.size(), 3);
    for (const auto& hit : hits) {
        EXPECT_TRUE(hit.authorized);
        EXPECT_TRUE(hit.forwarded);
    }
    EXPECT_EQ(f.value("autobase", car, "local_value"), "1");
    EXPECT_TRUE(f.gate.requests().isEmpty());
}

// The two ways to the send dialog: the menu item "Разместить объявления в
// интернете" needs an ad in the section shown, the toolbar's "Выгрузить в
// интернет" does not.
TEST(SendDialog, MenuItemAndToolbarButton)
{
    struct Case {
        const char* name;
        int adSection;
        bool menuOpens;
    };
    for (const Case& c : {Case{"an ad in another section only", 2, false}, Case{"an ad in the section shown", 0, true}}) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        ScriptedMessages boxes;
        f.addAd(c.adSection);
        f.main->SetupCategories();
        vx::LoadAllSections("1");
        vx::CurrentSection = 0;
        f.modal.clear();
        boxes.shown.clear();
        ASSERT_EQ(f.main->N3->text(), QStringLiteral("Разместить объявления в интернете"));
        f.main->N3->trigger();
        if (c.menuOpens) {
            EXPECT_EQ(f.modal, QStringList{"frmBillingDisplay"});
            EXPECT_TRUE(boxes.shown.isEmpty());
        } else {
            EXPECT_TRUE(f.modal.isEmpty());
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Нет ни одного объявления к отправке."));
            EXPECT_EQ(boxes.shown[0].type, vx::ftInformation);
        }
        f.modal.clear();
        boxes.shown.clear();
        ASSERT_EQ(f.main->towwwBtn->text(), QStringLiteral("Выгрузить в интернет"));
        f.main->towwwBtn->click();
        EXPECT_EQ(f.modal, QStringList{"frmBillingDisplay"});
        EXPECT_TRUE(boxes.shown.isEmpty());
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
    EXPECT_EQ(s.FmtTotalForEdit(), QLocale().toString(12000));
    EXPECT_EQ(s.FmtCurrentForEdit(), "3");
    EXPECT_EQ(s.FmtTotal(), QLocale().toString(12005));
    EXPECT_EQ(s.FmtCurrentTotal(), "3");
    EXPECT_EQ(s.CellText(5, 1), s.FmtCurrentTotal() + " / " + s.FmtTotal());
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
        m.SetResult(c.result);
        m.SetDateTime(c.datetime);
        m.SetText("T");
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

// The dialog's parts lie inside its 1003 x 450 client area without covering
// each other, the progress table shows all seven rows of 17 pixels, and the
// billing grids keep their heights.
TEST(SendDialog, Layout)
{
    DialogFixture f;
    f.addAd(0);
    f.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.dlg));
    EXPECT_EQ(f.dlg->size(), QSize(1003, 450));
    const QRect client = f.dlg->rect();
    QWidget* parts[] = {f.dlg->Label1, f.dlg->ProcessInfo, f.dlg->Label2, f.dlg->SendInfo, f.dlg->Label3,
        f.dlg->BillingInfoLong, f.dlg->BillingInfoDetail, f.dlg->BitBtn3, f.dlg->btnGetBilling};
    for (QWidget* a : parts) {
        SCOPED_TRACE(a->objectName().toStdString() + " " + a->metaObject()->className());
        EXPECT_TRUE(client.contains(a->geometry()));
        for (QWidget* b : parts) {
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry())) << b->objectName().toStdString();
            }
        }
    }
    const QRect start = f.dlg->BitBtn3->geometry();
    f.dlg->SetButtonsState(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.dlg->BitBtn4->geometry(), start);
    f.dlg->SetButtonsState(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.dlg->BitBtn3->size(), QSize(121, 116));
    EXPECT_EQ(f.dlg->btnGetBilling->size(), QSize(121, 116));
    EXPECT_EQ(f.dlg->BillingInfoLong->height(), 126);
    EXPECT_EQ(f.dlg->BillingInfoDetail->height(), 288);
    // Left column above the middle one, the buttons on the right.
    EXPECT_LT(f.dlg->ProcessInfo->geometry().right(), f.dlg->BillingInfoLong->x());
    EXPECT_LT(f.dlg->BillingInfoLong->geometry().right(), f.dlg->BitBtn3->x());
    EXPECT_LT(f.dlg->ProcessInfo->y(), f.dlg->SendInfo->y());
    EXPECT_LT(f.dlg->BitBtn3->y(), f.dlg->btnGetBilling->y());

    QTableWidget* grid = f.dlg->ProcessInfo;
    ASSERT_EQ(grid->rowCount(), 7);
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(grid->rowHeight(r), 17) << r;
    EXPECT_LE(grid->rowViewportPosition(6) + grid->rowHeight(6), grid->viewport()->height());
}

// Every status line is painted in its type's colour, the current (last) one
// too: no selection colour covers it, and an empty list shows white.
TEST(SendProgress, StatusLinesKeepTheirColours)
{
    QTableWidget grid;
    grid.resize(500, 200);
    vx::TMessagesList list(&grid);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.setFocus();
    auto colourAt = [&](int row) {
        const QImage image = grid.viewport()->grab().toImage();
        const QRect cell = grid.visualRect(grid.model()->index(row, 0));
        return image.pixelColor(cell.right() - 2, cell.center().y());
    };
    EXPECT_EQ(colourAt(0), QColor(Qt::white));
    const char* types[] = {"error", "warning", "success", "error"};
    for (const char* type : types)
        list.AddLine(type, "x");
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(colourAt(row), vx::TMessagesList::Background(types[row]));
    }
    // The icon sits at the left edge, the text after it.
    const QImage image = grid.viewport()->grab().toImage();
    const QRect last = grid.visualRect(grid.model()->index(3, 0));
    EXPECT_NE(image.pixelColor(last.left() + 8, last.top() + 8), vx::TMessagesList::Background("error"));
}

// A user's sending from the dialog: new ads in several sections, a change and
// a deletion wait; the start button sends them all after the gate's account
// answer, every row gets the site number the gate gave it, and every section
// is read again.
TEST(SendDialog, UserSendsFromTheDialog)
{
    DialogFixture f;
    struct Ad {
        int section;
        const char* param;
        QString id;
    };
    QList<Ad> ads;
    for (int k : {0, 2, 3, 7, 13})
        ads << Ad{k, "add", f.addAd(k)};
    ads << Ad{5, "update", f.addAd(5, "D1U1", "update", "0", "0", "777")};
    ads << Ad{12, "del", f.addAd(12, "D1U1", "del", "0", "0", "778")};
    f.main->SetupCategories();
    vx::LoadAllSections("1");
    for (auto& rows : vx::SectionRows)
        rows.clear();
    f.open();
    EXPECT_EQ(f.dlg->SendSummary->CellText(5, 1), "0 / 7");
    ASSERT_TRUE(f.dlg->BitBtn3->isEnabled());
    QTest::mouseClick(f.dlg->BitBtn3, Qt::LeftButton);
    f.waitEnd();
    EXPECT_EQ(f.gate.requests("account").size(), 1);
    EXPECT_EQ(f.dlg->SendSummary->CellText(5, 1), "7 / 7");
    EXPECT_EQ(f.statusLines().last(), "Передача данных завершена");

    QHash<QString, QString> siteIds; // "area/local id" -> site number
    for (const QJsonValue& v : f.gate.ads()) {
        const QJsonObject a = v.toObject();
        siteIds.insert(a["type_data"].toString() + "/" + a["local_id"].toString(),
            QString::number(a["site_id"].toInteger()));
    }
    for (const Ad& a : ads) {
        const QString table = vx::SectionTables[a.section];
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(f.value(table, a.id, "local_value"), "1");
        const QString type = vx::GateTypeData[a.section];
        if (QLatin1String(a.param) == QLatin1String("del")) {
            EXPECT_EQ(f.value(table, a.id, "id_tnv"), "778");
        } else {
            EXPECT_EQ(f.value(table, a.id, "id_tnv"), siteIds.value(type + "/" + a.id, "<none>"));
            EXPECT_EQ(vx::SectionRows[a.section].size(), 1);
        }
    }
}

// Every showing counts afresh and starts with an empty status list, whatever
// the showing before it left behind.
TEST(SendDialog, EachShowingStartsAfresh)
{
    DialogFixture f;
    f.addAd(0, "D1U1", "update");
    f.open();
    f.dlg->BitBtn3Click();
    f.waitEnd();
    ASSERT_GT(f.dlg->MessagesList->Count(), 0);
    f.dlg->close();
    ASSERT_FALSE(f.dlg->isVisible());
    EXPECT_EQ(f.dlg->MessagesList, nullptr);

    f.addAd(2);
    f.addAd(3);
    f.open();
    EXPECT_EQ(f.dlg->MessagesList->Count(), 0);
    EXPECT_EQ(f.dlg->SendInfo->rowCount(), 1);
    EXPECT_EQ(f.dlg->SendInfo->item(0, 0), nullptr);
    EXPECT_EQ(f.dlg->SendSummary->CellText(0, 1), "0 / 2");
    EXPECT_EQ(f.dlg->SendSummary->CellText(1, 1), "0 / 0");
    EXPECT_EQ(f.dlg->SendSummary->CellText(5, 1), "0 / 2");
    EXPECT_EQ(f.dlg->SendSummary->StatusStr(), "Готово");
    EXPECT_EQ(f.dlg->BillingList->ItemsCount(), 2);
    EXPECT_EQ(f.dlg->BillingInfoDetail->rowCount(), 4);
    EXPECT_EQ(f.dlg->ButtonsState(), 0);
    EXPECT_TRUE(f.dlg->BitBtn3->isEnabled());
    EXPECT_TRUE(f.dlg->fSafeToClose);
    EXPECT_FALSE(f.dlg->fNeedToClose);
}

// Clicks that come while a sending runs start nothing more: the start and
// account commands are refused until the thread has ended, so each ad goes
// once.
TEST(SendDialog, SecondClicksWhileSending)
{
    DialogFixture f;
    const QString a = f.addAd(0, "D1U1", "update"), b = f.addAd(2, "D1U1", "update");
    f.gate.script("ad", QJsonArray{QJsonObject{{"hang", true}}});
    f.open();
    QTest::mouseClick(f.dlg->BitBtn3, Qt::LeftButton);
    ASSERT_TRUE(f.gate.waitHung(1));
    const QPointer<vx::TSendNotice> first = f.dlg->SendThread;
    ASSERT_TRUE(first);
    f.dlg->BitBtn3Click();
    f.dlg->btnGetBillingClick();
    QTest::mouseClick(f.dlg->BitBtn3, Qt::LeftButton);
    QTest::mouseClick(f.dlg->btnGetBilling, Qt::LeftButton);
    EXPECT_EQ(f.dlg->SendThread, first);
    f.gate.release();
    f.waitEnd();
    EXPECT_EQ(f.gate.requests("links").size(), 1);
    EXPECT_EQ(f.gate.requests("account").size(), 0);
    EXPECT_EQ(f.posted(), QStringList({"auto/" + a + "/update", "moto/" + b + "/update"}));
}

// Clicks that come while the links or the account request runs are refused
// as well: one request of each kind, one post.
TEST(SendDialog, SecondClicksDuringTheRequests)
{
    for (const char* kind : {"links", "account"}) {
        SCOPED_TRACE(kind);
        DialogFixture f;
        f.addAd(0);
        f.open();
        f.gate.script(kind, QJsonObject{{"hang", true}});
        // The clicks come while the gate holds the request, then it answers.
        EXPECT_TRUE(f.sendAndActWhileHeld([&] {
            f.dlg->BitBtn3Click();
            f.dlg->btnGetBillingClick();
            f.gate.release();
        }));
        f.waitEnd();
        EXPECT_EQ(f.gate.requests("links").size(), 1);
        EXPECT_EQ(f.gate.requests("account").size(), 1);
        EXPECT_EQ(f.gate.requests("ad").size(), 1);
    }
}

// A sending stopped half-way and a second sending from the same dialog: the
// second one sends only what the first did not, and a third sends nothing.
TEST(SendDialog, TwoSendingsInARow)
{
    DialogFixture f;
    QStringList ids;
    for (int i = 0; i < 3; ++i)
        ids << f.addAd(0, "D1U1", "update");
    ids << f.addAd(1, "D1U1", "del", "0", "0", "55");
    f.gate.script("ad", QJsonArray{QJsonObject{{"hang", true}}});
    f.open();
    f.dlg->BitBtn3Click();
    ASSERT_TRUE(f.gate.waitHung(1));
    f.dlg->BitBtn4Click();
    f.gate.release();
    f.waitEnd();
    ASSERT_EQ(f.gate.requests("ad").size(), 1);
    EXPECT_TRUE(f.dlg->BitBtn3->isEnabled());

    f.dlg->BitBtn3Click();
    f.waitEnd();
    f.dlg->BitBtn3Click();
    f.waitEnd();
    QStringList expected;
    for (int i = 0; i < 3; ++i)
        expected << "auto/" + ids[i] + "/update";
    expected << "spec/" + ids[3] + "/del";
    EXPECT_EQ(f.posted(), expected);
    EXPECT_EQ(f.value("autobase", ids[0], "local_value"), "1");
    EXPECT_EQ(f.value("specbase", ids[3], "local_value"), "1");
}

// A proxy that refuses the credentials lets no request through: the gate
// counts as unreachable and nothing is sent.
TEST(SendDialog, ProxyRefusesTheCredentials)
{
    DialogFixture f;
    TestGate proxied({true, "alice", "right"});
    ASSERT_TRUE(proxied.running());
    proxied.pointSettingsHere();
    proxied.useAsProxy("alice", "wrong");
    const QString car = f.addAd(0);
    f.open();
    f.dlg->BitBtn3Click();
    EXPECT_EQ(f.statusLines().last(), "Сервер недоступен.");
    EXPECT_EQ(f.dlg->SendThread, nullptr);
    EXPECT_EQ(f.dlg->ButtonsState(), 0);
    EXPECT_TRUE(proxied.requests().isEmpty());
    ASSERT_EQ(proxied.proxyLog().size(), 1);
    EXPECT_FALSE(proxied.proxyLog()[0].authorized);
    EXPECT_EQ(f.value("autobase", car, "local_value"), "0");
}

// The links answer as text: the first line must be "ok" (any case), the
// notice_path line names the gate; a byte-order mark before it is no text.
TEST(SendDialog, LinksAnswerForms)
{
    struct Case {
        const char* name;
        QByteArray answer;
        bool usable;
        const char* notice;
    };
    const Case cases[] = {
        {"lines ending CR LF", "ok\r\nnews_path=http://n/\r\nnotice_path=http://g/notice.php\r\n", true,
         "http://g/notice.php"},
        {"lines ending LF, capitals", "OK\nNOTICE_PATH = http://g/n.php \n", true, "http://g/n.php"},
        {"a UTF-8 byte-order mark first", "\xEF\xBB\xBFok\r\nnotice_path=http://g/notice.php\r\n", true,
         "http://g/notice.php"},
        {"not ok", "error\r\nnotice_path=http://g/notice.php\r\n", false, ""},
        {"ok on the second line", "\r\nok\r\nnotice_path=http://g/notice.php\r\n", false, ""},
        {"no notice_path", "ok\r\nnews_path=http://n/\r\n", false, ""},
        {"an empty notice_path", "ok\r\nnotice_path=\r\n", false, ""},
        {"empty", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vx::TActiveLinks links;
        EXPECT_EQ(vx::ParseActiveLinks(c.answer, &links), c.usable);
        EXPECT_EQ(links.NoPartsLink, QString(c.notice));
        EXPECT_TRUE(links.PartsLink.isEmpty());
    }

    // Through the gate: the mark does not keep the ads from going.
    DialogFixture f;
    const QString a = f.addAd(0, "D1U1", "update");
    f.gate.script("links", TestGate::bytes("\xEF\xBB\xBFok\r\nnotice_path=" + f.gate.noticeUrl().toLatin1() + "\r\n",
        "text/plain"));
    f.open();
    f.dlg->BitBtn3Click();
    f.waitEnd();
    EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
}
