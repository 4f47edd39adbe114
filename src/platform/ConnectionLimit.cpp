/*
 * Counts the connections in use for each host in one table shared by the whole process. The limit
 * and the counts are read and changed under the same mutex, so two threads cannot both take a
 * host's last slot.
 */
#include "ConnectionLimit.h"

#include <QHash>
#include <mutex>

namespace varnix {

namespace {
struct TLimits {
    std::mutex lock;
    int perHost = 2; // the platform default until start-up raises it
    QHash<QString, int> inUse;
};

TLimits &State()
{
    static TLimits limits;
    return limits;
}
} // namespace

void SetConnectionsPerHost(int limit)
{
    auto &state = State();
    std::lock_guard guard(state.lock);
    state.perHost = limit < 1 ? 1 : limit;
}

int ConnectionsPerHost()
{
    auto &state = State();
    std::lock_guard guard(state.lock);
    return state.perHost;
}

bool TakeConnection(const QString &host)
{
    auto &state = State();
    const QString key = host.toLower();
    std::lock_guard guard(state.lock);
    int &inUse = state.inUse[key];
    // Lowering the limit takes no slot back: with 4 in use and a limit of 2, calls fail until the
    // count is down to 1.
    if (inUse >= state.perHost)
        return false;
    ++inUse;
    return true;
}

void GiveConnection(const QString &host)
{
    auto &state = State();
    const QString key = host.toLower();
    std::lock_guard guard(state.lock);
    // Dropping the entry at zero keeps idle hosts out of the table.
    if (--state.inUse[key] <= 0)
        state.inUse.remove(key);
}

} // namespace varnix
