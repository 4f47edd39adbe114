/*
 * Maps the part of a window's frame under the pointer to a cursor and, on Windows, answers
 * WM_SETCURSOR with it. The choice is a plain function of the hit-test code, built on every
 * platform.
 */
#include "TitleBarCursor.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace varnix {

namespace {
enum HitTest { Caption = 2, SystemMenu = 3, MinimizeButton = 8, MaximizeButton = 9, CloseButton = 20 };
} // namespace

TTitleBarCursor TitleBarCursorFor(int hitTest, bool mainWindow)
{
    switch (hitTest) {
    case Caption: return TTitleBarCursor::Move;
    case SystemMenu: return mainWindow ? TTitleBarCursor::Keep : TTitleBarCursor::Default;
    case MinimizeButton:
    case MaximizeButton:
    case CloseButton: return TTitleBarCursor::Hand;
    default: return TTitleBarCursor::Default;
    }
}

#ifdef Q_OS_WIN
bool AnswerTitleBarCursor(const QByteArray &eventType, void *message, qintptr *result, bool mainWindow)
{
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_SETCURSOR)
        return false;
    // The low word of lParam carries the hit-test code; the high word names the mouse message and
    // plays no part.
    switch (TitleBarCursorFor(LOWORD(msg->lParam), mainWindow)) {
    case TTitleBarCursor::Default: return false;
    case TTitleBarCursor::Move: SetCursor(LoadCursor(nullptr, IDC_SIZEALL)); break;
    case TTitleBarCursor::Hand: SetCursor(LoadCursor(nullptr, IDC_HAND)); break;
    case TTitleBarCursor::Keep: break;
    }
    *result = 1;
    // True with a result of 1 ends the message's handling, so Keep leaves the present cursor
    // standing.
    return true;
}
#else
bool AnswerTitleBarCursor(const QByteArray &, void *, qintptr *, bool) { return false; }
#endif

} // namespace varnix
