#pragma once
#include <functional>

namespace varnix {

// Runs the job on a thread of its own that, once the job is done, waits a
// while for the next one: a batch of thousands of small files then neither
// creates nor tears down a thread per file. A thread is added whenever every
// existing one is busy, so jobs never queue behind each other.
void RunOnReusableThread(std::function<void()> job);

} // namespace varnix
