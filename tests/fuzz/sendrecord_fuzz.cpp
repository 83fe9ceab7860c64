// The record of the sending beside the database: any bytes found at its
// name. Whatever they are, opening the record ends (no crash, no hang), and
// a refusal gives its reason. A file of an earlier version that reads is
// converted, and the record then says the same of its ads as the file did:
// the posts in doubt and the gate's acceptances, with their marks.
#include "exchange/SendRecord.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString& dbPath()
{
    // Memory-backed where the system has it: the record flushes its file.
    static QTemporaryDir dir(QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm/vx-fuzz-XXXXXX")
                                                                        : QString());
    static const QString path = dir.path() + QStringLiteral("/data.vdb");
    return path;
}

QByteArray markText(const vx::RSentMark& m)
{
    return (m.table + ' ' + m.id + ' ' + m.value + ' ' + m.siteId).toUtf8() + ' ' + QByteArray::number(m.deletion)
        + ' ' + m.fingerprint + ' ' + QByteArray::number(m.keptDay > 0);
}

// What the earlier file says of its ads, settled ones left out, in order.
QByteArray said(const QVector<vx::REarlierEntry>& entries)
{
    QList<QByteArray> lines;
    for (const vx::REarlierEntry& e : entries) {
        if (!e.accepted && !e.out)
            continue;
        QByteArray line = (e.table + '/' + QString::number(e.id.toLongLong())).toUtf8() + ' ';
        if (e.accepted) {
            vx::RSentMark m = e.mark;
            m.id = QString::number(m.id.toLongLong());
            m.keptDay = m.fingerprint.isEmpty() ? 1 : 0;
            line += "acc " + markText(m) + ' ';
        }
        if (e.out)
            line += "out " + e.outFingerprint + ' ' + QByteArray::number(e.outAt);
        lines << line;
    }
    std::sort(lines.begin(), lines.end());
    return lines.join('\n');
}

QByteArray said(vx::TSendRecord& record)
{
    QMap<QString, QByteArray> byAd;
    for (const vx::RAcceptance& a : record.AcceptancesAfter(0))
        byAd[a.ad.table + '/' + a.ad.id] += "acc " + markText(a.mark) + ' ';
    for (const vx::RPostOut& p : record.InDoubt())
        byAd[p.ad.table + '/' + p.ad.id] += "out " + p.fingerprint + ' ' + QByteArray::number(p.at);
    QList<QByteArray> lines;
    for (auto it = byAd.begin(); it != byAd.end(); ++it)
        lines << it.key().toUtf8() + ' ' + it.value();
    std::sort(lines.begin(), lines.end());
    return lines.join('\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = vx::TSendRecord::PathOf(dbPath());
    for (const char* s : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(s));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(bytes);
    }
    QVector<vx::REarlierEntry> entries;
    QString why;
    const bool earlier = !bytes.startsWith(QByteArray("SQLite format 3\0", 16)) && !bytes.isEmpty();
    const bool reads = earlier && vx::ReadEarlierRecord(bytes, &entries, &why);
    if (earlier && !reads && why.isEmpty()) {
        std::fprintf(stderr, "an earlier file refused without a reason\n");
        std::abort();
    }
    vx::TSendRecord record(dbPath());
    why.clear();
    if (!record.Open(&why)) {
        if (why.isEmpty()) {
            std::fprintf(stderr, "a record refused without a reason\n");
            std::abort();
        }
        if (reads) {
            std::fprintf(stderr, "an earlier file that reads was not converted: %s\n", qPrintable(why));
            std::abort();
        }
        return 0;
    }
    if (!reads)
        return 0;
    try {
        if (said(record) != said(entries)) {
            std::fprintf(stderr, "the converted record says otherwise:\n%s\n----\n%s\n", said(entries).constData(),
                said(record).constData());
            std::abort();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the converted record does not read: %s\n", e.what());
        std::abort();
    }
    return 0;
}
