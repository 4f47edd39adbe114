#pragma once
#include "manifest/ManifestTrust.h"

#include <QString>
#include <memory>
#include <optional>

namespace varnix {

struct TFlow;
struct TCatalogueManifest;

// How a refused manifest is made known: as a failed check (the check's
// error status and a box that says why), or not at all, where a failed
// fetch is not shown either.
enum class TRefusalNotice { StatusAndBox, Silent };

// The text of a product manifest the maker vouches for; a failed fetch
// shows the check's error status. Without a key in the flow every fetched
// manifest is read as served. With one, its signature is fetched from
// beside it, and the manifest is read only when TManifestTrust accepts
// both; otherwise none of it is read. A signature of other bytes is given
// one more chance, both fetched again after a short pause, because the
// maker's tool replaces the signature just before the manifest.
std::optional<QString> FetchTrustedManifest(const TFlow &flow, const QString &host, const QString &path,
                                            TManifestKind kind);

// The same for a document that a failed fetch reports with the transfer's
// reason beside the error status: the supplement, and the catalogue as the
// self-update reads it.
std::optional<QString> FetchTrustedDocument(const TFlow &flow, const QString &host, const QString &path,
                                            TManifestKind kind,
                                            TRefusalNotice notice = TRefusalNotice::StatusAndBox);

// The catalogue that a trusted `text` holds. A flow that keeps the
// manifests it read (TReadManifests) reads it once for all its steps.
std::shared_ptr<const TCatalogueManifest> ReadCatalogue(const TFlow &flow, const QString &text);

} // namespace varnix
