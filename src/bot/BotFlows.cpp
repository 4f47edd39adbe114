#include "bot/BotFlows.h"

#include "bot/News.h"
#include "manifest/BotManifests.h"
#include "manifest/ManifestPaths.h"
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
bool BotFileDiffers(const QString &localPath, const TFileEntry &fileEntry,
                    SupplementCheck &&supplementDiffers, TCheckedFiles &files)
{
    switch (BotCheckRole(localPath)) {
    case TBotCheckRole::Skipped: return false;
    case TBotCheckRole::MainProgram: return supplementDiffers();
    case TBotCheckRole::Ordinary: break;
    }
    return LocalCopyDiffers(localPath, fileEntry, files);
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
    const TSupplement supplement = ReadSupplement(*text);
    const TFileEntry *edition = FindSupplementEdition(supplement, langId);
    if (!edition)
        return;
    if (const auto localPath = EditionLocalPath(*edition))
        use(*edition, *localPath);
}

// CheckBotSupplement, through the check's files.
bool SupplementDiffers(const TFlow &flow, const QString &langId, TCheckedFiles &files)
{
    bool differs = false;
    WithSupplementEdition(flow, langId, [&](const TFileEntry &edition, const QString &localPath) {
        differs = EditionDiffers(edition, localPath, files);
    });
    return differs;
}

// Queues the supplement's edition of the bot's main program file.
void QueueBotSupplement(const TFlow &flow, TDownloadRun &download, const QString &langId)
{
    WithSupplementEdition(flow, langId, [&](const TFileEntry &edition, const QString &localPath) {
        download.QueueFile(flow.hosts.catalogue, edition, edition.Url(), localPath);
    });
}
} // namespace

TCheckResult CheckBotProduct(const TFlow &flow, const TSettingsAccess &settings, const QString &langId,
                             const QString &productName)
{
    TCheckRun check(flow.view);
    const auto text = FetchTrustedManifest(flow, flow.hosts.bot, BotManifestPath, TManifestKind::Bot);
    if (!text)
        return {};
    QStringList ignored;
    settings().FilesToIgnore(langId, productName, ignored);
    check.SetIgnoredNames(ignored);
    const TBotManifest manifest = ReadBotManifest(*text);
    const TBotProduct *entry = FindProductEntry(manifest, BotProductKey);
    // The bot is no longer published: there is nothing to update.
    if (!entry)
        return check.ShowOutcome();

    const std::vector<TBotChild> &children = entry->children;
    check.StartProgress(static_cast<int>(children.size()));
    const QString folder = CurrentFolder();
    TCheckedFiles files(folder, QStringLiteral("bot"), flow.verifyEveryFile,
                        [&check] { check.Pump().Pump(); });
    for (int index = 0; index < static_cast<int>(children.size()); ++index) {
        const TBotChild &child = children[static_cast<std::size_t>(index)];
        if (child.kind == TBotChild::News) {
            flow.view.ShowNews(NormalizeNewsBreaks(child.NewsText()));
        } else if (child.kind == TBotChild::File) {
            const auto localPath = BotFileLocalPath(child.file, folder);
            const auto supplementDiffers = [&] { return SupplementDiffers(flow, langId, files); };
            if (localPath && BotFileDiffers(*localPath, child.file, supplementDiffers, files))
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

bool DownloadBotProduct(const TFlow &flow, TDownloadJobList &jobs, const TCheckResult &checked,
                        const QString &langId)
{
    TDownloadRun download(flow.view, jobs, flow.transfer, checked);
    const auto text = FetchTrustedManifest(flow, flow.hosts.bot, BotManifestPath, TManifestKind::Bot);
    if (!text)
        return false;
    const TBotManifest manifest = ReadBotManifest(*text);
    const TBotProduct *entry = FindProductEntry(manifest, BotProductKey);
    if (!entry)
        return false;
    const QString folder = CurrentFolder();
    QStringList namedByManifest;
    for (const TBotChild &child : entry->children) {
        if (child.kind != TBotChild::File)
            continue;
        const auto localPath = BotFileLocalPath(child.file, folder);
        if (localPath)
            namedByManifest << *localPath;
        if (!localPath || !download.IsTicked(ListName(*localPath)))
            continue;
        // The main program file comes from the supplement's edition for the
        // language, not from the bot's own folder.
        if (IsMainProgramFileName(ListName(*localPath)))
            QueueBotSupplement(flow, download, langId);
        else
            download.QueueFile(flow.hosts.bot, child.file,
                               BotUpdateFolder + QLatin1Char('/') + child.file.Url(), *localPath);
    }
    return download.RunBatch(namedByManifest, QStringLiteral("bot"));
}

} // namespace varnix
