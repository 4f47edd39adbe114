#pragma once
#include <QString>

namespace varnix {

// The per-host limit of simultaneous connections, for the whole process.
void SetConnectionsPerHost(int limit);
int ConnectionsPerHost();

// Takes one connection slot of a host; false, with nothing taken, while
// the host's limit is reached. Each slot taken is given back once.
bool TakeConnection(const QString &host);
void GiveConnection(const QString &host);

} // namespace varnix
