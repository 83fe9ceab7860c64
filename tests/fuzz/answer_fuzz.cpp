// The gate's XML answer as it comes off the wire: any bytes must read without
// a fault, and whatever was read must be walkable.
#include "exchange/UnitServerAnswerParser.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vx::TServerMessages answer;
    answer.GetAnswer(bytes);
    for (int i = 0; i < answer.MessagesCount(); ++i) {
        const vx::TServerMessage* m = answer.GetMessage(i);
        if (!m)
            __builtin_trap();
        for (int w = 0; w < m->WarningsCount(); ++w)
            (void)m->GetWarning(w)->Description().size();
        for (int n = 0; n < m->NoticesCount(); ++n)
            (void)m->GetNotice(n)->Description().size();
        for (int l = 0; l < m->LinksCount(); ++l)
            (void)m->GetLink(l)->DirectLink().size();
        (void)m->Group().Name().size();
    }
    (void)answer.HasErrors();
    (void)answer.FindMessageByAct(QStringLiteral("account"));
    (void)answer.HasResultArea(QStringLiteral("ERROR"), QStringLiteral("auto"));
    (void)answer.HasResultNotId(QStringLiteral("SUCCESS"), QStringLiteral("main"));
    return 0;
}
