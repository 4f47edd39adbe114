#pragma once
#include <QLabel>

namespace varnix {

// The status line: one line of text that is never cut. A text wider than
// the line is drawn in a smaller size of the same font so that it stays
// whole; the longest status texts of some languages need that.
class TStatusLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The font the current text is drawn in.
    QFont FittingFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace varnix
