/*
 * Builds the icon from vector shapes measured as fractions of one side length, and hands it to Qt
 * as a QIcon. ProgramIconImage runs PaintProgramIcon on a transparent image, and the icon engine
 * calls ProgramIconImage afresh for each paint or pixmap request, keeping no state between them.
 */
#include "platform/ProgramIcon.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace vx {

// The painter's pen, brush and antialiasing hint stay changed afterwards; a caller that goes on
// drawing must save and restore them.
void PaintProgramIcon(QPainter& p, int side)
{
    const qreal s = side;
    p.setRenderHint(QPainter::Antialiasing);
    // A rounded blue square.
    QLinearGradient back(0, 0, 0, s);
    back.setColorAt(0, QColor(0x2f, 0x80, 0xd0));
    back.setColorAt(1, QColor(0x1a, 0x4f, 0x8c));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    // At side 64 the margin is 4, which leaves a square 56 wide with corners rounded by 11.52.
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
    // Below side 24 the tag stays whole: the hole's radius, 0.055 of the side, would be only 0.88
    // pixels at 16.
    p.drawPath(side >= 24 ? tag.subtracted(hole) : tag);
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

QImage ProgramIconImage(int side)
{
    if (side <= 0)
        return QImage();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so it must be cleared before the shapes are
    // blended over it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    PaintProgramIcon(p, side);
    return image;
}

namespace {

// The icon drawn at the side asked for, when it is asked for: the window
// system takes it at the theme's sides, a view at any other.
class ProgramIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // The largest square that fits, set at the top left and not centred: a 40 by 24 rectangle
        // gets a 24 pixel icon at its left end.
        const int side = std::min(rect.width(), rect.height());
        painter->drawImage(rect.topLeft(), ProgramIconImage(side));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return QPixmap::fromImage(ProgramIconImage(std::min(size.width(), size.height())));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : ProgramIconSides)
            sizes << QSize(side, side);
        return sizes;
    }
    QString key() const override { return QStringLiteral("vx_program_icon"); }
    // The engine has no fields, so a new one is a full copy.
    QIconEngine* clone() const override { return new ProgramIconEngine; }
};

} // namespace

// The QIcon takes ownership of the engine and deletes it.
QIcon ProgramIcon() { return QIcon(new ProgramIconEngine); }

} // namespace vx
