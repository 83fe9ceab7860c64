// JPEG pictures: every colour model a photo may come in loads with its
// colours; broken data gives no picture.
#include "platform/Jpeg.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

// A 16 x 8 picture of one colour written by libjpeg itself with the given
// colour model; pixel holds the stored components of one pixel.
QByteArray writeJpeg(J_COLOR_SPACE input, J_COLOR_SPACE stored, const std::vector<JSAMPLE>& pixel, bool adobeMarker)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    // The standard error manager ends the whole process on a fatal libjpeg error, so there is no
    // failure path here. It is set before the compressor is created because creation itself can
    // already report errors.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    // With a null buffer and a size of 0, jpeg_mem_dest allocates the memory itself and replaces
    // it as the data grows. Both variables hold their final values only after
    // jpeg_finish_compress.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 16;
    c.image_height = 8;
    c.input_components = int(pixel.size());
    c.in_color_space = input;
    // The defaults are chosen from in_color_space, so that has to be set first. They also pick a
    // stored colour model, which is why the wanted one is set after them.
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, stored);
    // jpeg_set_colorspace decides on this marker by itself, so the test's own choice must come
    // after it or it would be overwritten.
    c.write_Adobe_marker = adobeMarker;
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row;
    // One line holds the same pixel 16 times: 64 samples for a four-component CMYK pixel, 16 for
    // grey.
    for (JDIMENSION x = 0; x < c.image_width; ++x)
        row.insert(row.end(), pixel.begin(), pixel.end());
    // jpeg_write_scanlines moves next_scanline on, so the one row is handed over 8 times.
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // The bytes are copied here because destroying the compressor does not release the output
    // buffer; it is freed separately below.
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

// JPEG rounds colours even at quality 100, so each channel may be off by up to 8: for an expected
// 128, 120 to 136 pass. Alpha is not compared.
bool near(QRgb a, QColor b)
{
    return std::abs(qRed(a) - b.red()) <= 8 && std::abs(qGreen(a) - b.green()) <= 8
        && std::abs(qBlue(a) - b.blue()) <= 8;
}

} // namespace

TEST(Jpeg, EveryColourModelLoadsWithItsColours)
{
    struct Case {
        const char* name;
        J_COLOR_SPACE input;
        J_COLOR_SPACE stored;
        std::vector<JSAMPLE> pixel;
        bool adobe;
        QColor expected;
    };
    // The two CMYK reds store opposite samples, {255, 0, 0, 255} with the Adobe marker and {0,
    // 255, 255, 0} without, yet both must load as red. A decoder that treated them alike would
    // fail one of them. In the half black case no colour ink is present, so the black sample of
    // 128 alone gives the grey of 128.
    const Case cases[] = {
        {"RGB", JCS_RGB, JCS_YCbCr, {255, 0, 0}, false, Qt::red},
        {"grey", JCS_GRAYSCALE, JCS_GRAYSCALE, {128}, false, QColor(128, 128, 128)},
        // as picture editors save them: inks inverted, 255 = no ink
        {"Adobe CMYK, red", JCS_CMYK, JCS_CMYK, {255, 0, 0, 255}, true, Qt::red},
        {"Adobe CMYK, blue", JCS_CMYK, JCS_CMYK, {0, 0, 255, 255}, true, Qt::blue},
        {"Adobe YCCK, red", JCS_CMYK, JCS_YCCK, {255, 0, 0, 255}, true, Qt::red},
        {"Adobe CMYK, half black", JCS_CMYK, JCS_CMYK, {255, 255, 255, 128}, true, QColor(128, 128, 128)},
        {"plain CMYK, red", JCS_CMYK, JCS_CMYK, {0, 255, 255, 0}, false, Qt::red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = writeJpeg(c.input, c.stored, c.pixel, c.adobe);
        ASSERT_FALSE(bytes.isEmpty());
        // both the 24-bit and the 32-bit way out
        for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32}) {
            QString error;
            vx::jpeg::DecodeOptions options;
            options.format = format;
            const QImage image = vx::jpeg::decode(bytes, options, nullptr, &error);
            ASSERT_FALSE(image.isNull()) << error.toStdString();
            EXPECT_EQ(image.format(), format);
            EXPECT_EQ(image.size(), QSize(16, 8));
            EXPECT_TRUE(near(image.pixel(0, 0), c.expected)) << QColor(image.pixel(0, 0)).name().toStdString();
            // The last pixel of the 16 x 8 picture, so that together with the first one both ends
            // of the decoded area are checked.
            EXPECT_TRUE(near(image.pixel(15, 7), c.expected)) << QColor(image.pixel(15, 7)).name().toStdString();
            if (format == QImage::Format_RGB32) {
                EXPECT_EQ(qAlpha(image.pixel(3, 3)), 255);
            }
        }
    }
}

TEST(Jpeg, ScaledDecodeTakesTheSmallestScaleThatStillCovers)
{
    // Both sides divide by 8 without a remainder (500 x 375), so every scale in eighths has an
    // exact expected size.
    QImage source(4000, 3000, QImage::Format_RGB32);
    source.fill(QColor(40, 120, 200));
    const QByteArray bytes = vx::jpeg::encode(source, 90);
    struct Case {
        int minWidth, minHeight;
        QSize expected;
    };
    // A minimum of 0 sets no limit on that side. For 501 the scale 1/8 gives 500, one pixel short,
    // so 2/8 is taken; for a height of 800, 2/8 gives only 750 and 3/8 gives 1125.
    const Case cases[] = {
        {800, 0, QSize(1000, 750)}, // 2/8: 1000 >= 800, 1/8 would be 500
        {500, 0, QSize(500, 375)}, // 1/8 exactly
        {501, 0, QSize(1000, 750)},
        {0, 800, QSize(1500, 1125)}, // 3/8
        {96, 96, QSize(500, 375)},
        {4000, 0, QSize(4000, 3000)}, // full size
        {9000, 0, QSize(4000, 3000)}, // never above full size
        {0, 0, QSize(4000, 3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minWidth << "x" << c.minHeight);
        vx::jpeg::DecodeOptions options;
        options.minWidth = c.minWidth;
        options.minHeight = c.minHeight;
        // Receives the size of the unscaled picture, which must stay 4000 x 3000 whatever scale
        // was chosen.
        QSize full;
        const QImage image = vx::jpeg::decode(bytes, options, &full);
        EXPECT_EQ(image.size(), c.expected);
        EXPECT_EQ(full, QSize(4000, 3000));
        EXPECT_TRUE(near(image.pixel(image.width() / 2, image.height() / 2), QColor(40, 120, 200)));
    }
}

// Whatever pixel format a picture is held in, the same colours reach the
// coder: every format gives the bytes of the 24-bit picture.
TEST(Jpeg, EncodeReadsEveryPixelFormatAlike)
{
    QImage source(40, 24, QImage::Format_RGB888);
    // Each channel follows its own pattern, so swapped channels or shifted lines change the
    // encoded bytes. Red reaches 234 and green falls to 25, both within range; blue wraps, as 39 *
    // 23 = 897 becomes 129.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 6, 255 - y * 10, (x * y) % 256));
    const QByteArray expected = vx::jpeg::encode(source, 90);
    ASSERT_FALSE(expected.isEmpty());
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32,
             QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBX8888, QImage::Format_BGR888}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(vx::jpeg::encode(source.convertToFormat(format), 90), expected);
    }
    // 32-bit lines that lie further apart than the picture is wide
    const QImage rgb32 = source.convertToFormat(QImage::Format_RGB32);
    // 40 pixels take 160 bytes and the gap 36 more, so lines start 196 bytes apart. The gaps keep
    // the 0x5A filler, which would alter the result if it were read as pixels.
    const int stride = rgb32.width() * 4 + 36;
    std::vector<uchar> buffer(size_t(stride) * rgb32.height(), 0x5A);
    for (int y = 0; y < rgb32.height(); ++y)
        std::memcpy(buffer.data() + size_t(y) * stride, rgb32.constScanLine(y), size_t(rgb32.width()) * 4);
    // This image uses the buffer in place without copying it, so the buffer must outlive it.
    const QImage spaced(buffer.data(), rgb32.width(), rgb32.height(), stride, QImage::Format_RGB32);
    EXPECT_EQ(vx::jpeg::encode(spaced, 90), expected);
}

TEST(Jpeg, BrokenDataGivesNoPicture)
{
    const QByteArray good = writeJpeg(JCS_CMYK, JCS_CMYK, {255, 0, 0, 255}, true);
    // Its frame header (FF C0, length, precision, height, width) made to
    // claim a picture whose made-up rows would fill every byte of memory.
    QByteArray giant = good;
    // The marker cannot be at position 0, where every JPEG has its start marker.
    const qsizetype sof = giant.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // Two marker bytes, two of length and one of precision put the height at offset 5, with the
    // width right after it. EA60 is 60000; at three bytes a pixel such a picture would need 10.8
    // GB.
    giant.replace(sof + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("not a picture")},
        {"a JPEG start only", QByteArray("\xFF\xD8\xFF\xE0 garbage")},
        {"a CMYK picture cut in its header", good.left(40)},
        {"a header claiming 60000 x 60000 pixels", giant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared anew for each case, so a message left by an earlier one cannot satisfy the
        // check below.
        QString error;
        EXPECT_TRUE(vx::jpeg::decode(c.bytes, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}
