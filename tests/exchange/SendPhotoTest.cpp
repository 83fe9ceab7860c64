// The redrawn photos of a post: read at a DCT scale and redrawn from there,
// they must look as they did when every photo was read at its full size.
#include "exchange/PhotoPictures.h"
#include "exchange/UnitSendNotice.h"
#include "platform/Jpeg.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The photo as it was posted when every photo was read at its full size and
// smooth-scaled from there.
QByteArray fullSizeReduction(const QByteArray& jpeg)
{
    const QImage image = vx::jpeg::decode(jpeg);
    if (image.isNull())
        return {};
    if (image.width() <= 1024)
        return jpeg;
    const int height = std::max(1, int(std::nearbyint(double(image.height()) * 800.0 / double(image.width()))));
    return vx::jpeg::encode(image.scaled(800, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB888));
}

// Peak signal-to-noise ratio over the three colour channels, in dB.
double psnr(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d[3] = {qRed(p[col]) - qRed(q[col]), qGreen(p[col]) - qGreen(q[col]),
                qBlue(p[col]) - qBlue(q[col])};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

TEST(SendPhoto, ScaledReadingLooksLikeTheFullSizeOne)
{
    const QSize sizes[] = {
        {4000, 3000},
        {4001, 2999},
        {3000, 4000}, // portrait
        {1025, 769}, // just over the limit: read at 7/8
        {1031, 1500},
        {1600, 1200}, // read at 4/8, exactly 800 wide
        {2047, 1365},
        {5000, 900}, // panorama
        {1201, 3001},
    };
    std::uint32_t seed = 1;
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage source = vxtest::photoLike(size.width(), size.height(), seed++);
        const QByteArray jpeg = vx::jpeg::encode(source, 90);
        ASSERT_FALSE(jpeg.isEmpty());
        const QImage now = vx::jpeg::decode(vx::ScaleJpeg(jpeg));
        const QImage before = vx::jpeg::decode(fullSizeReduction(jpeg));
        ASSERT_FALSE(before.isNull());
        ASSERT_FALSE(now.isNull());
        ASSERT_EQ(now.size(), before.size());
        EXPECT_GE(psnr(now, before), 35.0);
        // Nor does it stray much further from the picture itself (scaled
        // with no coding in between) than the full-size reading did: a read
        // at too small a scale, or a redraw that drops pixels, loses 2-4 dB.
        const QImage truth = source.scaled(now.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_GE(psnr(now, truth), psnr(before, truth) - 2.0);
    }
}
