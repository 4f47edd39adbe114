#include "CheckPump.h"

#include "transfer/PollPause.h"

namespace varnix {

namespace {
constexpr qint64 FrameMs = 16;
} // namespace

void TCheckPump::Pump()
{
    if (FSinceLast.isValid() && FSinceLast.elapsed() < FrameMs)
        return;
    ProcessMessages();
    FSinceLast.start();
}

} // namespace varnix
