#pragma once
#include "cli/BatchMeter.h"
#include "transfer/FlowView.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace varnix {

class TSyncReport;

// The flow view of varnix-sync: it keeps the product list that the window
// would show, remembers the failures the flows report
// through the status line and message boxes, and writes each downloaded
// file and the progress of a batch to the report.
class TTerminalFlowView final : public TFlowView {
public:
    struct TProduct {
        QString name;
        int tag;
    };
    // A file of a batch that its host refused with an HTTP status.
    struct TRefusedFile {
        QString host;
        QString path;
        int status;
    };

    explicit TTerminalFlowView(TSyncReport &report);

    // Forgets the failures the last flow reported; `product` names the
    // files of a batch in JSON lines.
    void StartFlow(const QString &product);
    const std::vector<TProduct> &Products() const { return FProducts; }
    // The failure that the flow's last status reports, with its reason;
    // empty when the last status is no failure.
    QString FailedStatus() const { return FLastStatusFailed ? FErrorStatus : QString(); }
    // Whether the flow reported any failure, as a status or a message.
    bool FailureShown() const { return !FErrorStatus.isEmpty() || FMessageShown; }
    const QString &ErrorStatus() const { return FErrorStatus; }
    // The texts of the message boxes shown since the last call.
    QStringList TakeMessages() { return std::exchange(FMessages, {}); }
    // The files of the last batch.
    int Downloaded() const { return FDownloaded; }
    qint64 DownloadedBytes() const { return FDownloadedBytes; }
    // Where the last batch's bytes came from.
    const TByteSources &Sources() const { return FSources; }
    const QStringList &FailedFiles() const { return FFailedFiles; }
    // The files refused since the last call: the window's text names only
    // their status, a terminal user also needs their address.
    std::vector<TRefusedFile> TakeRefusedFiles() { return std::exchange(FRefusedFiles, {}); }

    void SetCommandsEnabled(bool) override {}
    void SetDownloadEnabled(bool) override {}
    void SetDownloading(bool downloading) override;
    void ShowStatus(const QString &text) override;
    void SetProgressRange(int) override {}
    void SetProgress(int) override {}
    void ShowProgressBar() override {}
    void SetTotalRange(int maximum) override;
    void SetTotalProgress(int) override {}
    void AdvanceTotalProgress(int) override {}
    // The command takes the files from the check's result.
    void ClearRows() override {}
    void AddRow(const QString &, bool) override {}
    void RemoveRow(const QString &) override {}
    void SetRowProgress(const QString &, const QString &) override {}
    void ClearRowProgress() override {}
    void RepaintRows() override {}
    void ShowBatchBytes(qint64 received, qint64 awaited) override;
    void ShowFileEnded(const TDownloadJob &job, qint64 bytes, const QString &failure) override;
    void ShowBatchSources(const TByteSources &sources) override { FBatchSources = sources; }
    void ShowFileSources(const QString &, const TByteSources &sources) override;
    void ClearProducts() override { FProducts.clear(); }
    void AddProduct(const QString &name, int tag) override { FProducts.push_back({name, tag}); }
    void ShowNews(const QString &) override {}
    void ShowMessage(const TFlowMessage &message) override;
    void HandleMessages() override;

private:
    TSyncReport &FReport;
    QString FProduct;
    std::vector<TProduct> FProducts;
    QString FErrorStatus;
    bool FLastStatusFailed = false;
    bool FMessageShown = false;
    QStringList FMessages;
    int FDownloaded = 0;
    qint64 FDownloadedBytes = 0;
    TByteSources FSources;      // of the ended files
    TByteSources FFileSources;  // of the file that ends next
    TByteSources FBatchSources; // of the running batch
    QStringList FFailedFiles;
    std::vector<TRefusedFile> FRefusedFiles;
    TBatchMeter FMeter;
};

} // namespace varnix
