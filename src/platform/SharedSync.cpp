#include "SharedSync.h"

#include <algorithm>
#include <thread>

namespace varnix {

namespace {
constexpr auto QuickSync = std::chrono::microseconds(100);
} // namespace

int TSharedSync::SyncAfterChange(const QString &place)
{
    std::unique_lock guard(FLock);
    const quint64 ticket = ++FPlaces[place].changes;
    for (;;) {
        TPlace &state = FPlaces[place];
        if (state.covered >= ticket)
            return state.error; // a sync that began after the change
        if (state.running) {
            FFinished.wait(guard);
            continue;
        }
        state.running = true;
        // Changes made meanwhile join this sync.
        if (const auto wait = state.lastStart + FGather - std::chrono::steady_clock::now();
            state.quickest >= QuickSync && wait > std::chrono::steady_clock::duration::zero()) {
            guard.unlock();
            std::this_thread::sleep_for(wait);
            guard.lock();
        }
        TPlace &starting = FPlaces[place];
        const auto began = std::chrono::steady_clock::now();
        starting.lastStart = began;
        const quint64 covering = starting.changes;
        guard.unlock();
        const int error = FSync(place);
        // Timed before the lock is taken again: many threads may be waiting for it.
        const auto length = std::chrono::steady_clock::now() - began;
        guard.lock();
        TPlace &finished = FPlaces[place];
        finished.quickest = std::min(finished.quickest, length);
        finished.running = false;
        finished.covered = covering;
        finished.error = error;
        FFinished.notify_all();
    }
}

} // namespace varnix
