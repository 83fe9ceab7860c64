// The floor of the start-up: a bare Qt widgets window of the main window's
// size, shown, to its first idle turn. Prints its peak resident memory
// ("peak_kb N") and ends there.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(1024, 768);
    w.show();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [] {
        QFile f(QStringLiteral("/proc/self/status"));
        long kb = 0;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    kb = line.mid(6).trimmed().split(' ').value(0).toLong();
        std::printf("peak_kb %ld\n", kb);
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}
