#include "catalogue/CatalogueFlows.h"
#include "catalogue/ProductList.h"
#include "language/UiLanguages.h"
#include "settings/LocalSettingsUnit.h"
#include "ui_frmMain.h"
#include "window/frmMain.h"

#include <QScopeGuard>

namespace varnix {

void TmainForm::LoadProductList(const QString &langId)
{
    // Whoever asked for the list chooses what is selected in it.
    const auto noSelection = qScopeGuard([this] { ui->cbSelectProduct->setCurrentIndex(-1); });
    varnix::LoadProductList(Flow(), langId);
}

void TmainForm::AddPlaceholderEntry()
{
    ui->cbSelectProduct->insertItem(0, Localize(QStringLiteral("Select product / script")), PlaceholderTag);
}

void TmainForm::OfferProducts()
{
    AddPlaceholderEntry();
    ui->lblStatus->setText(Localize(QStringLiteral("Status: select product / script")));
    ui->cbSelectProduct->setCurrentIndex(0);
}

void TmainForm::ShowProductListComing()
{
    AddPlaceholderEntry();
    ui->cbSelectProduct->setCurrentIndex(0);
    ui->lblStatus->setText(Localize(QStringLiteral("Status: updating list of products")));
}

bool TmainForm::CheckCatalogueProduct(const QString &langId, const QString &productName)
{
    FChecked = varnix::CheckCatalogueProduct(
        Flow(), [this]() -> TLocalSettings & { return Config(); }, langId, productName);
    return FChecked.UpdateAvailable();
}

bool TmainForm::DownloadCatalogueProduct(const QString &langId, const QString &productName)
{
    return varnix::DownloadCatalogueProduct(Flow(), DownloadJobs, FChecked, langId, productName);
}

} // namespace varnix
