#include "catalogue/ProductList.h"
#include "settings/LocalSettingsUnit.h"
#include "ui_frmMain.h"
#include "window/frmMain.h"

namespace varnix {

int TmainForm::SelectedProductTag() const { return ui->cbSelectProduct->currentData(ProductTagRole).toInt(); }

void TmainForm::ConnectProductCommands()
{
    // Queued, so that the check runs after the drop-down list has closed.
    connect(
        ui->cbSelectProduct, &TProductSelector::CloseUp, this,
        [this] { Guarded([this] { cbSelectProductCloseUp(); }); }, Qt::QueuedConnection);
    connect(ui->btnCheck, &QPushButton::clicked, this, [this] { Guarded([this] { btnCheckClick(); }); });
    connect(ui->btnLoad, &QPushButton::clicked, this, [this] { Guarded([this] { btnLoadClick(); }); });
    connect(ui->memFiles, &QListWidget::itemChanged, this,
            [this](QListWidgetItem *row) { Guarded([this, row] { memFilesClickCheck(*row); }); });
}

void TmainForm::cbSelectProductCloseUp()
{
    if (ui->cbSelectProduct->currentIndex() < 0 || SelectedProductTag() == PlaceholderTag)
        return;
    ClearFocus();
    DownloadJobs.clear();
    for (int index = ui->cbSelectProduct->count() - 1; index >= 0; --index)
        if (ui->cbSelectProduct->itemData(index, ProductTagRole).toInt() == PlaceholderTag)
            ui->cbSelectProduct->removeItem(index);
    FFirst = false;
    ui->btnCheck->setEnabled(true);
    CheckSelectedProduct();
    ClearFocus();
}

void TmainForm::btnCheckClick() { CheckSelectedProduct(); }

void TmainForm::btnLoadClick()
{
    const QString product = ui->cbSelectProduct->currentText();
    if (SelectedProductTag() == BotProductTag) {
        DownloadBotProduct(LangId, product);
        CheckBotProduct(LangId, product);
    } else {
        DownloadCatalogueProduct(LangId, product);
        CheckCatalogueProduct(LangId, product);
    }
}

void TmainForm::memFilesClickCheck(const QListWidgetItem &row)
{
    const QString product = ui->cbSelectProduct->currentText();
    FChecked.SetTicked(ui->memFiles->row(&row), row.checkState() == Qt::Checked);
    if (row.checkState() == Qt::Checked)
        Config().DeleteFileIgnore(LangId, product, row.text());
    else
        Config().AddFileIgnore(LangId, product, row.text());
}

void TmainForm::CheckSelectedProduct()
{
    const QString product = ui->cbSelectProduct->currentText();
    if (SelectedProductTag() == BotProductTag)
        CheckBotProduct(LangId, product);
    else
        CheckCatalogueProduct(LangId, product);
}

void TmainForm::ClearFocus()
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

} // namespace varnix
