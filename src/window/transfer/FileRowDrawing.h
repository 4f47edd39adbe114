#pragma once
#include <QRect>
#include <QStyledItemDelegate>
#include <optional>

namespace varnix {

class TmainForm;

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
// the text part to the window's memFilesDrawItem.
class TFileRowDelegate final : public QStyledItemDelegate {
public:
    TFileRowDelegate(const TmainForm &form, QObject *parent) : QStyledItemDelegate(parent), FForm(form) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const TmainForm &FForm;
};

} // namespace varnix
