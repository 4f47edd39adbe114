#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace varnix {

// The maker's minisign secret key, and where its password comes from: the
// first line of `passwordFile`, else the terminal.
struct TSigningKey {
    QString secretKeyFile;
    QString passwordFile;
};

// What the signature says of the manifest, in its trusted comment, so that
// a signed manifest cannot be served in the place of another: the signing
// time, the manifest's request path on its host, its kind, and optionally
// when it stops being current.
struct TSignedStatement {
    qint64 timestamp = 0; // seconds since 1970
    QString file;         // e.g. "/updater.xml"
    QString kind;         // "catalogue", "bot" or "supplement"
    std::optional<qint64> expires;
};

// "timestamp:<t> file:<path> kind:<kind>[ expires:<t>]".
QString TrustedComment(const TSignedStatement &statement);

// The signature file that Debian's minisign writes for `content` with the
// trusted comment. A key with a password gets it from the password file or
// the terminal; without either, it fails at once rather than wait for an
// answer nobody can give. Raises TError when the key cannot be read or
// minisign cannot be started or does not sign.
QByteArray MinisignSignature(const TSigningKey &key, const QString &trustedComment,
                             const QByteArray &content);

} // namespace varnix
