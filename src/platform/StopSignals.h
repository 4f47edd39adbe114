#pragma once

namespace varnix {

// Ctrl-C and the system's request to end (SIGINT, SIGTERM) ask a console
// program to stop; the program polls for it and ends its work cleanly. A
// second signal ends the process at once.
void CatchStopSignals();
bool StopSignalled();

} // namespace varnix
