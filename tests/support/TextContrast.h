#pragma once
#include <QColor>
#include <QRect>

class QImage;
class QWidget;

namespace varnix::test {

// The contrast ratio of two colours as accessibility guidelines define it,
// from 1 (the same) to 21 (black on white); 4.5 is the least for text.
double ContrastRatio(const QColor &first, const QColor &second);

// How well the texts of a window read, as drawn: for each label, its
// commonest colour is the ground and the colour that stands out most from
// it is the text; the result is the poorest label's ratio. A window that
// is itself a label (a tool tip) counts as one.
double PoorestTextContrast(QWidget &window);

} // namespace varnix::test
