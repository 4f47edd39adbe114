/*
 * Downloads the catalogue files whose rows are ticked in the file list. The manifest is fetched
 * again and each entry is matched to a row by its list name, so the rows of an earlier check must
 * still be there. Matches are queued first and then run as one batch.
 */
#include "window/frmMain.h"
#include "catalogue/CatalogueManifest.h"
#include "catalogue/ManifestPaths.h"
#include "catalogue/ManifestXml.h"
#include "catalogue/ServerDocuments.h"

#include <QScopeGuard>

namespace varnix {

bool TmainForm::DownloadCatalogueProduct(const QString &langId, const QString &productName)
{
    BeginDownload();
    // Also covers the exception that QueueFileDownload throws for a path outside the program
    // folder.
    const auto enableCommands = qScopeGuard([this] { SetCommandsEnabled(true); });

    QString text;
    if (!FetchManifest(FServices.hosts.catalogue, CatalogueManifestPath, text))
        return false;
    const pugi::xml_document manifest = ParseManifest(text);
    for (const pugi::xml_node product : ApplicableProducts(manifest, langId, productName)) {
        for (const pugi::xml_node entry : ChildElements(product)) {
            const auto localPath = CatalogueFileLocalPath(entry);
            if (localPath && IsRowTicked(ListName(*localPath)))
                QueueFileDownload(FServices.hosts.catalogue, RequiredAttribute(entry, "url"), *localPath);
        }
    }
    return RunDownloadBatch();
}

} // namespace varnix
