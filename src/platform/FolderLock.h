#pragma once
#include "platform/TError.h"

#include <QString>
#include <memory>

namespace varnix {

class TFileLock;

// Another program holds the program folder's lock.
class TFolderBusy : public TError {
public:
    using TError::TError;
};

// Keeps two programs from writing one program folder at once: the window
// and the command-line companion each hold the folder while they check or
// download. The lock is the operating system's, on a file below the
// folder's "Settings" that names its holder; the system lets it go when
// the holder ends, however it ends, so nothing left behind ever blocks.
class TFolderLock {
public:
    // Takes the lock of the program folder. Raises TFolderBusy naming the
    // holder when another holds it, and TError when the lock file cannot be
    // made.
    explicit TFolderLock(const QString &programFolder);
    ~TFolderLock();
    TFolderLock(const TFolderLock &) = delete;
    TFolderLock &operator=(const TFolderLock &) = delete;

private:
    std::unique_ptr<TFileLock> FLock;
};

} // namespace varnix
