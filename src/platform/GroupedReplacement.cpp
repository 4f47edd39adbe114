#include "GroupedReplacement.h"

#include "DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

namespace varnix {

namespace {
// What tells the file system holding a folder apart from others. A folder
// that cannot be read stands for one of its own, so that its sync says why.
QString FileSystemKey(const QString &folder)
{
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return folder;
    // Never a folder's name: an absolute path starts with a separator.
    return QString::number(status.st_dev);
}

QString FolderOf(const QString &path) { return QFileInfo(path).absolutePath(); }
} // namespace

void TGroupedReplacement::TReplacement::Finish(int error)
{
    FError = error;
    FDone.store(true, std::memory_order_release);
}

void TGroupedReplacement::TFile::Finish(int error) const
{
    if (cleanUp)
        cleanUp();
    outcome->Finish(error);
}

TGroupedReplacement::TGroupedReplacement(std::function<void()> groupDone,
                                         std::function<int(const QString &)> sync)
    : FGroupDone(std::move(groupDone)), FSync(std::move(sync)), FThread([this] { RunGroups(); })
{
}

TGroupedReplacement::~TGroupedReplacement()
{
    {
        std::lock_guard guard(FLock);
        FEnding = true;
    }
    FHandedOver.notify_all();
    FThread.join();
}

std::shared_ptr<const TGroupedReplacement::TReplacement>
TGroupedReplacement::Replace(const QString &from, const QString &to, std::function<void()> cleanUp)
{
    auto outcome = std::make_shared<TReplacement>();
    {
        std::lock_guard guard(FLock);
        FWaiting.push_back({from, to, std::move(cleanUp), outcome});
    }
    FHandedOver.notify_all();
    return outcome;
}

// One sync per round: it brings to the disk the data of the files handed
// over since the last round, and the renames of the round before. Each
// file is renamed only after a sync that began once it was written, and
// counts as replaced only after a sync that began once it was renamed.
void TGroupedReplacement::RunGroups()
{
    std::vector<TFile> renamed; // in the last round, not yet durable
    std::unique_lock guard(FLock);
    for (;;) {
        // Renames wait for no further file.
        FHandedOver.wait(guard, [&] { return FEnding || !FWaiting.empty() || !renamed.empty(); });
        if (FWaiting.empty() && renamed.empty())
            return;
        std::vector<TFile> written;
        written.swap(FWaiting);
        guard.unlock();
        renamed = RunRound(written, renamed);
        guard.lock();
    }
}

std::vector<TGroupedReplacement::TFile> TGroupedReplacement::RunRound(std::vector<TFile> &written,
                                                                      const std::vector<TFile> &renamed)
{
    QStringList folders;
    for (const TFile &file : written)
        folders << FolderOf(file.from);
    for (const TFile &file : renamed)
        folders << FolderOf(file.to);
    // The file system of each folder is synced once.
    QHash<QString, int> ofSystem;
    QHash<QString, int> ofFolder;
    for (const QString &folder : std::as_const(folders)) {
        if (ofFolder.contains(folder))
            continue;
        const QString system = FileSystemKey(folder);
        if (!ofSystem.contains(system))
            ofSystem.insert(system, FSync(folder));
        ofFolder.insert(folder, ofSystem.value(system));
    }

    for (const TFile &file : renamed)
        file.Finish(ofFolder.value(FolderOf(file.to)));
    if (!renamed.empty() && FGroupDone)
        FGroupDone();

    std::vector<TFile> renamedNow;
    for (TFile &file : written) {
        int error = ofFolder.value(FolderOf(file.from));
        if (!error)
            error = RenameFile(file.from, file.to);
        if (error)
            file.Finish(error);
        else
            renamedNow.push_back(std::move(file));
    }
    if (renamedNow.size() < written.size() && FGroupDone)
        FGroupDone();
    return renamedNow;
}

} // namespace varnix
