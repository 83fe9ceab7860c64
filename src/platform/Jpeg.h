#pragma once
// JPEG pictures through libjpeg. A corrupt file is reported as an error,
// never the end of the process.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace vx::jpeg {

// Decodes JPEG bytes; a null image when they are not a loadable JPEG picture.
QImage decode(const QByteArray& bytes, QString* error = nullptr);
QImage decodeFile(const QString& path, QString* error = nullptr);
// Encodes an image as baseline JPEG; empty on failure.
QByteArray encode(const QImage& image, int quality = 90);

} // namespace vx::jpeg
