#pragma once
#include <QColor>
#include <QRect>
#include <QString>

class QFontMetrics;
class QPalette;

namespace varnix {

// The ground of a selected entry, whatever the visual style.
inline const QColor SelectedEntryColor(0xa6, 0xca, 0xf0);

// How one selector entry is drawn: the whole rectangle filled with brush,
// the logo scaled into logoBox (bot entry only) and text in textRect.
struct TSelectorEntryLook {
    bool botEntry = false;
    QString text;
    QColor brush;
    QColor fontColor;
    QRect logoBox;
    QRect textRect;
};

// The bot entry is tag 1 with the bot's product name in any ASCII case.
bool IsBotEntry(int tag, const QString &text);

TSelectorEntryLook PlanSelectorEntry(const QRect &rect, int tag, const QString &text, bool selected,
                                     const QPalette &palette);

// The text cut at its end to fit width, with "..." (three full stops) in
// place of what was cut.
QString ElideWithFullStops(const QString &text, const QFontMetrics &metrics, int width);

} // namespace varnix
