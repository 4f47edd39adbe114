#pragma once
#include "transfer/DownloadJobs.h"
#include "transfer/FlowView.h"

#include <functional>
#include <optional>

class QPainter;
class QRect;
class QWidget;

namespace Ui {
class TmainForm;
}

namespace varnix {

struct TAppServices;
class TTrayResidence;

// How the flows reach the window's controls: the status line, the bars,
// the file list with each row's progress text, the product selector, the
// news panel and message boxes over the window.
class TWindowFlowView final : public TFlowView {
public:
    // `rowsCleared` hears that what the list showed is no longer the
    // result of a check.
    TWindowFlowView(QWidget &window, Ui::TmainForm &controls, const TAppServices &services,
                    TTrayResidence &tray, std::function<void()> rowsCleared);

    // A yes/no question whose default answer is no.
    bool Ask(const TFlowMessage &question);
    bool Downloading() const { return FDownloading; }
    // The progress text drawn beside a file's row; none outside a batch.
    std::optional<QString> FileProgress(const QString &name) const;
    void memFilesDrawItem(QPainter &canvas, int index, const QRect &rect) const;

    void SetCommandsEnabled(bool flag) override;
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
    // The info panel: the text, an empty line and the signature with the
    // link to the maker's website, scrolled to the top.
    void ShowNews(const QString &text) override;
    void ShowMessage(const TFlowMessage &message) override;
    void HandleMessages() override;

private:
    QWidget &FWindow;
    Ui::TmainForm &ui;
    const TAppServices &FServices;
    TTrayResidence &FTray;
    const std::function<void()> FRowsCleared;
    bool FDownloading = false;
    std::optional<TFileProgressTexts> FFileProgress;
};

} // namespace varnix
