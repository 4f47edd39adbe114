#pragma once
#include "manifest/CheckResult.h"
#include "settings/SettingsAccess.h"
#include "transfer/DocumentFetch.h"
#include "transfer/DownloadJobs.h"
#include "transfer/Flow.h"
#include "window/CommandGuard.h"
#include "window/WindowFlowView.h"
#include "window/tray/TrayResidence.h"

#include <QImage>
#include <QObject>

#include <memory>

class QListWidgetItem;

namespace varnix {

// The product selector, the file list and the Check and Download buttons:
// each command runs the widget-free flow on the user-interface thread, and
// the flow reports through the window flow view. Keeps what the last check
// listed, with the person's ticks, for the download.
class TProductPanel : public QObject, public TTrayCheck {
public:
    TProductPanel(QWidget &window, Ui::TmainForm &controls, const TAppServices &services, TCommandGuard guard,
                  TTrayResidence &tray, TSettingsAccess config, const QString &langId);

    // What the flows work with.
    TFlow Flow();
    TWindowFlowView &View() { return FView; }
    // The window may close only when no transfer runs: it would leave
    // partial files behind.
    bool TransferRuns() const;

    // Fills the product selector: the bot's entry, then the catalogue's
    // products of the language. Its own errors end in a message box.
    void LoadProductList(const QString &langId);
    // The placeholder, selected, and the status that asks for a choice.
    void OfferProducts();
    // The placeholder, selected, while the list is on its way.
    void ShowProductListComing();
    void ApplyLanguage();

    // Product checks: list the files whose local copies are missing or
    // differ, ticked unless excluded; true when a ticked file is listed.
    bool CheckBotProduct(const QString &langId, const QString &productName);
    bool CheckCatalogueProduct(const QString &langId, const QString &productName);
    // Whether the local copy of the bot's main program file differs from
    // the supplement's edition for the language.
    bool CheckBotSupplement(const QString &langId);

    // Product downloads: fetch the manifest again and download every file
    // the last check listed and the person left ticked; true when no file
    // failed.
    bool DownloadBotProduct(const QString &langId, const QString &productName);
    bool DownloadCatalogueProduct(const QString &langId, const QString &productName);

    // Document mode (empty Destination): Text := the decoded document and
    // the result is its length. File mode: the file is downloaded into
    // place and the result is its size. 0 means failure.
    int FetchDocument(const QString &Host, const QString &Path, const QString &Destination, QString &Text);
    // Download batch: the queued jobs, run up to 30 at a time.
    // RunDownloadBatch is true when no file failed.
    void QueueDownload(const QString &Host, const QString &Url, const QString &Destination);
    bool RunDownloadBatch();
    TDownloadJobList DownloadJobs;

    // Draws entry Index of the product selector, or its closed field.
    void cbSelectProductDrawItem(QPainter &canvas, int Index, const QRect &Rect, bool selected);

    bool Busy() const override;
    std::optional<bool> CheckBot() override;
    QString Status() const override;

private:
    void Connect();
    int SelectedProductTag() const;
    void AddPlaceholderEntry();
    void cbSelectProductCloseUp();
    void btnCheckClick();
    void btnLoadClick();
    void memFilesClickCheck(const QListWidgetItem &row);
    void CheckSelectedProduct();
    void ClearFocus();

    QWidget &FWindow;
    Ui::TmainForm &ui;
    const TAppServices &FServices;
    const TCommandGuard FGuard;
    const TSettingsAccess FConfig;
    const QString &FLangId;
    const TTransferSettings FTransfer;
    TWindowFlowView FView;
    TDocumentFetch FFetch{FView, FTransfer};
    // What the last check listed, with the person's ticks.
    TCheckResult FChecked;
    std::unique_ptr<QImage> FRevivivuzuLogo;
};

} // namespace varnix
