#pragma once
#include <QString>
#include <QStringList>

#include <optional>

namespace varnix {

// Compares a manifest with the release folder it was published from, as a
// maker's CI does before an upload: every entry must match its file
// (hash text, size, sha256) and every file must have an entry. With a
// minisign public key (its "RW…" line, or a file holding it) the signature
// beside the manifest must verify, its trusted comment name the manifest's
// path and kind, and it must not have expired. The differences, one line
// each; empty when there are none. Raises TError when the manifest cannot
// be read or is of no kind this tool publishes.
QStringList CheckManifest(const QString &releaseFolder, const QString &manifestPath,
                          const std::optional<QString> &publicKey = std::nullopt);

} // namespace varnix
