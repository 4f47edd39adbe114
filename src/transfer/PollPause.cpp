#include "PollPause.h"

#include "ParallelDownloads.h"

#include <QCoreApplication>
#include <QTimer>

namespace varnix {

void TPollPause::Watch(TFileDownload &worker)
{
    QObject::connect(&worker, &TFileDownload::Finished, &FLoop, [this] {
        FWoken = true;
        FLoop.quit();
    });
}

void TPollPause::Pause(int milliseconds)
{
    if (FWoken) { // a worker ended since the last pass
        FWoken = false;
        ProcessMessages();
        return;
    }
    QTimer::singleShot(milliseconds, &FLoop, &QEventLoop::quit);
    FLoop.exec();
    FWoken = false;
}

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

} // namespace varnix
