#pragma once
// JPEG pictures through libjpeg. A corrupt file is reported as an error,
// never the end of the process.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace vx::jpeg {

// Pictures of more pixels than this are refused as damaged.
constexpr quint64 MaxPixels = 250'000'000;

// Decodes JPEG bytes; a null image when they are not a loadable JPEG picture.
QImage decode(const QByteArray& bytes, QString* error = nullptr);
QImage decodeFile(const QString& path, QString* error = nullptr);

// How a picture is read when it need not come out at its full size.
struct DecodeOptions {
    // libjpeg's DCT scaling picks the smallest scale M/8 (M = 1..8) whose
    // output is still at least this wide and this high; 0 asks for nothing.
    // A picture smaller than that comes out at its full size.
    int minWidth = 0;
    int minHeight = 0;
    // Format_RGB888, or Format_RGB32 (decoded straight into it, the format
    // the smooth scaler works in).
    QImage::Format format = QImage::Format_RGB888;
};
// Decodes with the options; fullSize (when given) gets the picture's own size
// from its header, whatever scale was used.
QImage decode(const QByteArray& bytes, const DecodeOptions& options, QSize* fullSize = nullptr,
    QString* error = nullptr);
QImage decodeFile(const QString& path, const DecodeOptions& options, QSize* fullSize = nullptr,
    QString* error = nullptr);
// How many pictures decode has been asked to read since the program started.
int decodeCount();
// Encodes an image as baseline JPEG; empty on failure.
QByteArray encode(const QImage& image, int quality = 90);

} // namespace vx::jpeg
