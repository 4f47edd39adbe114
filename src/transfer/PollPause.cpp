#include "PollPause.h"

#include "ParallelDownloads.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace varnix {

TPollPause::TPollPause() : FDispatcher(QAbstractEventDispatcher::instance())
{
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { FTimedOut = true; });
}

void TPollPause::Watch(TFileDownload &worker) { worker.NoticeEnd(Notice()); }

std::function<void()> TPollPause::Notice()
{
    // Notices that come before the owner has taken the last one ride on its
    // wakeup: the owner looks at the flag before every wait.
    return [this] {
        if (!FWoken.exchange(true) && FDispatcher)
            FDispatcher->wakeUp();
    };
}

void TPollPause::Pause(int milliseconds)
{
    if (FWoken.exchange(false)) { // a worker ended since the last pass
        ProcessMessages();
        return;
    }
    FTimedOut = false;
    FTimer.start(milliseconds);
    while (!FTimedOut && !FWoken.exchange(false))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    FTimer.stop();
}

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

} // namespace varnix
