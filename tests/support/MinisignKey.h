#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace varnix::test {

// A key pair made by Debian's minisign for one test, and real signatures
// made with it by the same tool. Without a password unless one is given;
// only the maker's tool signs with a key that has one.
class MinisignKey {
public:
    enum class Kind { Prehashed, Legacy };

    explicit MinisignKey(const QByteArray &password = {});
    // The public key's base64 line ("RW…"); empty when minisign failed.
    const QString &PublicKeyLine() const { return FPublicLine; }
    QString SecretKeyFile() const { return FFolder.filePath(QStringLiteral("minisign.key")); }

    // The content of the signature file that `minisign -S` writes for the
    // file; with a trusted comment of the caller's in place of minisign's
    // "timestamp:… file:…" when one is given. Empty when minisign failed.
    QByteArray SignFile(const QString &path, Kind kind = Kind::Prehashed,
                        const QString &trustedComment = {}) const;
    // The same for bytes that are not yet in a file.
    QByteArray Sign(const QByteArray &content, Kind kind = Kind::Prehashed,
                    const QString &trustedComment = {}) const;

    // A manifest's signature as the maker's tool makes it: the comment of
    // ManifestComment, signed at `signedAt` (now when not given).
    QByteArray SignManifest(const QByteArray &content, const QString &requestPath, const QString &kind,
                            std::optional<qint64> signedAt = {}, std::optional<qint64> expires = {}) const;

private:
    QTemporaryDir FFolder;
    QString FPublicLine;
};

// The trusted comment the maker's tool signs a manifest with: its time,
// its request path on its host, its kind ("catalogue", "bot" or
// "supplement") and, when given, when it expires.
QString ManifestComment(const QString &requestPath, const QString &kind, qint64 signedAt,
                        std::optional<qint64> expires = {});

// Runs minisign with the arguments to its end; whether it succeeded.
bool RunMinisign(const QStringList &arguments, const QByteArray &input = {});

} // namespace varnix::test
