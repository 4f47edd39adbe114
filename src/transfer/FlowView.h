#pragma once
#include "ByteSources.h"
#include "DownloadJobs.h"

#include <QString>

namespace varnix {

// A message box or a question, without the widgets that show it.
struct TFlowMessage {
    enum Icon { NoIcon, Information, Warning, Critical };
    QString caption;
    QString text;
    Icon icon = NoIcon;
    // Centred over the window; otherwise it stands alone on the screen.
    bool overWindow = true;
};

// Everything the product list, the checks, the downloads with their batch
// and the self-update decision tell the person who runs them. What a check
// lists is its own result (TCheckResult), which the download takes: the
// view only shows it. The window implements it once and a terminal can
// implement it too; no flow knows which one it talks to.
class TFlowView {
public:
    virtual ~TFlowView() = default;

    // The commands are switched off for the whole of a check or download;
    // Download stays on after a check only when a ticked file is listed.
    virtual void SetCommandsEnabled(bool enabled) = 0;
    virtual void SetDownloadEnabled(bool enabled) = 0;
    // A download batch starts or ends; nothing else may run meanwhile.
    virtual void SetDownloading(bool downloading) = 0;

    virtual void ShowStatus(const QString &text) = 0;

    // The bar of the work at hand: a check's files, the transfers of a
    // batch, a fetched file's bytes. A maximum of 0 shows it busy.
    virtual void SetProgressRange(int maximum) = 0;
    virtual void SetProgress(int position) = 0;
    virtual void ShowProgressBar() = 0;
    // The bar of the whole batch.
    virtual void SetTotalRange(int maximum) = 0;
    virtual void SetTotalProgress(int position) = 0;
    virtual void AdvanceTotalProgress(int amount) = 0;

    // The file list: one row per file that is missing or differs, with
    // its tick. Names are matched without regard to letter case.
    virtual void ClearRows() = 0;
    virtual void AddRow(const QString &listName, bool ticked) = 0;
    virtual void RemoveRow(const QString &listName) = 0;
    // The progress text beside a row while a batch runs; the texts go when
    // the batch ends.
    virtual void SetRowProgress(const QString &listName, const QString &text) = 0;
    virtual void ClearRowProgress() = 0;
    virtual void RepaintRows() = 0;

    // The bytes of a running batch, once per frame: those received by its
    // ended and running transfers, and those the running ones still await
    // (-1 while one of them has announced no size).
    virtual void ShowBatchBytes(qint64 received, qint64 awaited) = 0;
    // A file of a batch has ended: its job, whose list name is
    // JobFileName(job.destination), the bytes it received, and why it failed
    // (empty when it is in place).
    virtual void ShowFileEnded(const TDownloadJob &job, qint64 bytes, const QString &failure) = 0;
    // Where the bytes came from: those of the running batch, just before
    // ShowBatchBytes, and those of a file, just before ShowFileEnded.
    virtual void ShowBatchSources(const TByteSources &) {}
    virtual void ShowFileSources(const QString &, const TByteSources &) {}

    // The product list, in the order the selector shows it.
    virtual void ClearProducts() = 0;
    virtual void AddProduct(const QString &name, int tag) = 0;

    // The info panel's text.
    virtual void ShowNews(const QString &text) = 0;

    virtual void ShowMessage(const TFlowMessage &message) = 0;

    // Handles pending messages, so that the window stays responsive.
    virtual void HandleMessages() = 0;
};

} // namespace varnix
