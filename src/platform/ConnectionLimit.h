#pragma once
#include <QString>

namespace varnix {

// The per-host limit of simultaneous connections, for the whole process.
void SetConnectionsPerHost(int limit);
int ConnectionsPerHost();

// Holds one connection slot of a host for its lifetime; waits while the
// host's limit is reached.
class HostConnectionSlot {
public:
    explicit HostConnectionSlot(const QString &host);
    ~HostConnectionSlot();
    HostConnectionSlot(const HostConnectionSlot &) = delete;
    HostConnectionSlot &operator=(const HostConnectionSlot &) = delete;

private:
    QString FHost;
};

} // namespace varnix
