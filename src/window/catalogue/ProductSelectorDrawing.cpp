/*
 * Draws one entry of the product selector, for the open list and the closed field alike.
 * PlanSelectorEntry first works out colours, text and rectangles without a painter; the draw
 * method then fills the ground, adds the logo for the bot's entry and puts the shortened text on
 * top. The logo is loaded when first needed and kept in the panel for later paints.
 */
#include "ProductSelectorDrawing.h"

#include "catalogue/ProductList.h"
#include "manifest/BotManifests.h"
#include "platform/AsciiText.h"
#include "ui_frmMain.h"
#include "window/catalogue/ProductPanel.h"
#include "window/look/Look.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace varnix {

namespace {
constexpr int TextIndent = 2;
constexpr int LogoMaxSize = 18;
constexpr int LogoGap = 4;
const QString Ellipsis = QStringLiteral("...");
} // namespace

bool IsBotEntry(int tag, const QString &text)
{
    // Both tests must hold: a bot-tagged entry with another name keeps its own text and gets no
    // logo.
    return tag == BotProductTag && SameTextAscii(text, BotProductKey);
}

TSelectorEntryLook PlanSelectorEntry(const QRect &rect, int tag, const QString &text, bool selected,
                                     const QPalette &palette)
{
    TSelectorEntryLook look;
    look.botEntry = IsBotEntry(tag, text);
    look.text = look.botEntry ? BotProductTitle : text;
    look.brush = selected ? SelectedEntryColor : palette.color(QPalette::Base);
    // The selected ground is a fixed light colour, so its text is fixed too; the palette's text
    // colour may be light in a dark theme.
    look.fontColor = selected ? QColor(Qt::black) : palette.color(QPalette::Text);
    int left = rect.left() + TextIndent;
    if (look.botEntry) {
        // In a row 16 high the logo is min(14, 18) = 14 pixels, one below the top; with the row's
        // left at 0 the text starts at 2 + 14 + 4 = 20. The cap takes effect only in rows higher
        // than 20.
        const int size = std::min(rect.height() - 2, LogoMaxSize);
        look.logoBox = QRect(left, rect.top() + (rect.height() - size) / 2, size, size);
        left += size + LogoGap;
    }
    look.textRect = QRect(QPoint(left, rect.top()), rect.bottomRight());
    return look;
}

QString ElideWithFullStops(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    qsizetype kept = text.size();
    // Shortens from the end and measures with the dots included, so the first cut that fits is the
    // longest: "Product" is tried as "Produc...", then "Produ...".
    while (kept > 0) {
        --kept;
        // Never split a surrogate pair.
        if (kept > 0 && text.at(kept).isLowSurrogate())
            --kept;
        const QString cut = text.left(kept) + Ellipsis;
        if (metrics.horizontalAdvance(cut) <= width)
            return cut;
    }
    // Reached when not even the dots fit; they are returned all the same, so the result can be
    // wider than width.
    return Ellipsis;
}

void TProductPanel::cbSelectProductDrawItem(QPainter &canvas, int Index, const QRect &Rect, bool selected)
{
    QComboBox *selector = ui.cbSelectProduct;
    // The closed field passes -1 while nothing is selected, and then stays without an entry.
    if (Index < 0 || Index >= selector->count())
        return;
    const TSelectorEntryLook look =
        PlanSelectorEntry(Rect, selector->itemData(Index, ProductTagRole).toInt(), selector->itemText(Index),
                          selected, selector->palette());
    canvas.fillRect(Rect, look.brush);
    if (look.botEntry) {
        if (!FRevivivuzuLogo)
            FRevivivuzuLogo = std::make_unique<QImage>(LoadRevivivuzuLogo());
        canvas.drawImage(look.logoBox, FRevivivuzuLogo->scaled(look.logoBox.size(), Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation));
    }
    canvas.setFont(selector->font());
    canvas.setPen(look.fontColor);
    // Plain drawText never treats "&" as a mnemonic prefix.
    canvas.drawText(look.textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    ElideWithFullStops(look.text, QFontMetrics(selector->font()), look.textRect.width()));
}

} // namespace varnix
