// The floor of the start-up: a bare Qt widgets window of the main window's
// size, shown, to its first idle turn. Prints its peak resident memory
// ("peak_kb N") and ends there.
#include "PeakMemory.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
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
        std::printf("peak_kb %ld\n", peakResidentKb());
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}
