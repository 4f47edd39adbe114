/*
 * Makes a combo box whose entries are painted by a callback of its owner. The delegate passes on
 * the rows of the open list; paintEvent lets the style draw the frame and arrow, then passes on
 * the current entry. The popup overrides share a flag that limits CloseUp to one signal per
 * opening.
 */
#include "ProductSelector.h"

#include <QAbstractItemDelegate>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <utility>

namespace varnix {

namespace {

// Hands the drawing of each list entry to the selector's owner.
class TOwnerDrawDelegate final : public QAbstractItemDelegate {
public:
    explicit TOwnerDrawDelegate(TProductSelector *selector)
        : QAbstractItemDelegate(selector), FSelector(selector)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (FSelector->OnDrawItem)
            FSelector->OnDrawItem(*painter, index.row(), option.rect,
                                  option.state.testFlag(QStyle::State_Selected));
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), TProductSelector::ItemHeight};
    }

private:
    TProductSelector *FSelector;
};

} // namespace

TProductSelector::TProductSelector(QWidget *parent) : QComboBox(parent)
{
    // The delegate is a child of the selector, so its back pointer stays valid while it is in use.
    setItemDelegate(new TOwnerDrawDelegate(this));
}

void TProductSelector::showPopup()
{
    FPopupOpen = true;
    QComboBox::showPopup();
}

void TProductSelector::hidePopup()
{
    QComboBox::hidePopup();
    // The flag is cleared before the signal goes out, so a further hide, even one caused by a
    // slot, emits nothing.
    if (std::exchange(FPopupOpen, false))
        emit CloseUp();
}

QRect TProductSelector::SelectionFieldRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // An edit area 22 high with its top at 3 gives 3 + (22 - 16) / 2 = 6. In an area lower than 16
    // the offset is negative and the entry overlaps both edges.
    return {field.left(), field.top() + (field.height() - ItemHeight) / 2, field.width(), ItemHeight};
}

void TProductSelector::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and the arrow come from the style; the entry is the owner's.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (OnDrawItem) {
        painter.save();
        // The index is -1 while nothing is selected, so the callback must accept it.
        OnDrawItem(painter, currentIndex(), SelectionFieldRect(), hasFocus());
        painter.restore();
    }
}

} // namespace varnix
