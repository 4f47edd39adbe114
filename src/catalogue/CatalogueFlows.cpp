#include "catalogue/CatalogueFlows.h"

#include "catalogue/ProductList.h"
#include "language/UiLanguages.h"
#include "manifest/BotManifests.h"
#include "manifest/CatalogueManifest.h"
#include "manifest/ManifestPaths.h"
#include "manifest/ManifestXml.h"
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
bool AddBotProductEntry(const TFlow &flow)
{
    const auto text = FetchTrustedManifest(flow, flow.hosts.bot, BotManifestPath, TManifestKind::Bot);
    if (!text)
        return false;
    const pugi::xml_document manifest = ParseManifest(*text);
    if (const pugi::xml_node entry = FindProductEntry(manifest, BotProductKey))
        flow.view.AddProduct(RequiredAttribute(entry.child("PName"), "Value"), BotProductTag);
    return true;
}

// Every product's files, of every language: they share the program folder.
QStringList CatalogueLocalPaths(const pugi::xml_document &manifest, const QString &folder)
{
    QStringList paths;
    for (const pugi::xml_node product : ProductsElement(manifest).children())
        for (const pugi::xml_node entry : ChildElements(product))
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
    const pugi::xml_document manifest = ParseManifest(*text);
    for (const pugi::xml_node product : ProductsElement(manifest).children())
        if (IsProductOfLanguage(product, langId))
            flow.view.AddProduct(RequiredAttribute(product, "name"), CatalogueProductTag);
}
} // namespace

void LoadProductList(const TFlow &flow, const QString &langId)
{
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
        flow.view.ShowMessage(
            {QCoreApplication::applicationName(), QStringLiteral("GetProductNames: ") + ErrorMessage(error)});
    }
}

bool CatalogueListsProduct(const TFlow &flow, const QString &langId, const QString &productName)
{
    const auto text =
        FetchTrustedManifest(flow, flow.hosts.catalogue, CatalogueManifestPath, TManifestKind::Catalogue);
    return text && !ApplicableProducts(ParseManifest(*text), langId, productName).empty();
}

bool CheckCatalogueProduct(const TFlow &flow, const TSettingsAccess &settings, const QString &langId,
                           const QString &productName)
{
    TCheckRun check(flow.view);
    const auto text =
        FetchTrustedManifest(flow, flow.hosts.catalogue, CatalogueManifestPath, TManifestKind::Catalogue);
    if (!text)
        return false;
    QStringList ignored;
    settings().FilesToIgnore(langId, productName, ignored);
    check.SetIgnoredNames(ignored);
    const pugi::xml_document manifest = ParseManifest(*text);
    const QString folder = CurrentFolder();
    TCheckedFiles localFiles(folder, QStringLiteral("catalogue"), flow.verifyEveryFile,
                             [&check] { check.Pump().Pump(); });
    for (const pugi::xml_node product : ApplicableProducts(manifest, langId, productName)) {
        const auto files = ChildElements(product);
        check.StartProgress(static_cast<int>(files.size()));
        flow.view.ShowNews(InformationText(product));
        for (int index = 0; index < static_cast<int>(files.size()); ++index) {
            const pugi::xml_node file = files[static_cast<std::size_t>(index)];
            const auto localPath = CatalogueFileLocalPath(file, folder);
            if (localPath && LocalCopyDiffers(*localPath, file, "hash", localFiles))
                check.AddFileRow(ListName(*localPath));
            check.ShowProgress(index);
        }
    }
    localFiles.DropUnnamed([&] { return CatalogueLocalPaths(manifest, folder); });
    return check.ShowOutcome();
}

bool DownloadCatalogueProduct(const TFlow &flow, TDownloadJobList &jobs, const QString &langId,
                              const QString &productName)
{
    TDownloadRun download(flow.view, jobs, flow.transfer);
    const auto text =
        FetchTrustedManifest(flow, flow.hosts.catalogue, CatalogueManifestPath, TManifestKind::Catalogue);
    if (!text)
        return false;
    const pugi::xml_document manifest = ParseManifest(*text);
    const QString folder = CurrentFolder();
    const QStringList namedByManifest = CatalogueLocalPaths(manifest, folder);
    for (const pugi::xml_node product : ApplicableProducts(manifest, langId, productName)) {
        for (const pugi::xml_node entry : ChildElements(product)) {
            const auto localPath = CatalogueFileLocalPath(entry, folder);
            if (localPath && download.IsRowTicked(ListName(*localPath)))
                download.QueueFile(flow.hosts.catalogue, RequiredAttribute(entry, "url"), *localPath,
                                   EntryHashes(entry, "hash"), EntryChunks(entry));
        }
    }
    return download.RunBatch(namedByManifest, QStringLiteral("catalogue"));
}

} // namespace varnix
