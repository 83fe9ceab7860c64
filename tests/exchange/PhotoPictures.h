#pragma once
// Pictures that behave like camera photos for the JPEG coder and the
// scalers: smooth colour gradients with a fine texture and some sensor
// noise, the same for the same seed.
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vxtest {

inline QImage photoLike(int width, int height, std::uint32_t seed = 1)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // Separable gradients: a slow wave across and a slow wave down for
    // every channel, phases taken from the seed.
    const double phase = double(next() % 628) / 100.0;
    std::vector<double> across[3], down[3];
    for (int c = 0; c < 3; ++c) {
        across[c].resize(size_t(width));
        down[c].resize(size_t(height));
        const double fx = (1.0 + c) * 3.0 / width, fy = (2.0 + c) * 2.5 / height;
        for (int x = 0; x < width; ++x)
            across[c][size_t(x)] = 60.0 * std::sin(fx * x + phase * (c + 1)) + 40.0 * x / width;
        for (int y = 0; y < height; ++y)
            down[c][size_t(y)] = 50.0 * std::cos(fy * y + phase) + 30.0 * y / height;
    }
    // A fine texture (like leaves, fabric or asphalt): a 48 x 48 tile of
    // smoothed random values.
    constexpr int Tile = 48;
    std::vector<double> raw(Tile * Tile), tile(Tile * Tile);
    for (double& v : raw)
        v = double(next() % 41) - 20.0;
    for (int y = 0; y < Tile; ++y)
        for (int x = 0; x < Tile; ++x) {
            double sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += raw[size_t(((y + dy + Tile) % Tile) * Tile + (x + dx + Tile) % Tile)];
            tile[size_t(y * Tile + x)] = sum / 9.0 * 1.5;
        }
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double* tileRow = tile.data() + (y % Tile) * Tile;
        for (int x = 0; x < width; ++x) {
            const double texture = tileRow[x % Tile];
            int v[3];
            for (int c = 0; c < 3; ++c) {
                const double noise = double(next() % 9) - 4.0;
                v[c] = std::clamp(int(128.0 + across[c][size_t(x)] + down[c][size_t(y)] + texture + noise), 0, 255);
            }
            line[x] = qRgb(v[0], v[1], v[2]);
        }
    }
    // Things with sharp edges in front: boxes, discs and thin lines, half
    // see-through so that the gradient and texture show on them.
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);
    const int unit = std::max(8, std::min(width, height) / 12);
    for (int i = 0; i < 40; ++i) {
        const QColor colour(int(next() % 256), int(next() % 256), int(next() % 256), 150);
        const int x = int(next() % unsigned(width)), y = int(next() % unsigned(height));
        const int w = unit / 2 + int(next() % unsigned(unit * 2)), h = unit / 2 + int(next() % unsigned(unit * 2));
        switch (i % 3) {
        case 0:
            painter.fillRect(QRectF(x + 0.5, y + 0.5, w, h), colour);
            break;
        case 1:
            painter.setBrush(colour);
            painter.drawEllipse(x, y, w, h);
            break;
        default:
            painter.fillRect(QRectF(x + 0.5, y + 0.5, w * 2, 1.5 + next() % 4), colour);
        }
    }
    painter.end();
    return image;
}

} // namespace vxtest
