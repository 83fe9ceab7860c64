#pragma once
// The process's memory figures in KiB, read from /proc; 0 when unknown.
#include <QByteArray>
#include <QFile>

inline long procKb(const char* file, const QByteArray& key)
{
    QFile f(QString::fromLatin1(file));
    long kb = 0;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(key))
                kb = line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return kb;
}

// The peak resident memory (VmHWM).
inline long peakResidentKb() { return procKb("/proc/self/status", "VmHWM:"); }

// The anonymous memory resident in huge pages now.
inline long anonHugeKb() { return procKb("/proc/self/smaps_rollup", "AnonHugePages:"); }
