#pragma once
// The process's peak resident memory in KiB (VmHWM), 0 when unknown.
#include <QByteArray>
#include <QFile>

inline long peakResidentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    long kb = 0;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                kb = line.mid(6).trimmed().split(' ').value(0).toLong();
    return kb;
}
