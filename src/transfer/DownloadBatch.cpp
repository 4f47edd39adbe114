#include "app/frmMain.h"
#include "language/UiLanguages.h"
#include "transfer/DownloadJobs.h"
#include "transfer/ParallelDownloads.h"
#include "transfer/PollPause.h"
#include "ui_frmMain.h"

#include <QApplication>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cmath>

namespace varnix {

namespace {
constexpr int ProgressScale = 1000;

void ShowPositionStyle(QProgressBar &bar) { bar.setRange(0, ProgressScale); }
void ShowMarqueeStyle(QProgressBar &bar) { bar.setRange(0, 0); }

int ScaledPosition(qint64 received, qint64 expected)
{
    const double position = std::round(static_cast<double>(received) * ProgressScale / static_cast<double>(expected));
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(ProgressScale)));
}
} // namespace

// One run of the queued jobs on the window: up to 30 workers at a time,
// polled from the user-interface thread between rounds of window messages.
class TDownloadBatch {
public:
    explicit TDownloadBatch(TmainForm &form) : F(form), FJobs(form.DownloadJobs.Jobs()) {}
    bool Run();

private:
    struct TSlot {
        std::unique_ptr<TFileDownload> worker;
        QString name; // the destination's file name, the key of its row
    };

    void SetUp();
    void ReapAndRefill();
    void Reap(TSlot &slot);
    void Refill(TSlot &slot);
    void ShowProgress();
    void ShowOutcome(bool result);
    void CleanUp();

    TmainForm &F;
    // A copy, so that nothing done while messages are processed can pull
    // jobs from under the running batch.
    const QStringList FJobs;
    TPollPause FPause; // outlives the workers in the slots
    std::array<TSlot, DownloadConnectionLimit> FSlots;
    QStringList FFailures;
    // Rows of files now in place; they leave the list at the next refresh,
    // so that the list and its scroll bar repaint once per frame rather
    // than once per file.
    QStringList FArrivedRows;
    int FStarted = 0;
    int FFinished = 0;
    bool FTimerWasEnabled = false;
    TFrameClock FFrame;
};

bool TDownloadBatch::Run()
{
    SetUp();
    const auto cleanUp = qScopeGuard([this] { CleanUp(); });
    while (FFinished < FJobs.size()) {
        ReapAndRefill();
        if (FFrame.Due()) {
            ShowProgress();
            FFrame.Restart();
        }
        FPause.Pause(PollingPeriodMs);
    }
    ShowProgress();
    const bool result = FFailures.isEmpty();
    ShowOutcome(result);
    return result;
}

void TDownloadBatch::SetUp()
{
    F.FFileProgress.emplace();
    FTimerWasEnabled = F.Timer1->isActive();
    F.Timer1->stop();
    F.FDownloading = true;
    F.ui->ProgressBarTotal->setMaximum(static_cast<int>(FJobs.size()));
    F.ui->ProgressBarTotal->setValue(0);
    F.ui->ProgressBar1->setVisible(true);
    ShowPositionStyle(*F.ui->ProgressBar1);
    F.ui->ProgressBar1->setValue(0);
}

// A slot freed here is refilled in the same pass, so a finished transfer
// never leaves its slot idle until the next pass.
void TDownloadBatch::ReapAndRefill()
{
    for (TSlot &slot : FSlots) {
        Reap(slot);
        Refill(slot);
    }
}

void TDownloadBatch::Reap(TSlot &slot)
{
    if (!slot.worker || !slot.worker->Ended())
        return;
    if (!slot.worker->ErrorText.isEmpty()) {
        FFailures << slot.name + QStringLiteral(": ") + slot.worker->ErrorText;
        F.FFileProgress->Set(slot.name, Localize(QStringLiteral("Failed - retry")));
    } else {
        FArrivedRows << slot.name;
    }
    slot.worker.reset();
    ++FFinished;
}

void TDownloadBatch::Refill(TSlot &slot)
{
    if (slot.worker || FStarted >= FJobs.size())
        return;
    const TDownloadJob job = SplitJob(FJobs[FStarted]);
    slot.name = JobFileName(job.destination);
    slot.worker = std::make_unique<TFileDownload>(
        job.host, job.url, job.destination,
        BatchTransferOptions(F.FServices.timeouts, F.FServices.firstRetryPause));
    FPause.Watch(*slot.worker);
    slot.worker->Start();
    ++FStarted;
}

void TDownloadBatch::ShowProgress()
{
    for (const QString &name : std::as_const(FArrivedRows))
        F.RemoveFileRow(name);
    FArrivedRows.clear();
    bool sizeOpen = false;
    qint64 totalReceived = 0;
    qint64 totalExpected = 0;
    for (const TSlot &slot : FSlots) {
        if (!slot.worker)
            continue;
        qint64 received = 0;
        qint64 expected = -1;
        slot.worker->GetProgress(received, expected);
        if (expected < 0) {
            sizeOpen = true;
        } else {
            totalReceived += received;
            totalExpected += expected;
        }
        F.FFileProgress->Set(slot.name,
                             FileProgressText(received, expected, slot.worker->PendingRetry(), BatchRetries));
    }
    // The bar shows the transfers in flight; while one size is unknown
    // there is no honest position to show.
    QProgressBar &bar = *F.ui->ProgressBar1;
    if (sizeOpen) {
        ShowMarqueeStyle(bar);
    } else {
        ShowPositionStyle(bar);
        if (totalExpected > 0)
            bar.setValue(ScaledPosition(totalReceived, totalExpected));
    }
    F.ui->ProgressBarTotal->setValue(FFinished);
    F.ui->memFiles->viewport()->update();
    F.ui->lblStatus->setText(
        BatchStatusText(FFinished, static_cast<int>(FJobs.size()), DownloadConnectionLimit));
}

void TDownloadBatch::ShowOutcome(bool result)
{
    ShowPositionStyle(*F.ui->ProgressBar1);
    F.ui->ProgressBar1->setValue(result ? ProgressScale : 0);
    if (result) {
        F.ui->lblStatus->setText(QStringLiteral("Download complete"));
        return;
    }
    F.ui->lblStatus->setText(Localize(QStringLiteral("Some downloads failed. Failed files remain selected.")));
    QString text;
    for (const QString &failure : std::as_const(FFailures))
        text += failure + u'\n';
    F.FServices.boxes->Show({nullptr, QApplication::applicationName(), text});
}

void TDownloadBatch::CleanUp()
{
    for (TSlot &slot : FSlots)
        slot.worker.reset(); // waits for a worker that still runs
    F.DownloadJobs.clear();
    ShowPositionStyle(*F.ui->ProgressBar1);
    F.FDownloading = false;
    if (FTimerWasEnabled && F.miAutoCheck->isChecked())
        F.Timer1->start();
    F.FFileProgress.reset();
    F.ui->memFiles->viewport()->update();
}

void TmainForm::QueueDownload(const QString &Host, const QString &Url, const QString &Destination)
{
    DownloadJobs.Add({Host, Url, Destination});
}

bool TmainForm::RunDownloadBatch()
{
    if (DownloadJobs.isEmpty())
        return true;
    return TDownloadBatch(*this).Run();
}

std::optional<QString> TmainForm::FileProgress(const QString &name) const
{
    return FFileProgress ? FFileProgress->Value(name) : std::nullopt;
}

} // namespace varnix
