/*
 * Finds out whether a manifest still fits its release by running the publishing code on the
 * document in memory and turning the report into lines of text; nothing is written back. The kind
 * is read from the document itself, and it also decides which path and kind the signature must
 * state. With a public key, the signature beside the manifest is checked after the entries, and
 * its findings join the same list.
 */
#include "ManifestCheck.h"

#include "ManifestPublisher.h"
#include "PublishXml.h"
#include "platform/Minisign.h"
#include "platform/TError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <pugixml.hpp>

namespace varnix {

namespace {
std::optional<QByteArray> ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// A key given as its line, or as the file minisign wrote it to (the line last).
std::optional<TMinisignPublicKey> PublicKeyFrom(const QString &given)
{
    // The text is tried as a key first, so a file is opened only when it does not parse as one.
    if (const auto key = ParseMinisignPublicKey(given))
        return key;
    const std::optional<QByteArray> file = ReadBytes(given);
    if (!file)
        return std::nullopt;
    // Without the trim, a closing newline would make the last piece empty instead of the key line.
    // An empty file still splits into one piece, so last() is valid.
    return ParseMinisignPublicKey(QString::fromUtf8(file->trimmed().split('\n').last()));
}

// A trusted comment's "name:value" fields, separated by blanks or tabs.
QString Field(const QString &comment, const QString &name)
{
    for (const QString &field :
         comment.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts)) {
        // The colon is part of the match and is skipped with the name: for "kind", "kind:bot"
        // gives "bot". A field that is absent gives an empty string.
        if (field.startsWith(name + u':'))
            return field.sliced(name.size() + 1);
    }
    return {};
}

QStringList SignatureDifferences(TManifestKind kind, const QString &manifestPath, const QString &publicKey)
{
    const std::optional<TMinisignPublicKey> key = PublicKeyFrom(publicKey);
    if (!key)
        throw TError(
            QStringLiteral("%1 is not a minisign public key, nor a file holding one.").arg(publicKey));
    const std::optional<QByteArray> signature = ReadBytes(SignatureFileOf(manifestPath));
    if (!signature)
        return {QStringLiteral("unsigned: there is no signature %1")
                    .arg(QDir::toNativeSeparators(SignatureFileOf(manifestPath)))};
    const TMinisignVerification verification =
        VerifyMinisign(*key, ReadBytes(manifestPath).value_or(QByteArray()), *signature);
    if (verification.check != TSignatureCheck::Verified)
        return {verification.check == TSignatureCheck::WrongKey
                    ? QStringLiteral("signature: made with another key")
                    : QStringLiteral("signature: does not verify; the manifest changed after signing")};
    // The trusted comment is read only from here on, once the signature has verified.
    QStringList differences;
    const QString comment = verification.trustedComment;
    if (Field(comment, QStringLiteral("file")) != RequestPath(kind) ||
        Field(comment, QStringLiteral("kind")) != ManifestKindName(kind))
        differences << QStringLiteral("signature: signed as \"%1\", not as the %2 manifest %3")
                           .arg(comment, ManifestKindName(kind), RequestPath(kind));
    bool number = false;
    // Without an expires field the conversion fails and number is false, so no expiry is reported.
    // The second named in the field already counts as expired.
    const qint64 expires = Field(comment, QStringLiteral("expires")).toLongLong(&number);
    if (number && expires <= QDateTime::currentSecsSinceEpoch())
        differences
            << QStringLiteral("signature: expired on %1")
                   .arg(QDateTime::fromSecsSinceEpoch(expires, QTimeZone::utc()).toString(Qt::ISODate));
    return differences;
}
} // namespace

QStringList CheckManifest(const QString &releaseFolder, const QString &manifestPath,
                          const std::optional<QString> &publicKey)
{
    pugi::xml_document manifest = ReadManifestFile(manifestPath);
    const std::optional<TManifestKind> kind = KindOfDocument(manifest);
    if (!kind)
        throw TError(
            QStringLiteral("The manifest \"%1\" is neither a catalogue, a bot manifest nor a supplement.")
                .arg(QDir::toNativeSeparators(manifestPath)));
    // What publishing would change is what differs.
    const TPublicationReport report = PublishDocument(*kind, manifest, releaseFolder, manifestPath, {});
    // The request above is empty: with no product and no pruning, entries whose files are gone
    // stay and are reported as missing, and no chunk store is involved.
    QStringList differences;
    for (const QString &name : report.updated)
        differences << QStringLiteral("differs %1").arg(name);
    for (const QString &name : report.missing)
        differences << QStringLiteral("missing %1").arg(name);
    for (const QString &name : report.leftOut)
        differences << QStringLiteral("no entry %1").arg(name);
    if (publicKey)
        differences << SignatureDifferences(*kind, manifestPath, *publicKey);
    return differences;
}

} // namespace varnix
