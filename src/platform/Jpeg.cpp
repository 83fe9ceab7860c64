#include "platform/Jpeg.h"

#include <QFile>

#include <algorithm>
#include <atomic>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace vx::jpeg {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info)
{
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr, int) {}

std::atomic<int> decodes{0};

} // namespace

int decodeCount() { return decodes.load(); }

QImage decode(const QByteArray& bytes, QString* error) { return decode(bytes, DecodeOptions{}, nullptr, error); }

QImage decode(const QByteArray& bytes, const DecodeOptions& options, QSize* fullSize, QString* error)
{
    ++decodes;
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty file");
        return {};
    }
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.message[0] = 0;
    // Everything that must survive a longjmp lives outside this frame's locals
    // changed after setjmp.
    QImage* volatile result = new QImage();
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (error)
            *error = QString::fromLocal8Bit(err.message);
        delete result;
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg turns no CMYK picture into RGB: those (print and picture
    // editors save them) are read as CMYK and converted here.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool rgb32 = options.format == QImage::Format_RGB32;
    // Format_RGB32 is 0xffRRGGBB: on a little-endian machine the bytes B, G,
    // R, 0xff, which libjpeg-turbo writes itself.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    constexpr J_COLOR_SPACE Rgb32Space = JCS_EXT_BGRA;
#else
    constexpr J_COLOR_SPACE Rgb32Space = JCS_EXT_ARGB;
#endif
    cinfo.out_color_space = cmyk ? JCS_CMYK : (rgb32 ? Rgb32Space : JCS_RGB);
    // A damaged header can claim a picture of billions of pixels; its rows
    // would be filled in (libjpeg makes up the missing data) until the
    // memory runs out. No photo comes near this size.
    if (quint64(cinfo.image_width) * cinfo.image_height > MaxPixels) {
        std::snprintf(err.message, sizeof err.message, "picture too large: %u x %u", cinfo.image_width,
            cinfo.image_height);
        std::longjmp(err.jump, 1);
    }
    if (fullSize)
        *fullSize = QSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
    if (options.minWidth > 0 || options.minHeight > 0) {
        cinfo.scale_denom = 8;
        for (unsigned m = 1; m <= 8; ++m) {
            cinfo.scale_num = m;
            jpeg_calc_output_dimensions(&cinfo);
            if (cinfo.output_width >= JDIMENSION(std::max(0, options.minWidth))
                && cinfo.output_height >= JDIMENSION(std::max(0, options.minHeight)))
                break;
        }
    }
    jpeg_start_decompress(&cinfo);
    *result = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
        rgb32 ? QImage::Format_RGB32 : QImage::Format_RGB888);
    if (result->isNull())
        std::longjmp(err.jump, 1);
    if (cmyk) {
        // Adobe's files store the inks inverted (255 = no ink).
        const bool inverted = cinfo.saw_Adobe_marker;
        // The line lives in libjpeg's own pool, which jpeg_destroy frees
        // on every way out, the error jump included.
        JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
            cinfo.output_width * 4, 1);
        while (cinfo.output_scanline < cinfo.output_height) {
            uchar* out = result->scanLine(static_cast<int>(cinfo.output_scanline));
            jpeg_read_scanlines(&cinfo, line, 1);
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
                const JSAMPLE* p = line[0] + size_t(x) * 4;
                const int k = inverted ? p[3] : 255 - p[3];
                uchar rgbValue[3];
                for (int c = 0; c < 3; ++c)
                    rgbValue[c] = uchar((inverted ? p[c] : 255 - p[c]) * k / 255);
                if (rgb32)
                    reinterpret_cast<QRgb*>(out)[x] = qRgb(rgbValue[0], rgbValue[1], rgbValue[2]);
                else
                    std::copy(rgbValue, rgbValue + 3, out + x * 3);
            }
        }
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = result->scanLine(static_cast<int>(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    QImage out = *result;
    delete result;
    return out;
}

QImage decodeFile(const QString& path, QString* error) { return decodeFile(path, DecodeOptions{}, nullptr, error); }

QImage decodeFile(const QString& path, const DecodeOptions& options, QSize* fullSize, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return {};
    }
    return decode(f.readAll(), options, fullSize, error);
}

QByteArray encode(const QImage& image, int quality)
{
    if (image.isNull())
        return {};
    // A 32-bit picture without alpha (what the smooth scaler gives) is read
    // by libjpeg-turbo as it lies in memory; any other is made 24-bit first.
    const bool rgb32 = image.format() == QImage::Format_RGB32;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    constexpr J_COLOR_SPACE Rgb32Space = JCS_EXT_BGRX;
#else
    constexpr J_COLOR_SPACE Rgb32Space = JCS_EXT_XRGB;
#endif
    const QImage rgb = rgb32 ? image : image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    // libjpeg writes both through their addresses, so they live in memory.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = rgb32 ? 4 : 3;
    cinfo.in_color_space = rgb32 ? Rgb32Space : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uchar*>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

} // namespace vx::jpeg
