#include "SharedSync.h"

#include <algorithm>

namespace varnix {

namespace {
constexpr auto QuickSync = std::chrono::microseconds(100);
} // namespace

TSharedSync::TExpectedChange::TExpectedChange(TSharedSync &syncs) : FSyncs(syncs)
{
    std::lock_guard guard(FSyncs.FLock);
    ++FSyncs.FOnTheWay;
}

TSharedSync::TExpectedChange::~TExpectedChange()
{
    std::lock_guard guard(FSyncs.FLock);
    // Wakes a gathering sync only once it has nothing more to wait for:
    // with thirty files on their way, a wake-up at every one of them would
    // cost more than the sync.
    if (--FSyncs.FOnTheWay == 0)
        FSyncs.FArrived.notify_all();
}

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
        if (state.quickest >= QuickSync)
            FArrived.wait_until(guard, state.lastStart + FGather, [this] { return !ChangesToCome(); });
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
