// Message bodies in rich text.
#include "platform/Rtf.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument doc;
    const bool ok = vx::rtf::ReadRtf(bytes, &doc);
    // Text refused leaves nothing, and only text opening as RTF is read.
    if (!ok && !doc.isEmpty())
        __builtin_trap();
    if (ok && !bytes.startsWith("{\\rtf"))
        __builtin_trap();
    (void)doc.size(); // lays the text out
    return 0;
}
