#pragma once
#include <QString>
#include <memory>

class QLockFile;

namespace varnix {

// The per-user lock that lets one copy of the program run per logon. The
// lock file lives in the user's runtime (or temporary) folder; a copy that
// crashed leaves a stale lock that the next start takes over.
class TSingleInstance {
public:
    explicit TSingleInstance(const QString &lockName);
    ~TSingleInstance();
    // True when this process holds the lock; false when another copy runs.
    bool Acquire();

private:
    std::unique_ptr<QLockFile> FLock;
};

} // namespace varnix
