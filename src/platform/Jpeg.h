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
// Encodes an image as baseline JPEG; empty on failure.
QByteArray encode(const QImage& image, int quality = 90);

} // namespace vx::jpeg
