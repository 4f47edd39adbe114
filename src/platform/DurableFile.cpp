#include "DurableFile.h"

#include <QDir>
#include <QFileInfo>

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

template <typename Syncs> int ReplaceWithSyncs(Syncs &syncs, const QString &from, const QString &to)
{
    if (const int error = syncs.SyncAfterChange(QFileInfo(from).absolutePath()))
        return error;
    if (const int error = RenameFile(from, to))
        return error;
    // The rename itself reaches the disk with the folder's entry.
    syncs.SyncAfterChange(QFileInfo(to).absolutePath());
    return 0;
}
} // namespace

int ReplaceFileDurably(const QString &from, const QString &to)
{
    return ReplaceWithSyncs(FileSystemSyncs(), from, to);
}

TDurableFileWrite::TDurableFileWrite() : FChange(FileSystemSyncs()) {}

int TDurableFileWrite::ReplaceFile(const QString &from, const QString &to)
{
    return ReplaceWithSyncs(FChange, from, to);
}

int RenameFile(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

bool IsReadOnlyFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name.constData(), W_OK) != 0;
}

bool OpenRegularFileForAppend(QFile &file, qint64 &size)
{
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    // Only the open had to be non-blocking; writes to the disk wait as usual.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::fcntl(fd, F_SETFL, O_APPEND) != 0 ||
        !file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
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
