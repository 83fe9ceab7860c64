// The billing model: counting the new ads that wait, the account request's
// body, the codes of the request, the account and detail JSON, the totals,
// the grids' texts and the log.
#include "BillingFixture.h"

#include "exchange/UnitTransmit.h"
#include "platform/Codec.h"
#include "support/TestGate.h"

#include <QJsonArray>
#include <QTableWidget>
#include <QUrlQuery>

using vx::TBillingList;
using vxtest::BillingFixture;

namespace {

// A transport that records the request and answers from the test.
struct FakePost {
    // Set to false, this plays a failed connection: the answer is left untouched and the request
    // is expected to give code 5.
    bool exchange = true;
    QByteArray answer;
    QString url;
    QByteArray body;
    // Lets a test tell a request that was refused before sending from one that was sent.
    int calls = 0;
    TBillingList::PostFunction fn()
    {
        // The function holds a pointer to this object, so the object must live as long as the list
        // may post. Fields changed after fn() was called still take effect, as they are read at
        // the time of the call.
        return [this](const QString& u, const QByteArray& b, QByteArray* a) {
            ++calls;
            url = u;
            body = b;
            if (exchange)
                *a = answer;
            return exchange;
        };
    }
};

// The keys of a form body in order.
QStringList bodyKeys(const QByteArray& body)
{
    // The body is split before anything is decoded, and repeated keys are kept. An unescaped "&"
    // in a value would therefore show up as an extra key.
    QStringList keys;
    for (const QByteArray& part : body.split('&'))
        keys << QString::fromLatin1(part.left(part.indexOf('=')));
    return keys;
}

// The fixed part of the body for the fixture's identity. The tables and then the counts follow it.
const QByteArray BodyStart = "ACT=get_status_money&TYPE_DATA=billing&period=1&USER=DISK1USER1";

} // namespace

// Adds nothing to the fixture; it gives the tests below a suite name of their own.
class Billing : public BillingFixture {};

TEST_F(Billing, CountsNewAdsPerAreaAndBuildsTheBody)
{
    // A row counts when it is an "add", has the value "0" and belongs to the logged-in identity.
    // Of the ten rows put into autobase just these three pass.
    addRows("autobase", 3);
    addRows("autobase", 2, "add", "1");    // already sent
    addRows("autobase", 1, "update", "0"); // a change, not a new ad
    addRows("autobase", 4, "add", "0", "DISK9USER9"); // another identity's: not sent, not paid for
    addRows("motobase", 1);
    // Rows of another identity alone do not make an item, so water is absent from the list and
    // from the body.
    addRows("waterbase", 2, "add", "0", "DISK9USER9");
    addRows("halfbase", 4);   // not counted
    addRows("constrbase", 2); // not counted
    TBillingList list;
    list.GetAdded();
    // Fatal on purpose: the lines below reach for items 0 and 1.
    ASSERT_EQ(list.ItemsCount(), 2);
    EXPECT_EQ(list.GetItem(0)->Id(), "auto");
    EXPECT_EQ(list.GetItem(0)->Name(), QStringLiteral("Автомобили"));
    EXPECT_EQ(list.GetItem(0)->TotalCount(), 3);
    EXPECT_EQ(list.GetItem(1)->Id(), "moto");
    EXPECT_EQ(list.GetItem(1)->TotalCount(), 1);
    EXPECT_EQ(list.SummaryTotal(), "4");
    // All the tables come first and then all the counts, so they are matched by position: auto has
    // 3, moto has 1. The identity joins the disk and user parts set by the fixture.
    EXPECT_EQ(list.AccountRequestBody(vx::GetProgramId()),
              BodyStart + "&base_tables[]=auto&base_tables[]=moto&counts[]=3&counts[]=1");
}

TEST_F(Billing, EveryCountedTableHasItsArea)
{
    // The order matters as much as the pairs: it is the order expected of the items and of the
    // body. The area does not follow from the table's name: specbase is "power", while
    // basepowerparts is "powerparts".
    const QList<QPair<const char*, const char*>> tables = {
        {"autobase", "auto"},     {"hlambase", "hlam"},     {"basemotoparts", "motoparts"}, {"basepowerparts", "powerparts"},
        {"basesound", "sound"},   {"basetuning", "tuning"}, {"basetyre", "tyre"},           {"specbase", "power"},
        {"waterbase", "water"},   {"motobase", "moto"},
    };
    for (const auto& t : tables)
        addRows(t.first, 1);
    TBillingList list;
    list.GetAdded();
    ASSERT_EQ(list.ItemsCount(), tables.size());
    QByteArray expected = BodyStart;
    for (int i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(tables[i].first);
        EXPECT_EQ(list.GetItem(i)->Id(), tables[i].second);
        // A counted area must also have a caption for the grid.
        EXPECT_FALSE(list.GetItem(i)->Name().isEmpty());
        expected += QByteArray("&base_tables[]=") + tables[i].second;
    }
    // Each table holds one row, so the same pair is repeated once for each table, after the last
    // table name.
    expected += QByteArray("&counts[]=1").repeated(tables.size());
    EXPECT_EQ(list.AccountRequestBody("DISK1USER1"), expected);
}

TEST_F(Billing, NoNewAdBodyAsksForPartsWithZero)
{
    addRows("halfbase", 2);
    addRows("constrbase", 1);
    TBillingList list;
    list.GetAdded();
    EXPECT_EQ(list.ItemsCount(), 0);
    // The request still goes out with one table and one count, so the account can be asked for
    // when no new ad waits.
    EXPECT_EQ(list.AccountRequestBody("DISK1USER1"), BodyStart + "&base_tables[]=parts&counts[]=0");
}

// An identity with characters of the form syntax must not add, drop or
// change keys of the body; an ordinary identity goes out byte for byte.
TEST_F(Billing, BodyKeepsItsKeysWhateverTheIdentity)
{
    // Two areas, so that the repeated keys of the body are checked as well.
    addRows("autobase", 2);
    addRows("motobase", 1);
    TBillingList list;
    list.GetAdded();
    const QStringList keys = {"ACT", "TYPE_DATA", "period", "USER", "base_tables[]", "base_tables[]", "counts[]", "counts[]"};
    // A blank is expected as %20, and a plus sign as %2B, so the two cannot be confused. The
    // Cyrillic word takes one byte for each letter, as it is encoded in code page 1251 and not in
    // UTF-8.
    const QList<QPair<QString, QByteArray>> identities = {
        {"0A1B2C3D7f3e9c", "0A1B2C3D7f3e9c"},
        {"DISK&ACT=drop_all", "DISK%26ACT%3Ddrop_all"},
        {"a=b+c d%", "a%3Db%2Bc%20d%25"},
        {"id#1;2", "id%231%3B2"},
        {QStringLiteral("Ключ"), "%CA%EB%FE%F7"},
    };
    for (const auto& id : identities) {
        SCOPED_TRACE(id.first.toStdString());
        const QByteArray body = list.AccountRequestBody(id.first);
        EXPECT_EQ(bodyKeys(body), keys);
        // The key that follows is part of the search, so the identity has to end exactly where
        // expected.
        EXPECT_TRUE(body.contains("&USER=" + id.second + "&base_tables[]=auto&"));
        // The gate reads the identity back as it was.
        EXPECT_EQ(vx::codec::fromCp1251(QByteArray::fromPercentEncoding(id.second)), id.first);
    }
}

TEST_F(Billing, RequestCodes)
{
    struct Case {
        const char* name;
        QString url;
        QString disk;
        bool exchange;
        QByteArray answer;
        int code;
        // False for codes 6 and 8: the address and the identity are checked before anything is
        // sent.
        bool posted;
    };
    const QString goodDetail = detail("1", "ok", "{\"auto\":{\"cash\":{\"count\":2,\"cost\":20,\"atom_cost\":10}}}");
    // Code 0 means that the detail could be read, not that it priced a waiting ad: a summary that
    // names only water gives 0 although just auto waits. An area that does wait but has an empty
    // object or a list gives 1.
    const QList<Case> cases = {
        {"no address", "  ", "DISK1", true, {}, 6, false},
        {"no identity", "http://gate/", "", true, {}, 8, false},
        {"no exchange", "http://gate/", "DISK1", false, {}, 5, true},
        {"empty answer", "http://gate/", "DISK1", true, {}, 4, true},
        {"not XML", "http://gate/", "DISK1", true, "<html>502 Bad Gateway", 3, true},
        {"no detail message", "http://gate/", "DISK1", true, answer(message("account", "SUCCESS", account(5))), 7, true},
        {"detail not SUCCESS", "http://gate/", "DISK1", true, answer(message("detail", "ERROR", goodDetail)), 1, true},
        {"detail success", "http://gate/", "DISK1", true,
         answer(message("account", "SUCCESS", account(50)) + message("detail", "SUCCESS", goodDetail)), 0, true},
        {"detail without summary", "http://gate/", "DISK1", true,
         answer(message("detail", "SUCCESS", "{\"result\":\"1\",\"posible\":\"ok\"}")), 1, true},
        {"detail JSON broken", "http://gate/", "DISK1", true, answer(message("detail", "SUCCESS", "{\"result\":")), 1, true},
        {"detail JSON empty", "http://gate/", "DISK1", true, answer(message("detail", "SUCCESS", "")), 1, true},
        {"only area has an empty object", "http://gate/", "DISK1", true,
         answer(message("detail", "SUCCESS", detail("1", "ok", "{\"auto\":{}}"))), 1, true},
        {"only area has a list", "http://gate/", "DISK1", true,
         answer(message("detail", "SUCCESS", detail("1", "ok", "{\"auto\":[1,2]}"))), 1, true},
        {"summary names only an area with no waiting ad", "http://gate/", "DISK1", true,
         answer(message("detail", "SUCCESS", detail("1", "ok", "{\"water\":{\"cash\":{\"count\":1}}}"))), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vx::CurDiskIdent = c.disk;
        // Both parts are emptied together, because a user part left alone would still make an
        // identity. They are set again in each pass, so the case without an identity does not
        // affect the later ones.
        vx::CurUserIdent = c.disk.isEmpty() ? QString() : QStringLiteral("USER1");
        TBillingList list;
        // The item is added by hand, with no rows in the database; its 2 is the count expected in
        // the body.
        list.AddItem("auto")->setTotalCount(2);
        list.Url = c.url;
        FakePost post;
        post.exchange = c.exchange;
        post.answer = c.answer;
        list.HttpPost = post.fn();
        // From here on the name hides the fixture's answer helper, which the table above has
        // already used.
        std::unique_ptr<vx::TServerMessages> answer;
        EXPECT_EQ(list.GetBillingInfo(answer), c.code);
        EXPECT_EQ(post.calls, c.posted ? 1 : 0);
        if (c.posted) {
            EXPECT_TRUE(answer != nullptr); // made even when nothing was exchanged
            EXPECT_EQ(post.url, c.url);
            EXPECT_EQ(post.body, "ACT=get_status_money&TYPE_DATA=billing&period=1&USER=DISK1USER1"
                                 "&base_tables[]=auto&counts[]=2");
        }
    }
}

TEST_F(Billing, FiguresOfAnAnswer)
{
    TBillingList list;
    list.AddItem("auto")->setTotalCount(3);
    list.AddItem("moto")->setTotalCount(1);
    // Two paid car ads at 617.25 make 1234.5, written as a text on purpose. The credit ad costs
    // 100 and water has no waiting ad, so neither may enter the sum.
    const QString summary = "{\"auto\":{\"free\":{\"count\":1,\"cost\":0,\"atom_cost\":0},"
                            "\"cash\":{\"count\":2,\"cost\":\"1234.5\",\"atom_cost\":617.25}},"
                            "\"moto\":{\"cred\":{\"count\":1,\"cost\":100,\"atom_cost\":100}},"
                            "\"water\":{\"cash\":{\"count\":9,\"cost\":9}}}";
    const QByteArray xml =
        answer(message("account", "SUCCESS", "{\"added_count\":12,\"money\":1000,\"currency_id\":2,\"currency_name\":\"  \"}",
                       {"http://site.test/register", "http://site.test/help"}, "2024-03-04 18:05:09")
               + message("detail", "SUCCESS", detail("1", "ok", summary, 1334.5), {"http://site.test/detail"}));
    list.RememberFirstCountDate(); // as the request does
    EXPECT_EQ(load(list, xml), 0);
    EXPECT_TRUE(list.IsValidStatusJSON());
    EXPECT_TRUE(list.IsValidDetailJSON());
    EXPECT_EQ(list.BillingLastAddCount(), 12);
    EXPECT_DOUBLE_EQ(list.CurrentSum(), 1000);
    EXPECT_EQ(list.BillingCurrId(), 2);
    // The stored currency name and the one shown beside the sums are separate: the first stays
    // "USD", while CurrName gives roubles even with currency number 2.
    EXPECT_EQ(list.BillingCurrName(), "USD"); // the blank name leaves the stored one
    EXPECT_EQ(list.CurrName(), QStringLiteral("руб."));
    EXPECT_EQ(list.BillingResult(), "1");
    // The cost is the detail's own figure, 1234.5 for paid and 100 for credit ads. Sum below is
    // computed from the items and leaves the credit out.
    EXPECT_DOUBLE_EQ(list.BillingCost(), 1334.5);
    EXPECT_EQ(list.BillingLastCountDate(), "04.03.2024 18:05:09");
    EXPECT_EQ(list.BillingFirstCountDate(), "01.03.2024");

    const vx::TBillingItem* autoItem = list.FindItem("auto");
    ASSERT_NE(autoItem, nullptr);
    EXPECT_EQ(autoItem->FreeCount(), 1);
    EXPECT_EQ(autoItem->NotFreeCount(), 2);
    EXPECT_DOUBLE_EQ(autoItem->NotFreeCost(), 1234.5);
    EXPECT_DOUBLE_EQ(autoItem->NotFreeAtomCost(), 617.25);
    EXPECT_EQ(list.FindItem("moto")->InCreditCount(), 1);
    // Reading a detail fills items that exist and does not add new ones.
    EXPECT_EQ(list.FindItem("water"), nullptr);

    EXPECT_DOUBLE_EQ(list.Sum(), 1234.5); // free and credit costs are not added
    // 1000 less 1234.5 is -234.5, shown below as -234,50.
    EXPECT_DOUBLE_EQ(list.Differnce(), 1000 - 1234.5);
    EXPECT_EQ(list.SummarySum(), "1 234,50");
    EXPECT_EQ(list.SummaryCurrentSum(), "1 000,00");
    EXPECT_EQ(list.SummaryDifference(), "-234,50");
    // The total comes from the waiting ads, 3 and 1, and not from the 12 that the account reports.
    EXPECT_EQ(list.SummaryTotal(), "4");
    EXPECT_EQ(list.SummaryFree(), "1");
    EXPECT_EQ(list.SummaryNotFree(), "2");
    EXPECT_EQ(list.SummaryInCredit(), "1");

    // The two links of the account come first and the one of the detail after them. An index
    // outside 0 to 2 gives an empty text.
    ASSERT_EQ(list.BillingLinksCount(), 3);
    EXPECT_EQ(list.BillingLinks(0), "http://site.test/register");
    EXPECT_EQ(list.BillingLinks(2), "http://site.test/detail");
    EXPECT_EQ(list.BillingLinks(3), "");
    EXPECT_EQ(list.BillingLinks(-1), "");
    // The list hands out pointers to the messages; load keeps the answer in the fixture, so they
    // are still valid here.
    EXPECT_NE(list.StatusServerMessage(), nullptr);
    EXPECT_NE(list.DetailServerMessage(), nullptr);
}

// The areas of the detail's summary are read in the order the gate writes
// them: the last area with waiting ads decides whether figures came.
TEST_F(Billing, LastMatchingAreaDecidesInWrittenOrder)
{
    struct Case {
        const char* name;
        QString summary;
        // What ParseDetailJSON returns: 0 when figures came, 1 when not.
        int outcome;
        int autoCash; // NotFreeCount of auto afterwards
        // False only for a broken figure. An empty area or a list in place of an area leaves the
        // detail valid, even when the outcome is 1.
        bool valid;
    };
    // Kept without the outer braces, so that a case can place it before or after another area.
    const QString autoCash = "\"auto\":{\"cash\":{\"count\":2,\"cost\":20}}";
    // In the first case auto is read and gets its 2, then the empty moto comes last and turns the
    // outcome to 1, while the 2 stays in the item. In the second the order is reversed and the
    // outcome is 0. Water has no waiting ad, so it does not count as the last area.
    const QList<Case> cases = {
        {"figures, then an empty area", "{" + autoCash + ",\"moto\":{}}", 1, 2, true},
        {"an empty area, then figures", "{\"moto\":{}," + autoCash + "}", 0, 2, true},
        {"figures, then a list", "{" + autoCash + ",\"moto\":[1]}", 1, 2, true},
        {"a list, then figures", "{\"moto\":[1]," + autoCash + "}", 0, 2, true},
        {"figures, then an area without waiting ads", "{" + autoCash + ",\"water\":{}}", 0, 2, true},
        {"an unknown member counts as figures", "{\"moto\":{},\"auto\":{\"other\":1}}", 0, 0, true},
        {"escaped area name", "{\"moto\":{},\"au\\u0074o\":{\"cash\":{\"count\":2}}}", 0, 2, true},
        {"braces inside a text", "{\"auto\":{\"cash\":{\"count\":2,\"note\":\"}{,[\\\"\"}},\"moto\":{}}", 1, 2, true},
        // A broken figure stops the reading: what the text writes after it is not read.
        {"broken free before cash", "{\"auto\":{\"free\":{\"count\":\"x\"},\"cash\":{\"count\":2}}}", 1, 0, false},
        {"cash before broken free", "{\"auto\":{\"cash\":{\"count\":2},\"free\":{\"count\":\"x\"}}}", 1, 2, false},
        {"broken area stops the later ones", "{\"moto\":{\"free\":{\"count\":1.5}}," + autoCash + "}", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBillingList list;
        list.AddItem("auto")->setTotalCount(2);
        list.AddItem("moto")->setTotalCount(1);
        // The JSON is parsed directly, without an XML answer around it.
        EXPECT_EQ(list.ParseDetailJSON(detail("1", "ok", c.summary)), c.outcome);
        EXPECT_EQ(list.FindItem("auto")->NotFreeCount(), c.autoCash);
        EXPECT_EQ(list.IsValidDetailJSON(), c.valid);
        // The summary is computed exactly when figures came.
        EXPECT_EQ(list.SummaryNotFree(), c.outcome == 0 ? QString::number(c.autoCash) : QString());
    }
}

TEST_F(Billing, AccountValues)
{
    struct Case {
        const char* name;
        QString json;
        bool valid;
        double money;
        int added;
    };
    // The count is taken before the money, whatever order the text has: with "abc" as money the 3
    // written after it is still read. This differs from the detail's summary, which is read as
    // written. An absent key gives 0 as long as the other one is there, but an empty object is not
    // valid.
    const QList<Case> cases = {
        {"number with a point", "{\"money\":12.5,\"added_count\":3}", true, 12.5, 3},
        {"text with a point", "{\"money\":\"12.5\",\"added_count\":\"3\"}", true, 12.5, 3},
        {"text with a comma", "{\"money\":\"12,5\"}", true, 12.5, 0},
        {"letters (the count read before stays)", "{\"money\":\"abc\",\"added_count\":3}", false, 0, 3},
        {"fraction as count", "{\"added_count\":2.5}", false, 0, 0},
        {"count before a broken money stays", "{\"added_count\":7,\"money\":\"x\"}", false, 0, 7},
        {"null", "{\"money\":null}", false, 0, 0},
        {"empty object", "{}", false, 0, 0},
        {"a list", "[1,2]", false, 0, 0},
        {"not JSON", "money=5", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBillingList list;
        list.ParseStatusJSON(c.json);
        EXPECT_EQ(list.IsValidStatusJSON(), c.valid);
        EXPECT_DOUBLE_EQ(list.CurrentSum(), c.money);
        EXPECT_EQ(list.BillingLastAddCount(), c.added);
    }
}

TEST_F(Billing, AdditionalStateOfThePossibleWord)
{
    // The words are matched without regard to capitals, as the mixed spellings show. An unknown or
    // empty word gives 0.
    const QList<QPair<QString, int>> words = {
        {"error_serviceunreach", 1}, {"ERROR_SERVICEDOWN", 2}, {"error_incorrectdata", 3}, {"error_internal", 4},
        {"no_account", 5},           {"Not_Enough_Money", 6},  {"account_blocked", 7},     {"something", 0},
        {"", 0},
    };
    for (const auto& w : words) {
        SCOPED_TRACE(w.first.toStdString());
        TBillingList list;
        list.AddItem("auto")->setTotalCount(1);
        // The result is "0" here because the word is not taken over when the result is "1", as the
        // next test shows.
        load(list, answer(message("detail", "SUCCESS", detail("0", w.first, "{}"))));
        EXPECT_EQ(list.AdditionalState(), w.second);
    }
}

TEST_F(Billing, StateSurvivesAnAnswerWithResultOne)
{
    TBillingList list;
    list.AddItem("auto")->setTotalCount(1);
    load(list, answer(message("detail", "SUCCESS", detail("0", "not_enough_money", "{}"))));
    // Fatal, since the rest proves something only if the state has really been set to 6.
    ASSERT_EQ(list.AdditionalState(), 6);
    load(list, answer(message("detail", "SUCCESS", detail("1", "error_internal", "{}"))));
    // The word "error_internal" would be state 4, but with a result of "1" the earlier 6 stays.
    EXPECT_EQ(list.AdditionalState(), 6);
    // An ERROR detail keeps the detail fields of the previous answer.
    EXPECT_EQ(load(list, answer(message("detail", "ERROR", detail("-1", "x", "{}")))), 1);
    // The refused detail carried "-1"; the list still has the "1" of the answer before it.
    EXPECT_EQ(list.BillingResult(), "1");
}

TEST_F(Billing, AccountDates)
{
    TBillingList list;
    EXPECT_EQ(list.BillingLastCountDate(), "");
    EXPECT_EQ(list.BillingFirstCountDate(), "");
    list.RememberFirstCountDate();
    EXPECT_EQ(list.BillingFirstCountDate(), ""); // no account date yet
    // The first day was remembered by the call above and held back. It appears as soon as there is
    // an account date, even one that lies before it.
    list.setBillingLastCountDate("2023-12-31 23:59:58");
    EXPECT_EQ(list.BillingLastCountDate(), "31.12.2023 23:59:58");
    EXPECT_EQ(list.BillingFirstCountDate(), "01.03.2024");
    // A date in another form clears the earlier one instead of leaving it in place.
    list.setBillingLastCountDate("31.12.2023");
    EXPECT_EQ(list.BillingLastCountDate(), "");
}

TEST_F(Billing, MergeSameSumsAtTheFirstPlace)
{
    TBillingList list;
    auto* a1 = list.AddItem("auto");
    a1->setTotalCount(2);
    a1->setNotFreeCost(10);
    list.AddItem("moto")->setTotalCount(1);
    // Adding the same area again makes a second item, which MergeSame then has to join with the
    // first.
    auto* a2 = list.AddItem("auto");
    a2->setTotalCount(3);
    a2->setNotFreeCost(5);
    a2->setNotFreeAtomCost(2.5);
    a2->setName("last");
    list.MergeSame();
    // From here on the items are reached through the list and not through a1 and a2, as one of the
    // two auto items has left it.
    ASSERT_EQ(list.ItemsCount(), 2);
    EXPECT_EQ(list.GetItem(0)->Id(), "auto");
    // The figures are added up: 2 and 3 ads make 5, costs of 10 and 5 make 15. The name is taken
    // from the later item.
    EXPECT_EQ(list.GetItem(0)->TotalCount(), 5);
    EXPECT_DOUBLE_EQ(list.GetItem(0)->NotFreeCost(), 15);
    EXPECT_DOUBLE_EQ(list.GetItem(0)->NotFreeAtomCost(), 2.5);
    EXPECT_EQ(list.GetItem(0)->Name(), "last");
    EXPECT_EQ(list.GetItem(1)->Id(), "moto");
    // A merged item still reports its changes.
    int layouts = 0;
    // Connected only after the merge, so the single call counted below comes from setFreeCount.
    list.OnLayout = [&] { ++layouts; };
    list.GetItem(0)->setFreeCount(1);
    EXPECT_EQ(layouts, 1);
}

TEST_F(Billing, GridTexts)
{
    TBillingList list;
    list.TotalHeader = "всего";
    list.FreeHeader = "бесплатных";
    list.NotFreeHeader = "платных";
    // Large enough to show the blank between the thousands.
    list.AddItem("auto")->setTotalCount(12000);
    list.AddItem("moto")->setTotalCount(1);
    // The detail below does not name moto, so the test sets its caption. The auto row shows a
    // caption without this step.
    list.GetItem(1)->setName(list.AreaCaption("moto"));
    load(list, answer(message("account", "SUCCESS", account(100)) +
                      message("detail", "SUCCESS",
                              detail("1", "ok", "{\"auto\":{\"cash\":{\"count\":2,\"cost\":50}}}"))));
    // One header row, two areas and one total row.
    EXPECT_EQ(list.DetailGridRowCount(), 4);
    // A "0" and a "-" differ: auto was named in the detail and has no free ads, while nothing came
    // for moto. Paid cells give the count and then the price in brackets.
    const QStringList expected[] = {
        {"", "всего", "бесплатных", "платных"},
        {QStringLiteral("Автомобили"), "12 000", "0", QStringLiteral("2 ( 50,00 руб.)")},
        {QStringLiteral("Мототехника"), "1", "-", "-"},
        {"Итого: ", "12 001", QStringLiteral("0 ( 0 руб.)"), QStringLiteral("2 ( 50,00 руб.)")},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 col %2").arg(r).arg(c).toStdString());
            // The grid is asked by column and row, the table above is indexed by row and column.
            EXPECT_EQ(list.DetailGridText(c, r), expected[r][c]);
        }
    // The time is the one of the message, not the 10:20:30 of the fixed clock.
    EXPECT_EQ(list.AccountGridCell(0).label, QStringLiteral("Состояние на 05.03.2024 09:15:00"));
    EXPECT_EQ(list.AccountGridCell(1).value, "4");
    EXPECT_EQ(list.AccountGridCell(2).value, "100,00");
    EXPECT_EQ(list.AccountGridCell(2).suffix, QStringLiteral(" руб."));
    EXPECT_EQ(list.AccountGridCell(4).value, "50,00");
    EXPECT_EQ(list.AccountGridCell(4).valueColor, QColor(0, 128, 0));

    // Without an answer the first row says that the state is unknown and the money row has no
    // label, but the heading of row 6 stays.
    TBillingList unknown;
    EXPECT_EQ(unknown.AccountGridCell(0).label, QStringLiteral("Состояние счета на данный момент не известно"));
    EXPECT_EQ(unknown.AccountGridCell(2).label, "");
    EXPECT_EQ(unknown.AccountGridCell(6).label, QStringLiteral("Подробная информация по разделам"));
    EXPECT_EQ(unknown.DetailGridText(0, 1), ""); // no total row without items
}

TEST_F(Billing, LogOnlyWhenSwitchedOn)
{
    // The order matters: the folder is shared by both passes, so the pass without a log must come
    // first, before any log file exists.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        TBillingList list;
        list.WriteLog = on;
        list.Url = "http://gate.test/notice.php";
        FakePost post;
        post.answer = answer(message("detail", "SUCCESS", detail("1", QStringLiteral("ок"), "{}")));
        list.HttpPost = post.fn();
        std::unique_ptr<vx::TServerMessages> a;
        list.GetBillingInfo(a);
        EXPECT_EQ(folder.exists("billing_log.txt"), on);
        EXPECT_EQ(folder.exists("xml_log.txt"), on);
    }
    // Only the second pass wrote, so the file holds a single request.
    const QByteArray log = folder.readFile("billing_log.txt");
    for (const char* text : {"Request: \r\n\r\n", " url: http://gate.test/notice.php\r\n\r\n",
                             " request_text: ACT=get_status_money&TYPE_DATA=billing&period=1&USER=DISK1USER1"
                             "&base_tables[]=parts&counts[]=0\r\n\r\n",
                             "Answer: \r\n\r\n"})
        EXPECT_TRUE(log.contains(text)) << text;
    EXPECT_TRUE(log.contains(" answer_text: <?xml"));
    // Four of the six blank lines belong to the texts checked above; the count also catches an
    // extra or a lost one in the rest of the entry.
    EXPECT_EQ(log.count("\r\n\r\n"), 6);
}

// One account request through the real transport against the local gate.
TEST_F(Billing, AccountRequestAgainstTheGate)
{
    vxtest::TestGate gate;
    ASSERT_TRUE(gate.running());
    addRows("autobase", 3);
    addRows("motobase", 1);
    // The account reports 7 added ads, unlike the 4 that wait here, so the check below can tell
    // the two figures apart.
    const QJsonObject accountMsg{{"action", "account"}, {"result", "SUCCESS"}, {"datetime", "2024-03-05 08:00:00"},
                                 {"techinfo", account(10.5, 7)},
                                 {"links", QJsonArray{QJsonObject{{"site", "tornavel"}, {"link", "http://site.test/pay"}}}}};
    const QJsonObject detailMsg{{"action", "detail"}, {"result", "SUCCESS"},
                                {"techinfo", detail("1", "ok", "{\"auto\":{\"cash\":{\"count\":3,\"cost\":30}},"
                                                               "\"moto\":{\"free\":{\"count\":1,\"cost\":0}}}", 30)}};
    // Scripted before the request, with the account message ahead of the detail.
    gate.script("account", vxtest::TestGate::messages(QJsonArray{accountMsg, detailMsg}));

    TBillingList list;
    list.GetAdded();
    list.Url = gate.noticeUrl();
    std::unique_ptr<vx::TServerMessages> answer;
    EXPECT_EQ(list.GetBillingInfo(answer), 0);
    const QList<vxtest::GateRequest> requests = gate.requests();
    // One call must make exactly one request; it is also needed before requests[0] is read.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, BodyStart + "&base_tables[]=auto&base_tables[]=moto&counts[]=3&counts[]=1");
    // Only the start is compared, so a charset may follow the type.
    EXPECT_TRUE(requests[0].header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    EXPECT_EQ(list.BillingLastAddCount(), 7);
    // The account is short by 19.5, and the code above is still 0: lack of money is not a failed
    // request.
    EXPECT_DOUBLE_EQ(list.Differnce(), 10.5 - 30);
    EXPECT_EQ(list.BillingLinks(0), "http://site.test/pay");
    EXPECT_EQ(list.FindItem("moto")->FreeCount(), 1);
}

TEST_F(Billing, GridsFollowTheListAndSurviveIt)
{
    // Declared before the list and the view, so the grids outlive both.
    QTableWidget longGrid, detailGrid;
    longGrid.resize(300, 126);
    detailGrid.resize(300, 288);
    // Held by pointers so that the test can end the view and the list at a moment of its own
    // choice.
    auto list = std::make_unique<TBillingList>();
    list->TotalHeader = "всего";
    auto view = std::make_unique<vx::TBillingGrids>(list.get(), &longGrid, &detailGrid);
    EXPECT_EQ(longGrid.rowCount(), 7);
    EXPECT_EQ(longGrid.columnCount(), 1);
    // Header and total row are there even without items; each item adds one row.
    EXPECT_EQ(detailGrid.rowCount(), 2);
    EXPECT_EQ(detailGrid.selectionMode(), QAbstractItemView::NoSelection);
    auto* item = list->AddItem("auto");
    item->setName(QStringLiteral("Автомобили с очень длинным названием раздела"));
    item->setTotalCount(5);
    EXPECT_EQ(detailGrid.rowCount(), 3); // the change laid the grid out again
    // The long name forces the first column to grow: its width must hold the text and 10 pixels
    // more.
    EXPECT_GE(detailGrid.columnWidth(0), detailGrid.fontMetrics().horizontalAdvance(item->Name()) + 10);
    // The width in the grid and the one kept by the list must agree.
    EXPECT_EQ(list->MimnumColWidths(0), detailGrid.columnWidth(0));
    // Grabbing paints the grid, so the drawing code really runs.
    EXPECT_FALSE(detailGrid.grab().isNull());
    // The view goes first because it was made with a pointer to the list.
    view.reset();
    list.reset();
    // Painting again must work with both gone, so nothing in the grids may still reach for the
    // view or the list.
    EXPECT_FALSE(detailGrid.grab().isNull());
    EXPECT_FALSE(longGrid.grab().isNull());
}
