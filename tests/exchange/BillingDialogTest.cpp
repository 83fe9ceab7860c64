// The billing decision: mode and status line from the request's code and the
// account figures, the dialog's text and rows per mode, the clicks, and the
// links it opens.
#include "BillingFixture.h"

#include "exchange/UnitBillingUserRequest.h"
#include "mainwindow/Windows.h"
#include "support/RecordingOpener.h"

#include <QLabel>
#include <QTest>

using vx::BillingPending;
using vx::TBillingList;
using vxtest::BillingFixture;
using vxtest::RecordingOpener;

namespace {

// Other work is what remains of the first number, the total, after the other two are taken off: 3
// - 3 - 0 = 0 here, 5 - 3 - 2 = 0 for NewPhotosOnly and 5 - 3 - 1 = 1 for OtherWork.
const BillingPending OnlyNew{3, 3, 0};      // new ads (and nothing else) wait
const BillingPending NewPhotosOnly{5, 3, 2}; // photos of the new ads are not other work
const BillingPending OtherWork{5, 3, 1};     // a change waits as well

// Joins the bits of the listed actions into one mask to compare with BillingPage::actions. The
// order of the list does not matter.
unsigned bits(std::initializer_list<vx::BillingAction> actions)
{
    unsigned r = 0;
    for (auto a : actions)
        r |= vx::actionBit(a);
    return r;
}

} // namespace

// Shares its name with the struct vx::BillingDecision. Inside the tests the plain name means this
// fixture, even under "using namespace vx", so the struct has to be written with vx::.
class BillingDecision : public BillingFixture {
protected:
    // A list after an answer whose detail has that result and possible word.
    void answerWith(TBillingList& list, const QString& result, const QString& possible, double money = 100,
                    double cost = 50, const QStringList& links = {})
    {
        // The area has to match the "auto" key of the detail, and the total of 3 matches the count
        // given there. The balance and the links travel in the account message; the result, the
        // possible word and the cost travel in the detail, with the cost given both for the area
        // and as a whole.
        list.AddItem("auto")->setTotalCount(3);
        load(list, answer(message("account", "SUCCESS", account(money), links)
                          + message("detail", "SUCCESS",
                                    detail(result, possible,
                                           QStringLiteral("{\"auto\":{\"cash\":{\"count\":3,\"cost\":%1}}}").arg(cost),
                                           cost))));
    }
};

TEST_F(BillingDecision, ModeAndStatusLine)
{
    struct Case {
        const char* name;
        // The request's code, handed to DecideBillingMode beside the list. The list is loaded with
        // a full answer whatever the code is, so the rows with codes 5, 3 and 1 show that such a
        // code outweighs a stored result of 1.
        int code;
        QString result;
        QString possible;
        // Balance, set against the default cost of 50: 100 and exactly 50 give mode 3, 49.99 gives
        // mode 2.
        double money;
        int mode;
        QString type;
        // Type and text are both empty where no status line is expected. That is not the same as
        // mode 0, which also occurs with an error line, for instance when billing is down.
        QString text;
    };
    const QList<Case> cases = {
        {"no exchange", 5, "1", "", 100, 0, "", ""},
        {"unreadable", 3, "1", "", 100, 0, "", ""},
        {"detail failed", 1, "1", "", 100, 0, "", ""},
        {"billing down", 0, "-1", "", 100, 0, "error", QStringLiteral("Система биллинга недоступна.")},
        {"money suffices", 0, "1", "", 100, 3, "warning", QStringLiteral("Получена информация от системы биллинга")},
        {"money exactly suffices", 0, "1", "", 50, 3, "warning", QStringLiteral("Получена информация от системы биллинга")},
        {"money goes negative", 0, "1", "", 49.99, 2, "warning", QStringLiteral("Получена информация от системы биллинга")},
        {"blocked, no word", 0, "0", "", 100, 1, "error", QStringLiteral("Блокировка добавления новых объявлений.")},
        {"unreachable", 0, "0", "error_serviceunreach", 100, 0, "error", QStringLiteral("Система биллинга недоступна.")},
        {"down", 0, "0", "error_servicedown", 100, 0, "error", QStringLiteral("Система биллинга не отвечает.")},
        {"incorrect data", 0, "0", "error_incorrectdata", 100, 0, "error",
         QStringLiteral("Ошибка взаимодействия с системой биллинга.")},
        {"internal", 0, "0", "error_internal", 100, 0, "error", QStringLiteral("Ошибка в системе биллинга.")},
        {"no account", 0, "0", "no_account", 100, 4, "error", QStringLiteral("Счет не открыт.")},
        {"not enough money", 0, "0", "not_enough_money", 100, 5, "error", QStringLiteral("Недостаточно денег на счету.")},
        {"account blocked", 0, "0", "account_blocked", 100, 6, "error", QStringLiteral("Ваш счет заблокирован.")},
        {"unknown result", 0, "2", "", 100, 0, "", ""},
        {"no detail, but an earlier valid one with result 0", 7, "0", "not_enough_money", 100, 5, "error",
         QStringLiteral("Недостаточно денег на счету.")},
        {"no detail, earlier result 1", 7, "1", "", 100, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBillingList list;
        answerWith(list, c.result, c.possible, c.money);
        // With result "0" the possible word picks the mode and the text; an empty word means mode
        // 1. Code 7 falls back on the stored detail, but only a result of 0 there leads to a mode
        // and line of its own.
        const vx::BillingDecision d = vx::DecideBillingMode(c.code, list);
        EXPECT_EQ(d.mode, c.mode);
        EXPECT_EQ(d.statusType, c.type);
        EXPECT_EQ(d.statusText, c.text);
    }
    TBillingList fresh; // no earlier answer: code 7 stays 7
    // The same code gave mode 5 above, where the list held a detail. Here there is nothing to fall
    // back on.
    EXPECT_EQ(vx::DecideBillingMode(7, fresh).mode, 0);
    EXPECT_EQ(vx::DecideBillingMode(7, fresh).statusType, "");
}

TEST_F(BillingDecision, RowsOfEveryMode)
{
    using namespace vx;
    struct Case {
        const char* name;
        int mode;
        BillingPending pending;
        // False removes both send rows, whatever work is waiting.
        bool showSend;
        // Link 0 belongs to the register row and link 1 to its help row. Mode 4 leaves out these
        // rows when the links are missing, while mode 5 keeps its help row even without a link.
        QStringList links;
        // The mask is compared as a whole, so a row too many fails as well as a missing one. The
        // close row is in every case.
        unsigned actions;
        BillingIcon icon;
        // In modes 0 and 1 the height grows with other work, from 78 to 108 and from 120 to 160,
        // because the text gains a paragraph. It follows the pending work and not showSend: mode 0
        // for the account only still has 108.
        int height;
    };
    const QList<Case> cases = {
        {"0, only new ads", 0, OnlyNew, true, {}, bits({baClose}), BillingIcon::Error, 78},
        {"0, photos of new ads are no other work", 0, NewPhotosOnly, true, {}, bits({baClose}), BillingIcon::Error, 78},
        {"0, other work", 0, OtherWork, true, {}, bits({baSendNotAll, baClose}), BillingIcon::Error, 108},
        {"0, other work, account only", 0, OtherWork, false, {}, bits({baClose}), BillingIcon::Error, 108},
        {"1, only new ads", 1, OnlyNew, true, {}, bits({baClose}), BillingIcon::Warning, 120},
        {"1, other work", 1, OtherWork, true, {}, bits({baSendNotAll, baClose}), BillingIcon::Warning, 160},
        {"2", 2, OnlyNew, true, {}, bits({baSendAll, baClose}), BillingIcon::Information, 130},
        {"2, other work", 2, OtherWork, true, {}, bits({baSendAll, baSendNotAll, baClose}), BillingIcon::Information, 130},
        {"2, account only", 2, OtherWork, false, {}, bits({baClose}), BillingIcon::Information, 130},
        {"4, no links", 4, OnlyNew, true, {}, bits({baClose}), BillingIcon::Warning, 60},
        {"4, no links, other work", 4, OtherWork, true, {}, bits({baSendNotAll, baClose}), BillingIcon::Warning, 60},
        {"4, both links", 4, OnlyNew, true, {"http://a.test/reg", "http://a.test/help"},
         bits({baToRegister, baRegisterHelp, baClose}), BillingIcon::Warning, 60},
        {"5", 5, OnlyNew, true, {}, bits({baHowToFillAccount, baClose}), BillingIcon::Error, 130},
        {"6, other work", 6, OtherWork, true, {}, bits({baSendNotAll, baClose}), BillingIcon::Warning, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBillingList list;
        // The same detail serves every case. The mode is passed in directly, so the expected
        // differences come from mode, links, pending work and showSend, not from this result and
        // word.
        answerWith(list, "0", "x", 100, 50, c.links);
        const BillingPage p = BillingPageForMode(c.mode, list, c.pending, c.showSend);
        EXPECT_EQ(p.actions, c.actions);
        EXPECT_EQ(p.icon, c.icon);
        EXPECT_EQ(p.textHeight, c.height);
    }
}

TEST_F(BillingDecision, Texts)
{
    TBillingList list;
    // A cost of 2000 against a balance of 1234.5 suits the mode 2 text, which warns of a negative
    // balance. In the block the balance is grouped in thousands and the cost is not: "1 234,50"
    // beside "2000,00".
    answerWith(list, "1", "", 1234.5, 2000);
    const QString block20 = QStringLiteral(
        "По состоянию на 05.03.2024 09:15:00 на Вашем счете:\r\n"
        "                    Баланс: 1 234,50 руб.\r\n"
        "                    Отправленных объявлений с 01.03.2024 : 4 шт.\r\n"
        "                    Объявлений, отправляемых сейчас: 3 шт. \r\n"
        "                    Стоимость добавления объявлений: 2000,00 руб.\r\n\r\n");
    // The first-count date is set by the request; the fixture's answers come
    // without one, so the block shows it empty until a request was made.
    std::unique_ptr<vx::TServerMessages> none;
    list.Url = "http://gate.test/";
    // The post fails at once and nothing goes over the network. The request is made only for the
    // date it sets; the figures loaded before it stay, as the texts below show.
    list.HttpPost = [](const QString&, const QByteArray&, QByteArray*) { return false; };
    list.GetBillingInfo(none);
    EXPECT_EQ(vx::BillingPageForMode(2, list, OnlyNew, true).text,
              block20 + QStringLiteral("Вы можете отправить все новые объявления на сервер, но баланс на Вашем счету"
                                       " будет отрицательным. Рекомендуется пополнить счет, что бы избежать блокировки"
                                       " добавления объявлений на сервер."));
    // The waiting change adds the last sentence, on deletions, edits and photos. The comparison is
    // exact, line breaks included.
    EXPECT_EQ(vx::BillingPageForMode(0, list, OtherWork, true).text,
              QStringLiteral("Система биллинга временно недоступна.\r\n\rНовые объявления не могут быть отправлены "
                             "до тех пор, пока не будет получено подверждение от системы биллнига о том, "
                             "что средств на счете достаточно для добавленя объявлений на сервер.\r\n"
                             "Отправлять объявления на удаление, редактирование и вставку фотографий Вы можете в любом случае."));
    // Mode 1 has an account block of its own, with "на вашем счете" where mode 2 has "на Вашем
    // счете", so block20 cannot be reused here. Only the start of the text is compared.
    const QString mode1 = vx::BillingPageForMode(1, list, OnlyNew, true).text;
    EXPECT_TRUE(mode1.startsWith(QStringLiteral("На Вашем счету недостаточно средств для отправки текущего количества новых"
                                                " объявлений. \r\n\r\nПо состоянию на 05.03.2024 09:15:00 на вашем счете:\r\n"
                                                "                   Баланс:")));
    // With other work waiting, the paragraph on what may still be sent follows the cost line and
    // closes the text.
    EXPECT_TRUE(vx::BillingPageForMode(1, list, OtherWork, true).text.endsWith(
        QStringLiteral("2000,00 руб.\r\n\r\nОтправлять объявления на удаление, измененных объявлений "
                       "и вставку фотографий Вы можете в любом случае.")));
    EXPECT_EQ(vx::BillingPageForMode(4, list, OnlyNew, true).text,
              QStringLiteral("Для этой программы не заведен счет\r\nВам необходимо зарегистрировать программу в \"Личном кабинете\"."));
    EXPECT_EQ(vx::BillingPageForMode(6, list, OnlyNew, true).text,
              QStringLiteral("Ваш счет заблокирован.\r\nПричину блокировки Вы сможете узнать в \"Личном кабинете\".\r\n"));
}

TEST_F(BillingDecision, ShowsTheDialogUnlessTheMoneySuffices)
{
    vx::TfrmBillingUserRequest dialog;
    // ShowBillingDecision takes its dialog from this global pointer. It points to a local object
    // here, so it has to be cleared before the test ends.
    vx::frmBillingUserRequest = &dialog;
    QList<QWidget*> shown;
    // Takes the place of the modal loop: it notes which widget would be shown and answers at once
    // as if a row had been clicked. It holds a reference to the local list "shown", which is why
    // it is removed at the end.
    vx::setModalRunner([&](QWidget* w) {
        shown << w;
        return vx::BillingSendNotNew;
    });
    QStringList status;
    const auto sink = [&](const QString& type, const QString& text) { status << type + ": " + text; };

    TBillingList enough;
    // Balance and cost are both 100, so this is mode 3: everything may be sent, and the user is
    // told in the status line without being asked.
    answerWith(enough, "1", "", 100, 100);
    EXPECT_EQ(vx::ShowBillingDecision(0, true, enough, OtherWork, sink), vx::BillingSendAll);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(status, QStringList{QStringLiteral("warning: Получена информация от системы биллинга")});

    status.clear();
    TBillingList poor;
    answerWith(poor, "0", "not_enough_money");
    // The value returned is the one from the modal runner, so the user's choice reaches the caller
    // unchanged.
    EXPECT_EQ(vx::ShowBillingDecision(0, false, poor, OtherWork, sink), vx::BillingSendNotNew);
    // Must stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], &dialog);
    EXPECT_EQ(dialog.ShowMode, 5);
    EXPECT_FALSE(dialog.ShowSend);
    // The dialog keeps a pointer to the caller's list and not a copy, so the list has to live as
    // long as the dialog uses it.
    EXPECT_EQ(dialog.BillingList, &poor);
    EXPECT_EQ(dialog.SendSummary.total, 5);
    EXPECT_EQ(status, QStringList{QStringLiteral("error: Недостаточно денег на счету.")});

    // No connection: mode 0, no status line of its own.
    status.clear();
    TBillingList offline;
    EXPECT_EQ(vx::ShowBillingDecision(5, true, offline, OnlyNew, sink), vx::BillingSendNotNew);
    EXPECT_EQ(dialog.ShowMode, 0);
    // An empty status type means that the sink is not called at all, not that it is called with an
    // empty text.
    EXPECT_TRUE(status.isEmpty());
    // Both globals refer to locals of this test and would dangle for whatever runs next.
    vx::setModalRunner(nullptr);
    vx::frmBillingUserRequest = nullptr;
}

TEST_F(BillingDecision, DialogRowsAndClicks)
{
    RecordingOpener opener;
    vx::TfrmBillingUserRequest dialog;
    TBillingList list;
    // Mode 5 keeps its help row without a link, so this list gives a row that is visible but
    // disabled.
    answerWith(list, "0", "not_enough_money", 10, 50); // no links
    dialog.BillingList = &list;
    dialog.ShowSend = true;
    dialog.SendSummary = OtherWork;
    // Mode, list and summary are set before show(), which lays out the page from them. Changing
    // them later takes effect with the next show(), as the second half of this test does.
    dialog.ShowMode = 5;
    dialog.show();
    // Positions and visibility are read below, so the window has to be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    using namespace vx;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Информация от системы биллинга"));
    EXPECT_EQ(dialog.Label1->height(), 130);
    // Mode 5 brings the help and close rows; the change waiting in OtherWork together with
    // ShowSend adds the row for sending the rest.
    const QList<BillingAction> visible = {baSendNotAll, baHowToFillAccount, baClose};
    // Goes over all actions, not just the expected ones, so a row that should be hidden is
    // noticed. Image and label of a row must agree.
    for (int a = 0; a < BillingActionCount; ++a) {
        SCOPED_TRACE(a);
        const auto action = static_cast<BillingAction>(a);
        EXPECT_EQ(dialog.image(action)->isVisible(), visible.contains(action));
        EXPECT_EQ(dialog.label(action)->isVisible(), visible.contains(action));
    }
    // Rows in bit order, 30 pixels apart, labels 6 lower and 38 to the right.
    EXPECT_EQ(dialog.image(baSendNotAll)->y(), 140);
    // The text is 130 high, the first row starts at 140 and the next two follow at 170 and 200.
    EXPECT_EQ(dialog.image(baHowToFillAccount)->y(), 170);
    EXPECT_EQ(dialog.image(baClose)->y(), 200);
    EXPECT_EQ(dialog.label(baClose)->y(), 206);
    EXPECT_EQ(dialog.label(baClose)->x() - dialog.image(baClose)->x(), 38);
    // The last row starts at 200, and the dialog ends 60 pixels below that.
    EXPECT_EQ(dialog.height(), 260);
    EXPECT_EQ(dialog.label(baClose)->text(), QStringLiteral("Закрыть"));

    // Without billing link 0 the help row is shown disabled and does nothing.
    EXPECT_FALSE(dialog.image(baHowToFillAccount)->isEnabled());
    EXPECT_FALSE(dialog.label(baHowToFillAccount)->isEnabled());
    // A row can be clicked on its label or on its image, so both are tried.
    QTest::mouseClick(dialog.label(baHowToFillAccount), Qt::LeftButton);
    QTest::mouseClick(dialog.image(baHowToFillAccount), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(opener.opened.isEmpty());

    // A click on an enabled row closes the dialog and leaves the answer in result(). Here the row
    // baSendNotAll gives BillingSendNotNew.
    QTest::mouseClick(dialog.label(baSendNotAll), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), BillingSendNotNew);

    // Mode 2 is needed for the baSendAll row to appear. The same dialog object is reused, so its
    // rows have to be rebuilt on show().
    dialog.ShowMode = 2;
    dialog.show();
    QTest::mouseClick(dialog.image(baSendAll), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), BillingSendAll);
    // The click before has closed the dialog, so it is shown again, still in mode 2.
    dialog.show();
    QTest::mouseClick(dialog.image(baClose), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), BillingClose);
}

TEST_F(BillingDecision, HelpRowsOpenOnlyWebAddresses)
{
    using namespace vx;
    struct Case {
        const char* name;
        QStringList links;
        BillingAction action;
        // The exact list of addresses expected to be opened; empty when the address must be
        // refused.
        QStringList opened;
    };
    const QList<Case> cases = {
        {"register", {"https://site.test/reg", "http://site.test/help"}, baToRegister, {"https://site.test/reg"}},
        {"register help", {"https://site.test/reg", "http://site.test/help"}, baRegisterHelp, {"http://site.test/help"}},
        {"fill the account", {"http://site.test/pay"}, baHowToFillAccount, {"http://site.test/pay"}},
        {"a file is not opened", {"file:///etc/passwd"}, baHowToFillAccount, {}},
        {"a program is not run", {"/usr/bin/xterm"}, baToRegister, {}},
        {"script", {"javascript:alert(1)"}, baHowToFillAccount, {}},
        {"no host", {"http://"}, baHowToFillAccount, {}},
        {"send rows open nothing", {"http://site.test/pay"}, baSendAll, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so addresses opened earlier do not count.
        RecordingOpener opener;
        TBillingList list;
        answerWith(list, "0", "no_account", 100, 50, c.links);
        // A row that leads to a link answers BillingClose, even when its address was refused and
        // nothing was opened. Only the send row in this table answers differently.
        const int expected = c.action == baSendAll ? BillingSendAll : BillingClose;
        EXPECT_EQ(PerformBillingAction(c.action, list), expected);
        EXPECT_EQ(opener.opened, c.opened);
    }
}

TEST_F(BillingDecision, BitmapsOfEveryRow)
{
    // Five pictures, each in a normal, a hover (_h) and a disabled (_d) variant: 15 in all, and
    // the rows count on every one being 24 by 24.
    for (const char* name : {"views24", "db_register24", "align_left24", "arrowright_green24", "UNDO_SQUARE24"}) {
        SCOPED_TRACE(name);
        for (const char* variant : {"", "_h", "_d"}) {
            const QPixmap pm = vx::BillingBitmap(QString::fromLatin1(name) + QLatin1String(variant));
            EXPECT_EQ(pm.size(), QSize(24, 24));
        }
        // The lookup ignores case: "views24" is also found as "VIEWS24".
        EXPECT_FALSE(vx::BillingBitmap(QString::fromLatin1(name).toUpper()).isNull());
    }
    // An unknown name gives a null pixmap and not a substitute picture.
    EXPECT_TRUE(vx::BillingBitmap("nothing24").isNull());
}

TEST_F(BillingDecision, Screenshot)
{
    vx::TfrmBillingUserRequest dialog;
    TBillingList list;
    // Sets the first-count date directly, so no request is needed to fill that line of the mode 2
    // text.
    list.RememberFirstCountDate();
    answerWith(list, "1", "", 1234.5, 2000);
    dialog.BillingList = &list;
    dialog.ShowSend = true;
    dialog.SendSummary = OtherWork;
    dialog.ShowMode = 2;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // save() returns false when the file cannot be written, so the test needs a writable /tmp. The
    // pictures are for looking at; their content is not compared.
    EXPECT_TRUE(dialog.grab().save("/tmp/h10_billing_mode2.png"));
    // Hidden before the mode changes, so that the next show() builds the mode 4 page.
    dialog.hide();
    dialog.ShowMode = 4;
    dialog.ShowSend = true;
    dialog.show();
    EXPECT_TRUE(dialog.grab().save("/tmp/h10_billing_mode4.png"));
    // Mode 2 used a text height of 130 just before; mode 4 must come back to its own 60.
    EXPECT_EQ(dialog.Label1->height(), 60);
}

// Hover and press effects of an action row: the image's hover picture and
// the underlined label, undone on leaving or releasing; a release outside
// the label clicks nothing, and a disabled row shows no effect.
TEST_F(BillingDecision, HoverAndPressEffects)
{
    using namespace vx;
    vx::TfrmBillingUserRequest dialog;
    TBillingList list;
    answerWith(list, "0", "not_enough_money", 10, 50); // no links: "Как пополнить счет" disabled
    dialog.BillingList = &list;
    dialog.ShowSend = true;
    dialog.SendSummary = OtherWork;
    dialog.ShowMode = 5;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Converted to QImage because QPixmap has no comparison of its content.
    auto picture = [&](BillingAction a) { return dialog.image(a)->pixmap().toImage(); };
    const QImage normal = BillingBitmap("arrowright_green24").toImage();
    const QImage hover = BillingBitmap("arrowright_green24_h").toImage();
    // Were the two pictures equal, every hover check below would pass without any effect taking
    // place.
    ASSERT_NE(normal, hover);
    EXPECT_EQ(picture(baSendNotAll), normal);
    EXPECT_EQ(picture(baHowToFillAccount), BillingBitmap("align_left24_d").toImage());

    // The events are made by hand and sent straight to the widget, so the test does not depend on
    // where the real pointer is. sendEvent delivers at once, so the effect can be read on the next
    // line.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(dialog.image(baSendNotAll), &enter);
    EXPECT_EQ(picture(baSendNotAll), hover);
    // Entering the image also underlines the label: the effect belongs to the row as a whole.
    EXPECT_TRUE(dialog.label(baSendNotAll)->font().underline());
    QCoreApplication::sendEvent(dialog.image(baSendNotAll), &leave);
    EXPECT_EQ(picture(baSendNotAll), normal);
    EXPECT_FALSE(dialog.label(baSendNotAll)->font().underline());

    // Pressing the label, then releasing it outside: effects undone, no click.
    QLabel* label = dialog.label(baSendNotAll);
    // Pressing the label gives the same two effects as hovering over the image.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(label->font().underline());
    EXPECT_EQ(picture(baSendNotAll), hover);
    // (-20, -20) lies above and to the left of the label, so this release ends the press without a
    // click.
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_FALSE(label->font().underline());
    EXPECT_EQ(picture(baSendNotAll), normal);
    // A click on this row would have closed the dialog, so its being visible proves that none was
    // taken.
    EXPECT_TRUE(dialog.isVisible());

    // The disabled row keeps its disabled picture.
    QCoreApplication::sendEvent(dialog.image(baHowToFillAccount), &enter);
    EXPECT_EQ(picture(baHowToFillAccount), BillingBitmap("align_left24_d").toImage());
    EXPECT_FALSE(dialog.label(baHowToFillAccount)->font().underline());
    dialog.hide();
}

// Each mode's text stays clear of the action rows, also when a mode with a
// longer text was shown before; the rows follow each other 30 pixels apart.
TEST_F(BillingDecision, RowsStayBelowTheText)
{
    using namespace vx;
    vx::TfrmBillingUserRequest dialog;
    TBillingList list;
    list.RememberFirstCountDate();
    // Two links are given so that mode 4 shows its register and help rows as well.
    answerWith(list, "0", "no_account", 1234.5, 2000, {"http://a/1", "http://a/2"});
    dialog.BillingList = &list;
    dialog.ShowSend = true;
    // One dialog goes through all these modes, so sizes left over from an earlier page would show.
    // The last step goes from mode 1, whose height with other work is 160, to mode 6 with 60.
    const int modes[] = {5, 0, 1, 2, 4, 6, 1, 6};
    for (int mode : modes) {
        for (const BillingPending& pending : {OnlyNew, OtherWork}) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(pending.total));
            dialog.SendSummary = pending;
            dialog.ShowMode = mode;
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            // heightForWidth is the height the wrapped text needs at the label's present width; a
            // lower label would cut the text off.
            EXPECT_GE(dialog.Label1->height(), dialog.Label1->heightForWidth(dialog.Label1->width()));
            // -1 means that no visible row has been met yet, so the first one has no neighbour to
            // be measured against.
            int lastY = -1;
            for (int a = 0; a < vx::BillingActionCount; ++a) {
                QLabel* image = dialog.image(static_cast<BillingAction>(a));
                // Hidden rows are passed over, so the distance of 30 is measured between visible
                // neighbours and no gap may be left for a hidden row.
                if (!image->isVisible())
                    continue;
                // bottom() is the last pixel line inside the label, so a row has to start below
                // it.
                EXPECT_GT(image->y(), dialog.Label1->geometry().bottom());
                if (lastY >= 0) {
                    EXPECT_EQ(image->y(), lastY + 30);
                }
                lastY = image->y();
                EXPECT_LE(image->geometry().bottom(), dialog.height());
            }
            // At least one row must have been visible, otherwise the checks in the loop would have
            // passed without testing anything.
            EXPECT_GE(lastY, 0);
            dialog.hide();
        }
    }
    // Mode 6 after the long texts: its own height of 60 again.
    EXPECT_EQ(dialog.Label1->height(), 60);
}
