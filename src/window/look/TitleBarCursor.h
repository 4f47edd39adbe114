#pragma once
#include <QByteArray>
#include <QtGlobal>

namespace varnix {

// The cursor over a window's title bar: the move cursor over the caption,
// the hand over its buttons. Only Windows lets a program choose it; the X11
// and Wayland desktops draw the title bar in the window manager, which
// keeps its own cursors there, so elsewhere nothing is answered.

enum class TTitleBarCursor {
    Default, // leave the message to the system
    Move,
    Hand,
    Keep, // answer without setting a cursor
};

// By the hit-test code of the cursor message: caption (2), window icon
// (3), minimize (8), maximize (9) and close (20). The main window keeps the
// cursor over its icon; the link windows leave that to the system.
TTitleBarCursor TitleBarCursorFor(int hitTest, bool mainWindow);

// For nativeEvent: answers the cursor message by the rule above; false
// when the message is another one or is left to the system.
bool AnswerTitleBarCursor(const QByteArray &eventType, void *message, qintptr *result, bool mainWindow);

} // namespace varnix
