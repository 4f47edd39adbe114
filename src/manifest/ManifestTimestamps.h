#pragma once
#include <QString>

#include <chrono>

#include <optional>

namespace varnix {

// Whether a signed manifest's timestamp may be accepted, and the text that
// says why not.
struct TTimestampDecision {
    bool accepted = true;
    QString refusal;
};

// The newest signed timestamp accepted for each manifest. The maker's older
// manifests stay validly signed for ever; remembering the newest one keeps an
// attacker from serving last month's manifest with a file since found bad.
// One line per manifest in one file, read anew for every question and
// replaced whole on every change, so that every program of the installation
// sees the same values. Every change is made under the operating system's
// lock on a file beside it, so that two programs accepting manifests at
// once never write back a value older than the other's.
class TManifestTimestamps {
public:
    // `lockWait`: how long a change waits for another program's to end;
    // each takes the time of writing a few lines.
    explicit TManifestTimestamps(QString file, std::chrono::milliseconds lockWait = std::chrono::seconds(10))
        : FFile(std::move(file)), FLockWait(lockWait)
    {
    }

    // The store of the installation in `programFolder`, in its Settings
    // folder.
    static QString FileIn(const QString &programFolder);

    // The newest timestamp accepted for the manifest; none before the first.
    // A file that cannot be read raises TError.
    std::optional<qint64> Accepted(const QString &manifest) const;

    // Accepted unless a newer timestamp was accepted before (the same
    // manifest fetched again carries the same one); an accepted one is
    // recorded in the same step. Raises TError as Remember does.
    TTimestampDecision Accept(const QString &manifest, qint64 signedAt);

    // Records the timestamp unless a newer one is already recorded. The
    // Settings folder is made when missing (one level only). Raises TError
    // when the file cannot be written or its lock is held for long by
    // another; the old file is then as it was.
    void Remember(const QString &manifest, qint64 signedAt);

private:
    // Records the timestamp unless a newer one is; the lock is held.
    void Write(const QString &manifest, qint64 signedAt);

    QString FFile;
    std::chrono::milliseconds FLockWait;
};

} // namespace varnix
