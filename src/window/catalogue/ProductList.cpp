/*
 * Rebuilds the product selector from two server manifests: the bot's entry first, then the
 * catalogue products of the language. The catalogue is asked only when the bot's manifest has
 * arrived. Each entry carries a tag as item data, by which later commands tell the kinds apart.
 * Standard exceptions from either step end in a message box, and the selector is left with nothing
 * selected.
 */
#include "catalogue/ProductList.h"

#include "window/frmMain.h"
#include "bot/BotManifests.h"
#include "catalogue/CatalogueManifest.h"
#include "catalogue/ManifestXml.h"
#include "catalogue/ServerDocuments.h"
#include "language/UiLanguages.h"
#include "platform/TError.h"
#include "transfer/PollPause.h"
#include "ui_frmMain.h"

#include <QApplication>
#include <QScopeGuard>

namespace varnix {

void TmainForm::LoadProductList(const QString &langId)
{
    ui->cbSelectProduct->clear();
    ui->memFiles->clear();
    ui->ProgressBar1->setValue(0);
    ui->lblStatus->setText(Localize(QStringLiteral("Status: updating list of products")));
    ProcessMessages();
    // Whoever asked for the list chooses what is selected in it.
    const auto noSelection = qScopeGuard([this] { ui->cbSelectProduct->setCurrentIndex(-1); });
    try {
        // Without the bot's manifest no product is offered at all.
        if (AddBotProductEntry())
            AddCatalogueProductEntries(langId);
    } catch (const std::exception &error) {
        // Entries added before the exception stay in the selector.
        FServices.boxes->Show({this, QApplication::applicationName(),
                               QStringLiteral("GetProductNames: ") + ErrorMessage(error), QMessageBox::NoIcon});
    }
}

// True means that the manifest arrived, not that an entry was added: without the bot's entry in
// it, the catalogue products are still loaded.
bool TmainForm::AddBotProductEntry()
{
    QString text;
    if (!FetchManifest(FServices.hosts.bot, BotManifestPath, text))
        return false;
    const pugi::xml_document manifest = ParseManifest(text);
    if (const pugi::xml_node entry = FindProductEntry(manifest, BotProductKey))
        ui->cbSelectProduct->addItem(RequiredAttribute(entry.child("PName"), "Value"), BotProductTag);
    return true;
}

void TmainForm::AddCatalogueProductEntries(const QString &langId)
{
    QString text;
    // FetchManifest has already put the failure in the status line; what the bot step added stays
    // on offer.
    if (!FetchManifest(FServices.hosts.catalogue, CatalogueManifestPath, text))
        return;
    const pugi::xml_document manifest = ParseManifest(text);
    for (const pugi::xml_node product : ProductsElement(manifest).children())
        if (IsProductOfLanguage(product, langId))
            ui->cbSelectProduct->addItem(RequiredAttribute(product, "name"), CatalogueProductTag);
}

void TmainForm::AddPlaceholderEntry()
{
    ui->cbSelectProduct->insertItem(0, Localize(QStringLiteral("Select product / script")), PlaceholderTag);
}

} // namespace varnix
