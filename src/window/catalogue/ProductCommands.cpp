/*
 * Wires the product panel's controls to its commands. Choosing a product or pressing Check runs a
 * check; pressing Download runs the download and then a check. The tag of the selected entry picks
 * the bot or the catalogue flow. The handlers run through FGuard, and ticking a row updates both
 * the last check result and the stored exclusions.
 */
#include "catalogue/ProductList.h"
#include "manifest/BotManifests.h"
#include "settings/LocalSettingsUnit.h"
#include "ui_frmMain.h"
#include "window/AppServices.h"
#include "window/catalogue/ProductPanel.h"
#include "window/transfer/FileRowDrawing.h"

namespace varnix {

// The window, controls, services and langId are kept by reference and must outlive the panel; a
// language changed by the caller is seen at the next command. FView is built before FChecked, so
// the callback that empties FChecked must not run during construction.
TProductPanel::TProductPanel(QWidget &window, Ui::TmainForm &controls, const TAppServices &services,
                             TCommandGuard guard, TTrayResidence &tray, TSettingsAccess config,
                             const QString &langId)
    : FWindow(window), ui(controls), FServices(services), FGuard(std::move(guard)),
      FConfig(std::move(config)), FLangId(langId), FTransfer(services.TransferSettings()),
      FView(window, controls, services, tray, [this] { FChecked = {}; })
{
    ui.cbSelectProduct->OnDrawItem = [this](QPainter &canvas, int index, const QRect &rect, bool selected) {
        cbSelectProductDrawItem(canvas, index, rect, selected);
    };
    ui.memFiles->setItemDelegate(new TFileRowDelegate(FView, ui.memFiles));
    Connect();
}

int TProductPanel::SelectedProductTag() const
{
    // With nothing selected the data is an invalid QVariant, which reads as 0, so a caller that
    // must tell this apart tests the index too.
    return ui.cbSelectProduct->currentData(ProductTagRole).toInt();
}

void TProductPanel::Connect()
{
    // Queued, so that the check runs after the drop-down list has closed.
    connect(
        ui.cbSelectProduct, &TProductSelector::CloseUp, this,
        [this] { FGuard([this] { cbSelectProductCloseUp(); }); }, Qt::QueuedConnection);
    connect(ui.btnCheck, &QPushButton::clicked, this, [this] { FGuard([this] { btnCheckClick(); }); });
    connect(ui.btnLoad, &QPushButton::clicked, this, [this] { FGuard([this] { btnLoadClick(); }); });
    // itemChanged also reports changes made by code, so setting a mark on a row already in the
    // list would be stored like a click.
    connect(ui.memFiles, &QListWidget::itemChanged, this,
            [this](QListWidgetItem *row) { FGuard([this, row] { memFilesClickCheck(*row); }); });
}

void TProductPanel::cbSelectProductCloseUp()
{
    if (ui.cbSelectProduct->currentIndex() < 0 || SelectedProductTag() == PlaceholderTag)
        return;
    ClearFocus();
    DownloadJobs.clear();
    // Runs from the end because a removal moves the later entries down. The chosen product stays
    // current: with the placeholder at 0 and the choice at 3, the choice ends up at 2.
    for (int index = ui.cbSelectProduct->count() - 1; index >= 0; --index)
        if (ui.cbSelectProduct->itemData(index, ProductTagRole).toInt() == PlaceholderTag)
            ui.cbSelectProduct->removeItem(index);
    ui.btnCheck->setEnabled(true);
    CheckSelectedProduct();
    ClearFocus();
}

void TProductPanel::btnCheckClick() { CheckSelectedProduct(); }

void TProductPanel::btnLoadClick()
{
    const QString product = ui.cbSelectProduct->currentText();
    if (SelectedProductTag() == BotProductTag) {
        DownloadBotProduct(FLangId, product);
        // Runs whatever the download returned, so files whose copies still differ are listed
        // again.
        CheckBotProduct(FLangId, product);
    } else {
        DownloadCatalogueProduct(FLangId, product);
        CheckCatalogueProduct(FLangId, product);
    }
}

void TProductPanel::memFilesClickCheck(const QListWidgetItem &row)
{
    const QString product = ui.cbSelectProduct->currentText();
    // The row number identifies the file in FChecked, so the rows must keep the order of the
    // checked files.
    FChecked.SetTicked(ui.memFiles->row(&row), row.checkState() == Qt::Checked);
    if (row.checkState() == Qt::Checked)
        FConfig().DeleteFileIgnore(FLangId, product, row.text());
    else
        FConfig().AddFileIgnore(FLangId, product, row.text());
}

void TProductPanel::CheckSelectedProduct()
{
    const QString product = ui.cbSelectProduct->currentText();
    if (SelectedProductTag() == BotProductTag)
        CheckBotProduct(FLangId, product);
    else
        CheckCatalogueProduct(FLangId, product);
}

void TProductPanel::ClearFocus()
{
    if (QWidget *focused = FWindow.focusWidget())
        focused->clearFocus();
}

bool TProductPanel::TransferRuns() const { return FView.Downloading() || FFetch.Busy(); }

bool TProductPanel::Busy() const { return TransferRuns() || !ui.cbSelectProduct->isEnabled(); }

// An empty result means that the bot's entry was not found even after loading the list again, so
// no check ran; otherwise the value is the check's answer.
std::optional<bool> TProductPanel::CheckBot()
{
    int entry = ui.cbSelectProduct->findText(BotProductKey, Qt::MatchFixedString);
    if (entry < 0) {
        LoadProductList(FLangId);
        entry = ui.cbSelectProduct->findText(BotProductKey, Qt::MatchFixedString);
    }
    if (entry < 0)
        return std::nullopt;
    // Setting the index does not emit CloseUp, so this starts no second check.
    ui.cbSelectProduct->setCurrentIndex(entry);
    return CheckBotProduct(FLangId, BotProductKey);
}

QString TProductPanel::Status() const { return ui.lblStatus->text(); }

} // namespace varnix
