/*
 * Checks that DrawLanguageFlags fills a vector with five 30 by 20 images and that chosen pixels in
 * them have the expected colours. The tests fetch their images through one helper, so each works
 * on a freshly drawn set. The last test compares the points computed by FlagStarVertices with
 * fixed lists and then looks for the larger star's points in the drawn Chinese flag.
 */
#include "window/language/LanguageFlags.h"

#include <gtest/gtest.h>

using namespace varnix;

namespace {
std::vector<QImage> Flags()
{
    std::vector<QImage> flags{QImage(1, 1, QImage::Format_RGB32)}; // replaced, not appended to
    DrawLanguageFlags(flags);
    return flags;
}
} // namespace

TEST(LanguageFlags, FiveFlagsOfThirtyByTwenty)
{
    const std::vector<QImage> flags = Flags();
    ASSERT_EQ(flags.size(), 5u);
    for (const QImage &flag : flags)
        EXPECT_EQ(flag.size(), QSize(30, 20));
}

TEST(LanguageFlags, PixelsFallWhereTheDrawingConventionsPutThem)
{
    struct Pixel {
        const char *what;
        int flag, x, y;
        QRgb colour;
    };
    // Neighbouring pixels pin down the edges: in image 2, row 14 is 0xF1C400 and row 15 is
    // 0xAA1B20 again, so the band must end with row 14.
    const Pixel pixels[] = {
        {"Spanish corner", 2, 0, 0, 0xAA1B20},
        {"Spanish band excludes its bottom row", 2, 0, 15, 0xAA1B20},
        {"Spanish band", 2, 0, 14, 0xF1C400},
        {"English cross centre", 0, 15, 10, 0xC81035},
        {"English white border of the cross", 0, 11, 0, 0xFFFFFF},
        {"English field", 0, 29, 4, 0x012470},
        {"Korean ground", 4, 0, 0, 0xFFFFFF},
        {"Korean bar gap", 4, 4, 16, 0xFFFFFF},
        {"Korean bar beside the gap", 4, 3, 16, 0x000000},
        {"Korean bar ends before column 7", 4, 7, 2, 0xFFFFFF},
        {"Korean red upper half", 4, 15, 5, 0xCD2A35},
        {"Korean blue lower half", 4, 15, 14, 0x0047A0},
        {"Korean circle stays inside its box", 4, 21, 10, 0xFFFFFF},
        {"Brazilian thin line starts", 1, 10, 8, 0xFFFFFF},
        {"Brazilian thin line skips its end point", 1, 21, 11, 0x00279C},
        {"Chinese big star centre", 3, 6, 6, 0xFFFF00},
        {"Chinese field", 3, 29, 19, 0xDE2930},
    };
    const std::vector<QImage> flags = Flags();
    // pixel() returns the alpha value in the top byte, so the mask drops it and leaves the colour
    // alone to be compared.
    for (const Pixel &pixel : pixels)
        EXPECT_EQ(flags[static_cast<size_t>(pixel.flag)].pixel(pixel.x, pixel.y) & 0xFFFFFF, pixel.colour)
            << pixel.what;
}

TEST(LanguageFlags, StarVerticesRoundToTheListedPixels)
{
    const std::array<QPoint, 10> large{
        {{6, 2}, {7, 5}, {10, 5}, {8, 6}, {8, 9}, {6, 8}, {4, 9}, {4, 6}, {2, 5}, {5, 5}}};
    // At size 1 the five inner vertices all round to the centre (12, 2), which therefore fills
    // every second place in the list.
    const std::array<QPoint, 10> small{
        {{12, 1}, {12, 2}, {13, 2}, {12, 2}, {13, 3}, {12, 2}, {11, 3}, {12, 2}, {11, 2}, {12, 2}}};
    EXPECT_EQ(FlagStarVertices(6, 6, 4), large);
    EXPECT_EQ(FlagStarVertices(12, 2, 1), small);

    const QImage chinese = Flags()[3];
    for (const QPoint &vertex : large)
        EXPECT_EQ(chinese.pixel(vertex) & 0xFFFFFF, 0xFFFF00u) << vertex.x() << "," << vertex.y();
}
