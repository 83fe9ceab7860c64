// The account answer: the gate's XML with the billing JSON inside, and the
// JSON texts on their own. Any bytes must read without a fault.
#include "exchange/UnitBillingList.h"
#include "exchange/UnitServerAnswerParser.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// Areas the detail JSON speaks of, so that its figures are read too.
void addAreas(vx::TBillingList& list)
{
    for (const char* area : {"auto", "parts", "tyre", "wheel", "moto"})
        list.AddItem(QString::fromLatin1(area));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        vx::TServerMessages answer;
        answer.GetAnswer(bytes);
        vx::TBillingList list;
        addAreas(list);
        list.LoadServerAnswer(&answer);
        (void)list.SummaryTotal().size();
        for (int i = 0; i < list.BillingLinksCount(); ++i)
            (void)list.BillingLinks(i).size();
    }
    {
        const QString text = QString::fromUtf8(bytes);
        vx::TBillingList list;
        addAreas(list);
        list.ParseStatusJSON(text);
        list.ParseDetailJSON(text);
        (void)list.SummaryDifference().size();
    }
    return 0;
}
