#include "CheckPump.h"

#include "transfer/PollPause.h"

namespace varnix {

namespace {
constexpr qint64 FrameMs = 16;
} // namespace

bool TCheckPump::Due() const { return !FSinceLast.isValid() || FSinceLast.elapsed() >= FrameMs; }

void TCheckPump::Pump()
{
    if (!Due())
        return;
    ProcessMessages();
    FSinceLast.start();
}

} // namespace varnix
