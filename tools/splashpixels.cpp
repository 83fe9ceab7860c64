// Writes the splash picture as runs of the pixels the splash window shows,
// in a C++ source of the program: the start then decodes no picture.
// Usage: vx_splashpixels picture.png SplashPixels.cpp
#include <QFile>
#include <QImage>
#include <QList>
#include <QPair>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s picture out.cpp\n", argv[0]);
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "%s: cannot read the picture %s\n", argv[0], argv[1]);
        return 1;
    }
    QByteArray out = "// Made at build time from the splash picture.\n"
                     "#include \"mainwindow/SplashPixels.h\"\n\n"
                     "namespace vx {\n\n";
    out += "const int SplashPixelsWidth = " + QByteArray::number(image.width()) + ";\n";
    out += "const int SplashPixelsHeight = " + QByteArray::number(image.height()) + ";\n";
    // Runs of one colour, row after row: the picture is mostly plain.
    QList<QPair<int, QRgb>> runs;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (!runs.isEmpty() && runs.last().second == pixel)
                ++runs.last().first;
            else
                runs.append({1, pixel});
        }
    out += "const int SplashRunCount = " + QByteArray::number(runs.size()) + ";\n";
    out += "const SplashRun SplashRuns[] = {\n";
    int n = 0;
    for (const auto& [length, pixel] : runs)
        out += "{" + QByteArray::number(length) + ",0x" + QByteArray::number(pixel, 16) + "}," + (++n % 8 ? "" : "\n");
    out += "};\n\n} // namespace vx\n";
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
