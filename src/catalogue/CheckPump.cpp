/*
 * Processes waiting messages only when a frame is due, then restarts it.
 */
#include "CheckPump.h"

namespace varnix {

void TCheckPump::Pump()
{
    if (!FFrame.Due())
        return;
    ProcessMessages();
    FFrame.Restart();
}

} // namespace varnix
