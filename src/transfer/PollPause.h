#pragma once
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <functional>

class QAbstractEventDispatcher;

namespace varnix {

class TFileDownload;

// The pause between two polling passes of the user-interface thread: it
// processes window messages for up to the given time and ends early when
// a watched worker ends, so a finished transfer is reaped at once. A pause
// must outlive the runs of the workers it watches.
class TPollPause {
public:
    TPollPause();
    void Watch(TFileDownload &worker);
    // What ends the pause's wait, for a run to call as it ends.
    std::function<void()> Notice();
    void Pause(int milliseconds);

private:
    // A worker's end only sets the flag and wakes the window's message
    // wait; nothing of the worker's thread reaches the message queue.
    std::atomic<bool> FWoken{false};
    QAbstractEventDispatcher *FDispatcher;
    QTimer FTimer;
    bool FTimedOut = false;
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
