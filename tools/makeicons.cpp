// Paints the program's icon at the sizes the desktop's icon theme takes and
// writes each as "<folder>/<N>x<N>/apps/<name>.png". Every size is painted
// anew, not scaled down from a larger one, so the small ones stay sharp.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QDir>

#include <cstdio>

namespace {

void paint(QPainter& p, int size)
{
    const qreal s = size;
    p.setRenderHint(QPainter::Antialiasing);
    // A rounded blue square.
    QLinearGradient back(0, 0, 0, s);
    back.setColorAt(0, QColor(0x2f, 0x80, 0xd0));
    back.setColorAt(1, QColor(0x1a, 0x4f, 0x8c));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    const qreal margin = s / 16;
    p.drawRoundedRect(QRectF(margin, margin, s - 2 * margin, s - 2 * margin), s * 0.18, s * 0.18);
    // A white price tag, its hole at the upper left.
    QPainterPath tag;
    tag.moveTo(s * 0.22, s * 0.30);
    tag.lineTo(s * 0.40, s * 0.20);
    tag.lineTo(s * 0.80, s * 0.20);
    tag.lineTo(s * 0.80, s * 0.80);
    tag.lineTo(s * 0.40, s * 0.80);
    tag.lineTo(s * 0.22, s * 0.70);
    tag.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(s * 0.34, s * 0.50), s * 0.055, s * 0.055);
    p.setBrush(Qt::white);
    p.drawPath(size >= 24 ? tag.subtracted(hole) : tag);
    // A blue "V" on the tag.
    QPen pen(QColor(0x1a, 0x4f, 0x8c), s * 0.085, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath v;
    v.moveTo(s * 0.48, s * 0.34);
    v.lineTo(s * 0.60, s * 0.66);
    v.lineTo(s * 0.72, s * 0.34);
    p.drawPath(v);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <icon name>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            paint(p, size);
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
