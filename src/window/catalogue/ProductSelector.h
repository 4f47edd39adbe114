#pragma once
#include <QComboBox>
#include <functional>

namespace varnix {

// A drop-down list whose entries, and the closed selection field, are
// drawn by its owner through OnDrawItem, at a fixed item height.
class TProductSelector : public QComboBox {
    Q_OBJECT
public:
    static constexpr int ItemHeight = 16;

    using DrawItem = std::function<void(QPainter &canvas, int index, const QRect &rect, bool selected)>;

    explicit TProductSelector(QWidget *parent = nullptr);

    DrawItem OnDrawItem;

    // Where the closed field draws the current entry: one item high,
    // centred in the field's edit area.
    QRect SelectionFieldRect() const;

    void showPopup() override;
    // Announces that the drop-down list closed, whether or not the choice
    // changed; hiding a list that was not open (as disabling does) is not
    // a close-up.
    void hidePopup() override;

signals:
    void CloseUp();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool FPopupOpen = false;
};

} // namespace varnix
