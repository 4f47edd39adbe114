#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace varnix {

class TManifestTimestamps;

// The three manifests the updater reads; each names its file entries its own
// way.
enum class TManifestKind {
    Catalogue,  // file entries of every product, and the update entries
    Bot,        // the FILE… entries of every product entry
    Supplement, // the editions of the bot's main program file
};

struct TManifestVerdict {
    bool accepted = true;
    // For the message box when refused.
    QString message;
    // Refused because the signature is of other bytes: while the maker
    // publishes, the new signature may meet the old manifest for an
    // instant, so one more fetch a moment later may pass.
    bool mayPassAgain = false;
};

// The name a manifest's kind is signed with: "catalogue", "bot" or
// "supplement".
QString ManifestKindName(TManifestKind kind);

// The maker's key as built in: minisign's public key line, or empty.
QString BuiltInManifestKey();

// Where a manifest's detached signature is published: beside it.
QString SignaturePath(const QString &manifestPath);

// Decides whether a manifest may be read at all. Without a key every
// manifest is accepted unread, as servers that know nothing of signatures
// expect. With a key a manifest is accepted only when
//   - its signature verifies with the key, trusted comment included;
//   - the signed comment names the very path and kind asked for and, when
//     it carries an expiry, that has not passed (SignedClaimsRefusal);
//   - every file entry carries a sha256 of 64 lower-case hex digits and
//     its size in decimal digits;
//   - the signed timestamp is not older than the newest accepted before
//     for the same manifest (then it becomes the newest),
// and refused whole otherwise: nothing of it may be listed or fetched, and
// no timestamp is kept of it.
class TManifestTrust {
public:
    // `publicKeyLine`: minisign's "RW…" line, empty for no checks.
    TManifestTrust(const QString &publicKeyLine, TManifestTimestamps &timestamps);

    // Whether the caller must fetch signatures (at SignaturePath) to pass.
    bool SignaturesRequired() const { return FRequired; }

    // `name` is the manifest's request path: it names the manifest in the
    // message and in the timestamp store. `manifest` holds the bytes as
    // served; `signature` the signature file's, none when it could not be
    // fetched. Raises TError only when the timestamp store cannot be read
    // or written.
    TManifestVerdict Judge(const QString &name, TManifestKind kind, const QByteArray &manifest,
                           const std::optional<QByteArray> &signature) const;

private:
    bool FRequired;
    QString FKeyLine;
    TManifestTimestamps &FTimestamps;
};

} // namespace varnix
