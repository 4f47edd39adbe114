/*
 * Turns the calls of a running flow into report lines and into state that is read afterwards. A
 * flow begins with StartFlow, which drops the old failures, and a batch with SetDownloading(true),
 * which resets its counts. During a batch the byte counts go through FMeter into the progress
 * text, while a file's sources arrive first and wait in FFileSources until ShowFileEnded reports
 * them. Statuses and messages are only kept here, not printed.
 */
#include "cli/TerminalFlowView.h"

#include "cli/SyncReport.h"
#include "platform/StopSignals.h"
#include "platform/TError.h"
#include "transfer/DocumentFetch.h"
#include "transfer/DownloadJobs.h"
#include "transfer/ParallelDownloads.h"
#include "transfer/PollPause.h"

#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <optional>

namespace varnix {

namespace {
// How often the progress is drawn on a terminal, and written into a log.
constexpr qint64 RedrawMs = 100;
constexpr qint64 LogLineMs = 1000;

// An empty failure means success throughout this view. A stop is told from a failure by its exact
// text, the one HandleMessages throws.
QString FileOutcome(const QString &failure)
{
    if (failure.isEmpty())
        return QStringLiteral("downloaded");
    return failure == TransferStoppedText ? QStringLiteral("stopped") : QStringLiteral("failed");
}

// The status of a failure that is only the host's refusal, e.g. "HTTP 404".
std::optional<int> RefusingStatus(const QString &failure)
{
    // The anchors let only the bare status through: "HTTP 404" gives 404, while the same text with
    // a reason behind it gives nothing.
    static const QRegularExpression Refusal(QStringLiteral("^HTTP (\\d{3})$"));
    const QRegularExpressionMatch match = Refusal.match(failure);
    return match.hasMatch() ? std::optional(match.captured(1).toInt()) : std::nullopt;
}
} // namespace

TTerminalFlowView::TTerminalFlowView(TSyncReport &report) : FReport(report) {}

void TTerminalFlowView::StartFlow(const QString &product)
{
    FProduct = product;
    FErrorStatus.clear();
    FLastStatusFailed = false;
    FMessageShown = false;
    FMessages.clear();
}

void TTerminalFlowView::SetDownloading(bool downloading)
{
    // The counts outlive the end of the batch, so they can still be read until the next one
    // starts.
    if (!downloading) {
        FReport.EndProgress();
        return;
    }
    FDownloaded = 0;
    FDownloadedBytes = 0;
    FSources = {};
    FBatchSources = {};
    FFailedFiles.clear();
    FRefusedFiles.clear();
}

void TTerminalFlowView::ShowStatus(const QString &text)
{
    // A failed fetch shows the status with its reason, then without it.
    const QString failed = CheckErrorStatus();
    FLastStatusFailed = text.startsWith(failed);
    // A status longer than `failed` carries the reason and is stored; the bare one that follows
    // has the same size and leaves it in place. A later good status clears only the flag, so
    // FailureShown stays true.
    if (FLastStatusFailed && (text.size() > failed.size() || FErrorStatus.isEmpty()))
        FErrorStatus = text;
}

void TTerminalFlowView::SetTotalRange(int maximum) { FMeter.Start(maximum); }

void TTerminalFlowView::ShowBatchBytes(qint64 received, qint64 awaited)
{
    FMeter.Bytes(received, awaited);
    if (FMeter.Due(FReport.ProgressRedraws() ? RedrawMs : LogLineMs))
        FReport.Progress(FMeter.Text() + (FBatchSources.reused > 0 ? QStringLiteral(", ") : QString()) +
                         SourcesText(FBatchSources));
}

void TTerminalFlowView::ShowFileSources(const QString &, const TByteSources &sources)
{
    FFileSources = sources;
    FSources += sources;
}

void TTerminalFlowView::ShowFileEnded(const TDownloadJob &job, qint64 bytes, const QString &failure)
{
    const QString listName = JobFileName(job.destination);
    FMeter.FileEnded(bytes);
    if (failure.isEmpty()) {
        ++FDownloaded;
        FDownloadedBytes += bytes;
    } else {
        FFailedFiles << listName;
        if (const std::optional<int> status = RefusingStatus(failure))
            FRefusedFiles.push_back({job.host, job.url, *status});
    }
    // Taking the sources empties the field, so a file that ends without reporting any does not
    // inherit those of the file before.
    const TByteSources sources = std::exchange(FFileSources, {});
    if (FReport.Json()) {
        QJsonObject line{{QStringLiteral("product"), FProduct},
                         {QStringLiteral("file"), listName},
                         {QStringLiteral("bytes"), bytes},
                         {QStringLiteral("bytes_fetched"), sources.fetched},
                         {QStringLiteral("bytes_reused"), sources.reused},
                         {QStringLiteral("outcome"), FileOutcome(failure)}};
        if (!failure.isEmpty())
            line.insert(QStringLiteral("error"), failure);
        // Quiet does not hold back JSON lines: every ended file gets one, failed or not.
        FReport.Result(line);
    } else if (failure.isEmpty() && !FReport.Quiet()) {
        // Failures are named together in the batch's message.
        FReport.Result(QStringLiteral("downloaded %1 (%2)").arg(listName, FormatSize(bytes, QLocale::c())));
    }
}

void TTerminalFlowView::ShowMessage(const TFlowMessage &message)
{
    FMessageShown = true;
    FMessages << message.text.trimmed();
}

void TTerminalFlowView::HandleMessages()
{
    ProcessMessages();
    // Ends a check or a list at once; a batch and a fetch stop by asking.
    if (StopSignalled())
        throw TError(TransferStoppedText);
}

} // namespace varnix
