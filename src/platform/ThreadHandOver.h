#pragma once

namespace varnix {

// QThread hands a finished run over to the thread that polls or waits for
// it through locks that ThreadSanitizer cannot see, so every result read
// after the run would be reported as a race. These mark the hand-over for
// it; in other builds they do nothing.
void MarkRunEnded(const void *worker);   // the last step of the run
void MarkRunEndSeen(const void *worker); // once the owner knows the run ended

} // namespace varnix
