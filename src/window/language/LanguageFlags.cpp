/*
 * Paints the language flags in memory, one small image for each entry of the FlagDrawings table,
 * in that order. DrawLanguageFlags lends one bitmap and one painter to the flag functions in turn,
 * and later shapes cover earlier ones. Rectangles are filled directly, while thin lines and
 * polygon outlines are stepped pixel by pixel. The painter's pen and brush are shared state: a
 * flag function starts with whatever the previous one left.
 */
#include "LanguageFlags.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <numbers>

namespace varnix {

namespace {
const QColor White(0xFF, 0xFF, 0xFF);
const QColor Black(0x00, 0x00, 0x00);

void SetPenColour(QPainter &canvas, const QColor &colour)
{
    // Changes a copy of the current pen, so width, round cap and join stay as they are.
    QPen pen = canvas.pen();
    pen.setColor(colour);
    canvas.setPen(pen);
}

void SetPenWidth(QPainter &canvas, int width)
{
    QPen pen = canvas.pen();
    pen.setWidth(width);
    canvas.setPen(pen);
}

void SetColour(QPainter &canvas, const QColor &colour)
{
    canvas.setBrush(colour);
    SetPenColour(canvas, colour);
}

// One pixel wide, every pixel from the start up to but not including the
// end point.
void DrawThinLine(QPainter &canvas, int x0, int y0, int x1, int y1)
{
    // The error term tracks the drift from the ideal line. From (10, 8) to (21, 11), dx is 11, dy
    // is -3 and error starts at 8: the first turn moves only x, the second moves x and y, so (10,
    // 8), (11, 8) and (12, 9) are painted. Equal ends paint nothing.
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int stepX = x0 < x1 ? 1 : -1;
    const int stepY = y0 < y1 ? 1 : -1;
    const QColor colour = canvas.pen().color();
    for (int error = dx + dy; x0 != x1 || y0 != y1;) {
        canvas.fillRect(x0, y0, 1, 1, colour);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y0 += stepY;
        }
    }
}

// Wide pens are round-ended strokes centred on the line.
void DrawLine(QPainter &canvas, int x0, int y0, int x1, int y1)
{
    if (canvas.pen().width() <= 1)
        DrawThinLine(canvas, x0, y0, x1, y1);
    else
        canvas.drawLine(x0, y0, x1, y1);
}

// Filled with the brush, outlined with the thin pen through every vertex.
void DrawPolygon(QPainter &canvas, const QPolygon &points)
{
    const QPen pen = canvas.pen();
    // No pen during the fill, or Qt would add its own outline; it is put back before the edges
    // because DrawThinLine takes its colour from it.
    canvas.setPen(Qt::NoPen);
    // Qt samples a pixel at its centre, Windows at its top-left corner.
    canvas.drawPolygon(QPolygonF(points).translated(0.5, 0.5));
    canvas.setPen(pen);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPoint from = points[i];
        // The remainder joins the last vertex to the first; each edge omits its end, which the
        // next edge paints.
        const QPoint to = points[(i + 1) % points.size()];
        DrawThinLine(canvas, from.x(), from.y(), to.x(), to.y());
    }
}

// With a one-pixel pen Qt covers width + 1 columns, so this box covers
// exactly left..right-1 and top..bottom-1.
QRect Box(int left, int top, int right, int bottom)
{
    // Box(9, 4, 22, 17) gives a width and height of 12, so 13 columns, 9 to 21, are covered.
    return {left, top, right - left - 1, bottom - top - 1};
}

void DrawEnglishFlag(QPainter &canvas)
{
    const QColor red(0xC8, 0x10, 0x35);
    FillFlagRect(canvas, 0, 0, 30, 20, QColor(0x01, 0x24, 0x70));
    SetPenColour(canvas, White);
    SetPenWidth(canvas, 5);
    DrawLine(canvas, 0, 0, 30, 20);
    DrawLine(canvas, 0, 20, 30, 0);
    SetPenColour(canvas, red);
    SetPenWidth(canvas, 2);
    // Each red diagonal is two halves set one row apart; they meet under the crosses painted
    // below.
    DrawLine(canvas, 0, 0, 15, 10);
    DrawLine(canvas, 15, 11, 30, 21);
    DrawLine(canvas, 0, 21, 15, 11);
    DrawLine(canvas, 15, 10, 30, 0);
    // The fills below ignore the pen, but the next flag's ellipse would get a thicker outline if
    // width 2 stayed.
    SetPenWidth(canvas, 1);
    FillFlagRect(canvas, 11, 0, 19, 20, White);
    FillFlagRect(canvas, 0, 6, 30, 14, White);
    FillFlagRect(canvas, 13, 0, 17, 20, red);
    FillFlagRect(canvas, 0, 8, 30, 12, red);
}

void DrawBrazilianFlag(QPainter &canvas)
{
    FillFlagRect(canvas, 0, 0, 30, 20, QColor(0x00, 0x9B, 0x35));
    SetColour(canvas, QColor(0xFF, 0xFF, 0x00));
    DrawPolygon(canvas, QPolygon({{15, 2}, {28, 10}, {15, 18}, {2, 10}}));
    SetColour(canvas, QColor(0x00, 0x27, 0x9C));
    canvas.drawEllipse(Box(9, 4, 22, 17));
    SetPenColour(canvas, White);
    SetPenWidth(canvas, 1);
    DrawLine(canvas, 10, 8, 21, 11);
}

void DrawSpanishFlag(QPainter &canvas)
{
    FillFlagRect(canvas, 0, 0, 30, 20, QColor(0xAA, 0x1B, 0x20));
    FillFlagRect(canvas, 0, 5, 30, 15, QColor(0xF1, 0xC4, 0x00));
    FillFlagRect(canvas, 8, 8, 11, 13, QColor(0xAA, 0x1B, 0x20));
    FillFlagRect(canvas, 7, 7, 12, 9, QColor(0xB8, 0x69, 0x69));
}

void DrawChineseFlag(QPainter &canvas)
{
    const QColor yellow(0xFF, 0xFF, 0x00);
    FillFlagRect(canvas, 0, 0, 30, 20, QColor(0xDE, 0x29, 0x30));
    DrawFlagStar(canvas, 6, 6, 4, yellow);
    DrawFlagStar(canvas, 12, 2, 1, yellow);
    DrawFlagStar(canvas, 15, 5, 1, yellow);
    DrawFlagStar(canvas, 15, 9, 1, yellow);
    DrawFlagStar(canvas, 12, 12, 1, yellow);
}

// Paints no background, since DrawLanguageFlags has already filled the bitmap with white.
void DrawKoreanFlag(QPainter &canvas)
{
    const QColor blue(0x00, 0x47, 0xA0);
    const QColor red(0xCD, 0x2A, 0x35);
    SetColour(canvas, blue);
    canvas.drawEllipse(Box(9, 4, 21, 16));
    // The upper half: from the radial at 3 o'clock counter-clockwise to 9.
    SetColour(canvas, red);
    canvas.drawPie(Box(9, 4, 21, 16), 0, 180 * 16);
    // This disc and the blue one bend the straight border between the halves into a wave.
    canvas.drawEllipse(Box(9, 7, 15, 13));
    SetColour(canvas, blue);
    canvas.drawEllipse(Box(15, 7, 21, 13));
    for (int b = 0; b <= 4; b += 2) {
        FillFlagRect(canvas, 2, 2 + b, 7, 3 + b, Black);
        FillFlagRect(canvas, 23, 14 + b, 28, 15 + b, Black);
        FillFlagRect(canvas, 2, 14 + b, 7, 15 + b, Black);
        FillFlagRect(canvas, 23, 2 + b, 28, 3 + b, Black);
    }
    // White pixels split bars: the middle one at lower left, the outer two at upper right and all
    // three at lower right.
    FillFlagRect(canvas, 4, 16, 5, 17, White);
    FillFlagRect(canvas, 25, 2, 26, 3, White);
    FillFlagRect(canvas, 25, 6, 26, 7, White);
    for (int b = 0; b <= 4; b += 2)
        FillFlagRect(canvas, 25, 14 + b, 26, 15 + b, White);
}

using FlagDrawing = void (*)(QPainter &);
// The position is the language number, so a new flag goes where its language stands in the name
// tables.
constexpr FlagDrawing FlagDrawings[] = {DrawEnglishFlag, DrawBrazilianFlag, DrawSpanishFlag, DrawChineseFlag,
                                        DrawKoreanFlag};
} // namespace

void FillFlagRect(QPainter &canvas, int left, int top, int right, int bottom, const QColor &colour)
{
    canvas.setBrush(colour);
    canvas.fillRect(QRect(left, top, right - left, bottom - top), colour);
}

std::array<QPoint, 10> FlagStarVertices(int cx, int cy, int radius)
{
    std::array<QPoint, 10> vertices;
    for (int k = 0; k < 10; ++k) {
        // Steps of 36 degrees from straight up. Centre (6, 6) and radius 4 give (6, 2), then the
        // inner (7, 5) at distance 1.6, then (10, 5).
        const double angle = k * std::numbers::pi / 5 - std::numbers::pi / 2;
        const double distance = k % 2 == 0 ? radius : 0.4 * radius;
        // nearbyint rounds ties to even in the default rounding mode.
        vertices[static_cast<size_t>(k)] =
            QPoint(static_cast<int>(std::nearbyint(cx + distance * std::cos(angle))),
                   static_cast<int>(std::nearbyint(cy + distance * std::sin(angle))));
    }
    return vertices;
}

void DrawFlagStar(QPainter &canvas, int cx, int cy, int radius, const QColor &colour)
{
    const std::array<QPoint, 10> vertices = FlagStarVertices(cx, cy, radius);
    SetColour(canvas, colour);
    DrawPolygon(canvas, QPolygon(QList<QPoint>(vertices.begin(), vertices.end())));
}

void DrawLanguageFlags(std::vector<QImage> &flags)
{
    flags.clear();
    QImage bitmap(FlagWidth, FlagHeight, QImage::Format_RGB32);
    QPainter canvas(&bitmap);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    // The pen carries its colour and width from one flag to the next.
    canvas.setPen(QPen(Black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const FlagDrawing drawFlag : FlagDrawings) {
        FillFlagRect(canvas, 0, 0, FlagWidth, FlagHeight, White);
        drawFlag(canvas);
        // A deep copy, so painting the next flag leaves the stored one unchanged.
        flags.push_back(bitmap.copy());
    }
}

} // namespace varnix
