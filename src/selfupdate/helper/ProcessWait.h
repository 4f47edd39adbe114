#pragma once
#include <QtGlobal>

namespace varnix::helper {

// Waits until the process has ended, at most `limitMs`; true when it has.
// A process that has exited but not yet been collected by its parent
// counts as ended: it holds no file any more.
bool WaitForProcessEnd(qint64 processId, int limitMs);

} // namespace varnix::helper
