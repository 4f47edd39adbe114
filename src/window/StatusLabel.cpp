#include "StatusLabel.h"

#include <QFontMetricsF>
#include <QPainter>

namespace varnix {

namespace {
// Below this the text would no longer be readable.
constexpr qreal SmallestPixelSize = 7.0;
} // namespace

QFont TStatusLabel::FittingFont() const
{
    QFont fitting = font();
    const qreal width = QFontMetricsF(fitting).horizontalAdvance(text());
    const qreal room = contentsRect().width();
    if (width <= room || width <= 0)
        return fitting;
    const qreal size = QFontInfo(fitting).pixelSize() * room / width;
    fitting.setPixelSize(qMax(1, static_cast<int>(std::max(size, SmallestPixelSize))));
    // Pixel sizes are whole numbers; step down until the text fits.
    while (fitting.pixelSize() > SmallestPixelSize && QFontMetricsF(fitting).horizontalAdvance(text()) > room)
        fitting.setPixelSize(fitting.pixelSize() - 1);
    return fitting;
}

void TStatusLabel::paintEvent(QPaintEvent *event)
{
    const QFont fitting = FittingFont();
    if (fitting == font()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(fitting);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

} // namespace varnix
