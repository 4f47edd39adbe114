/*
 * Fills the product list, and checks or downloads one catalogue product. Each task starts by
 * fetching the manifest it needs and ends early when there is none. The check compares the files
 * of the applicable products with their local copies and adds a row for each that differs; the
 * download takes the check's result, walks the same products again and queues the files still
 * ticked.
 */
#include "catalogue/CatalogueFlows.h"

#include "catalogue/ProductList.h"
#include "language/UiLanguages.h"
#include "manifest/BotManifests.h"
#include "manifest/CatalogueManifest.h"
#include "manifest/ManifestPaths.h"
#include "manifest/ProductRuns.h"
#include "manifest/ServerDocuments.h"
#include "manifest/TrustedManifests.h"
#include "platform/TError.h"
#include "settings/LocalSettingsUnit.h"
#include "transfer/DocumentFetch.h"
#include "transfer/Flow.h"
#include "transfer/FlowView.h"
#include "verified/CheckedFiles.h"

#include <QCoreApplication>

namespace varnix {

namespace {
// False means only that no manifest came. A manifest without the bot's entry still gives true, so
// the catalogue's products are listed all the same.
bool AddBotProductEntry(const TFlow &flow)
{
    const auto text = FetchTrustedManifest(flow, flow.hosts.bot, BotManifestPath, TManifestKind::Bot);
    if (!text)
        return false;
    const TBotManifest manifest = ReadBotManifest(*text);
    if (const TBotProduct *entry = FindProductEntry(manifest, BotProductKey))
        flow.view.AddProduct(*entry->key, BotProductTag);
    return true;
}

// Every product's files, of every language: they share the program folder.
QStringList CatalogueLocalPaths(const TCatalogueManifest &manifest, const QString &folder)
{
    // Entries without a usable local path are left out, and a path that several products name
    // appears more than once.
    QStringList paths;
    for (const TCatalogueProduct &product : manifest.Products())
        for (const TFileEntry &entry : product.files)
            if (const auto localPath = CatalogueFileLocalPath(entry, folder))
                paths << *localPath;
    return paths;
}

void AddCatalogueProductEntries(const TFlow &flow, const QString &langId)
{
    const auto text =
        FetchTrustedManifest(flow, flow.hosts.catalogue, CatalogueManifestPath, TManifestKind::Catalogue);
    if (!text)
        return;
    const std::shared_ptr<const TCatalogueManifest> manifest = ReadCatalogue(flow, *text);
    for (const TCatalogueProduct &product : manifest->Products())
        if (IsProductOfLanguage(product, langId))
            flow.view.AddProduct(product.Name(), CatalogueProductTag);
}
} // namespace

void LoadProductList(const TFlow &flow, const QString &langId)
{
    // The old products and rows go before anything is fetched, so a failed fetch leaves no
    // products from an earlier language behind.
    flow.view.ClearProducts();
    flow.view.ClearRows();
    flow.view.SetProgress(0);
    flow.view.ShowStatus(Localize(QStringLiteral("Status: updating list of products")));
    flow.view.HandleMessages();
    try {
        // Without the bot's manifest no product is offered at all.
        if (AddBotProductEntry(flow))
            AddCatalogueProductEntries(flow, langId);
    } catch (const std::exception &error) {
        // Products added before the exception stay in the list: when the catalogue cannot be read,
        // the bot is still offered.
        flow.view.ShowMessage(
            {QCoreApplication::applicationName(), QStringLiteral("GetProductNames: ") + ErrorMessage(error)});
    }
}

bool CatalogueListsProduct(const TFlow &flow, const QString &langId, const QString &productName)
{
    const auto text =
        FetchTrustedManifest(flow, flow.hosts.catalogue, CatalogueManifestPath, TManifestKind::Catalogue);
    // The test of text comes first, so a failed fetch answers false and is never dereferenced. The
    // manifest returned by ReadCatalogue is held until the whole expression is done.
    return text && !ApplicableProducts(*ReadCatalogue(flow, *text), langId, productName).empty();
}

TCheckResult CheckCatalogueProduct(const TFlow &flow, const TSettingsAccess &settings, const QString &langId,
                                   const QString &productName)
{
    TCheckRun check(flow.view);
    const auto text =
        FetchTrustedManifest(flow, flow.hosts.catalogue, CatalogueManifestPath, TManifestKind::Catalogue);
    if (!text)
        return {};
    QStringList ignored;
    settings().FilesToIgnore(langId, productName, ignored);
    check.SetIgnoredNames(ignored);
    // This pointer keeps the manifest alive for the reference below and for the product pointers
    // the loop works with.
    const std::shared_ptr<const TCatalogueManifest> read = ReadCatalogue(flow, *text);
    const TCatalogueManifest &manifest = *read;
    const QString folder = CurrentFolder();
    // The callback holds check by reference, so check has to be declared earlier and thus outlive
    // localFiles.
    TCheckedFiles localFiles(folder, QStringLiteral("catalogue"), flow.verifyEveryFile,
                             [&check] { check.Pump().Pump(); });
    for (const TCatalogueProduct *product : ApplicableProducts(manifest, langId, productName)) {
        const std::vector<TFileEntry> &files = product->files;
        // Progress starts again for each applicable product and counts that product's own files.
        check.StartProgress(static_cast<int>(files.size()));
        flow.view.ShowNews(InformationText(*product));
        for (int index = 0; index < static_cast<int>(files.size()); ++index) {
            const TFileEntry &file = files[static_cast<std::size_t>(index)];
            const auto localPath = CatalogueFileLocalPath(file, folder);
            // An entry without a usable local path gets no row, but the progress below still
            // counts it.
            if (localPath && LocalCopyDiffers(*localPath, file, localFiles))
                check.AddFileRow(ListName(*localPath));
            check.ShowProgress(index);
        }
    }
    // Hands over the paths of the whole catalogue, not just of the product checked here. Other
    // products keep their files in the same folder, and theirs must still count as named.
    localFiles.DropUnnamed([&] { return CatalogueLocalPaths(manifest, folder); });
    return check.ShowOutcome();
}

bool DownloadCatalogueProduct(const TFlow &flow, TDownloadJobList &jobs, const TCheckResult &checked,
                              const QString &langId, const QString &productName)
{
    TDownloadRun download(flow.view, jobs, flow.transfer, checked);
    const auto text =
        FetchTrustedManifest(flow, flow.hosts.catalogue, CatalogueManifestPath, TManifestKind::Catalogue);
    if (!text)
        return false;
    const std::shared_ptr<const TCatalogueManifest> read = ReadCatalogue(flow, *text);
    const TCatalogueManifest &manifest = *read;
    const QString folder = CurrentFolder();
    // Covers all products and languages, although only ticked files of the applicable ones are
    // queued below.
    const QStringList namedByManifest = CatalogueLocalPaths(manifest, folder);
    for (const TCatalogueProduct *product : ApplicableProducts(manifest, langId, productName)) {
        for (const TFileEntry &entry : product->files) {
            const auto localPath = CatalogueFileLocalPath(entry, folder);
            // Ticks are found by ListName, the name under which the check added its rows, so both
            // places must form it alike.
            if (localPath && download.IsTicked(ListName(*localPath)))
                download.QueueFile(flow.hosts.catalogue, entry, entry.Url(), *localPath);
        }
    }
    // Also reached with an empty queue when nothing is ticked. The word "catalogue" is the one the
    // check gives to its TCheckedFiles, so the two must change together.
    return download.RunBatch(namedByManifest, QStringLiteral("catalogue"));
}

} // namespace varnix
