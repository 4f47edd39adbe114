#pragma once
#include "ManifestSigning.h"
#include "Publication.h"

#include <QString>

#include <optional>

namespace pugi {
class xml_document;
} // namespace pugi

namespace varnix {

// How a publication is signed: the key, and for how many days the signed
// manifest stays current (none: for ever).
struct TSigning {
    TSigningKey key;
    std::optional<int> expiresDays;
};

// The request path of a kind's manifest on its host.
QString RequestPath(TManifestKind kind);

// The kind a manifest's document is, by the elements only that kind has;
// none when it shows no sign of any.
std::optional<TManifestKind> KindOfDocument(const pugi::xml_document &manifest);

// The signature file beside a manifest.
QString SignatureFileOf(const QString &manifestPath);

// The url of a chunk store on the manifest's host when the store lies in
// the manifest's folder or below it, as the host serves the manifest's
// folder; none when it lies elsewhere.
std::optional<QString> ChunkStoreUrl(TManifestKind kind, const QString &manifestPath, const QString &store);

// Publishes into a manifest's document in memory (see PublishCatalogue,
// PublishBotManifest, PublishSupplement); the manifest at `manifestPath`
// and its signature are no files of the release even when they lie in it.
TPublicationReport PublishDocument(TManifestKind kind, pugi::xml_document &manifest,
                                   const QString &releaseFolder, const QString &manifestPath,
                                   const TPublicationRequest &request);

// Brings the manifest of that kind at `manifestPath` up to date with the
// release folder (see PublishDocument), making it when it does not exist (a catalogue only
// with a product for its files), signs it when asked, and only then
// replaces the signature and then the manifest, each whole, so that a
// client never gets a new manifest with an old signature. With a chunk
// store, every file's chunks and index go into the store before the
// manifest names them; with `prune` too, the store then loses what the
// manifest no longer names (so a store serves one manifest). Any failure
// before raises TError and leaves both as they were: a manifest that does
// not parse or is of another kind, a file that cannot be read, a path that
// leaves the folder, an entry that cannot be signed for lack of a sha256 or
// size, a key minisign refuses.
TPublicationReport PublishManifest(TManifestKind kind, const QString &releaseFolder,
                                   const QString &manifestPath, const TPublicationRequest &request,
                                   const std::optional<TSigning> &signing = std::nullopt);

} // namespace varnix
