#pragma once
#include "transfer/PollPause.h"

namespace varnix {

class TFlowView;

// Keeps the view responsive while a check hashes files on its thread.
// Messages are handled at most once per frame, so thousands of small files
// or the chunks of one large file are not slowed down by a repaint after
// each.
class TCheckPump {
public:
    explicit TCheckPump(TFlowView &view) : FView(view) {}
    void Pump();
    // Whether a frame has passed since messages were last handled.
    bool Due() const { return FFrame.Due(); }

private:
    TFlowView &FView;
    TFrameClock FFrame;
};

} // namespace varnix
