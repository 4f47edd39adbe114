#pragma once
#include <QRect>

class QWidget;

namespace varnix {

// Where a frame of size `frame` stands when it is centred on `area`.
QPoint CentredTopLeft(const QRect &area, const QSize &frame);

// Centre a top-level window, frame included, when it is first shown. The
// frame is known only once the desktop has put it around the window, so
// the window is placed with the best guess of its frame and placed once
// more when the real frame differs.

// On the screen that holds the mouse pointer, else on the primary screen.
void CentreOnScreenWhenShown(QWidget &window);

// Over the frame of `owner`, guessing the same frame for the window.
void CentreOverWhenShown(QWidget &window, const QWidget &owner);

} // namespace varnix
