#pragma once
#include "platform/TError.h"

#include <QString>
#include <memory>

class QLockFile;

namespace varnix {

// Another program holds the program folder's lock.
class TFolderBusy : public TError {
public:
    using TError::TError;
};

// Keeps two programs from writing one program folder at once: the window
// and the command-line companion each hold the folder while they check or
// download. The lock is a file below the folder's "Settings" that names its
// holder; it goes when the holder ends, and a holder that died leaves
// nothing that blocks.
class TFolderLock {
public:
    // Takes the lock of the program folder. Raises TFolderBusy naming the
    // holder when another process holds it, and TError when the lock file
    // cannot be made.
    explicit TFolderLock(const QString &programFolder);
    ~TFolderLock();
    TFolderLock(const TFolderLock &) = delete;
    TFolderLock &operator=(const TFolderLock &) = delete;

private:
    std::unique_ptr<QLockFile> FLock;
};

} // namespace varnix
