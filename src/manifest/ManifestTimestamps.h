#pragma once
#include <QString>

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
// sees the same values.
class TManifestTimestamps {
public:
    explicit TManifestTimestamps(QString file) : FFile(std::move(file)) {}

    // The store of the installation in `programFolder`, in its Settings
    // folder.
    static QString FileIn(const QString &programFolder);

    // The newest timestamp accepted for the manifest; none before the first.
    // A file that cannot be read raises TError.
    std::optional<qint64> Accepted(const QString &manifest) const;

    // Accepted unless a newer timestamp was accepted before: the same
    // manifest fetched again carries the same one.
    TTimestampDecision Decide(const QString &manifest, qint64 signedAt) const;

    // Records the timestamp unless a newer one is already recorded. The
    // Settings folder is made when missing (one level only). Raises TError
    // when the file cannot be written; the old one is then as it was.
    void Remember(const QString &manifest, qint64 signedAt);

private:
    QString FFile;
};

} // namespace varnix
