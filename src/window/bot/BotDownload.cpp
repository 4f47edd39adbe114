/*
 * Downloads the bot's files whose rows are ticked. DownloadBotProduct fetches the manifest anew,
 * finds each entry's row by its list name, queues the ticked files and runs them as one batch.
 * QueueBotSupplement queues the main program file from the catalogue server instead.
 */
#include "window/frmMain.h"
#include "bot/BotManifests.h"
#include "catalogue/ManifestPaths.h"
#include "catalogue/ManifestXml.h"
#include "catalogue/ServerDocuments.h"

#include <QScopeGuard>

namespace varnix {

bool TmainForm::DownloadBotProduct(const QString &langId, const QString &)
{
    BeginDownload();
    // Runs on every way out, early returns and exceptions included, so the commands come back in
    // each case.
    const auto enableCommands = qScopeGuard([this] { SetCommandsEnabled(true); });

    QString text;
    if (!FetchManifest(FServices.hosts.bot, BotManifestPath, text))
        return false;
    // The news is not read here, so its tabs need no escaping.
    const pugi::xml_document manifest = ParseManifest(text);
    const pugi::xml_node entry = FindProductEntry(manifest, BotProductKey);
    if (!entry)
        return false;
    for (const pugi::xml_node child : ChildElements(entry)) {
        if (!IsFileEntry(child))
            continue;
        const auto localPath = BotFileLocalPath(child);
        // The path is tested first, since the row's name is derived from it.
        if (!localPath || !IsRowTicked(ListName(*localPath)))
            continue;
        // The main program file comes from the supplement's edition for the
        // language, not from the bot's own folder.
        if (IsMainProgramFileName(ListName(*localPath)))
            QueueBotSupplement(langId);
        else
            QueueFileDownload(FServices.hosts.bot,
                              BotUpdateFolder + QLatin1Char('/') + RequiredAttribute(child, "UrlName"), *localPath);
    }
    // Reached only after the whole loop, so files from both servers share one batch.
    return RunDownloadBatch();
}

void TmainForm::QueueBotSupplement(const QString &langId)
{
    QString text;
    // Returning here queues nothing for the main program file; the caller goes on with the other
    // files.
    if (FetchDocument(FServices.hosts.catalogue, BotSupplementPath, QString(), text) <= 0)
        return;
    const pugi::xml_document supplement = ParseManifest(EscapeNewsTabs(text));
    const pugi::xml_node edition = FindSupplementEdition(supplement, langId);
    if (!edition)
        return;
    if (const auto localPath = EditionLocalPath(edition))
        QueueFileDownload(FServices.hosts.catalogue, RequiredAttribute(edition, "url"), *localPath);
}

} // namespace varnix
