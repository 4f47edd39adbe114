#pragma once
#include "transfer/PollPause.h"

namespace varnix {

// Keeps the window responsive while a check hashes files on the user-
// interface thread. Messages are processed at most once per frame, so
// thousands of small files or the chunks of one large file are not slowed
// down by a repaint after each.
class TCheckPump {
public:
    void Pump();
    // Whether a frame has passed since messages were last processed.
    bool Due() const { return FFrame.Due(); }

private:
    TFrameClock FFrame;
};

} // namespace varnix
