/*
 * Paints a file row in two passes. The delegate has the style draw the row without its text, then
 * gives the text rectangle to memFilesDrawItem, which looks up the file's progress and splits the
 * rectangle between name and value through LayoutFileRow.
 */
#include "FileRowDrawing.h"

#include "ui_frmMain.h"
#include "window/WindowFlowView.h"

#include <QApplication>
#include <QPainter>

namespace varnix {

namespace {
constexpr int NameInsetLeft = 2;
constexpr int NameInsetRight = 3;
constexpr int ValuePadding = 4;
constexpr int ValueGap = 6;

// One line, vertically centred, cut with an ellipsis; "&" stays literal.
void DrawRowText(QPainter &canvas, const QRect &rect, const QString &text, Qt::Alignment alignment)
{
    // In a very narrow row the insets can make the width negative; it then counts as zero.
    const QString shown = canvas.fontMetrics().elidedText(text, Qt::ElideRight, qMax(rect.width(), 0));
    canvas.drawText(rect, static_cast<int>(alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}
} // namespace

TFileRowLayout LayoutFileRow(const QRect &rect, std::optional<int> valueTextWidth)
{
    // Edges as exclusive coordinates, so widths are plain differences.
    const int left = rect.left() + NameInsetLeft;
    int right = rect.left() + rect.width() - NameInsetRight;
    if (!valueTextWidth)
        return {QRect(left, rect.top(), right - left, rect.height()), QRect()};
    // With a row at 0 that is 200 wide, left is 2 and right 197. A text of 50 gives min(54, 130) =
    // 54, so the value spans 143 to 197 and the name 2 to 137. A text of 200 is held to 130, which
    // leaves the name 2 to 61.
    const int width = qMin(*valueTextWidth + ValuePadding, (right - left) * 2 / 3);
    const QRect value(right - width, rect.top(), width, rect.height());
    right = value.left() - ValueGap;
    return {QRect(left, rect.top(), right - left, rect.height()), value};
}

void TWindowFlowView::memFilesDrawItem(QPainter &canvas, int index, const QRect &rect) const
{
    if (index < 0 || index >= ui.memFiles->count())
        return;
    const QString name = ui.memFiles->item(index)->text();
    const std::optional<QString> value = FileProgress(name);
    const TFileRowLayout layout = LayoutFileRow(
        rect, value ? std::optional<int>(canvas.fontMetrics().horizontalAdvance(*value)) : std::nullopt);
    if (value)
        DrawRowText(canvas, layout.value, *value, Qt::AlignRight);
    DrawRowText(canvas, layout.name, name, Qt::AlignLeft);
}

void TFileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget *widget = item.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // Asked while the item still has its text, since a style may size this rectangle by it. The
    // text is cleared afterwards so that the style does not draw it under the custom text.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    // The text takes the colours and font the list prepared for the row.
    painter->save();
    // Must come before memFilesDrawItem, which measures the progress text with the painter's own
    // font.
    painter->setFont(item.font);
    const QPalette::ColorGroup group =
        item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(item.palette.color(group, item.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
    FView.memFilesDrawItem(*painter, index.row(), textRect);
    painter->restore();
}

QSize TFileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), FileRowHeight};
}

} // namespace varnix
