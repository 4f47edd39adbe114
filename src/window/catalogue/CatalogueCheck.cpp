/*
 * Compares the local copies of a catalogue product's files with the manifest and lists those that
 * differ. The manifest is fetched and parsed first, then the files of each applicable product are
 * walked in order. The result is true once a ticked row has been added, and it also decides
 * whether the Download button is enabled at the end.
 */
#include "window/frmMain.h"
#include "catalogue/CatalogueManifest.h"
#include "catalogue/CheckPump.h"
#include "catalogue/ManifestPaths.h"
#include "catalogue/ManifestXml.h"
#include "catalogue/ServerDocuments.h"
#include "settings/LocalSettingsUnit.h"
#include "ui_frmMain.h"

#include <QScopeGuard>

namespace varnix {

bool TmainForm::CheckCatalogueProduct(const QString &langId, const QString &productName)
{
    bool updateAvailable = false;
    SetCommandsEnabled(false);
    // Captures updateAvailable by reference, so its value at scope exit counts, also after a
    // failed fetch or an exception.
    const auto endCheck = qScopeGuard([&] { EndCheck(updateAvailable); });
    BeginCheck();

    QString text;
    if (!FetchManifest(FServices.hosts.catalogue, CatalogueManifestPath, text))
        return false;
    QStringList ignored;
    Config().FilesToIgnore(langId, productName, ignored);
    const pugi::xml_document manifest = ParseManifest(text);
    TCheckPump pump;
    const QString folder = CurrentFolder();
    for (const pugi::xml_node product : ApplicableProducts(manifest, langId, productName)) {
        const auto files = ChildElements(product);
        StartCheckProgress(static_cast<int>(files.size()));
        ShowNews(InformationText(product));
        for (int index = 0; index < static_cast<int>(files.size()); ++index) {
            const pugi::xml_node file = files[static_cast<std::size_t>(index)];
            const auto localPath = CatalogueFileLocalPath(file, folder);
            if (localPath && LocalCopyDiffers(*localPath, file, "hash", [&pump] { pump.Pump(); }))
                updateAvailable |= AddFileRow(ListName(*localPath), ignored);
            ShowCheckProgress(index, pump);
        }
    }
    ShowCheckOutcome(updateAvailable);
    return updateAvailable;
}

} // namespace varnix
