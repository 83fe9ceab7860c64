#pragma once
// The program's icon: the one the package installs in the desktop's icon
// theme and the one every window of the program shows, drawn by one painter.
#include <QIcon>
#include <QImage>

#include <array>

class QPainter;

namespace vx {

// The sides, in pixels, the icon is drawn at for the desktop's icon theme.
inline constexpr std::array<int, 8> ProgramIconSides{16, 22, 24, 32, 48, 64, 128, 256};

// Draws the icon into the square (0, 0, side, side). Each side is drawn
// anew, never scaled from a larger one, so that the small ones stay sharp.
void PaintProgramIcon(QPainter& p, int side);

// The icon drawn at one side on a transparent square.
QImage ProgramIconImage(int side);

// The icon at every side above, each drawn when first asked for.
QIcon ProgramIcon();

} // namespace vx
