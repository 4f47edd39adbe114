#include "SharedSync.h"

#include <QScopeGuard>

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
    --FSyncs.FOnTheWay;
    FSyncs.NoticeAllAsked();
}

// Wakes a gathering sync only once it has nothing more to wait for: with
// thirty files on their way, a wake-up at every one of them would cost more
// than the sync.
void TSharedSync::NoticeAllAsked()
{
    if (!ChangesToCome())
        FAsked.notify_all();
}

int TSharedSync::SyncAfterChange(const QString &place, bool expected)
{
    std::unique_lock guard(FLock);
    const quint64 ticket = ++FPlaces[place].changes;
    if (expected) {
        ++FAsking;
        NoticeAllAsked();
    }
    // Every return below holds the lock.
    const auto answered = qScopeGuard([this, expected] {
        if (expected)
            --FAsking;
    });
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
            FAsked.wait_until(guard, state.lastStart + FGather, [this] { return !ChangesToCome(); });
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
