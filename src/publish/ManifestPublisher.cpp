/*
 * Brings a manifest up to date with a release folder and writes it to disk, with a signature when
 * asked. The document is loaded or started from an empty one, changed in memory by the publisher
 * of its kind and turned into text; only then is it compared or signed, and written. The signature
 * is made over the very bytes that are written. The kind decides which publisher runs, which
 * request path the signature states and which url a chunk store gets.
 */
#include "ManifestPublisher.h"

#include "CataloguePublication.h"
#include "EditionPublication.h"
#include "EntryPublication.h"
#include "PublishXml.h"
#include "ReleaseFolder.h"
#include "chunks/ChunkStore.h"
#include "manifest/ServerDocuments.h"
#include "platform/TError.h"
#include "platform/WholeFileReplacement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

namespace varnix {

namespace {
constexpr qint64 SecondsPerDay = 24 * 60 * 60;

QString Native(const QString &path) { return QDir::toNativeSeparators(path); }

pugi::xml_document StartingDocument(TManifestKind kind, const QString &manifestPath,
                                    const TPublicationRequest &request)
{
    // An existing file is read whatever the request says; the product matters here only for making
    // a new catalogue.
    if (QFileInfo::exists(manifestPath))
        return ReadManifestFile(manifestPath);
    if (kind == TManifestKind::Catalogue && request.product.isEmpty())
        throw TError(QStringLiteral("There is no manifest \"%1\"; name the product its files join with "
                                    "--product to make it.")
                         .arg(Native(manifestPath)));
    const char *empty = kind == TManifestKind::Catalogue ? EmptyCatalogue
                        : kind == TManifestKind::Bot     ? EmptyBotManifest
                                                         : EmptySupplement;
    return ParseManifestText(empty, manifestPath);
}

TPublicationReport PublishInto(TManifestKind kind, pugi::xml_document &manifest, const QString &releaseFolder,
                               const QStringList &excluded, const TPublicationRequest &request)
{
    if (kind == TManifestKind::Catalogue)
        return PublishCatalogue(manifest, TReleaseFolder(releaseFolder, excluded), request);
    // The catalogue takes the release as one folder, the other two kinds take it split by edition,
    // so the split is made only for them.
    TEditionRelease release{releaseFolder, {}, {}};
    release.editions = TReleaseFolder::Editions(releaseFolder, excluded, release.loose);
    return kind == TManifestKind::Bot ? PublishBotManifest(manifest, release, request)
                                      : PublishSupplement(manifest, release, request);
}

QByteArray Signature(TManifestKind kind, const TSigning &signing, const TPublicationReport &report,
                     const QByteArray &published)
{
    if (!report.incomplete.isEmpty())
        throw TError(QStringLiteral("Not signed: these entries have no sha256 or size, as their files are "
                                    "gone, and every keyed updater would refuse the manifest: %1. "
                                    "--prune drops them.")
                         .arg(report.incomplete.join(QStringLiteral(", "))));
    TSignedStatement statement{
        QDateTime::currentSecsSinceEpoch(), RequestPath(kind), ManifestKindName(kind), {}};
    // The sum is done in 64 bits because SecondsPerDay is a qint64: 36500 days are 3153600000
    // seconds, more than a 32-bit int holds. 30 days add 2592000 to the timestamp.
    if (signing.expiresDays)
        statement.expires = statement.timestamp + *signing.expiresDays * SecondsPerDay;
    return MinisignSignature(signing.key, TrustedComment(statement), published);
}

QByteArray FileContent(const QString &path)
{
    QFile file(path);
    // A file that is missing or cannot be opened counts as empty, which PublishManifest takes as
    // changed content and so writes the manifest.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

QString RequestPath(TManifestKind kind)
{
    switch (kind) {
    case TManifestKind::Catalogue: return CatalogueManifestPath;
    case TManifestKind::Bot: return BotManifestPath;
    case TManifestKind::Supplement: break;
    }
    return BotSupplementPath;
}

std::optional<TManifestKind> KindOfDocument(const pugi::xml_document &manifest)
{
    // An empty document has a null root, whose children are null too, so it falls through to none.
    // The first match wins, in the order of these tests.
    const pugi::xml_node root = manifest.document_element();
    if (root.child("Products"))
        return TManifestKind::Catalogue;
    if (root.child("Quorvatin"))
        return TManifestKind::Supplement;
    if (root.child("PR0"))
        return TManifestKind::Bot;
    return std::nullopt;
}

QString SignatureFileOf(const QString &manifestPath) { return manifestPath + QStringLiteral(".minisig"); }

TPublicationReport PublishDocument(TManifestKind kind, pugi::xml_document &manifest,
                                   const QString &releaseFolder, const QString &manifestPath,
                                   const TPublicationRequest &request)
{
    // A document that shows no kind is accepted as the one asked for; only a clear mismatch is
    // refused.
    if (const std::optional<TManifestKind> found = KindOfDocument(manifest); found && *found != kind)
        throw TError(QStringLiteral("The manifest \"%1\" is a %2 manifest, not a %3 manifest.")
                         .arg(Native(manifestPath), ManifestKindName(*found), ManifestKindName(kind)));
    // A store that lies in the release, as beside the bot's manifest, is
    // none of its files.
    QStringList excluded{manifestPath, SignatureFileOf(manifestPath)};
    if (request.chunks)
        excluded << request.chunks->store;
    return PublishInto(kind, manifest, releaseFolder, excluded, request);
}

std::optional<QString> ChunkStoreUrl(TManifestKind kind, const QString &manifestPath, const QString &store)
{
    const QString below =
        QFileInfo(manifestPath).absoluteDir().relativeFilePath(QFileInfo(store).absoluteFilePath());
    // A path that climbs out starts with "..", and one on another Windows drive stays absolute;
    // neither has a url under the manifest's folder.
    if (below.startsWith(QStringLiteral("..")) || QDir::isAbsolutePath(below))
        return std::nullopt;
    const QString manifestUrl = RequestPath(kind);
    // Cuts off the file name and keeps the slash: "/updater.xml" gives "/".
    const QString folderUrl = manifestUrl.left(manifestUrl.lastIndexOf(u'/') + 1);
    return below == QStringLiteral(".") ? folderUrl : FileUrl(folderUrl, below) + u'/';
}

TPublicationReport PublishManifest(TManifestKind kind, const QString &releaseFolder,
                                   const QString &manifestPath, const TPublicationRequest &request,
                                   const std::optional<TSigning> &signing)
{
    const QString signaturePath = SignatureFileOf(manifestPath);
    pugi::xml_document manifest = StartingDocument(kind, manifestPath, request);
    TPublicationReport report = PublishDocument(kind, manifest, releaseFolder, manifestPath, request);
    // Pruned only once the manifest names none of it.
    const auto pruneStore = [&] {
        // Both normal ways out of PublishManifest call this last. It relies on PublishDocument
        // having filled report.chunkIndexes, which tells PruneStore what the manifest still names.
        if (!request.chunks || !request.prune)
            return;
        const TPrunedStore pruned = PruneStore(request.chunks->store, report.chunkIndexes);
        report.prunedChunks = pruned.chunks;
        report.prunedIndexes = pruned.indexes;
    };
    const QByteArray published = ManifestText(manifest);
    if (signing) {
        // A signed run writes both files even when no entry changed, as the signature carries a
        // new timestamp. The signature is complete before either file is replaced, so a refusal by
        // minisign leaves both as they were.
        const QByteArray signature = Signature(kind, *signing, report, published);
        ReplaceWholeFile(signaturePath, signature);
    } else if (FileContent(manifestPath) == published) {
        // Nothing changed: the file keeps its time too.
        pruneStore();
        return report;
    }
    ReplaceWholeFile(manifestPath, published);
    pruneStore();
    return report;
}

} // namespace varnix
