/*
 * Fills the product selector, keeps its placeholder and the panel's texts in the interface
 * language, and passes catalogue checks and downloads on to the flows. A loaded list has nothing
 * selected, so OfferProducts follows it to add the placeholder and select it. The check leaves its
 * result in FChecked, from which the download works.
 */
#include "catalogue/CatalogueFlows.h"
#include "catalogue/ProductList.h"
#include "language/UiLanguages.h"
#include "settings/LocalSettingsUnit.h"
#include "ui_frmMain.h"
#include "window/catalogue/ProductPanel.h"

#include <QScopeGuard>

namespace varnix {

void TProductPanel::LoadProductList(const QString &langId)
{
    // Whoever asked for the list chooses what is selected in it.
    const auto noSelection = qScopeGuard([this] { ui.cbSelectProduct->setCurrentIndex(-1); });
    varnix::LoadProductList(Flow(), langId);
}

void TProductPanel::AddPlaceholderEntry()
{
    ui.cbSelectProduct->insertItem(0, Localize(QStringLiteral("Select product / script")), PlaceholderTag);
}

void TProductPanel::OfferProducts()
{
    AddPlaceholderEntry();
    ui.lblStatus->setText(Localize(QStringLiteral("Status: select product / script")));
    // Needed because LoadProductList leaves the index at -1.
    ui.cbSelectProduct->setCurrentIndex(0);
}

void TProductPanel::ShowProductListComing()
{
    AddPlaceholderEntry();
    ui.cbSelectProduct->setCurrentIndex(0);
    ui.lblStatus->setText(Localize(QStringLiteral("Status: updating list of products")));
}

void TProductPanel::ApplyLanguage()
{
    ui.btnCheck->setText(Localize(QStringLiteral("Check")));
    ui.btnLoad->setText(Localize(QStringLiteral("Download")));
    // Only the placeholder is a text of ours; other entries are product names.
    QComboBox *selector = ui.cbSelectProduct;
    // The placeholder is recognised by its tag, since its text may still be in the previous
    // language. The count is tested first because an empty list has no entry 0.
    if (selector->count() > 0 && selector->itemData(0, ProductTagRole).toInt() == PlaceholderTag)
        selector->setItemText(0, Localize(QStringLiteral("Select product / script")));
    ui.lblStatus->setText(Localize(QStringLiteral("Status: select product / script")));
}

bool TProductPanel::CheckCatalogueProduct(const QString &langId, const QString &productName)
{
    // Replaces the earlier result as a whole, so files and ticks of another product do not carry
    // over.
    FChecked = varnix::CheckCatalogueProduct(Flow(), FConfig, langId, productName);
    return FChecked.UpdateAvailable();
}

bool TProductPanel::DownloadCatalogueProduct(const QString &langId, const QString &productName)
{
    return varnix::DownloadCatalogueProduct(Flow(), DownloadJobs, FChecked, langId, productName);
}

} // namespace varnix
