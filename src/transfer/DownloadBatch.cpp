#include "transfer/DownloadBatch.h"

#include "language/UiLanguages.h"
#include "platform/CurrentFolder.h"
#include "platform/FolderHandle.h"
#include "platform/TransferLoop.h"
#include "transfer/DownloadJobs.h"
#include "transfer/FlowView.h"
#include "transfer/JobDownload.h"
#include "transfer/ParallelDownloads.h"
#include "transfer/PartFiles.h"
#include "transfer/PollPause.h"
#include "transfer/TransferSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <system_error>
#include <vector>

namespace varnix {

namespace {
constexpr int ProgressScale = 1000;
// Files waiting for the disk hold no connection and no thread, but a disk
// far slower than the network must not gather them without end. Room for
// the files that finish while the syncs gather lets the transfers go on
// meanwhile. With room for 150, small files from a near server filled it
// in some 30 ms, before their group's syncs were done, and every transfer
// then stood still until the whole group was in place. Room for a thousand
// cost a 5000-file batch under 1 MB.
constexpr std::size_t MaxSettling = 1000;

int ScaledPosition(qint64 received, qint64 expected)
{
    const double position =
        std::round(static_cast<double>(received) * ProgressScale / static_cast<double>(expected));
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(ProgressScale)));
}
} // namespace

namespace {
// One run of the queued jobs: up to 30 workers at a time, polled from the
// view's thread between rounds of its messages.
class TDownloadBatch {
public:
    TDownloadBatch(TDownloadJobList &jobs, TFlowView &view, const TTransferSettings &settings,
                   std::vector<TPlacedFile> *placed)
        : FJobList(jobs), FView(view), FSettings(settings), FJobs(jobs.Jobs()), FPlaced(placed)
    {
    }
    bool Run();

private:
    struct TSlot {
        std::unique_ptr<TJobDownload> worker;
        QString name; // the destination's file name, the key of its row
        const TDownloadJob *job = nullptr;
    };

    void SetUp();
    void ReapAndRefill();
    void SetAside(TSlot &slot);
    void Reap(TSlot &slot);
    void Refill(TSlot &slot);
    void Stop();
    bool SkipJob(const TDownloadJob &job, std::shared_ptr<const TFolderHandle> &folder);
    std::shared_ptr<const TFolderHandle> FolderOf(const QString &destination,
                                                  std::optional<QString> &refusal);
    const QSet<QString> &ListedNames(const QString &folder);
    void Fail(const QString &name, const QString &reason);
    void ShowProgress();
    // The workers not yet ended, in their slots or settling.
    std::vector<const TSlot *> Running() const;
    void ShowOutcome(bool result);
    int Total() const { return static_cast<int>(FJobs.size()); }
    void CleanUp();

    TDownloadJobList &FJobList;
    TFlowView &FView;
    const TTransferSettings &FSettings;
    // A copy, so that nothing done while messages are processed can pull
    // jobs from under the running batch.
    const std::vector<TDownloadJob> FJobs;
    std::vector<TPlacedFile> *const FPlaced;
    // The names in each destination folder as its first file started: a
    // file with no part, or no file in its place, needs no look for one.
    QHash<QString, QSet<QString>> FNamesByFolder;
    // Each destination folder opened once, or why it could not be.
    struct TOpenedFolder {
        std::shared_ptr<const TFolderHandle> handle;
        int error = 0;
    };
    QHash<QString, TOpenedFolder> FFolders;
    TPollPause FPause; // outlives the workers in the slots
    std::array<TSlot, DownloadConnectionLimit> FSlots;
    // Workers whose files are whole and on their way to the disk and their
    // place: they hold no connection, and their slots serve the next files.
    std::vector<TSlot> FSettling;
    QStringList FFailures;
    // Rows of files now in place; they leave the list at the next refresh,
    // so that the list and its scroll bar repaint once per frame rather
    // than once per file.
    QStringList FArrivedRows;
    int FStarted = 0;
    int FFinished = 0;
    qint64 FEndedBytes = 0; // received by the transfers that have ended
    TByteSources FEndedSources;
    bool FStopping = false;
    TFrameClock FFrame;
};

bool TDownloadBatch::Run()
{
    SetUp();
    const auto cleanUp = qScopeGuard([this] { CleanUp(); });
    while (FFinished < Total()) {
        if (!FStopping && FSettings.StopRequested())
            Stop();
        ReapAndRefill();
        if (FFrame.Due()) {
            ShowProgress();
            FFrame.Restart();
        }
        // The pass that reaps the last file ends the batch at once, not
        // after a pause that nothing is left to end early.
        if (FFinished < Total())
            FPause.Pause(PollingPeriodMs);
    }
    ShowProgress();
    const bool result = FFailures.isEmpty();
    ShowOutcome(result);
    return result;
}

void TDownloadBatch::SetUp()
{
    transfer_loop::SetRateLimit(FSettings.maxDownloadRate);
    FView.SetDownloading(true);
    FView.SetTotalRange(Total());
    FView.SetTotalProgress(0);
    FView.ShowProgressBar();
    FView.SetProgressRange(ProgressScale);
    FView.SetProgress(0);
}

// A slot freed here is refilled in the same pass, so a finished transfer
// never leaves its slot idle until the next pass.
void TDownloadBatch::ReapAndRefill()
{
    for (TSlot &slot : FSettling)
        Reap(slot);
    std::erase_if(FSettling, [](const TSlot &slot) { return !slot.worker; });
    for (TSlot &slot : FSlots) {
        SetAside(slot);
        Reap(slot);
        Refill(slot);
    }
}

// A file that only waits for the disk makes room for the next transfer; the
// batch still counts it finished only once it is in place.
void TDownloadBatch::SetAside(TSlot &slot)
{
    if (slot.worker && FSettling.size() < MaxSettling && !slot.worker->HoldsConnection() &&
        !slot.worker->Ended())
        FSettling.push_back(std::move(slot));
}

void TDownloadBatch::Reap(TSlot &slot)
{
    if (!slot.worker || !slot.worker->Ended())
        return;
    qint64 received = 0;
    qint64 expected = -1;
    slot.worker->GetProgress(received, expected);
    FEndedBytes += received;
    const TByteSources sources = slot.worker->Sources();
    FEndedSources += sources;
    const QString error = slot.worker->ErrorText();
    FView.ShowFileSources(slot.name, sources);
    FView.ShowFileEnded(*slot.job, received, error);
    if (!error.isEmpty()) {
        Fail(slot.name, error);
    } else {
        FArrivedRows << slot.name;
        if (FPlaced)
            FPlaced->push_back({*slot.job, slot.worker->ArrivedCrc32()});
    }
    slot.worker.reset();
    ++FFinished;
}

void TDownloadBatch::Refill(TSlot &slot)
{
    if (slot.worker)
        return;
    std::shared_ptr<const TFolderHandle> folder;
    // A refused file fails at once, and the slot goes to the next job.
    while (FStarted < Total() && SkipJob(FJobs[FStarted], folder))
        ++FStarted;
    if (FStarted >= Total())
        return;
    const TDownloadJob &job = FJobs[FStarted];
    slot.name = JobFileName(job.destination);
    slot.job = &job;
    TTransferOptions options =
        BatchTransferOptions(FSettings.timeouts, FSettings.firstRetryPause, job.hashes.size);
    options.expectedCrc32 = job.hashes.crc32;
    options.sha256 = job.hashes.sha256;
    const QFileInfo destination(job.destination);
    const QSet<QString> &listed = ListedNames(destination.path());
    const QString name = destination.fileName();
    options.partMayExist = listed.contains(PartFileName(name)) || listed.contains(PartIdentityFileName(name));
    options.destinationMayExist = listed.contains(name);
    options.folder = std::move(folder);
    slot.worker = std::make_unique<TJobDownload>(job, std::move(options));
    slot.worker->Watch(FPause);
    slot.worker->Start();
    ++FStarted;
}

// No transfer starts after a stop; the running ones end without putting
// anything in place.
void TDownloadBatch::Stop()
{
    FStopping = true;
    for (TSlot &slot : FSlots)
        if (slot.worker)
            slot.worker->Stop();
}

// A job that never runs, refused, left when the batch stops, or without a
// folder to go to, fails at once; one that runs gets its folder.
bool TDownloadBatch::SkipJob(const TDownloadJob &job, std::shared_ptr<const TFolderHandle> &folder)
{
    auto reason = job.refusal;
    if (!reason && FStopping)
        reason = TransferStoppedText;
    if (!reason)
        folder = FolderOf(job.destination, reason);
    if (!reason)
        return false;
    const QString name = JobFileName(job.destination);
    FView.ShowFileEnded(job, 0, *reason);
    Fail(name, *reason);
    ++FFinished;
    return true;
}

// Opened once for all its files, from the program folder and without
// following a link: a folder of the program folder that a link leads
// elsewhere takes no file, however it became one. A destination outside
// the program folder, which no manifest can name, goes to its folder as it
// stands.
std::shared_ptr<const TFolderHandle> TDownloadBatch::FolderOf(const QString &destination,
                                                              std::optional<QString> &refusal)
{
    const QString path = QFileInfo(destination).absolutePath();
    auto found = FFolders.find(path);
    if (found == FFolders.end()) {
        TOpenedFolder opened;
        const QString program = CurrentFolder();
        opened.handle = TFolderHandle::IsWithin(program, path)
                            ? TFolderHandle::OpenBelow(program, path, opened.error)
                            : TFolderHandle::Open(path, opened.error);
        found = FFolders.insert(path, opened);
    }
    if (found->handle)
        return found->handle;
    const int error = found->error;
    refusal = error == ELOOP || error == ENOTDIR || error == EXDEV
                  ? QStringLiteral("The folder of \"%1\" leads outside the program folder.")
                        .arg(QDir::toNativeSeparators(destination))
                  : QStringLiteral("Cannot create file \"%1\". %2")
                        .arg(PartFileName(destination),
                             QString::fromStdString(std::generic_category().message(error)));
    return nullptr;
}

// Each folder is listed once, when its first file starts: a thousand files
// then cost one listing rather than a thousand failed looks.
const QSet<QString> &TDownloadBatch::ListedNames(const QString &folder)
{
    auto found = FNamesByFolder.find(folder);
    if (found == FNamesByFolder.end()) {
        const QStringList names = QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        found = FNamesByFolder.insert(folder, QSet<QString>(names.cbegin(), names.cend()));
    }
    return *found;
}

void TDownloadBatch::Fail(const QString &name, const QString &reason)
{
    FFailures << name + QStringLiteral(": ") + reason;
    FView.SetRowProgress(name, Localize(QStringLiteral("Failed - retry")));
}

std::vector<const TDownloadBatch::TSlot *> TDownloadBatch::Running() const
{
    std::vector<const TSlot *> running;
    for (const TSlot &slot : FSlots)
        if (slot.worker)
            running.push_back(&slot);
    for (const TSlot &slot : FSettling)
        running.push_back(&slot);
    return running;
}

void TDownloadBatch::ShowProgress()
{
    for (const QString &name : std::as_const(FArrivedRows))
        FView.RemoveRow(name);
    FArrivedRows.clear();
    bool sizeOpen = false;
    qint64 totalReceived = 0;
    qint64 totalExpected = 0;
    qint64 runningReceived = 0;
    TByteSources sources = FEndedSources;
    for (const TSlot *slot : Running()) {
        qint64 received = 0;
        qint64 expected = -1;
        slot->worker->GetProgress(received, expected);
        runningReceived += received;
        sources += slot->worker->Sources();
        if (expected < 0) {
            sizeOpen = true;
        } else {
            totalReceived += received;
            totalExpected += expected;
        }
        FView.SetRowProgress(
            slot->name, FileProgressText(received, expected, slot->worker->PendingRetry(), BatchRetries));
    }
    // The bar shows the transfers in flight; while one size is unknown
    // there is no honest position to show.
    if (sizeOpen) {
        FView.SetProgressRange(0);
    } else {
        FView.SetProgressRange(ProgressScale);
        if (totalExpected > 0)
            FView.SetProgress(ScaledPosition(totalReceived, totalExpected));
    }
    FView.ShowBatchSources(sources);
    FView.ShowBatchBytes(FEndedBytes + runningReceived, sizeOpen ? -1 : totalExpected - totalReceived);
    FView.SetTotalProgress(FFinished);
    FView.RepaintRows();
    FView.ShowStatus(BatchStatusText(FFinished, Total(), DownloadConnectionLimit));
}

void TDownloadBatch::ShowOutcome(bool result)
{
    FView.SetProgressRange(ProgressScale);
    FView.SetProgress(result ? ProgressScale : 0);
    if (result) {
        FView.ShowStatus(QStringLiteral("Download complete"));
        return;
    }
    FView.ShowStatus(Localize(QStringLiteral("Some downloads failed. Failed files remain selected.")));
    QString text;
    for (const QString &failure : std::as_const(FFailures))
        text += failure + u'\n';
    FView.ShowMessage({QCoreApplication::applicationName(), text, TFlowMessage::NoIcon, false});
}

void TDownloadBatch::CleanUp()
{
    FSettling.clear(); // waits for workers that still run
    for (TSlot &slot : FSlots)
        slot.worker.reset();
    FJobList.clear();
    FView.SetProgressRange(ProgressScale);
    FView.SetDownloading(false);
    FView.ClearRowProgress();
}
} // namespace

bool RunDownloadBatch(TDownloadJobList &jobs, TFlowView &view, const TTransferSettings &settings,
                      std::vector<TPlacedFile> *placed)
{
    if (jobs.isEmpty())
        return true;
    return TDownloadBatch(jobs, view, settings, placed).Run();
}

} // namespace varnix
