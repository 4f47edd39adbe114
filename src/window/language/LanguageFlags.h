#pragma once
#include <QColor>
#include <QImage>
#include <QPoint>
#include <array>
#include <vector>

class QPainter;

namespace varnix {

inline constexpr int FlagWidth = 30;
inline constexpr int FlagHeight = 20;

// The flags are drawn pixel-exact with the Windows drawing conventions, so
// they look the same on every platform: a rectangle (left, top, right,
// bottom) covers columns left..right-1 and rows top..bottom-1, and a thin
// line does not paint its end point.

// Clears `flags` and adds the five 30 x 20 flags, image i for language i.
void DrawLanguageFlags(std::vector<QImage> &flags);

void FillFlagRect(QPainter &canvas, int left, int top, int right, int bottom, const QColor &colour);

// A filled five-pointed star, vertex 0 straight above the centre.
void DrawFlagStar(QPainter &canvas, int cx, int cy, int radius, const QColor &colour);

// The ten vertices of that star, outer and inner alternating clockwise on
// the screen, rounded to the nearest pixel (ties to even).
std::array<QPoint, 10> FlagStarVertices(int cx, int cy, int radius);

} // namespace varnix
