#include "StopSignals.h"

#include <atomic>
#include <csignal>

namespace varnix {

namespace {
std::atomic<bool> Signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnStopSignal(int signal)
{
    Signalled = true;
    // Whoever presses Ctrl-C again does not want to wait for the clean end.
    std::signal(signal, SIG_DFL);
}
} // namespace

void CatchStopSignals()
{
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

bool StopSignalled() { return Signalled; }

} // namespace varnix
