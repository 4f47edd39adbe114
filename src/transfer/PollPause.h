#pragma once
#include <QEventLoop>
#include <QThread>

namespace varnix {

// The pause between two polling passes of the user-interface thread: it
// processes window messages for up to the given time and ends early when
// a watched worker ends, so a finished transfer is reaped at once.
class TPollPause {
public:
    void Watch(QThread &worker);
    void Pause(int milliseconds);

private:
    QEventLoop FLoop;
    bool FWoken = false;
};

// Processes every pending window message.
void ProcessMessages();

inline constexpr int PollingPeriodMs = 20;

} // namespace varnix
