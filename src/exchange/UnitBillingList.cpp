/*
 * Holds the new ads per area, asks the gate for the account state and prices, and draws both in
 * two grids. GetAdded makes the items, AccountRequestBody turns them into the request, and
 * GetBillingInfo passes the answer to LoadServerAnswer, whose status part gives the money and
 * whose detail part prices the items. Items must exist before an answer is read, since areas
 * without an item are passed over. The totals and money texts are stored ready-made, so
 * CalculateSummary has to follow a change of the items. Changes reach TBillingGrids through
 * OnLayout, and its delegates read the list anew on each paint.
 */
#include "exchange/UnitBillingList.h"

#include "exchange/PendingCounts.h"
#include "exchange/UnitTransmit.h"

#include "mainwindow/Users.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/Format.h"
#include "sections/DM.h"

#include <QCoreApplication>
#include <algorithm>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vx {

namespace {

// The two input formats together read the gate's date and time; the output formats are those shown
// in the account grid.
const QString InputDateFormat = QStringLiteral("yyyy-MM-dd");
const QString InputTimeFormat = QStringLiteral("hh:mm:ss");
const QString OutputDateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
const QString OutputDateFormat = QStringLiteral("dd.MM.yyyy");

// Tables whose new ads are counted, each under its area key.
const struct {
    // The order of these rows is the order of the areas in the request and in the detail grid.
    const char* table;
    const char* area;
} CountedTables[] = {
    {"autobase", "auto"},          {"hlambase", "hlam"},       {"basemotoparts", "motoparts"},
    {"basepowerparts", "powerparts"}, {"basesound", "sound"},  {"basetuning", "tuning"},
    {"basetyre", "tyre"},          {"specbase", "power"},      {"waterbase", "water"},
    {"motobase", "moto"},
};

// Splits each row at its first '@': "tyre@Шины" gives the key "tyre" and the caption "Шины". A row
// without '@' would give the whole row as both.
QList<QPair<QString, QString>> splitAt(std::initializer_list<const char*> rows)
{
    QList<QPair<QString, QString>> list;
    for (const char* r : rows) {
        const QString row = QString::fromUtf8(r);
        const int at = row.indexOf(u'@');
        list.append({row.left(at), row.mid(at + 1)});
    }
    return list;
}

// Characters that would change the keys of a form body.
bool structural(char c)
{
    // The casts matter where char is signed: a Cyrillic byte such as 0xE0 would be negative there
    // and fall under the first comparison instead of the second.
    return c == '&' || c == '=' || c == '%' || c == '+' || c == '#' || c == ';' || static_cast<unsigned char>(c) <= 0x20
        || static_cast<unsigned char>(c) >= 0x7f;
}

// A value of the body: kept as it is, except that characters that would add
// or break keys are percent-encoded.
QByteArray bodyValue(const QString& text)
{
    // The text becomes CP1251 first, so the percent codes stand for bytes of that code page: "a b"
    // gives "a%20b" and a Cyrillic "а" gives "%E0". Padding to two digits keeps a line feed at
    // "%0A".
    const QByteArray raw = codec::toCp1251(text);
    QByteArray out;
    for (char c : raw) {
        if (structural(c))
            out += '%' + QByteArray::number(static_cast<unsigned char>(c), 16).toUpper().rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

QString jsonText(const QJsonValue& v, bool* ok)
{
    *ok = true;
    // Numbers and booleans become text, so a figure may arrive quoted or bare. Null, lists and
    // objects are not taken as values and clear ok.
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: return v.toVariant().toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: *ok = false; return QString();
    }
}

// One member of a JSON object as it is written: its name and the raw text of
// its value.
struct JsonMember {
    QString name;
    // Kept as text and not parsed, so that a nested object can be walked by orderedMembers again
    // with its own order intact.
    QByteArray raw;
};

// The members of the JSON object that `text` holds, in the order the text
// writes them (QJsonObject sorts its names, but the order of the areas in the
// detail decides its outcome). Duplicate names are all kept. Empty when the
// text is no object or breaks off.
QList<JsonMember> orderedMembers(const QByteArray& text)
{
    // A small scanner in which the lambdas share the position i. A break anywhere returns an empty
    // list and drops the members already found, so callers never work on half an object.
    QList<JsonMember> members;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
    };
    // Moves i past the string that starts at i; false when it does not end.
    auto skipString = [&] {
        for (++i; i < n; ++i) {
            // The character after a backslash is skipped unseen, so an escaped quote does not end
            // the string.
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '"') {
                ++i;
                return true;
            }
        }
        return false;
    };
    // Moves i past the value that starts at i.
    auto skipValue = [&] {
        if (i >= n)
            return false;
        if (text[i] == '"')
            return skipString();
        if (text[i] == '{' || text[i] == '[') {
            // Braces and square brackets share one depth, and strings are skipped whole, so the
            // brace in {"a":"}"} does not end the value early. The value ends where the depth
            // returns to 0.
            int depth = 0;
            while (i < n) {
                const char c = text[i];
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                if (c == '{' || c == '[')
                    ++depth;
                else if (c == '}' || c == ']') {
                    if (--depth == 0) {
                        ++i;
                        return true;
                    }
                }
                ++i;
            }
            return false;
        }
        // What is left is a number, true, false or null, which runs up to the next separator,
        // closing bracket or blank. A missing value has no length and fails.
        const qsizetype start = i;
        while (i < n && text[i] != ',' && text[i] != '}' && text[i] != ']' && text[i] != ' ' && text[i] != '\t'
               && text[i] != '\r' && text[i] != '\n')
            ++i;
        return i > start;
    };

    skipBlanks();
    if (i >= n || text[i] != '{')
        return {};
    ++i;
    skipBlanks();
    // An object without members gives the same empty list as text that cannot be read; callers
    // cannot tell the two apart.
    if (i < n && text[i] == '}')
        return members;
    while (i < n) {
        skipBlanks();
        if (i >= n || text[i] != '"')
            return {};
        const qsizetype nameStart = i;
        if (!skipString())
            return {};
        // The quotes stay part of rawName. It is read below as the single element of an array,
        // because QJsonDocument accepts only an array or an object at the top.
        const QByteArray rawName = text.mid(nameStart, i - nameStart);
        skipBlanks();
        if (i >= n || text[i] != ':')
            return {};
        ++i;
        skipBlanks();
        const qsizetype valueStart = i;
        if (!skipValue())
            return {};
        // The name through the JSON reader, so that escapes are decoded.
        const QString name = QJsonDocument::fromJson('[' + rawName + ']').array().at(0).toString();
        members.append({name, text.mid(valueStart, i - valueStart)});
        skipBlanks();
        // After a comma another name has to follow: a trailing comma leaves '}' where a quote is
        // expected, and the result is empty.
        if (i < n && text[i] == ',') {
            ++i;
            continue;
        }
        if (i < n && text[i] == '}')
            return members;
        return {};
    }
    return {};
}

// The object a raw member value holds; empty for any other value.
QJsonObject rawObject(const QByteArray& raw)
{
    return raw.startsWith('{') ? QJsonDocument::fromJson(raw).object() : QJsonObject();
}

// Counts of ads added up without running past the range of the counts:
// a gate that sends absurd figures gets them held at the limit.
int addCounts(int a, qint64 b)
{
    // Added in 64 bits and only then limited: 2000000000 + 2000000000 is held at 2147483647
    // instead of overflowing int.
    return static_cast<int>(std::clamp<qint64>(qint64(a) + b, INT_MIN, INT_MAX));
}

// The money left after placing. Amounts such as 0.1 and 0.2 have no exact
// binary form, so their sum may miss the balance by a trace far below any
// coin; such a trace is no difference at all.
double moneyLeft(double money, double sum)
{
    const double left = money - sum;
    // An overflowed difference has to leave here. Further down it would be compared with an
    // equally infinite tolerance and come out as 0.
    if (!std::isfinite(left))
        return left;
    // The tolerance grows with the amounts and starts at 1e-12. A balance of 0.3 against 0.1 + 0.2
    // misses by about 5.6e-17 and counts as 0; at a million the tolerance is still only 0.000001.
    const double scale = std::max({1.0, std::fabs(money), std::fabs(sum)});
    return std::fabs(left) <= 1e-12 * scale ? 0.0 : left;
}

} // namespace

QString BillingNumber(double value, int decimals)
{
    // Formats the Russian way but with plain spaces between the groups: 1234567.5 with two
    // decimals gives "1 234 567,50".
    static const QLocale ru(QLocale::Russian, QLocale::Russia);
    QString s = ru.toString(value, 'f', decimals);
    s.replace(ru.groupSeparator(), QStringLiteral(" "));
    // A negative value that rounds to zero loses its sign: -0.004 with two decimals lies within
    // 0.005 and gives "0,00", not "-0,00".
    if (s.startsWith(u'-') && std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        s.remove(0, 1);
    return s;
}

// ---- TBillingItem ----

void TBillingItem::changed()
{
    // For items made by AddItem this leads through ItemDataChange to OnLayout, so the grids are
    // laid out again.
    if (OnDataChange)
        OnDataChange(this, NeedUpdateGraphics);
}

// Every setter reports, even when the value is the same, so three figures set in a row mean three
// layouts. The setters do not touch the totals; those wait for CalculateSummary.
#define VX_ITEM_SETTER(name, type, field) \
    void TBillingItem::name(type v)        \
    {                                      \
        field = v;                         \
        changed();                         \
    }
VX_ITEM_SETTER(setName, const QString&, fName)
VX_ITEM_SETTER(setTotalCount, int, fTotalCount)
VX_ITEM_SETTER(setFreeCount, int, fFreeCount)
VX_ITEM_SETTER(setFreeCost, double, fFreeCost)
VX_ITEM_SETTER(setFreeAtomCost, double, fFreeAtomCost)
VX_ITEM_SETTER(setNotFreeCount, int, fNotFreeCount)
VX_ITEM_SETTER(setNotFreeCost, double, fNotFreeCost)
VX_ITEM_SETTER(setNotFreeAtomCost, double, fNotFreeAtomCost)
VX_ITEM_SETTER(setInCreditCount, int, fInCreditCount)
VX_ITEM_SETTER(setInCreditCost, double, fInCreditCost)
VX_ITEM_SETTER(setInCreditAtomCost, double, fInCreditAtomCost)
#undef VX_ITEM_SETTER

// ---- TBillingList ----

TBillingList::TBillingList()
    : fBoundList(splitAt({"parts@Запчасти", "auto@Автомобили", "hlam@Авто на запчасти", "moto@Мототехника",
                          "motoparts@Запчасти для мототехники", "power@Спецтехника", "spec@Спецтехника",
                          "powerparts@Запчасти для спецтехники", "water@Водная техника", "tuning@Тюнинг",
                          "sound@Автозвук", "tyre@Шины", "wheel@Диски", "tyre_wheel@Диски с шинами"}))
    , fBoundDBList(splitAt({"part@parts", "auto@auto", "break@hlam", "half@hlam", "moto@moto",
                            "motoparts@motoparts", "power@power", "powerparts@powerparts", "water@water",
                            "tune@tuning", "sound@sound", "tyre@tyre", "lit@wheel", "tyrelit@tyre_wheel"}))
{
    // Stop is read when a request is made, not when the list is built, so it may be assigned after
    // construction. The caller's answer is written only after a successful exchange.
    HttpPost = [this](const QString& url, const QByteArray& body, QByteArray* answer) {
        TMySend send(Stop);
        QByteArray data = body;
        QByteArray out;
        if (!send.HTTP_POST(url, data, nullptr, out))
            return false;
        *answer = out;
        return true;
    };
}

TBillingList::~TBillingList() = default;

// The list owns the item. Its address stays good while further items are added, because the vector
// holds pointers, but it ends with GetAdded, MergeSame or DeleteAllZeros once they remove the
// item.
TBillingItem* TBillingList::AddItem(const QString& ItemId)
{
    auto item = std::make_unique<TBillingItem>();
    item->fId = ItemId;
    item->OnDataChange = [this](TBillingItem* s, bool g) { ItemDataChange(s, g); };
    fItems.push_back(std::move(item));
    return fItems.back().get();
}

TBillingItem* TBillingList::FindItem(const QString& ItemId) const
{
    for (const auto& i : fItems)
        if (i->fId == ItemId)
            return i.get();
    return nullptr;
}

TBillingItem* TBillingList::GetItem(int ItemIndex) const
{
    if (ItemIndex < 0 || ItemIndex >= ItemsCount())
        return nullptr;
    return fItems[static_cast<size_t>(ItemIndex)].get();
}

void TBillingList::DeleteAllZeros()
{
    // The removed items are destroyed, so pointers taken earlier from AddItem or FindItem must not
    // be used after this. A negative total is removed like a zero.
    std::erase_if(fItems, [](const auto& i) { return i->fTotalCount < 1; });
}

// Turns items with the same id into one at the place of the first. Counts and costs are added up,
// while the name and the unit costs come from the last: totals of 3 and 4 under one id become a
// single item with 7.
void TBillingList::MergeSame()
{
    for (size_t first = 0; first < fItems.size(); ++first) {
        // A copy, since the item it comes from is destroyed by the erase below while the key is
        // still being compared.
        const QString key = fItems[first]->fId;
        std::vector<TBillingItem*> same;
        for (const auto& i : fItems)
            if (i->fId == key)
                same.push_back(i.get());
        if (same.size() < 2)
            continue;
        const TBillingItem* last = same.back();
        auto merged = std::make_unique<TBillingItem>();
        merged->fId = last->fId;
        merged->fName = last->fName;
        merged->fFreeAtomCost = last->fFreeAtomCost;
        merged->fNotFreeAtomCost = last->fNotFreeAtomCost;
        merged->fInCreditAtomCost = last->fInCreditAtomCost;
        merged->OnDataChange = last->OnDataChange;
        // The figures are gathered before the erase, because `same` holds plain pointers into
        // items that the erase destroys. Writing the fields directly also avoids a layout for each
        // figure.
        for (const TBillingItem* i : same) {
            merged->fTotalCount = addCounts(merged->fTotalCount, i->fTotalCount);
            merged->fFreeCount = addCounts(merged->fFreeCount, i->fFreeCount);
            merged->fNotFreeCount = addCounts(merged->fNotFreeCount, i->fNotFreeCount);
            merged->fInCreditCount = addCounts(merged->fInCreditCount, i->fInCreditCount);
            merged->fFreeCost += i->fFreeCost;
            merged->fNotFreeCost += i->fNotFreeCost;
            merged->fInCreditCost += i->fInCreditCost;
        }
        std::erase_if(fItems, [&](const auto& i) { return i->fId == key; });
        // No item with this key stood before `first`, so the erase shifts nothing in front of it
        // and the index is still a valid place.
        fItems.insert(fItems.begin() + static_cast<std::ptrdiff_t>(first), std::move(merged));
    }
}

void TBillingList::CalculateSummary()
{
    // Areas without ads leave the list before anything is added up, so they get no grid row, and a
    // later answer about them finds no item.
    DeleteAllZeros();
    fDSummaryTotal = fDSummaryFree = fDSummaryNotFree = fDSummaryInCredit = 0;
    fSum = 0;
    for (const auto& i : fItems) {
        fDSummaryTotal = addCounts(fDSummaryTotal, i->fTotalCount);
        fDSummaryFree = addCounts(fDSummaryFree, i->fFreeCount);
        fDSummaryNotFree = addCounts(fDSummaryNotFree, i->fNotFreeCount);
        fDSummaryInCredit = addCounts(fDSummaryInCredit, i->fInCreditCount);
        // Only the paid part is money needed now; the costs of free and credit ads are left out of
        // the sum.
        fSum += i->fNotFreeCost;
    }
    fSummaryTotal = BillingNumber(fDSummaryTotal, 0);
    fSummaryFree = BillingNumber(fDSummaryFree, 0);
    fSummaryNotFree = BillingNumber(fDSummaryNotFree, 0);
    fSummaryInCredit = BillingNumber(fDSummaryInCredit, 0);
    fSummarySum = BillingNumber(fSum, 2);
    // Needs the new fSum, so it comes after the loop.
    MoneyTexts();
    layout();
}

void TBillingList::MoneyTexts()
{
    // Kept apart from CalculateSummary because the status answer brings a new balance without
    // changing the items; the sum then is still that of the last summary.
    fDiffernce = moneyLeft(fCurrentSum, fSum);
    fSummaryCurentSum = BillingNumber(fCurrentSum, 2);
    fSummaryDifference = BillingNumber(fDiffernce, 2);
}

QString TBillingList::AreaCaption(const QString& key) const
{
    // Looks up in two steps: "break" first becomes the area "hlam", whose caption is "Авто на
    // запчасти". A key that is already an area is used as it stands, and an unknown one gives an
    // empty caption.
    QString area = key;
    for (const auto& p : fBoundDBList)
        if (p.first == key) {
            area = p.second;
            break;
        }
    for (const auto& p : fBoundList)
        if (p.first == area)
            return p.second;
    return QString();
}

void TBillingList::GetAdded()
{
    // Only the ads the sending would post: those of the logged-in identity.
    GetAdded(CountPendingAds(GetProgramId()).NewAdsOfTable);
}

void TBillingList::GetAdded(const QHash<QString, int>& newAdsOfTable)
{
    // All earlier items go, and with them the prices of the last answer; until the next one the
    // detail grid shows dashes for them.
    fItems.clear();
    for (const auto& t : CountedTables) {
        const auto count = newAdsOfTable.constFind(QLatin1String(t.table));
        if (count == newAdsOfTable.constEnd())
            continue; // a table that cannot be counted adds nothing
        TBillingItem* item = AddItem(QLatin1String(t.area));
        item->setName(AreaCaption(item->Id()));
        item->setTotalCount(*count);
    }
    MergeSame();
    // Waiting events are handled here with the new items in place but the old totals. A caller
    // must expect clicks and paints at this point; CountDue holds them off with m_counting.
    QCoreApplication::processEvents();
    CalculateSummary();
}

// Tables and counts belong together by position, so both loops' parts grow in step: 3 ads for auto
// and 2 for tyre end the body with "&base_tables[]=auto&base_tables[]=tyre&counts[]=3&counts[]=2".
QByteArray TBillingList::AccountRequestBody(const QString& identity) const
{
    QByteArray tables, counts;
    // With no ads waiting the account can still be asked about: one area with a count of 0 stands
    // in for the missing lists.
    if (fItems.empty()) {
        tables = "&base_tables[]=parts";
        counts = "&counts[]=0";
    }
    for (const auto& i : fItems) {
        tables += "&base_tables[]=" + bodyValue(i->fId);
        counts += "&counts[]=" + QByteArray::number(i->fTotalCount);
    }
    return "ACT=get_status_money&TYPE_DATA=billing&period=1&USER=" + bodyValue(identity) + tables + counts;
}

void TBillingList::RememberFirstCountDate()
{
    // The first day of the current month by the program's clock: on the 17th of May it is the 1st
    // of May.
    const QDate today = clock().now().date();
    fBillingFirstCountDate = QDate(today.year(), today.month(), 1);
}

int TBillingList::GetBillingInfo(std::unique_ptr<TServerMessages>& ServerAnswer)
{
    // Both refusals come before ServerAnswer is made, so the caller's pointer stays as it was and
    // has to be checked for null.
    if (Url.trimmed().isEmpty())
        return BillingNoUrl;
    const QString identity = GetProgramId();
    if (identity.isEmpty())
        return BillingNoUser;
    const QByteArray body = AccountRequestBody(identity);
    RememberFirstCountDate();
    ServerAnswer = std::make_unique<TServerMessages>();
    ServerAnswer->WriteLog = WriteLog;

    WriteLogLine(QStringLiteral("Request: "));
    WriteLogLine(QStringLiteral(" url: ") + Url);
    WriteLogLine(QByteArrayLiteral(" request_text: ") + body);
    WriteLogLine(QString());

    // Stands when the exchange fails; ServerAnswer then exists but has had no answer loaded.
    int result = BillingNoExchange;
    QByteArray answer;
    if (HttpPost && HttpPost(Url, body, &answer)) {
        WriteLogLine(QStringLiteral("Answer: "));
        WriteLogLine(QByteArrayLiteral(" answer_text: ") + answer);
        // A code other than AnswerRead goes to the caller unchanged. Only an answer that was read
        // is taken apart further, and its own code then replaces this one.
        result = ServerAnswer->GetAnswer(answer);
        if (result == TServerMessages::AnswerRead)
            result = LoadServerAnswer(ServerAnswer.get());
    }
    layout();
    return result;
}

int TBillingList::LoadServerAnswer(TServerMessages* answer)
{
    fBillingLinks.clear();
    if (!answer)
        return BillingEmpty;
    auto takeLinks = [this](const TServerMessage* m) {
        for (int i = 0; i < m->LinksCount(); ++i)
            fBillingLinks.append(m->GetLink(i)->DirectLink());
    };
    // The account part is read before the detail, so the balance is already the new one when the
    // detail's summary works out what will be left.
    if (TServerMessage* status = answer->FindMessageByAct(QStringLiteral("account"))) {
        takeLinks(status);
        fStatusServerMessage = status;
        if (status->Result() == QLatin1String("SUCCESS")) {
            setBillingLastCountDate(status->DateTime());
            ParseStatusJSON(status->TechInfo());
        }
    }
    // The returned code depends on the detail alone. A failed account message shows only in the
    // state flag and in the grid.
    int code = BillingNoDetail;
    if (TServerMessage* detail = answer->FindMessageByAct(QStringLiteral("detail"))) {
        takeLinks(detail);
        fDetailServerMessage = detail;
        code = detail->Result() == QLatin1String("SUCCESS") ? ParseDetailJSON(detail->TechInfo()) : BillingDetailFailed;
    }
    if (fBillingResult == QLatin1String("1"))
        return code;
    static const char* const states[] = {"error_serviceunreach", "error_servicedown", "error_incorrectdata",
                                         "error_internal", "no_account", "not_enough_money", "account_blocked"};
    fAdditionalState = 0;
    // The state is the position in the list counted from 1, without regard to case: "no_account"
    // gives 5, and a word not listed gives 0. The loop's bound has to match the length of the
    // list.
    const QString possible = fBillingPossible.toLower();
    for (int i = 0; i < 7; ++i)
        if (possible == QLatin1String(states[i]))
            fAdditionalState = i + 1;
    return code;
}

// The three readers share one rule for `valid`. A missing key gives the default and is no error, a
// value that cannot be read clears the flag, and once it is clear all later reads give defaults. A
// caller can thus read a row of fields and check once at the end.
int TBillingList::JsonInt(const QJsonObject& o, const QString& key, bool& valid) const
{
    if (!valid || !o.contains(key))
        return 0;
    bool ok = false;
    const QString text = jsonText(o.value(key), &ok);
    // Only whole decimal numbers pass: "12" and "-3" do, "3.5" and "1e3" do not. A number too
    // large for int still fails in toInt.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    int value = 0;
    if (ok && decimal.match(text).hasMatch())
        value = text.toInt(&ok);
    else
        ok = false;
    if (!ok) {
        valid = false;
        return 0;
    }
    return value;
}

QString TBillingList::JsonStr(const QJsonObject& o, const QString& key, bool& valid) const
{
    if (!valid || !o.contains(key))
        return QString();
    bool ok = false;
    const QString text = jsonText(o.value(key), &ok);
    if (!ok) {
        valid = false;
        return QString();
    }
    return text;
}

double TBillingList::JsonFloat(const QJsonObject& o, const QString& key, bool& valid) const
{
    if (!valid || !o.contains(key))
        return 0;
    bool ok = false;
    QString text = jsonText(o.value(key), &ok);
    // The point becomes a comma before StrToFloat sees it, so "12.50" and "12,50" are read alike.
    text.replace(u'.', u',');
    double value = 0;
    // Infinities and NaN are refused here, so they cannot get into the sums through a single
    // figure.
    if (!ok || !StrToFloat(text, &value) || !std::isfinite(value)) {
        valid = false;
        return 0;
    }
    return value;
}

int TBillingList::ParseStatusJSON(const QString& text)
{
    // Down from the start, so an early return leaves the account grid saying that the state is not
    // known.
    fIsValidStatusJSON = false;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject() || doc.object().isEmpty())
        return 1;
    const QJsonObject o = doc.object();
    bool valid = true;
    fBillingLastAddCount = JsonInt(o, QStringLiteral("added_count"), valid);
    fCurrentSum = JsonFloat(o, QStringLiteral("money"), valid);
    // The id comes first because it sets the name found in the database; the name from the gate
    // then replaces it unless it is blank.
    setBillingCurrId(JsonInt(o, QStringLiteral("currency_id"), valid));
    setBillingCurrName(JsonStr(o, QStringLiteral("currency_name"), valid));
    fIsValidStatusJSON = valid;
    // The account grid shows the money as read now, whether or not the
    // detail that follows can be read.
    MoneyTexts();
    return valid ? 0 : 1;
}

// Returns 0 when the figures were read and 1 when not. Totals are worked out again only on 0;
// after a 1 the items may already hold some of the new figures, while the totals are still those
// of the last summary.
int TBillingList::ParseDetailJSON(const QString& text)
{
    fIsValidDetailJSON = false;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject() || doc.object().isEmpty())
        return 1;
    const QJsonObject o = doc.object();
    bool valid = true;
    // Starts as read, so a summary that names none of the listed areas also ends with 0.
    int outcome = 0;
    fBillingResult = JsonStr(o, QStringLiteral("result"), valid);
    fBillingPossible = JsonStr(o, QStringLiteral("posible"), valid);
    fBillingCost = JsonFloat(o, QStringLiteral("cost"), valid);
    setCurrId(JsonInt(o, QStringLiteral("currency_id"), valid));
    setCurrName(JsonStr(o, QStringLiteral("currency_name"), valid));

    // The areas are read in the order the text writes them: each matching
    // area first marks the outcome as unread, and only figures inside it mark
    // it read again, so the last matching area decides.
    const QByteArray json = text.toUtf8();
    QByteArray summary;
    bool hasSummary = false;
    // Should the name occur twice, the first one counts.
    for (const JsonMember& m : orderedMembers(json))
        if (m.name == QLatin1String("summary")) {
            summary = m.raw;
            hasSummary = true;
            break;
        }
    if (!hasSummary || !summary.startsWith('{'))
        return 1;
    const QList<JsonMember> areas = orderedMembers(summary);
    for (qsizetype a = 0; a < areas.size() && valid; ++a) {
        const QString& key = areas[a].name;
        // An area is taken only when it has a caption and ads of the user wait in it; the others
        // leave the outcome untouched.
        const bool bound = std::any_of(fBoundList.begin(), fBoundList.end(), [&](const auto& p) { return p.first == key; });
        TBillingItem* item = FindItem(key);
        if (!bound || !item)
            continue;
        // With items for both, "auto" holding figures followed by "tyre" holding a list gives 0
        // and then 1, so the whole detail counts as unread. In the reverse order it ends with 0.
        outcome = 1;
        item->setName(AreaCaption(key));
        if (!areas[a].raw.startsWith('{'))
            continue; // a list or a plain value holds no figures
        const QList<JsonMember> kinds = orderedMembers(areas[a].raw);
        for (qsizetype k = 0; k < kinds.size() && valid; ++k) {
            outcome = 0;
            const QJsonObject f = rawObject(kinds[k].raw);
            const QString& kind = kinds[k].name;
            const bool figures = kind == QLatin1String("free") || kind == QLatin1String("cash") || kind == QLatin1String("cred");
            if (figures && !kinds[k].raw.startsWith('{')) {
                // A price written in place of its figures cannot be read:
                // it must not count as nothing to pay.
                valid = false;
                break;
            }
            if (kind == QLatin1String("free")) {
                item->setFreeCount(JsonInt(f, QStringLiteral("count"), valid));
                item->setFreeCost(JsonFloat(f, QStringLiteral("cost"), valid));
                item->setFreeAtomCost(JsonFloat(f, QStringLiteral("atom_cost"), valid));
            } else if (kind == QLatin1String("cash")) {
                item->setNotFreeCount(JsonInt(f, QStringLiteral("count"), valid));
                item->setNotFreeCost(JsonFloat(f, QStringLiteral("cost"), valid));
                item->setNotFreeAtomCost(JsonFloat(f, QStringLiteral("atom_cost"), valid));
            } else if (kind == QLatin1String("cred")) {
                item->setInCreditCount(JsonInt(f, QStringLiteral("count"), valid));
                item->setInCreditCost(JsonFloat(f, QStringLiteral("cost"), valid));
                item->setInCreditAtomCost(JsonFloat(f, QStringLiteral("atom_cost"), valid));
            }
        }
    }
    // One unreadable figure spoils the whole detail, whatever the areas left as the outcome.
    if (!valid)
        outcome = 1;
    if (outcome == 0)
        CalculateSummary();
    fIsValidDetailJSON = valid;
    return outcome;
}

QString TBillingList::BillingLastCountDate() const
{
    // Written as "not greater" so that NaN counts as no date too; 0 is what an unreadable gate
    // date leaves.
    if (!(fBillingLastCountDate > 1))
        return QString();
    return DayNumberToDateTime(fBillingLastCountDate).toString(OutputDateTimeFormat);
}

void TBillingList::setBillingLastCountDate(const QString& gateText)
{
    // The strict form with two digits is tried first, then one that also takes single digits such
    // as "2020-3-5 7:08:09". If both fail the date becomes 0 and is shown as empty.
    QDateTime dt = QDateTime::fromString(gateText.trimmed(), InputDateFormat + u' ' + InputTimeFormat);
    if (!dt.isValid())
        dt = QDateTime::fromString(gateText.trimmed(), QStringLiteral("yyyy-M-d h:m:s"));
    fBillingLastCountDate = dt.isValid() ? DateTimeToDayNumber(dt) : 0;
}

QString TBillingList::BillingFirstCountDate() const
{
    // The first date is shown only together with the last one: without the gate's date there is no
    // period to name.
    if (BillingLastCountDate().isEmpty() || !fBillingFirstCountDate.isValid())
        return QString();
    return fBillingFirstCountDate.toString(OutputDateFormat);
}

QString TBillingList::currencyName(int id) const
{
    TDtModMain* dm = DtModMain();
    if (!dm)
        return QString();
    // A missing row or a failed query only costs the currency's name, so both give an empty text
    // and the answer is read on.
    try {
        const auto rows = dm->DB1.select(QStringLiteral("SELECT `name` FROM s_typecurrency WHERE id = \"%1\"").arg(id));
        if (rows->data.isEmpty() || rows->data.first().isEmpty())
            return QString();
        return rows->data.first().first().toString();
    } catch (const std::exception&) {
        return QString();
    }
}

void TBillingList::setBillingCurrId(int id)
{
    fBillingCurrId = id;
    fBillingCurrName = currencyName(id);
}

void TBillingList::setBillingCurrName(const QString& name)
{
    // A blank name keeps the one that the id gave.
    if (!name.trimmed().isEmpty())
        fBillingCurrName = name;
}

void TBillingList::setCurrId(int id)
{
    fCurrId = id;
    fCurrName = currencyName(id);
}

void TBillingList::setCurrName(const QString& name)
{
    if (!name.trimmed().isEmpty())
        fCurrName = name;
}

QString TBillingList::BillingLinks(int index) const { return fBillingLinks.value(index); }

// The widths are kept as text; an index beyond the list gives an empty text and so 0.
int TBillingList::MimnumColWidths(int index) const { return fMimnumColWidths.value(index).toInt(); }

void TBillingList::setMimnumColWidths(int index, int width)
{
    if (index < 0)
        return;
    // Fills the gap with zeros: setting index 3 in an empty list first adds entries 0 to 3 and
    // then writes the last.
    while (fMimnumColWidths.size() <= index)
        fMimnumColWidths.append(QStringLiteral("0"));
    fMimnumColWidths[index] = QString::number(width);
}

void TBillingList::ItemDataChange(TBillingItem*, bool) { layout(); }

void TBillingList::layout()
{
    if (OnLayout)
        OnLayout();
}

// Text is turned into CP1251, while the other overload writes bytes as they are, so requests and
// answers reach the log unconverted.
void TBillingList::WriteLogLine(const QString& text) const { WriteLogLine(codec::toCp1251(text)); }

void TBillingList::WriteLogLine(const QByteArray& text) const
{
    if (WriteLog)
        AppendExchangeLog(QStringLiteral("billing_log.txt"), text);
}

// Rows 0 and 6 are bands and rows 1 to 4 carry figures; row 5 stays blank as a gap. While the
// status is not valid, rows 1 to 5 are all blank.
AccountGridRow TBillingList::AccountGridCell(int row) const
{
    AccountGridRow r;
    const QString curr = u' ' + fBillingCurrName;
    switch (row) {
    case 0:
        r.band = true;
        r.label = fIsValidStatusJSON ? QStringLiteral("Состояние на ") + BillingLastCountDate()
                                     : QStringLiteral("Состояние счета на данный момент не известно");
        break;
    case 6:
        r.band = true;
        r.label = QStringLiteral("Подробная информация по разделам");
        break;
    default:
        if (!fIsValidStatusJSON)
            break;
        if (row == 1) {
            r.label = QStringLiteral("Отправлено с ") + BillingFirstCountDate();
            r.value = BillingNumber(fBillingLastAddCount, 0);
            r.suffix = QStringLiteral(" объявлений.");
        } else if (row == 2) {
            r.label = QStringLiteral("Денег на счете");
            r.value = fSummaryCurentSum;
            r.suffix = curr;
        } else if (row == 3) {
            r.label = QStringLiteral("Необходимо");
            r.value = fSummarySum;
            r.suffix = curr;
        } else if (row == 4) {
            r.label = QStringLiteral("Останется после добавления ");
            r.value = fSummaryDifference;
            r.suffix = curr;
            // Exactly 0 is still green, which is why moneyLeft removes the binary trace before the
            // sign is looked at here.
            r.valueColor = fDiffernce >= 0 ? QColor(0, 128, 0) : QColor(255, 0, 0);
        }
        break;
    }
    return r;
}

QString TBillingList::DetailGridText(int col, int row) const
{
    // Row 0 holds the headers, rows 1 to n the items and row n + 1 the totals: with 2 items the
    // totals are in row 3. Without items there is no totals row.
    const int n = ItemsCount();
    if (row == 0) {
        switch (col) {
        case 1: return TotalHeader;
        case 2: return FreeHeader;
        case 3: return NotFreeHeader;
        default: return QString();
        }
    }
    if (row >= 1 && row <= n) {
        const TBillingItem* i = GetItem(row - 1);
        // The first count is widened, so the whole sum runs in 64 bits and counts held at the
        // limit cannot overflow. Before an answer nothing is placed, and dashes show that the
        // figures are not known yet.
        const bool anyPlaced = qint64(i->fFreeCount) + i->fNotFreeCount + i->fInCreditCount >= 1;
        switch (col) {
        case 0: return i->fName;
        case 1: return i->fTotalCount == 0 ? QStringLiteral("-") : BillingNumber(i->fTotalCount, 0);
        case 2: return anyPlaced ? BillingNumber(i->fFreeCount, 0) : QStringLiteral("-");
        case 3:
            // All values go into one arg() call, so a percent sign in the currency name is not
            // taken for a further placeholder.
            return anyPlaced ? QStringLiteral("%1 ( %2 %3)").arg(BillingNumber(i->fNotFreeCount, 0),
                                                                  BillingNumber(i->fNotFreeCost, 2), fCurrName)
                             : QStringLiteral("-");
        default: return QString();
        }
    }
    if (row == n + 1 && n > 0) {
        // Ads on credit have no column of their own, but they count as placed, so the zeros beside
        // them are shown as figures.
        const bool anyPlaced = qint64(fDSummaryFree) + fDSummaryNotFree + fDSummaryInCredit >= 1;
        switch (col) {
        case 0: return QStringLiteral("Итого: ");
        case 1: return fSummaryTotal;
        case 2: return anyPlaced ? QStringLiteral("%1 ( 0 %2)").arg(fSummaryFree, fCurrName) : QString();
        case 3: return anyPlaced ? QStringLiteral("%1 ( %2 %3)").arg(fSummaryNotFree, fSummarySum, fCurrName) : QString();
        default: return QString();
        }
    }
    return QString();
}

// ---- TBillingGrids ----

namespace {

const QColor BandColor(219, 244, 255);
const QColor FixedColor(192, 192, 192);
const QColor EvenRowColor(247, 250, 251);
// Used both as the header's default size and for every row that is set up, so the two must agree.
constexpr int RowHeight = 17;

class AccountDelegate : public QStyledItemDelegate {
public:
    AccountDelegate(const TBillingList* list, QObject* parent) : QStyledItemDelegate(parent), fList(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        // The grid has no items: each paint asks the list for the row, so new figures show after a
        // mere update of the viewport.
        const AccountGridRow r = fList->AccountGridCell(index.row());
        const QRect cell = opt.rect;
        p->save();
        p->fillRect(cell, r.band ? BandColor : QColor(Qt::white));
        QFont f = opt.font;
        f.setBold(r.band);
        p->setFont(f);
        p->setPen(Qt::black);
        const int indent = r.band ? 4 : 10;
        p->drawText(cell.adjusted(indent, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, r.label);
        // With an indent of 10, a label 150 pixels wide ends at 168 including the gap, so the
        // value starts at 170; a label of 200 pixels moves it to 218.
        if (!r.value.isEmpty() || !r.suffix.isEmpty()) {
            // The value column starts at 170 px, or after a label that is wider.
            const int valueX = std::max(170, indent + p->fontMetrics().horizontalAdvance(r.label) + 8);
            const QRect valueRect = cell.adjusted(valueX, 0, 0, 0);
            p->setPen(r.valueColor.isValid() ? r.valueColor : QColor(Qt::black));
            p->drawText(valueRect, Qt::AlignVCenter | Qt::AlignLeft, r.value);
            p->setPen(Qt::black);
            // The suffix starts right behind the value, so the width is measured with the
            // painter's font, which is the one just used to draw it.
            const int w = p->fontMetrics().horizontalAdvance(r.value);
            p->drawText(valueRect.adjusted(w, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, r.suffix);
        }
        p->restore();
    }

private:
    const TBillingList* fList;
};

class DetailDelegate : public QStyledItemDelegate {
public:
    DetailDelegate(const TBillingList* list, QObject* parent) : QStyledItemDelegate(parent), fList(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        const int row = index.row(), col = index.column();
        const int n = fList->ItemsCount();
        QColor bg = Qt::white;
        // The order decides the overlaps: the caption cell of the totals row is in column 0 and so
        // gets the header colour, not that of the band.
        if (row == 0 || col == 0)
            bg = FixedColor;
        else if (row == n + 1 && n > 0)
            bg = BandColor;
        else if (row % 2 == 0)
            bg = EvenRowColor;
        p->save();
        p->fillRect(opt.rect, bg);
        p->setPen(Qt::black);
        p->drawText(opt.rect.adjusted(5, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, fList->DetailGridText(col, row));
        p->restore();
    }

private:
    const TBillingList* fList;
};

void plainGrid(QTableWidget* g)
{
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setFocusPolicy(Qt::NoFocus);
    // The minimum is lowered first, since Qt does not let rows go below it and a style's own
    // minimum may be more than 17 pixels.
    g->verticalHeader()->setMinimumSectionSize(1);
    g->verticalHeader()->setDefaultSectionSize(RowHeight);
}

} // namespace

TBillingGrids::TBillingGrids(TBillingList* list, QTableWidget* longGrid, QTableWidget* detailGrid)
    : fList(list)
    , fLongGrid(longGrid)
    , fDetailGrid(detailGrid)
{
    plainGrid(fLongGrid);
    plainGrid(fDetailGrid);
    // setItemDelegate does not take ownership, so the delegates belong to this object and end with
    // it.
    fLongGrid->setItemDelegate(new AccountDelegate(fList, this));
    fDetailGrid->setItemDelegate(new DetailDelegate(fList, this));
    fLongGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fLongGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fDetailGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fDetailGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The column widths are set again when the detail grid is scrolled sideways, so the last
    // column keeps filling the view.
    connect(fDetailGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { DetailGridTopLeftChanged(); });
    // The list has room for one such hook, so a second view on the same list would take the
    // repaints away from this one.
    fList->OnLayout = [this] { Repaint(); };
    Repaint();
}

TBillingGrids::~TBillingGrids()
{
    // The hook holds `this`; left in place, the next change of the list would call a view that no
    // longer exists.
    if (fList)
        fList->OnLayout = nullptr;
    // The drawing delegates go with this view: the grids get plain ones back
    // and show nothing of the list any more.
    for (QTableWidget* grid : {fLongGrid.data(), fDetailGrid.data()}) {
        if (!grid)
            continue;
        // The plain delegate belongs to the grid, which outlives this view and frees it at its own
        // end.
        grid->setItemDelegate(new QStyledItemDelegate(grid));
        grid->setRowCount(0);
    }
}

void TBillingGrids::LongGridSetup()
{
    fLongGrid->setColumnCount(1);
    fLongGrid->setRowCount(TBillingList::AccountGridRows);
    fLongGrid->setFixedHeight(126);
    fLongGrid->setColumnWidth(0, fLongGrid->viewport()->width() - 1);
    for (int r = 0; r < TBillingList::AccountGridRows; ++r)
        fLongGrid->setRowHeight(r, RowHeight);
}

void TBillingGrids::DetailGridSetup()
{
    fDetailGrid->setColumnCount(TBillingList::DetailGridColumns);
    fDetailGrid->setRowCount(fList->DetailGridRowCount());
    fDetailGrid->setFixedHeight(288);
    for (int r = 0; r < fDetailGrid->rowCount(); ++r)
        fDetailGrid->setRowHeight(r, RowHeight);
    const QFontMetrics fm(fDetailGrid->font());
    for (int c = 0; c < TBillingList::DetailGridColumns; ++c) {
        // The minimum width of a column is its widest text, headers and totals included, plus 10
        // pixels: the 5 that DetailDelegate leaves on the left and as many on the right.
        int widest = 0;
        for (int r = 0; r < fList->DetailGridRowCount(); ++r)
            widest = std::max(widest, fm.horizontalAdvance(fList->DetailGridText(c, r)));
        fList->setMimnumColWidths(c, widest + 10);
    }
    // Comes after the minimum widths are stored, because it reads them back from the list.
    DetailGridTopLeftChanged();
}

// Gives each column its minimum and the last one the rest of the view. With 400 pixels in view and
// 250 used, a last column with a minimum of 100 gets 150; with a minimum of 200 it gets 200, and
// the grid can be scrolled sideways.
void TBillingGrids::DetailGridTopLeftChanged()
{
    int used = 0;
    const int last = TBillingList::DetailGridColumns - 1;
    for (int c = 0; c < last; ++c) {
        fDetailGrid->setColumnWidth(c, fList->MimnumColWidths(c));
        used += fList->MimnumColWidths(c);
    }
    fDetailGrid->setColumnWidth(last, std::max(fList->MimnumColWidths(last), fDetailGrid->viewport()->width() - used));
}

void TBillingGrids::Repaint()
{
    // Runs on every layout of the list, so the row count follows the items before the viewports
    // are drawn; the delegates would otherwise be asked for rows the list no longer has.
    LongGridSetup();
    DetailGridSetup();
    fLongGrid->viewport()->update();
    fDetailGrid->viewport()->update();
}

} // namespace vx
