// The record of the sending beside the database: any bytes read as that
// file. Whatever it holds, reading it ends (no crash, no hang), and a record
// that reads is written anew and read again as the same ads: the posts in
// doubt and the gate's acceptances, with their marks, as they were.
#include "exchange/SendRecord.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

const QString& dbPath()
{
    // Memory-backed where the system has it: the rewrite flushes the file.
    static QTemporaryDir dir(QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm/vx-fuzz-XXXXXX")
                                                                        : QString());
    static const QString path = dir.path() + QStringLiteral("/data.vdb");
    return path;
}

// What the record says of its ads, settled ones left out.
QByteArray said(const vx::TSendRecord& record)
{
    QByteArray text;
    for (const vx::RSendEntry& e : record.entries()) {
        if (!e.accepted && !e.out)
            continue;
        const vx::RSentMark& m = e.mark;
        text += (e.table + '/' + e.id).toUtf8() + ' ' + QByteArray::number(e.section) + ' ';
        if (e.accepted)
            text += "acc " + (m.table + ' ' + m.id + ' ' + m.value + ' ' + m.siteId).toUtf8() + ' '
                + QByteArray::number(m.deletion) + ' ' + m.fingerprint + ' ' + QByteArray::number(e.acceptedAt)
                + ' ' + QByteArray::number(e.applied) + ' ';
        if (e.out)
            text += "out " + e.outFingerprint + ' ' + QByteArray::number(e.outAt);
        text += '\n';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = vx::TSendRecord::PathOf(dbPath());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    vx::TSendRecord record(dbPath());
    QString why;
    if (!record.Load(&why)) {
        if (why.isEmpty()) {
            std::fprintf(stderr, "a record refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    const QByteArray before = said(record);
    if (!record.Rewrite(std::numeric_limits<qint64>::min(), &why)) {
        std::fprintf(stderr, "the rewrite failed: %s\n", qPrintable(why));
        std::abort();
    }
    vx::TSendRecord again(dbPath());
    if (!again.Load(&why)) {
        std::fprintf(stderr, "the rewritten record does not read: %s\n", qPrintable(why));
        std::abort();
    }
    if (said(again) != before) {
        std::fprintf(stderr, "the rewritten record says otherwise:\n%s----\n%s", before.constData(),
            said(again).constData());
        std::abort();
    }
    return 0;
}
