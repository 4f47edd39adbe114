#include "ManifestTrust.h"

#include "BuildSettings.h"
#include "CatalogueManifest.h"
#include "SignedClaims.h"
#include "manifest/BotManifests.h"
#include "manifest/ManifestTimestamps.h"
#include "platform/Minisign.h"
#include "platform/Sha256.h"
#include "platform/TError.h"
#include "transfer/ServerText.h"

#include <QDateTime>

#include <vector>

namespace varnix {

namespace {
QString NotSignedText(const QString &name, const QString &reason)
{
    return QStringLiteral("The manifest %1 is not signed by the maker (%2). Nothing was listed or changed.")
        .arg(name, reason);
}

QString FailureReason(TSignatureCheck check)
{
    switch (check) {
    case TSignatureCheck::Malformed: return QStringLiteral("its signature is malformed");
    case TSignatureCheck::WrongKey: return QStringLiteral("it is signed with another key");
    case TSignatureCheck::BadSignature: return QStringLiteral("it was changed after signing");
    case TSignatureCheck::BadTrustedComment: return QStringLiteral("its signed comment was changed");
    case TSignatureCheck::Verified: break;
    }
    return {};
}

// The file entries of a manifest, as each kind's reader finds them,
// whether or not a flow would use them.
std::vector<TFileEntry> FileEntries(const QString &text, TManifestKind kind)
{
    std::vector<TFileEntry> entries;
    switch (kind) {
    case TManifestKind::Catalogue: {
        TCatalogueManifest manifest = ReadCatalogueManifest(text);
        entries = std::move(manifest.updateEntries);
        for (TCatalogueProduct &product : manifest.products)
            std::move(product.files.begin(), product.files.end(), std::back_inserter(entries));
        break;
    }
    case TManifestKind::Bot:
        for (const TBotProduct &product : ReadBotManifest(text).products) {
            for (const TBotChild &child : product.children) {
                if (child.kind == TBotChild::File)
                    entries.push_back(child.file);
            }
        }
        break;
    case TManifestKind::Supplement:
        for (const TEdition &edition : ReadSupplement(text).editions)
            entries.push_back(edition.file);
        break;
    }
    return entries;
}

// An entry as the maker knows it: its element and its path, else its
// address.
QString EntryText(const TFileEntry &entry)
{
    if (entry.savePath)
        return QStringLiteral("<%1 %2=\"%3\">")
            .arg(entry.element, QString::fromUtf8(entry.format->path), *entry.savePath);
    if (entry.url)
        return QStringLiteral("<%1 %2=\"%3\">")
            .arg(entry.element, QString::fromUtf8(entry.format->url), *entry.url);
    return QStringLiteral("<%1>").arg(entry.element);
}

// What a signed manifest must give for each of its files, so that nothing
// but the maker's bytes, and no more of them, is ever written.
struct TMissingAttribute {
    QString entry; // as EntryText describes it
    const char *attribute;
};

// The first file entry without a well-formed sha256 or size, described for
// the message; none when all have both. A document that does not parse has
// no entries here: its readers report it as they always have.
std::optional<TMissingAttribute> EntryWithoutSha256OrSize(const QByteArray &manifest, TManifestKind kind)
{
    std::vector<TFileEntry> entries;
    try {
        entries = FileEntries(DecodeServerText(manifest), kind);
    } catch (const TError &) {
        return std::nullopt;
    }
    for (const TFileEntry &entry : entries) {
        if (!entry.sha256 || !IsSha256Text(*entry.sha256))
            return TMissingAttribute{EntryText(entry), "sha256"};
        if (!entry.size)
            return TMissingAttribute{EntryText(entry), "size"};
    }
    return std::nullopt;
}
} // namespace

QString ManifestKindName(TManifestKind kind)
{
    switch (kind) {
    case TManifestKind::Catalogue: return QStringLiteral("catalogue");
    case TManifestKind::Bot: return QStringLiteral("bot");
    case TManifestKind::Supplement: return QStringLiteral("supplement");
    }
    return {};
}

QString BuiltInManifestKey() { return QString::fromUtf8(build::ManifestPublicKey); }

QString SignaturePath(const QString &manifestPath) { return manifestPath + QStringLiteral(".minisig"); }

TManifestTrust::TManifestTrust(const QString &publicKeyLine, TManifestTimestamps &timestamps)
    : FRequired(!publicKeyLine.trimmed().isEmpty()), FKeyLine(publicKeyLine), FTimestamps(timestamps)
{
}

TManifestVerdict TManifestTrust::Judge(const QString &name, TManifestKind kind, const QByteArray &manifest,
                                       const std::optional<QByteArray> &signature) const
{
    if (!FRequired)
        return {};
    const std::optional<TMinisignPublicKey> key = ParseMinisignPublicKey(FKeyLine);
    if (!key)
        return {false, NotSignedText(name, QStringLiteral("the updater's own key is malformed"))};
    if (!signature)
        return {false, NotSignedText(name, QStringLiteral("it has no signature"))};
    const TMinisignVerification verification = VerifyMinisign(*key, manifest, *signature);
    if (verification.check != TSignatureCheck::Verified)
        return {false, NotSignedText(name, FailureReason(verification.check)),
                verification.check == TSignatureCheck::BadSignature};
    if (!verification.timestamp)
        return {false, NotSignedText(name, QStringLiteral("its signature carries no timestamp"))};
    // Before a byte of the manifest is parsed.
    if (const auto refusal = SignedClaimsRefusal(verification.trustedComment, name, ManifestKindName(kind),
                                                 QDateTime::currentSecsSinceEpoch()))
        return {false, *refusal};
    if (const auto missing = EntryWithoutSha256OrSize(manifest, kind)) {
        return {false,
                QStringLiteral("The manifest %1 is signed, but its file entry %2 has no valid %3. Nothing "
                               "was listed or changed.")
                    .arg(name, missing->entry, QString::fromLatin1(missing->attribute))};
    }
    const TTimestampDecision decision = FTimestamps.Accept(name, *verification.timestamp);
    if (!decision.accepted)
        return {false, decision.refusal};
    return {};
}

} // namespace varnix
