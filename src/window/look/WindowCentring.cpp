#include "WindowCentring.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace varnix {

QPoint CentredTopLeft(const QRect &area, const QSize &frame)
{
    return area.topLeft() + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2);
}

namespace {

// The frame the desktop has put around a window: none before it is shown
// and none where nothing frames it.
QMargins FrameOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Asked of the platform each time: the frame Qt keeps for a widget can lag
// behind the one the desktop has just drawn.
QRect FrameGeometryOf(const QWidget &window) { return window.geometry().marginsAdded(FrameOf(window)); }

// Watches one window from its first show until its frame is known.
class TFrameCentring final : public QObject {
public:
    TFrameCentring(QWidget &window, std::function<QRect()> area, std::function<QMargins()> guess)
        : QObject(&window), FWindow(window), FArea(std::move(area)), FGuess(std::move(guess))
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (FPlacing)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (watched == &FWindow && !FSettling)
                FirstShow();
            break;
        // A desktop that frames the window where it stands moves nothing,
        // so showing it is the one sure sign.
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
            if (FSettling)
                Settle();
            break;
        case QEvent::Hide:
            if (FSettling)
                Finish();
            break;
        default: break;
        }
        return false;
    }

private:
    void FirstShow()
    {
        const QMargins frame = FrameOf(FWindow);
        if (!frame.isNull()) {
            Place(frame);
            Finish();
            return;
        }
        Place(FGuess());
        FSettling = true;
        if (QWindow *handle = FWindow.windowHandle())
            handle->installEventFilter(this);
    }

    // The desktop has drawn the frame by the time it shows the window; a
    // frame other than the guess moves the window once more.
    void Settle()
    {
        const QWindow *handle = FWindow.windowHandle();
        if (!handle || !handle->isExposed())
            return;
        const QMargins frame = FrameOf(FWindow);
        if (frame.isNull())
            return;
        if (FrameGeometryOf(FWindow) != FrameWanted(frame))
            Place(frame);
        Finish();
    }

    QRect FrameWanted(const QMargins &frame) const
    {
        const QSize size = FWindow.size().grownBy(frame);
        return {CentredTopLeft(FArea(), size), size};
    }

    void Place(const QMargins &frame)
    {
        FPlacing = true;
        FWindow.setGeometry(FrameWanted(frame).marginsRemoved(frame));
        FPlacing = false;
    }

    void Finish()
    {
        FWindow.removeEventFilter(this);
        if (QWindow *handle = FWindow.windowHandle())
            handle->removeEventFilter(this);
        deleteLater();
    }

    QWidget &FWindow;
    std::function<QRect()> FArea;
    std::function<QMargins()> FGuess;
    bool FSettling = false;
    bool FPlacing = false;
};

QRect ScreenUnderPointer()
{
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

} // namespace

void CentreOnScreenWhenShown(QWidget &window)
{
    new TFrameCentring(window, ScreenUnderPointer, [] { return QMargins(); });
}

void CentreOverWhenShown(QWidget &window, const QWidget &owner)
{
    // Qt's own placement of a dialog guesses the frame and would only be
    // undone.
    window.setAttribute(Qt::WA_Moved);
    new TFrameCentring(
        window, [&owner] { return FrameGeometryOf(owner); }, [&owner] { return FrameOf(owner); });
}

} // namespace varnix
