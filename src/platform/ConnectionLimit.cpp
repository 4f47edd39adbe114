#include "ConnectionLimit.h"

#include <QHash>
#include <condition_variable>
#include <mutex>

namespace varnix {

namespace {
struct Limits {
    std::mutex lock;
    std::condition_variable freed;
    int perHost = 2; // the platform default until start-up raises it
    QHash<QString, int> inUse;
};

Limits &State()
{
    static Limits limits;
    return limits;
}
} // namespace

void SetConnectionsPerHost(int limit)
{
    auto &state = State();
    {
        std::lock_guard guard(state.lock);
        state.perHost = limit < 1 ? 1 : limit;
    }
    state.freed.notify_all();
}

int ConnectionsPerHost()
{
    auto &state = State();
    std::lock_guard guard(state.lock);
    return state.perHost;
}

HostConnectionSlot::HostConnectionSlot(const QString &host) : FHost(host.toLower())
{
    auto &state = State();
    std::unique_lock guard(state.lock);
    state.freed.wait(guard, [&] { return state.inUse.value(FHost) < state.perHost; });
    ++state.inUse[FHost];
}

HostConnectionSlot::~HostConnectionSlot()
{
    auto &state = State();
    {
        std::lock_guard guard(state.lock);
        if (--state.inUse[FHost] == 0)
            state.inUse.remove(FHost);
    }
    state.freed.notify_all();
}

} // namespace varnix
