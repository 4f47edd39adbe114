#pragma once
#include <QElapsedTimer>
#include <QEventLoop>

namespace varnix {

class TFileDownload;

// The pause between two polling passes of the user-interface thread: it
// processes window messages for up to the given time and ends early when
// a watched worker ends, so a finished transfer is reaped at once.
class TPollPause {
public:
    void Watch(TFileDownload &worker);
    void Pause(int milliseconds);

private:
    QEventLoop FLoop;
    bool FWoken = false;
};

// Processes every pending window message.
void ProcessMessages();

// Says when a frame has passed since the window was last brought up to
// date: work that finishes hundreds of items a second repaints at most once
// per frame instead of once per item.
class TFrameClock {
public:
    bool Due() const { return !FSinceLast.isValid() || FSinceLast.elapsed() >= FrameMs; }
    void Restart() { FSinceLast.start(); }

private:
    static constexpr qint64 FrameMs = 16;
    QElapsedTimer FSinceLast;
};

inline constexpr int PollingPeriodMs = 20;

} // namespace varnix
