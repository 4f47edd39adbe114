#include "manifest/ProductRuns.h"

#include "language/UiLanguages.h"
#include "platform/CurrentFolder.h"
#include "platform/FileNameCase.h"
#include "platform/FolderContainment.h"
#include "transfer/DownloadBatch.h"
#include "transfer/DownloadJobs.h"
#include "transfer/FlowView.h"
#include "transfer/PartFiles.h"
#include "transfer/RequestPaths.h"
#include "verified/DownloadedFiles.h"

#include <QDir>
#include <QFileInfo>

namespace varnix {

TCheckRun::TCheckRun(TFlowView &view) : FFolderLock(CurrentFolder()), FView(view), FPump(view)
{
    FView.SetCommandsEnabled(false);
    FView.ClearRows();
    FView.SetProgress(0);
    FView.ShowStatus(Localize(QStringLiteral("Status: checking files")));
}

TCheckRun::~TCheckRun()
{
    if (FPosition >= 0)
        FView.SetProgress(FPosition);
    FView.SetCommandsEnabled(true);
    FView.SetDownloadEnabled(FResult.UpdateAvailable());
}

void TCheckRun::StartProgress(int entries)
{
    // A range of 0..0 would show a busy indicator instead of a bar.
    FView.SetProgressRange(qMax(1, entries - 1));
    FView.SetProgress(0);
    FView.HandleMessages();
}

void TCheckRun::ShowProgress(int index)
{
    FPosition = index;
    if (FPump.Due())
        FView.SetProgress(index);
    FPump.Pump();
}

void TCheckRun::SetIgnoredNames(const QStringList &names)
{
    FIgnored.clear();
    FIgnored.reserve(names.size());
    for (const QString &name : names)
        FIgnored.insert(name.toCaseFolded());
}

void TCheckRun::AddFileRow(const QString &listName)
{
    const bool ticked = !FIgnored.contains(listName.toCaseFolded());
    FView.AddRow(listName, ticked);
    FResult.Add(listName, ticked);
}

TCheckResult TCheckRun::ShowOutcome()
{
    FView.ShowStatus(Localize(FResult.UpdateAvailable() ? QStringLiteral("Status: update is available")
                                                        : QStringLiteral("Status: update is not required")));
    return FResult;
}

TDownloadRun::TDownloadRun(TFlowView &view, TDownloadJobList &jobs, TTransferSettings settings,
                           const TCheckResult &listed)
    : FFolderLock(CurrentFolder()), FView(view), FJobs(jobs), FSettings(settings), FListed(listed)
{
    FJobs.clear();
    // The lock made the Settings folder, so the program folder has a name
    // to ask its file system with.
    FJobs.SetFileNamesIgnoreCase(FileNamesIgnoreCase(CurrentFolder()));
    FView.SetCommandsEnabled(false);
    FView.ShowStatus(Localize(QStringLiteral("Status: downloading files..")));
    FView.SetProgressRange(qMax(1, static_cast<int>(FListed.Files().size()) - 1));
    FView.SetProgress(0);
    FView.HandleMessages();
}

TDownloadRun::~TDownloadRun() { FView.SetCommandsEnabled(true); }

void TDownloadRun::QueueFile(const QString &host, const TFileEntry &entry, const QString &url,
                             const QString &localPath)
{
    const auto path = EncodedRequestPath(url);
    if (!path) {
        FJobs.Refuse({.host = host, .url = {}, .destination = localPath},
                     QStringLiteral("Its address \"%1\" is not a path on the server.").arg(url));
        return;
    }
    if (!FolderTakesFiles(localPath)) {
        FJobs.Refuse({.host = host, .url = url, .destination = localPath},
                     QStringLiteral("The folder of \"%1\" leads outside the program folder.")
                         .arg(QDir::toNativeSeparators(localPath)));
        return;
    }
    FJobs.Add(EntryJob(entry, host, *path, localPath));
}

// Checked and made once per folder: nothing is written into any of them
// before every file is queued.
bool TDownloadRun::FolderTakesFiles(const QString &localPath)
{
    const QString folder = QFileInfo(localPath).absolutePath();
    if (const auto known = FFolders.constFind(folder); known != FFolders.cend())
        return *known;
    const bool inside = WritesStayInside(localPath, QDir::currentPath());
    // A folder that cannot be made fails the file's job in the batch, where
    // it is reported with the others.
    if (inside)
        QDir().mkpath(folder);
    FFolders.insert(folder, inside);
    return inside;
}

bool TDownloadRun::RunBatch(const QStringList &namedByManifest, const QString &manifest)
{
    RemoveStaleParts(QDir::currentPath(), namedByManifest, QDateTime::currentDateTime());
    std::vector<TPlacedFile> placed;
    placed.reserve(static_cast<std::size_t>(FJobs.size()));
    const bool result = RunDownloadBatch(FJobs, FView, FSettings, &placed);
    // The hashes of the jobs that ran: of two entries for one file, only the
    // first is queued.
    QList<TDownloadedFile> verified;
    for (const auto &[job, arrivedCrc32] : placed)
        if (const auto file =
                VerifiedOnArrival(job.destination, arrivedCrc32, job.hashes.crc32, job.hashes.sha256))
            verified << *file;
    RememberDownloadedFiles(CurrentFolder(), manifest, verified);
    return result;
}

} // namespace varnix
