/*
 * Finds out whether the bot's product has an update for a language. CheckBotProduct fetches the
 * bot's manifest, walks its elements in order, shows the news and lists files whose local copy
 * differs. The main program file takes another path: CheckBotSupplement fetches a second document
 * from the catalogue server and compares the edition for the language. A document that cannot be
 * fetched counts as no update.
 */
#include "window/frmMain.h"
#include "bot/BotManifests.h"
#include "bot/News.h"
#include "catalogue/CheckPump.h"
#include "catalogue/ManifestPaths.h"
#include "catalogue/ManifestXml.h"
#include "catalogue/ServerDocuments.h"
#include "settings/LocalSettingsUnit.h"
#include "ui_frmMain.h"

#include <QScopeGuard>

namespace varnix {

namespace {
// Whether a file entry of the bot's product is listed. The main program
// file is judged by the supplement's edition for the language, not by the
// entry's own hash.
template <typename SupplementCheck>
bool BotFileDiffers(const QString &localPath, pugi::xml_node fileEntry, SupplementCheck &&supplementDiffers,
                    TCheckPump &pump)
{
    // The supplement check comes in as a callable, so its document is fetched only when the main
    // program's entry is reached.
    switch (BotCheckRole(localPath)) {
    case TBotCheckRole::Skipped:
        return false;
    case TBotCheckRole::MainProgram:
        return supplementDiffers();
    case TBotCheckRole::Ordinary:
        break;
    }
    return LocalCopyDiffers(localPath, fileEntry, "Hash", [&pump] { pump.Pump(); });
}
} // namespace

bool TmainForm::CheckBotProduct(const QString &langId, const QString &productName)
{
    bool updateAvailable = false;
    SetCommandsEnabled(false);
    // Captured by reference, so EndCheck gets the value at the moment of leaving: false after an
    // early return, the result otherwise. It also runs when an exception leaves the function.
    const auto endCheck = qScopeGuard([&] { EndCheck(updateAvailable); });
    BeginCheck();

    QString text;
    if (!FetchManifest(FServices.hosts.bot, BotManifestPath, text))
        return false;
    QStringList ignored;
    Config().FilesToIgnore(langId, productName, ignored);
    // The news sits in an attribute, where an XML parser turns plain tabs into spaces; they have
    // to be escaped before parsing.
    const pugi::xml_document manifest = ParseManifest(EscapeNewsTabs(text));
    const pugi::xml_node entry = FindProductEntry(manifest, BotProductKey);
    if (!entry) {
        // The bot is no longer published: there is nothing to update.
        ShowCheckOutcome(false);
        return false;
    }

    const auto children = ChildElements(entry);
    // The range counts all children, news included, because the progress below uses the child's
    // index: with news at 0 and files at 1 to 4, it shows 1 to 4 of 5.
    StartCheckProgress(static_cast<int>(children.size()));
    TCheckPump pump;
    const QString folder = CurrentFolder();
    for (int index = 0; index < static_cast<int>(children.size()); ++index) {
        const pugi::xml_node child = children[static_cast<std::size_t>(index)];
        if (IsNewsElement(child)) {
            ShowNews(NormalizeNewsBreaks(RequiredAttribute(child, "Value")));
        } else if (IsFileEntry(child)) {
            const auto localPath = BotFileLocalPath(child, folder);
            const auto supplementDiffers = [&] { return CheckBotSupplement(langId); };
            // An entry without a local path is passed over before the path is used. AddFileRow
            // decides whether a differing file counts, and `|=` still calls it after an update has
            // been found, so later files get their rows too.
            if (localPath && BotFileDiffers(*localPath, child, supplementDiffers, pump))
                updateAvailable |= AddFileRow(ListName(*localPath), ignored);
            ShowCheckProgress(index, pump);
        }
    }
    ShowCheckOutcome(updateAvailable);
    return updateAvailable;
}

bool TmainForm::CheckBotSupplement(const QString &langId)
{
    QString text;
    if (FetchDocument(FServices.hosts.catalogue, BotSupplementPath, QString(), text) <= 0)
        return false;
    const pugi::xml_document supplement = ParseManifest(EscapeNewsTabs(text));
    const pugi::xml_node edition = FindSupplementEdition(supplement, langId);
    // Without an edition for the language there is nothing to compare, and the main program file
    // is not listed.
    if (!edition)
        return false;
    const auto localPath = EditionLocalPath(edition);
    if (!localPath)
        return false;
    TCheckPump pump;
    return EditionDiffers(edition, *localPath, [&pump] { pump.Pump(); });
}

} // namespace varnix
