#pragma once
#include "manifest/CheckResult.h"
#include "transfer/DocumentFetch.h"
#include "transfer/DownloadJobs.h"
#include "transfer/Flow.h"
#include "transfer/FlowView.h"
#include "window/AppServices.h"
#include "window/language/LanguageMenu.h"
#include "window/selfupdate/SelfUpdateOffer.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QListWidgetItem;
class QPainter;

namespace Ui {
class TmainForm;
}

namespace varnix {

class TLocalSettings;

// The main window: owns the state of a running updater, and every command
// runs as one of its operations on the user-interface thread. The
// operations are thin adapters over the widget-free flows, which report to
// the window through its flow view.
class TmainForm : public QWidget, private TFlowView {
    Q_OBJECT
public:
    // When the servers are first asked, for the product list and then for
    // a newer build: while the window is made, or once it has been painted,
    // so that the program's window shows at once however slow they are.
    enum class ServerRequests { AtCreation, AfterFirstPaint };
    explicit TmainForm(TAppServices services, ServerRequests requests = ServerRequests::AtCreation);
    ~TmainForm() override;

    // Commands: the tray item, the file list, Check, Download, the product
    // selector and the language button, switched together.
    void SetCommandsEnabled(bool flag) override;

    // Document mode (empty Destination): Text := the decoded document and
    // the result is its length. File mode: the file is downloaded into
    // place and the result is its size. 0 means failure.
    int FetchDocument(const QString &Host, const QString &Path, const QString &Destination, QString &Text);

    // Shows `text` as a tray balloon 300 ms later; a later notice within
    // the delay replaces it.
    void StartTrayNotice(const QString &text);

    // Download batch: the queued jobs ("host|*path|*destination"), run up
    // to 30 at a time. RunDownloadBatch is true when no file failed.
    void QueueDownload(const QString &Host, const QString &Url, const QString &Destination);
    bool RunDownloadBatch();
    // The progress text drawn beside a file's row; none outside a batch.
    std::optional<QString> FileProgress(const QString &name) const;
    void memFilesDrawItem(QPainter &canvas, int index, const QRect &rect) const;
    TDownloadJobList DownloadJobs;

    // The application's top-level error display.
    void ShowError(const std::exception &error);

    // Links: the plugin page, the three link windows and the news link.
    void btnInfoClick();
    void btnResourceClick();
    void btnContactsClick();
    void btnBotKeysClick();
    void NewsLinkClick(const QString &address, Qt::MouseButton button);

    // Draws entry Index of the product selector, or its closed field.
    void cbSelectProductDrawItem(QPainter &canvas, int Index, const QRect &Rect, bool selected);

    // Self-update: the start-up check offers a newer build of the updater
    // and, when the user agrees, hands over to the helper that installs it.
    bool StartupCheck();
    void SelfUpdate();
    // The helper has taken over: the process must end without showing the
    // window, so that the helper can replace the program file.
    bool HandedOver() const { return FSelfUpdate.HandedOver(); }

    // The info panel: the text, an empty line and the signature with the
    // link to the maker's website, scrolled to the top.
    void ShowNews(const QString &text) override;

    // Fills the product selector: the bot's entry, then the catalogue's
    // products of the language. Its own errors end in a message box.
    void LoadProductList(const QString &langId);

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
    QSystemTrayIcon *TrayIcon1;
    QMenu *PopupMenu1;
    QAction *miShow;
    QAction *miCheckForUpdates;
    QAction *miAutoCheck;
    QAction *N2;
    QAction *miClose;
    QTimer *Timer1;

signals:
    // The window agreed to close. The program ends with it, also when it
    // was closed from the tray while hidden, which Qt does not count as its
    // last window closing.
    void Closed();

public:
    // Every five minutes, while "Auto check" is on.
    static constexpr int AutoCheckInterval = 300000;

protected:
    bool event(QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void ShowButtonImages();
    void ConnectLinkCommands();
    void FormActivate();
    void FormDestroy();
    void OpenSettings();
    // The ignore-list store; raises when window creation could not open it.
    TLocalSettings &Config();

    // Interface language: the preferences file, the texts, the flag menu.
    void LoadPreferences();
    void ApplyLanguage();
    void btnLanguageClick();
    void LanguageItemClick(int language);

    // Tray residence: notices, minimizing to the tray and back, closing.
    void ConnectTray();
    void ShowTrayIcon();
    void ShowTrayNotice();
    void NotifyRunningInTray();
    void FormResize();
    void RestoreFromTray();
    void miAutoCheckClick();
    void miCloseClick();
    void Timer1Timer();
    void miCheckForUpdatesClick();
    // The bot check of the timer and the tray menu; none when it could not
    // run (something else runs, or the bot is not offered).
    std::optional<bool> RunTrayCheck();
    bool CloseQuery() const;

    // What the flows work with.
    TFlow Flow();
    void AddPlaceholderEntry();
    // The placeholder, selected, and the status that asks for a choice.
    void OfferProducts();
    // The placeholder, selected, while the list is on its way.
    void ShowProductListComing();
    // The list of products (when the window is already shown) and the
    // check for a newer build, then the periodic check: the last steps of
    // the start.
    void AskServers(bool windowShown);

    // The flow view: how the flows reach the controls.
    void SetDownloadEnabled(bool enabled) override;
    void SetDownloading(bool downloading) override;
    void ShowStatus(const QString &text) override;
    void SetProgressRange(int maximum) override;
    void SetProgress(int position) override;
    void ShowProgressBar() override;
    void SetTotalRange(int maximum) override;
    void SetTotalProgress(int position) override;
    void AdvanceTotalProgress(int amount) override;
    void ClearRows() override;
    void AddRow(const QString &listName, bool ticked) override;
    void RemoveRow(const QString &listName) override;
    void SetRowProgress(const QString &listName, const QString &text) override;
    void ClearRowProgress() override;
    void RepaintRows() override;
    void ShowBatchBytes(qint64 received, qint64 awaited) override;
    void ShowFileEnded(const TDownloadJob &job, qint64 bytes, const QString &failure) override;
    void ClearProducts() override;
    void AddProduct(const QString &name, int tag) override;
    void ShowMessage(const TFlowMessage &message) override;
    // A yes/no question whose default answer is no.
    bool Ask(const TFlowMessage &question);
    void HandleMessages() override;
    bool StopRequested() const override;

    // Product and file commands.
    void ConnectProductCommands();
    int SelectedProductTag() const;
    void cbSelectProductCloseUp();
    void btnCheckClick();
    void btnLoadClick();
    void memFilesClickCheck(const QListWidgetItem &row);
    void CheckSelectedProduct();
    void ClearFocus();

    // Runs a command; an error it raises reaches the top-level display.
    template <typename Operation> void Guarded(Operation &&operation)
    {
        try {
            operation();
        } catch (const std::exception &error) {
            ShowError(error);
        }
    }

    std::unique_ptr<Ui::TmainForm> ui;
    TAppServices FServices;
    const TTransferSettings FTransfer = FServices.TransferSettings();
    TDocumentFetch FFetch{*this, FTransfer};
    bool FFirst = true;
    bool FDownloading = false;
    // Whether the periodic timer ran when the running batch started.
    bool FTimerWasEnabled = false;
    bool FRestoringFromTray = false;
    QTimer *FNoticeTimer = nullptr;
    QString FNoticeText;

    TSelfUpdateOffer FSelfUpdate{FServices, [this](const TFlowMessage &question) { return Ask(question); }};
    // Until the first paint, when the servers are asked only after it.
    bool FServersAfterFirstPaint;
    QString LangId = QStringLiteral("en");
    std::unique_ptr<TLocalSettings> FConfig;
    std::optional<TFileProgressTexts> FFileProgress;
    // What the last check listed, with the person's ticks.
    TCheckResult FChecked;
    // Made with the controls.
    std::optional<TLanguageMenu> FLanguage;
    std::unique_ptr<QImage> FRevivivuzuLogo;
};

} // namespace varnix
