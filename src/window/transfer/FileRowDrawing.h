#pragma once
#include <QRect>
#include <QStyledItemDelegate>
#include <optional>

namespace varnix {

class TWindowFlowView;

// Where a file row's name and progress text go. The value is drawn at the
// right and never takes more than two thirds of the row, so the name keeps
// the rest minus a gap.
struct TFileRowLayout {
    QRect name;
    QRect value; // empty when the row has no progress text
};
TFileRowLayout LayoutFileRow(const QRect &rect, std::optional<int> valueTextWidth);

inline constexpr int FileRowHeight = 17;

// Lets the list draw the row's background and check box as usual and hands
// the text part to the window flow view's memFilesDrawItem.
class TFileRowDelegate final : public QStyledItemDelegate {
public:
    TFileRowDelegate(const TWindowFlowView &view, QObject *parent) : QStyledItemDelegate(parent), FView(view)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const TWindowFlowView &FView;
};

} // namespace varnix
