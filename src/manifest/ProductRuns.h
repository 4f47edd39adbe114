#pragma once
#include "manifest/CheckPump.h"
#include "manifest/CheckResult.h"
#include "manifest/FileEntry.h"
#include "platform/FolderLock.h"
#include "transfer/DownloadJobs.h"
#include "transfer/TransferSettings.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace varnix {

class TFlowView;

// One product check, from clearing the file list to its outcome: the
// commands are off while it lives, and Download is on afterwards only when
// a ticked file was listed, however the check ends. What it lists is its
// result, which it also shows as rows. It holds the program
// folder's lock: another program's check or download raises TFolderBusy
// before anything is shown.
class TCheckRun {
public:
    explicit TCheckRun(TFlowView &view);
    ~TCheckRun();
    TCheckRun(const TCheckRun &) = delete;
    TCheckRun &operator=(const TCheckRun &) = delete;

    void StartProgress(int entries);
    // The bar repaints on the spot for each visible move, which would cost
    // a check of many small files more than reading them: it moves once per
    // frame, just before messages are handled, and when the check ends.
    void ShowProgress(int index);
    // The product's ignore list, read once before the files are compared.
    void SetIgnoredNames(const QStringList &names);
    // Lists a file, ticked unless the ignore list names it in any letter case.
    void AddFileRow(const QString &listName);
    // Shows whether an update is available and returns what was listed.
    TCheckResult ShowOutcome();
    TCheckPump &Pump() { return FPump; }

private:
    TFolderLock FFolderLock; // first: taken before the view changes
    TFlowView &FView;
    TCheckPump FPump;
    // Case-folded, so that each listed file is one lookup however long the
    // ignore list is.
    QSet<QString> FIgnored;
    TCheckResult FResult;
    int FPosition = -1; // the last entry, put on the bar at the end
};

// One product download: the commands are off while it lives. Files are
// queued when the check's result has them ticked and run in one batch. It
// holds the program folder's lock as a check does.
class TDownloadRun {
public:
    TDownloadRun(TFlowView &view, TDownloadJobList &jobs, TTransferSettings settings,
                 const TCheckResult &listed);
    ~TDownloadRun();
    TDownloadRun(const TDownloadRun &) = delete;
    TDownloadRun &operator=(const TDownloadRun &) = delete;

    // Whether the check listed the file and it is ticked; the first row of
    // that name decides, whatever later rows say.
    bool IsTicked(const QString &listName) const { return FListed.IsTicked(listName); }
    // A file whose folder leads outside the program folder, or whose address
    // is no path on the server, is refused: it fails in the batch with the
    // reason, and the others still download. The address is sent
    // percent-encoded (EncodedRequestPath). The job takes what the entry
    // says of the file: its hashes, size and chunk index.
    void QueueFile(const QString &host, const TFileEntry &entry, const QString &url,
                   const QString &localPath);
    // Runs the queued files; true when none failed. Parts kept from earlier
    // downloads go first when they are a week old or their file is none of
    // `namedByManifest`, the destinations the product's manifest names.
    // The files put in place whose hashes were taken or checked as they
    // arrived join the memory of `manifest`'s checked files, also when
    // others failed, so that the check after the download reads none of
    // them again.
    bool RunBatch(const QStringList &namedByManifest, const QString &manifest);

private:
    bool FolderTakesFiles(const QString &localPath);

    TFolderLock FFolderLock; // first: taken before the view changes
    TFlowView &FView;
    TDownloadJobList &FJobs;
    const TTransferSettings FSettings;
    const TCheckResult &FListed;
    // Whether each folder files were queued into stays inside the program
    // folder: a product's files share a few folders, and following every
    // link on the way for each of thousands of files held the batch back.
    QHash<QString, bool> FFolders;
};

} // namespace varnix
