// Account answers with odd values, through the local test gate: what the
// account grid shows, the code of the request and the decision it leads to,
// and, in the send dialog, what is sent.
#include "BillingFixture.h"

#include "exchange/SendFixture.h"
#include "exchange/UnitBillingDisplay.h"
#include "exchange/UnitBillingUserRequest.h"
#include "mainwindow/Windows.h"
#include "support/TestGate.h"

#include <QJsonArray>
#include <QJsonObject>

#include <climits>

using vx::BillingPending;
using vx::TBillingList;
using vxtest::BillingFixture;
using vxtest::TestGate;

namespace {

// Colours are compared by their names, "#008000" and "#ff0000", so that an empty text in a case
// can stand for a cell without a colour.
const QString Green = QColor(0, 128, 0).name();
const QString Red = QColor(255, 0, 0).name();

// The gate's answer of two messages whose techinfo texts are written as given.
QJsonObject accountAnswer(const QString& account, const QString& detail,
                          const QString& datetime = QStringLiteral("2024-03-05 09:15:00"))
{
    QJsonArray list;
    // A null text leaves its message out of the answer. An empty text that is not null still makes
    // a message, with an empty techinfo.
    if (!account.isNull())
        list.append(QJsonObject{{"action", "account"}, {"result", "SUCCESS"}, {"datetime", datetime}, {"techinfo", account}});
    if (!detail.isNull())
        list.append(QJsonObject{{"action", "detail"}, {"result", "SUCCESS"}, {"datetime", datetime}, {"techinfo", detail}});
    // The messages go out in the order they were appended, the account before the detail.
    return TestGate::messages(list);
}

// A detail object with result "1" and the summary written as given.
QString detailWith(const QString& summary, const QString& result = QStringLiteral("\"1\""))
{
    // The result goes in without added quotes, so the caller picks its JSON type: the default
    // gives the text "1", a bare 1 gives a number. The cost stays 30 whatever the prices of the
    // summary add up to. Both arguments are filled in one pass, so a percent sign inside the
    // summary is not taken for a place to fill.
    return QStringLiteral("{\"result\":%1,\"posible\":\"ok\",\"cost\":30,\"currency_id\":1,\"summary\":%2}")
        .arg(result, summary);
}

// Three paid car ads at 10 each make 30, and the motorbike ad is free. With this summary the row
// of needed money reads 30,00, and an account of 100 has 70,00 left.
const QString AutoCash30 = QStringLiteral("{\"auto\":{\"cash\":{\"count\":3,\"cost\":30,\"atom_cost\":10}},"
                                          "\"moto\":{\"free\":{\"count\":1,\"cost\":0,\"atom_cost\":0}}}");

// The send dialog of the program on a test database, against the test gate.
class DialogOddFixture : public vxtest::SendFixture {
public:
    // Google Test's ASSERT macros return from the function and do not compile in a constructor,
    // hence EXPECT. The fixture only borrows the dialog and does not delete it.
    DialogOddFixture() : dlg(vx::frmBillingDisplay) { EXPECT_NE(dlg, nullptr); }
    ~DialogOddFixture()
    {
        // A failed ASSERT in the test can leave the sending thread at work. It is stopped in this
        // destructor because the members of SendFixture, the gate among them, still exist while it
        // runs. qWaitFor goes on handling events until the dialog has dropped its thread.
        if (dlg->SendThread) {
            dlg->SendThread->Terminate();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->SendThread; }, 30000));
        }
    }
    vx::TfrmBillingDisplay* dlg;
};

class BillingOdd : public BillingFixture {
protected:
    void SetUp() override
    {
        // The base part goes first: it opens the database and sets the identity whose rows
        // GetAdded counts.
        BillingFixture::SetUp();
        ASSERT_TRUE(gate.running());
        // Three car ads and one motorbike ad give the list an item for both areas named in
        // AutoCash30. Figures of an area without an item would not reach the sums.
        addRows("autobase", 3);
        addRows("motobase", 1);
    }
    // A list that counted the waiting ads and asked the gate.
    int request(TBillingList& list, const QJsonObject& gateAnswer)
    {
        gate.script("account", gateAnswer);
        // This has to run before the request: it makes the items whose ids and counts go into the
        // body, and the figures of the detail are then stored in those same items.
        list.GetAdded();
        list.Url = gate.noticeUrl();
        // The messages belong to this local pointer and go when the method returns, so the caller
        // is left with the code and with what the list holds.
        std::unique_ptr<vx::TServerMessages> a;
        return list.GetBillingInfo(a);
    }
    // One gate serves a whole test. Each call of request scripts its own answer just before it
    // asks.
    vxtest::TestGate gate;
};

} // namespace

// Each odd account or detail value: the request's code, what the account grid
// shows in its money rows, and the mode of the decision (3: sent at once).
TEST_F(BillingOdd, MoneyValuesOfTheAnswer)
{
    struct Case {
        const char* name;
        QJsonObject answer;
        // The code speaks of the exchange and the detail, not of the money: 0 also comes when the
        // account cannot be read or falls short. Here 1 stands for a detail that is refused or
        // unreadable, 3 for a body that is not XML, 4 for an empty body and 7 for an answer
        // without messages.
        int code;
        // Whether the account text was read. It is independent of the code: money in words gives
        // code 0 and false, a detail that is not JSON gives code 1 and true.
        bool statusValid;
        // When the account was read but the detail was not, nothing counts as needed: 250.5 shows
        // as 250,50, then 0,00, then 250,50 left.
        QString money, needed, left; // account grid rows 2, 3, 4 ("" when unknown)
        // Empty when the row has no colour of its own, as happens when the account could not be
        // read.
        QString leftColour;
        // Mode 3 needs code 0, a result of exactly 1 and money that covers the price. Too little
        // or unreadable money gives 2. Any other code gives 0 here, and so does a result that is
        // absent or written with a blank.
        int mode;
    };
    // The money is put in without quotes, so a case can write a number, a quoted text, null or an
    // object.
    const QString acc = QStringLiteral("{\"added_count\":4,\"money\":%1,\"currency_id\":1}");
    // Colour and mode go by the unrounded difference. With 0.3 on the account and a price of 0.304
    // the rows read 0,30, 0,30 and 0,00, yet the colour is red and the mode 2. Noise of binary
    // fractions must not have that effect: 0.1 plus 0.2 is slightly more than 0.3 as a double, and
    // the case still expects green and mode 3. At 100000000000000000000 a double cannot show the
    // loss of 30, so the money left equals the money held.
    const QList<Case> cases = {
        {"plain figures", accountAnswer(acc.arg("100"), detailWith(AutoCash30)), 0, true, "100,00", "30,00", "70,00",
         Green, 3},
        {"money as a text with a point", accountAnswer(acc.arg("\"100.50\""), detailWith(AutoCash30)), 0, true, "100,50",
         "30,00", "70,50", Green, 3},
        {"money as a text with a comma", accountAnswer(acc.arg("\"100,50\""), detailWith(AutoCash30)), 0, true, "100,50",
         "30,00", "70,50", Green, 3},
        {"money with a thousands blank is no number", accountAnswer(acc.arg("\"1 000,50\""), detailWith(AutoCash30)), 0,
         false, "", "", "", "", 2},
        {"money in words", accountAnswer(acc.arg("\"NaN\""), detailWith(AutoCash30)), 0, false, "", "", "", "", 2},
        {"money beyond any number", accountAnswer(acc.arg("\"1e999\""), detailWith(AutoCash30)), 0, false, "", "", "", "",
         2},
        {"money as a number beyond any number", accountAnswer(acc.arg("1e999"), detailWith(AutoCash30)), 0, false, "", "",
         "", "", 2},
        {"money null", accountAnswer(acc.arg("null"), detailWith(AutoCash30)), 0, false, "", "", "", "", 2},
        {"money nested one level deeper", accountAnswer(acc.arg("{\"value\":100}"), detailWith(AutoCash30)), 0, false, "",
         "", "", "", 2},
        {"negative money", accountAnswer(acc.arg("-20"), detailWith(AutoCash30)), 0, true, "-20,00", "30,00", "-50,00",
         Red, 2},
        {"money beyond 32 bits", accountAnswer(acc.arg("123456789012.34"), detailWith(AutoCash30)), 0, true,
         "123 456 789 012,34", "30,00", "123 456 788 982,34", Green, 3},
        {"money beyond 64 bits", accountAnswer(acc.arg("100000000000000000000"), detailWith(AutoCash30)), 0, true,
         "100 000 000 000 000 000 000,00", "30,00", "100 000 000 000 000 000 000,00", Green, 3},
        {"no money key", accountAnswer("{\"added_count\":4,\"currency_id\":1}", detailWith(AutoCash30)), 0, true, "0,00",
         "30,00", "-30,00", Red, 2},
        {"zero prices and no money",
         accountAnswer(acc.arg("0"), detailWith("{\"auto\":{\"cash\":{\"count\":3,\"cost\":0}}}")), 0, true, "0,00",
         "0,00", "0,00", Green, 3},
        // Sums of kopecks that have no exact binary form still come out even.
        {"kopecks that add up exactly",
         accountAnswer(acc.arg("0.3"), detailWith("{\"auto\":{\"cash\":{\"count\":3,\"cost\":0.1}},"
                                                 "\"moto\":{\"cash\":{\"count\":1,\"cost\":\"0.2\"}}}")),
         0, true, "0,30", "0,30", "0,00", Green, 3},
        {"kopecks, many areas",
         accountAnswer(acc.arg("0.6"), detailWith("{\"auto\":{\"cash\":{\"count\":3,\"cost\":0.1},"
                                                 "\"cred\":{\"count\":0,\"cost\":0.7}},"
                                                 "\"moto\":{\"cash\":{\"count\":1,\"cost\":0.5}}}")),
         0, true, "0,60", "0,60", "0,00", Green, 3},
        {"a kopeck short", accountAnswer(acc.arg("0.29"), detailWith("{\"auto\":{\"cash\":{\"count\":3,\"cost\":0.1}},"
                                                                    "\"moto\":{\"cash\":{\"count\":1,\"cost\":0.2}}}")),
         0, true, "0,29", "0,30", "-0,01", Red, 2},
        {"a fraction of a kopeck short",
         accountAnswer(acc.arg("0.3"), detailWith("{\"auto\":{\"cash\":{\"count\":3,\"cost\":0.304}}}")), 0, true, "0,30",
         "0,30", "0,00", Red, 2},
        // The money is shown as the account says, also when the detail could
        // not be read.
        {"detail refused", TestGate::messages(QJsonArray{
             QJsonObject{{"action", "account"}, {"result", "SUCCESS"}, {"datetime", "2024-03-05 09:15:00"},
                         {"techinfo", acc.arg("250.5")}},
             QJsonObject{{"action", "detail"}, {"result", "ERROR"}, {"techinfo", detailWith(AutoCash30)}}}),
         1, true, "250,50", "0,00", "250,50", Green, 0},
        {"detail not JSON", accountAnswer(acc.arg("250.5"), "cost=30"), 1, true, "250,50", "0,00", "250,50", Green, 0},
        // A figure that is not an object cannot be read: its price is not
        // taken as nothing.
        {"cash as a bare price", accountAnswer(acc.arg("100"), detailWith("{\"auto\":{\"cash\":\"30.00\"}}")), 1, true,
         "100,00", "0,00", "100,00", Green, 0},
        {"cash null", accountAnswer(acc.arg("100"), detailWith("{\"auto\":{\"cash\":null}}")), 1, true, "100,00", "0,00",
         "100,00", Green, 0},
        {"cash as a list", accountAnswer(acc.arg("100"), detailWith("{\"auto\":{\"cash\":[3,30]}}")), 1, true, "100,00",
         "0,00", "100,00", Green, 0},
        {"count beyond 32 bits",
         accountAnswer(acc.arg("100"), detailWith("{\"auto\":{\"cash\":{\"count\":3000000000,\"cost\":30}}}")), 1, true,
         "100,00", "0,00", "100,00", Green, 0},
        {"cost in words", accountAnswer(acc.arg("100"), detailWith("{\"auto\":{\"cash\":{\"count\":3,\"cost\":\"тридцать\"}}}")),
         1, true, "100,00", "0,00", "100,00", Green, 0},
        // The gate's verdict stands for an area it leaves out: only the
        // prices it names are added up.
        {"an area with new ads left out of the summary",
         accountAnswer(acc.arg("40"), detailWith("{\"auto\":{\"cash\":{\"count\":3,\"cost\":30}}}")), 0, true,
         "40,00", "30,00", "10,00", Green, 3},
        {"count as a text", accountAnswer(acc.arg("100"), detailWith("{\"auto\":{\"cash\":{\"count\":\"3\",\"cost\":\"30,5\"}}}")),
         0, true, "100,00", "30,50", "69,50", Green, 3},
        {"result as a number", accountAnswer(acc.arg("100"), detailWith(AutoCash30, "1")), 0, true, "100,00", "30,00",
         "70,00", Green, 3},
        {"result with blanks", accountAnswer(acc.arg("100"), detailWith(AutoCash30, "\" 1\"")), 0, true, "100,00",
         "30,00", "70,00", Green, 0},
        {"no result", accountAnswer(acc.arg("100"), "{\"summary\":" + AutoCash30 + "}"), 0, true, "100,00", "30,00",
         "70,00", Green, 0},
        {"detail nested one level deeper", accountAnswer(acc.arg("100"), "{\"detail\":" + detailWith(AutoCash30) + "}"), 1,
         true, "100,00", "0,00", "100,00", Green, 0},
        {"summary as a text", accountAnswer(acc.arg("100"), detailWith("\"auto:30\"")), 1, true, "100,00", "0,00",
         "100,00", Green, 0},
        {"summary as a list", accountAnswer(acc.arg("100"), detailWith("[" + AutoCash30 + "]")), 1, true, "100,00",
         "0,00", "100,00", Green, 0},
        {"empty body", TestGate::bytes(""), 4, false, "", "", "", "", 0},
        {"blanks only", TestGate::bytes(" \r\n\t "), 3, false, "", "", "", "", 0},
        {"JSON instead of XML", TestGate::bytes("{\"money\":100}", "application/json"), 3, false, "", "", "", "", 0},
        {"no message", TestGate::bytes("<?xml version=\"1.0\"?><vxanswer></vxanswer>"), 7, false, "", "", "", "", 0},
        {"techinfo as elements", TestGate::bytes("<?xml version=\"1.0\"?><vxanswer><message><result>SUCCESS</result>"
                                                 "<action>account</action><techinfo><money>100</money></techinfo>"
                                                 "</message><message><result>SUCCESS</result><action>detail</action>"
                                                 "<techinfo><result>1</result></techinfo></message></vxanswer>"),
         1, false, "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each case, because a list keeps some values of an earlier answer when
        // the next one cannot be read.
        TBillingList list;
        EXPECT_EQ(request(list, c.answer), c.code);
        EXPECT_EQ(list.IsValidStatusJSON(), c.statusValid);
        // Standard strings are compared so that a failure prints readable text.
        EXPECT_EQ(list.AccountGridCell(2).value.toStdString(), c.money.toStdString());
        EXPECT_EQ(list.AccountGridCell(3).value.toStdString(), c.needed.toStdString());
        EXPECT_EQ(list.AccountGridCell(4).value.toStdString(), c.left.toStdString());
        const QColor colour = list.AccountGridCell(4).valueColor;
        // An invalid QColor gives the name of black, so it is turned into an empty text first.
        // Otherwise a cell without a colour would look like a black one.
        EXPECT_EQ((colour.isValid() ? colour.name() : QString()).toStdString(), c.leftColour.toStdString());
        // The expected code is passed, not the returned one, so a wrong code does not also upset
        // the check of the mode.
        EXPECT_EQ(vx::DecideBillingMode(c.code, list).mode, c.mode);
    }
}

// Counts close to the 32-bit limit add up without wrapping round to a
// negative number.
TEST_F(BillingOdd, CountsNearTheLimitDoNotWrap)
{
    TBillingList list;
    // The largest 32-bit count, 2147483647. The single arg call below puts it in at each %1 of the
    // summary.
    const QString big = QString::number(INT_MAX);
    EXPECT_EQ(request(list, accountAnswer("{\"money\":10}",
                                          detailWith(QStringLiteral("{\"auto\":{\"free\":{\"count\":%1},"
                                                                    "\"cash\":{\"count\":%1},\"cred\":{\"count\":%1}},"
                                                                    "\"moto\":{\"cash\":{\"count\":%1,\"cost\":1}}}")
                                                         .arg(big)))),
              0);
    // The paid counts of both areas add up to 4294967294, which would be -2 in 32 bits. The sum
    // stops at INT_MAX instead.
    EXPECT_EQ(list.DSummaryNotFree(), INT_MAX);
    EXPECT_EQ(list.SummaryNotFree(), "2 147 483 647");
    // The arguments are column, then row: this is the free count of the car area, a single figure
    // at the limit.
    EXPECT_EQ(list.DetailGridText(2, 1), "2 147 483 647");
    // Row 3 is the total row, below the header and the two areas, and column 3 holds the paid ads.
    EXPECT_FALSE(list.DetailGridText(3, 3).startsWith(u'-'));
    EXPECT_EQ(vx::DecideBillingMode(0, list).mode, 3);

    TBillingList negative; // a count below zero is drawn as it came
    EXPECT_EQ(request(negative, accountAnswer("{\"money\":10}",
                                              detailWith(QStringLiteral("{\"auto\":{\"cash\":{\"count\":-%1}},"
                                                                        "\"moto\":{\"cash\":{\"count\":-%1}}}")
                                                             .arg(big)))),
              0);
    // Twice -2147483647 is -4294967294, which would wrap round to 2, so the sum stops at INT_MIN.
    EXPECT_EQ(negative.DSummaryNotFree(), INT_MIN);
}

// The date of the account message in the forms a gate may write it.
TEST_F(BillingOdd, AccountDates)
{
    // Blanks around the text and single digits are accepted. A "T" between date and time, the day
    // written first, or a day or hour that does not exist give no date.
    const QList<QPair<QString, QString>> dates = {
        {"2024-03-05 09:15:00", "05.03.2024 09:15:00"},
        {"  2024-03-05 09:15:00  ", "05.03.2024 09:15:00"},
        {"2024-3-5 9:15:00", "05.03.2024 09:15:00"},
        {"2024-03-05T09:15:00", ""},
        {"05.03.2024 09:15:00", ""},
        {"2024-02-30 10:00:00", ""},
        {"2024-03-05 25:00:00", ""},
        {"0000-00-00 00:00:00", ""},
        {"1899-12-30 00:00:00", ""}, // day 0: no date
        {"", ""},
        {"сегодня", ""},
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(d.first.toStdString());
        TBillingList list;
        request(list, accountAnswer("{\"money\":100}", detailWith(AutoCash30), d.first));
        EXPECT_EQ(list.BillingLastCountDate(), d.second);
        // The first day comes from the month of the fixed clock, not from the message, and is
        // shown only when the account date could be read.
        EXPECT_EQ(list.BillingFirstCountDate(), d.second.isEmpty() ? QString() : QStringLiteral("01.03.2024"));
        // The label keeps its opening words when the date is unreadable; just the date after them
        // is left out.
        EXPECT_EQ(list.AccountGridCell(0).label, QStringLiteral("Состояние на ") + d.second);
        // A bad date does not spoil the money: the account still counts as read.
        EXPECT_TRUE(list.IsValidStatusJSON());
    }
}

// The texts of the decision dialog with odd figures.
TEST_F(BillingOdd, DecisionTextsShowTheMoneyAsTheGateSentIt)
{
    // The 4 agrees with the three car ads and one motorbike ad that SetUp adds.
    const BillingPending onlyNew{4, 4, 0};
    struct Case {
        const char* name;
        QString account;
        QString cost; // "cost" of the detail, as written
        QString balance, costText;
    };
    // Tiny and negative zero costs must come out as 0,00 without a minus. The text 9876543210,129
    // is rounded to 9876543210,13 and has no blanks between the thousands, unlike the balance.
    const QList<Case> cases = {
        {"huge money", "{\"money\":123456789012.5,\"currency_id\":1}", "-0", "Баланс: 123 456 789 012,50 руб.",
         "Стоимость добавления объявлений: 0,00 руб."},
        {"negative money", "{\"money\":\"-5,5\",\"currency_id\":1}", "0.004", "Баланс: -5,50 руб.",
         "Стоимость добавления объявлений: 0,00 руб."},
        {"small negative cost", "{\"money\":1,\"currency_id\":1}", "-0.001", "Баланс: 1,00 руб.",
         "Стоимость добавления объявлений: 0,00 руб."},
        {"cost beyond 32 bits", "{\"money\":1,\"currency_id\":1}", "\"9876543210,129\"", "Баланс: 1,00 руб.",
         "Стоимость добавления объявлений: 9876543210,13 руб."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBillingList list;
        // The summary adds up to 30 in each case, while the expected text follows the detail's own
        // cost. This shows which of the two figures the page prints.
        const QString detail = QStringLiteral("{\"result\":\"0\",\"posible\":\"not_enough_money\",\"cost\":%1,"
                                              "\"currency_id\":1,\"summary\":%2}")
                                   .arg(c.cost, AutoCash30);
        // A result of "0" is still code 0, since the detail itself could be read.
        EXPECT_EQ(request(list, accountAnswer(c.account, detail)), 0);
        // The page of mode 5 is asked for directly, so the test does not depend on how the mode is
        // chosen.
        const QString text = vx::BillingPageForMode(5, list, onlyNew, true).text;
        EXPECT_TRUE(text.contains(c.balance)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.costText)) << text.toStdString();
    }
}

// The send dialog with odd account answers: a new car ad and a changed
// motorbike ad wait; the user, when asked, chooses "all but the new ads".
TEST(BillingOddDialog, WhatIsSent)
{
    using namespace vxtest;
    struct Case {
        const char* name;
        QJsonObject answer;
        int mode; // -1: no dialog
        QString line;
        bool sentNew;
        QString money; // account grid, row 2
    };
    const QString acc = QStringLiteral("{\"added_count\":1,\"money\":%1,\"currency_id\":1}");
    const QString cash = QStringLiteral("{\"auto\":{\"cash\":{\"count\":1,\"cost\":%1}}}");
    // Money of 0,3 covers a price of 0.3, so the ads go out without a question. Money of -1 does
    // not cover even a price of 0, so mode 2 is shown. A detail or body that cannot be read shows
    // mode 0.
    const Case cases[] = {
        {"kopecks that add up exactly", accountAnswer(acc.arg("\"0,3\""), detailWith(cash.arg("0.3"))), -1,
         "Получена информация от системы биллинга", true, "0,30"},
        {"huge money", accountAnswer(acc.arg("98765432109876.5"), detailWith(cash.arg("\"30\""))), -1,
         "Получена информация от системы биллинга", true, "98 765 432 109 876,50"},
        {"negative money", accountAnswer(acc.arg("-1"), detailWith(cash.arg("0"))), 2,
         "Получена информация от системы биллинга", false, "-1,00"},
        // The answer holds messages: they are listed in place of the request's
        // own text.
        {"price as a bare text", accountAnswer(acc.arg("100"), detailWith("{\"auto\":{\"cash\":\"30\"}}")), 0, "",
         false, "100,00"},
        {"detail not JSON", accountAnswer(acc.arg("100"), "<b>30</b>"), 0, "", false, "100,00"},
        {"blanks only", TestGate::bytes("   \n"), 0, "Получены не корректные данные от системы биллинга.", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each pass, so ads and posted requests of one case do not reach the next.
        DialogOddFixture f;
        const QString car = f.addAd(0);
        const QString moto = f.addAd(2, "D1U1", "update");
        int shownMode = -1;
        // The runner stands in for the user: it returns the choice at once, so no modal window
        // waits for a click. It notes the mode of the decision dialog only; another modal window
        // would get the same answer and leave shownMode at -1.
        vx::setModalRunner([&](QWidget* w) {
            if (w == vx::frmBillingUserRequest.created())
                shownMode = vx::frmBillingUserRequest->ShowMode;
            return vx::BillingSendNotNew;
        });
        // The answer must be in place before the dialog can ask for it.
        f.gate.script("account", c.answer);
        f.dlg->show();
        // The counts come once the dialog has been painted.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return f.dlg->SendSummary && f.dlg->SendSummary->StatusStr() == QStringLiteral("Готово"); }, 30000));
        f.dlg->BitBtn3Click();
        // The thread may already have ended, or not have been started when the click returns. If
        // there is one, the wait lasts until it is gone and the buttons are back in state 0, so
        // the checks below see the finished run.
        if (f.dlg->SendThread) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f.dlg->SendThread && f.dlg->ButtonsState() == 0; }, 60000));
        }
        EXPECT_EQ(shownMode, c.mode);
        QStringList lines;
        for (int i = 0; i < f.dlg->MessagesList->Count(); ++i)
            lines << f.dlg->MessagesList->GetMessage(i)->ShortMessage();
        // An empty line in the case means that the text of the list is not checked.
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(lines.contains(c.line)) << lines.join(" | ").toStdString();
        }
        // The whole list is compared, so an extra request or another order fails too. The changed
        // motorbike ad goes out in each case; the new car ad goes only when no question was asked.
        QStringList sent;
        if (c.sentNew)
            sent << "auto/" + car + "/add";
        sent << "moto/" + moto + "/update";
        EXPECT_EQ(f.posted(), sent);
        EXPECT_EQ(f.dlg->BillingList->AccountGridCell(2).value.toStdString(), c.money.toStdString());
        f.dlg->close();
        // The runner refers to shownMode of this pass, so it is taken out before that variable
        // goes.
        vx::setModalRunner(nullptr);
    }
}
