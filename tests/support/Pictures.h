#pragma once
// Small one-colour JPEG pictures for the photo tests.
#include "platform/Jpeg.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace vxtest {

inline QByteArray jpegBytes(int width, int height, QColor colour = Qt::white, int quality = 90)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return vx::jpeg::encode(image, quality);
}

// Writes the picture to path (making its folder) and returns the path.
inline QString writeJpeg(const QString& path, int width, int height, QColor colour = Qt::white, int quality = 90)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(jpegBytes(width, height, colour, quality));
    return path;
}

} // namespace vxtest
