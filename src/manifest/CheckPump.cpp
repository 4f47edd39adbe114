/*
 * Handles the view's messages when a frame is due, then restarts the frame clock.
 */
#include "CheckPump.h"

#include "transfer/FlowView.h"

namespace varnix {

void TCheckPump::Pump()
{
    if (!FFrame.Due())
        return;
    FView.HandleMessages();
    FFrame.Restart();
}

} // namespace varnix
