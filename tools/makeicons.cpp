// Writes the program's icon at the sides the desktop's icon theme takes, each
// as "<folder>/<N>x<N>/apps/<name>.png": the same drawing the program's
// windows show (platform/ProgramIcon).
#include "platform/ProgramIcon.h"

#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <icon name>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (const int side : vx::ProgramIconSides) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(side);
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !vx::ProgramIconImage(side).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
