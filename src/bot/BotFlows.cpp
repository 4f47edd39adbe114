#include "bot/BotFlows.h"

#include "bot/News.h"
#include "manifest/BotManifests.h"
#include "manifest/ManifestPaths.h"
#include "manifest/ManifestXml.h"
#include "manifest/ProductRuns.h"
#include "manifest/ServerDocuments.h"
#include "manifest/TrustedManifests.h"
#include "settings/LocalSettingsUnit.h"
#include "transfer/DocumentFetch.h"
#include "transfer/Flow.h"
#include "transfer/FlowView.h"
#include "verified/CheckedFiles.h"

namespace varnix {

namespace {
// Whether a file entry of the bot's product is listed. The main program
// file is judged by the supplement's edition for the language, not by the
// entry's own hash.
template <typename SupplementCheck>
bool BotFileDiffers(const QString &localPath, pugi::xml_node fileEntry, SupplementCheck &&supplementDiffers,
                    TCheckedFiles &files)
{
    switch (BotCheckRole(localPath)) {
    case TBotCheckRole::Skipped: return false;
    case TBotCheckRole::MainProgram: return supplementDiffers();
    case TBotCheckRole::Ordinary: break;
    }
    return LocalCopyDiffers(localPath, fileEntry, "Hash", files);
}

// The supplement's edition for the language, with its local path; none
// when it cannot be fetched or names no usable file.
template <typename UseEdition>
void WithSupplementEdition(const TFlow &flow, const QString &langId, UseEdition &&use)
{
    const auto text =
        FetchTrustedDocument(flow, flow.hosts.catalogue, BotSupplementPath, TManifestKind::Supplement);
    if (!text)
        return;
    const pugi::xml_document supplement = ParseManifest(EscapeNewsTabs(*text));
    const pugi::xml_node edition = FindSupplementEdition(supplement, langId);
    if (!edition)
        return;
    if (const auto localPath = EditionLocalPath(edition))
        use(edition, *localPath);
}

// CheckBotSupplement, through the check's files.
bool SupplementDiffers(const TFlow &flow, const QString &langId, TCheckedFiles &files)
{
    bool differs = false;
    WithSupplementEdition(flow, langId, [&](pugi::xml_node edition, const QString &localPath) {
        differs = EditionDiffers(edition, localPath, files);
    });
    return differs;
}

// Queues the supplement's edition of the bot's main program file.
void QueueBotSupplement(const TFlow &flow, TDownloadRun &download, const QString &langId)
{
    WithSupplementEdition(flow, langId, [&](pugi::xml_node edition, const QString &localPath) {
        download.QueueFile(flow.hosts.catalogue, RequiredAttribute(edition, "url"), localPath,
                           EntryHashes(edition, "hash"), EntryChunks(edition));
    });
}
} // namespace

bool CheckBotProduct(const TFlow &flow, const TSettingsAccess &settings, const QString &langId,
                     const QString &productName)
{
    TCheckRun check(flow.view);
    const auto text = FetchTrustedManifest(flow, flow.hosts.bot, BotManifestPath, TManifestKind::Bot);
    if (!text)
        return false;
    QStringList ignored;
    settings().FilesToIgnore(langId, productName, ignored);
    check.SetIgnoredNames(ignored);
    const pugi::xml_document manifest = ParseManifest(EscapeNewsTabs(*text));
    const pugi::xml_node entry = FindProductEntry(manifest, BotProductKey);
    // The bot is no longer published: there is nothing to update.
    if (!entry)
        return check.ShowOutcome();

    const auto children = ChildElements(entry);
    check.StartProgress(static_cast<int>(children.size()));
    const QString folder = CurrentFolder();
    TCheckedFiles files(folder, QStringLiteral("bot"), flow.verifyEveryFile,
                        [&check] { check.Pump().Pump(); });
    for (int index = 0; index < static_cast<int>(children.size()); ++index) {
        const pugi::xml_node child = children[static_cast<std::size_t>(index)];
        if (IsNewsElement(child)) {
            flow.view.ShowNews(NormalizeNewsBreaks(RequiredAttribute(child, "Value")));
        } else if (IsFileEntry(child)) {
            const auto localPath = BotFileLocalPath(child, folder);
            const auto supplementDiffers = [&] { return SupplementDiffers(flow, langId, files); };
            if (localPath && BotFileDiffers(*localPath, child, supplementDiffers, files))
                check.AddFileRow(ListName(*localPath));
            check.ShowProgress(index);
        }
    }
    // The check looked at every file the bot's entry and its edition name.
    files.DropUnnamed([] { return QStringList(); });
    return check.ShowOutcome();
}

bool CheckBotSupplement(const TFlow &flow, const QString &langId)
{
    TCheckPump pump(flow.view);
    TCheckedFiles files([&pump] { pump.Pump(); });
    return SupplementDiffers(flow, langId, files);
}

bool DownloadBotProduct(const TFlow &flow, TDownloadJobList &jobs, const QString &langId)
{
    TDownloadRun download(flow.view, jobs, flow.transfer);
    const auto text = FetchTrustedManifest(flow, flow.hosts.bot, BotManifestPath, TManifestKind::Bot);
    if (!text)
        return false;
    // The news is not read here, so its tabs need no escaping.
    const pugi::xml_document manifest = ParseManifest(*text);
    const pugi::xml_node entry = FindProductEntry(manifest, BotProductKey);
    if (!entry)
        return false;
    const QString folder = CurrentFolder();
    QStringList namedByManifest;
    for (const pugi::xml_node child : ChildElements(entry)) {
        if (!IsFileEntry(child))
            continue;
        const auto localPath = BotFileLocalPath(child, folder);
        if (localPath)
            namedByManifest << *localPath;
        if (!localPath || !download.IsRowTicked(ListName(*localPath)))
            continue;
        // The main program file comes from the supplement's edition for the
        // language, not from the bot's own folder.
        if (IsMainProgramFileName(ListName(*localPath)))
            QueueBotSupplement(flow, download, langId);
        else
            download.QueueFile(flow.hosts.bot,
                               BotUpdateFolder + QLatin1Char('/') + RequiredAttribute(child, "UrlName"),
                               *localPath, EntryHashes(child, "Hash"), EntryChunks(child));
    }
    return download.RunBatch(namedByManifest, QStringLiteral("bot"));
}

} // namespace varnix
