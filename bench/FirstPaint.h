#pragma once

namespace varnix::bench {

// Ends the process as soon as its first window has been painted, so that a
// start-up is timed from the outside up to its first shown window and no
// further. The exit code is 0 when that window is of `windowClass`, 3 when
// another window came first (an error box, for instance).
void EndAtFirstPaint(const char *windowClass);

} // namespace varnix::bench
