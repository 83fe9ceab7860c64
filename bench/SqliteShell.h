#pragma once
// The sqlite3 shell as a benchmark's floor: a fresh process running SQL on a
// database file, timed from its start to its end.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <sys/resource.h>

#include <chrono>

namespace vxbench {

// User and system CPU time of this process's ended and reaped children, in
// milliseconds.
inline double childrenCpuMs()
{
    rusage u {};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// Runs the statements with double-quoted literals allowed (as the program's
// connection does), after the dot-commands of preamble (each ending with a
// line break). Without output the rows are thrown away and queryMs, when
// given, gets the time the shell itself reports for the statements alone
// (".timer"); with output the shell's output is handed back. cpuMs, when
// given, gets the CPU time the process used (user and system, from its start
// to its end). Milliseconds from the start of the process to its end; -1 when
// it failed.
inline double sqliteShellMs(const QString& db, const QStringList& statements, const QByteArray& preamble = {},
    QByteArray* output = nullptr, double* queryMs = nullptr, double* cpuMs = nullptr)
{
    QTemporaryFile script;
    if (!script.open())
        return -1;
    QByteArray text = ".bail on\n.dbconfig dqs_dml on\n" + preamble;
    if (!output)
        text += ".timer on\n.output /dev/null\n";
    for (const QString& s : statements)
        text += s.toUtf8() + ";\n";
    script.write(text);
    script.close();
    QProcess p;
    p.setStandardInputFile(script.fileName());
    const double cpu0 = childrenCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), db});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (cpuMs) // the shell is the only child ended meanwhile
        *cpuMs = childrenCpuMs() - cpu0;
    const QByteArray out = p.readAllStandardOutput();
    if (output)
        *output = out;
    if (queryMs) {
        *queryMs = 0;
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("Run Time: real "))
                *queryMs += line.mid(15).split(' ').value(0).toDouble() * 1000;
    }
    return ms;
}

} // namespace vxbench
