#include "DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnix {

int SyncFileSystemOf(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

namespace {
// Files written at about the same time reach the disk in one sync of their
// file system rather than one flush of the disk each. The same syncs carry
// the renames: one brings both the data of the files just written and the
// folder entries of those just renamed.
TSharedSync &FileSystemSyncs()
{
    // Measured on a shared virtual disk under load, a thousand small files
    // arrived a fifth sooner with 10 to 20 ms than with none, and sooner
    // still with 30 ms once more finished files could wait for the disk
    // (see the batch's settling files); 100 ms held them back longer than
    // the syncs saved.
    static TSharedSync syncs(SyncFileSystemOf, std::chrono::milliseconds(30));
    return syncs;
}

int ReplaceWithSyncs(TSharedSync &syncs, const QString &from, const QString &to)
{
    if (const int error = syncs.SyncAfterChange(QFileInfo(from).absolutePath()))
        return error;
    if (const int error = RenameFile(from, to))
        return error;
    // The rename itself reaches the disk with the folder's entry.
    syncs.SyncAfterChange(QFileInfo(to).absolutePath());
    return 0;
}

// Takes every file handed over while it was busy at once: a group shares
// one sync of each folder's file system for its data and one for its
// renames, however many files it holds.
class TSettlers {
public:
    TSettlers()
    {
        for (int thread = 0; thread < Threads; ++thread)
            std::thread([this] { Serve(); }).detach();
    }

    void Add(std::shared_ptr<const TFolderHandle> folder, const QString &from, const QString &to,
             std::function<void(int)> done)
    {
        {
            std::lock_guard guard(FLock);
            FQueue.push_back({std::move(folder), from, to, std::move(done)});
        }
        FWork.notify_one();
    }

    void Run(std::function<void()> work)
    {
        {
            std::lock_guard guard(FLock);
            FOtherWork.push_back(std::move(work));
        }
        FWork.notify_one();
    }

private:
    // Two, so that one group's renames and the next group's data can
    // reach the disk together.
    static constexpr int Threads = 2;

    struct TJob {
        std::shared_ptr<const TFolderHandle> folder;
        QString from; // names in the folder
        QString to;
        std::function<void(int)> done;
    };

    [[noreturn]] void Serve()
    {
        for (;;) {
            std::vector<TJob> group;
            std::vector<std::function<void()>> other;
            {
                std::unique_lock guard(FLock);
                FWork.wait(guard, [this] { return !FQueue.empty() || !FOtherWork.empty(); });
                other.swap(FOtherWork);
                group.swap(FQueue);
            }
            for (const auto &work : other)
                work();
            Settle(group);
        }
    }

    static void Settle(std::vector<TJob> &group)
    {
        TSharedSync &syncs = FileSystemSyncs();
        QHash<QString, int> dataSynced; // folder: its sync's result
        std::vector<int> results;
        results.reserve(group.size());
        for (const TJob &job : group) {
            const QString &folder = job.folder->Path();
            if (!dataSynced.contains(folder))
                dataSynced.insert(folder, syncs.SyncAfterChange(folder));
            int error = dataSynced.value(folder);
            if (!error)
                error = job.folder->Rename(job.from, job.to);
            results.push_back(error);
        }
        QSet<QString> renamedIn;
        for (std::size_t index = 0; index < group.size(); ++index)
            if (!results[index])
                renamedIn.insert(group[index].folder->Path());
        // The renames themselves reach the disk with their folders' entries.
        for (const QString &folder : std::as_const(renamedIn))
            syncs.SyncAfterChange(folder);
        for (std::size_t index = 0; index < group.size(); ++index)
            group[index].done(results[index]);
    }

    std::mutex FLock;
    std::condition_variable FWork;
    std::vector<TJob> FQueue;
    std::vector<std::function<void()>> FOtherWork;
};

TSettlers &Settlers()
{
    // Never destroyed: its threads wait for work until the process ends.
    static auto *settlers = new TSettlers;
    return *settlers;
}
} // namespace

void ReplaceFileDurablyLater(std::shared_ptr<const TFolderHandle> folder, const QString &from,
                             const QString &to, std::function<void(int)> done)
{
    Settlers().Add(std::move(folder), from, to, std::move(done));
}

void RunOnDiskThread(std::function<void()> work) { Settlers().Run(std::move(work)); }

int ReplaceFileDurably(const QString &from, const QString &to)
{
    return ReplaceWithSyncs(FileSystemSyncs(), from, to);
}

TDurableFileWrite::TDurableFileWrite() : FChange(FileSystemSyncs()) {}

int RenameFile(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

bool IsReadOnlyFile(const QString &path) { return DestinationState(path).readOnlyFile; }

TDestinationState DestinationState(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return {};
    return {true, S_ISREG(status.st_mode) && ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                                              ::access(name.constData(), W_OK) != 0)};
}

bool OpenRegularFileForAppend(const TFolderHandle &folder, const QString &name, TOwnedFile &file,
                              qint64 &size)
{
    const int fd = folder.OpenFile(name, O_WRONLY | O_APPEND | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat status {};
    // Only the open had to be non-blocking; writes to the disk wait as usual.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
        ::close(fd);
        return false;
    }
    file.Reset(fd);
    size = status.st_size;
    return true;
}

void StartWriteback(int fileDescriptor, qint64 offset, qint64 length)
{
#ifdef __linux__
    ::sync_file_range(fileDescriptor, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fileDescriptor);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

} // namespace varnix
