// Texts stored as numeric character references ("&#1040;&#1041;").
#include "sections/SData2.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Decodes any bytes as UTF-8 and runs the text through UnicodeToStr; the result goes unchecked, so
// only a crash, a hang or a sanitizer's report fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)vx::UnicodeToStr(text).size();
    return 0;
}
