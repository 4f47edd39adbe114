#pragma once
#include <QString>

namespace varnix {

// Whether `signatureBase64` is a valid detached Ed25519 signature of the
// whole content of the file at `path` by the key `publicKeyBase64`. Any
// malformed key or signature, and an unreadable file, give false.
bool FileSignatureValid(const QString &path, const QString &signatureBase64, const QString &publicKeyBase64);

} // namespace varnix
