#pragma once
#include <QApplication>
#include <QString>
#include <QWidget>

namespace varnix::test {

// The name of the control of `window` that has the input focus; empty when
// none has (the window itself may).
inline QString FocusedControl(const QWidget &window)
{
    const QWidget *focused = QApplication::focusWidget();
    return focused && focused != &window && window.isAncestorOf(focused) ? focused->objectName() : QString();
}

} // namespace varnix::test
