/*
 * Measures how readable a window's labels are from its rendered pixels, not from its palette.
 * PoorestTextContrast cuts out each visible label's rectangle, TextContrastIn finds the ground and
 * the best contrast there, and ContrastRatio compares two colours by luminance.
 */
#include "TextContrast.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace varnix::test {

namespace {
double RelativeLuminance(const QColor &colour)
{
    // Undoes the sRGB encoding, as the weights below apply to linear light.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double TextContrastIn(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    // A label wholly outside the image has no pixels, and its 0 becomes the poorest result.
    if (counts.isEmpty())
        return 0;
    const QColor ground(
        std::max_element(counts.keyValueBegin(), counts.keyValueEnd(), [](const auto &a, const auto &b) {
            return a.second < b.second;
        })->first);
    double best = 1;
    for (auto it = counts.keyBegin(); it != counts.keyEnd(); ++it)
        best = std::max(best, ContrastRatio(ground, QColor(*it)));
    return best;
}
} // namespace

double ContrastRatio(const QColor &first, const QColor &second)
{
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    // White and black give 1.05 / 0.05 = 21, in either order.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double PoorestTextContrast(QWidget &window)
{
    const QImage image = window.grab().toImage();
    QList<QLabel *> labels = window.findChildren<QLabel *>();
    // findChildren leaves out the window itself.
    if (auto *label = qobject_cast<QLabel *>(&window))
        labels << label;
    // The highest possible ratio, so a window without visible text yields 21.
    double poorest = 21;
    for (const QLabel *label : labels)
        if (label->isVisible() && !label->text().isEmpty())
            poorest = std::min(
                poorest,
                TextContrastIn(
                    image, QRect(label->mapTo(&window, QPoint()), label->size()).intersected(image.rect())));
    return poorest;
}

} // namespace varnix::test
