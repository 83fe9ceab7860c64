// The links answer ("ok" and the gate's addresses, one per line).
#include "exchange/UnitBillingDisplay.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vx::TActiveLinks links;
    const bool ok = vx::ParseActiveLinks(bytes, &links);
    // An answer taken as good names the address it was taken for.
    if (ok && links.NoPartsLink.isEmpty())
        __builtin_trap();
    return 0;
}
