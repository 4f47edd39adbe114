#pragma once
#include "CataloguePublication.h"

#include <QString>

namespace varnix {

// Brings the catalogue manifest at `manifestPath` up to date with the
// release folder (see PublishCatalogue), signs it with minisign when a secret
// key file is given, and only then replaces the manifest, and beside it the
// signature, each whole. Any failure before raises TError and leaves both as
// they were: a manifest that does not parse or is not a catalogue, a file
// that cannot be read, a path that leaves the folder, a key minisign refuses.
TPublicationReport PublishManifest(const QString &releaseFolder, const QString &manifestPath,
                                   const TPublicationRequest &request, const QString &secretKeyFile = {});

} // namespace varnix
