#include "SharedSync.h"

namespace varnix {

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
        const quint64 covering = state.changes;
        guard.unlock();
        const int error = FSync(place);
        guard.lock();
        TPlace &finished = FPlaces[place];
        finished.running = false;
        finished.covered = covering;
        finished.error = error;
        FFinished.notify_all();
    }
}

} // namespace varnix
