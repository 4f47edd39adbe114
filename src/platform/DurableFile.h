#pragma once
#include "FolderHandle.h"
#include "OwnedFile.h"
#include "SharedSync.h"

#include <QString>

#include <functional>

namespace varnix {

// Flushes the written file at `from` to the disk, renames it over `to` and
// brings the rename to the disk too, so that `to` is either its old content
// or the whole new one even after a crash. Returns 0 or the OS error number.
int ReplaceFileDurably(const QString &from, const QString &to);

// Does what ReplaceFileDurably does for the files `from` and `to` of an
// open folder on one of two threads kept for the disk, so that no transfer
// waits for it, and calls `done` there with 0 or the OS error number. The
// files handed over while the disk is busy go into place together, with
// one sync for their data and one for their renames.
void ReplaceFileDurablyLater(std::shared_ptr<const TFolderHandle> folder, const QString &from,
                             const QString &to, std::function<void(int)> done);

// Runs `work` on one of the disk's threads, before the files handed over
// after it: reading a large file there holds up no transfer.
void RunOnDiskThread(std::function<void()> work);

// Held while a file is written that then goes into place durably, until it
// is handed to ReplaceFileDurablyLater. The disk's syncs, shared by the
// files that finish about together, wait a moment for such files while any
// is still being written, and start at once when none is.
class TDurableFileWrite {
public:
    TDurableFileWrite();

private:
    TSharedSync::TExpectedChange FChange;
};

// Brings everything written to the file system that holds `folder` to the
// disk, for many files written at once. Returns 0 or the OS error number.
int SyncFileSystemOf(const QString &folder);

// Renames `from` over `to` without waiting for the disk. Returns 0 or the
// OS error number.
int RenameFile(const QString &from, const QString &to);

// Whether a file stands at `path` that must not be replaced: one this
// process may not write, or one without any write permission, which is how
// a user marks a file read-only (a rename would replace it all the same).
bool IsReadOnlyFile(const QString &path);

// Whether anything stands at `path`, and IsReadOnlyFile, from one look.
struct TDestinationState {
    bool exists = false;
    bool readOnlyFile = false;
};
TDestinationState DestinationState(const QString &path);

// Opens the regular file `name` of `folder` into `file` for appending and
// sets `size` to its length; false when no regular file
// stands there. A link is never followed and a special file never waited
// on, so that nothing put in place of a file of ours is written through.
bool OpenRegularFileForAppend(const TFolderHandle &folder, const QString &name, TOwnedFile &file,
                              qint64 &size);

// Asks the system to start writing a range of an open file to the disk
// without waiting for it, so that the sync before the rename finds little
// left to do. Does nothing where the system has no such call.
void StartWriteback(int fileDescriptor, qint64 offset, qint64 length);

} // namespace varnix
