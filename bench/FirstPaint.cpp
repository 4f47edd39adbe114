/*
 * Watches the application's events for the first paint of a top-level window, then ends the
 * process with a code telling whether that window was of the class asked for.
 */
#include "FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace varnix::bench {

namespace {
class TFirstPaint final : public QObject {
public:
    explicit TFirstPaint(const char *windowClass) : FWindowClass(windowClass) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *widget = qobject_cast<QWidget *>(watched);
        // Paints of child widgets are passed over, and once FEnding is set a later window can't
        // change the code already chosen.
        if (event->type() != QEvent::Paint || !widget || !widget->isWindow() || FEnding)
            return false;
        FEnding = true;
        const int code = widget->inherits(FWindowClass) ? 0 : 3;
        if (code != 0)
            std::fprintf(stderr, "first painted: %s \"%s\"\n", widget->metaObject()->className(),
                         qPrintable(widget->windowTitle()));
        // Queued, so that the window's children are painted and the whole
        // window reaches the screen first.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [code] {
                // _Exit runs no destructors or exit handlers and may leave buffered output
                // unwritten, so the flush must come first.
                std::fflush(nullptr);
                std::_Exit(code);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    const char *FWindowClass;
    bool FEnding = false;
};
} // namespace

void EndAtFirstPaint(const char *windowClass)
{
    QCoreApplication::instance()->installEventFilter(new TFirstPaint(windowClass));
}

} // namespace varnix::bench
