#pragma once
#include <QByteArray>
#include <QString>

#include <chrono>

namespace varnix {

// An exclusive lock that the operating system keeps on an open file: it
// goes when its holder lets it go or ends in any way, so a crash never
// leaves it taken, and no host name or process id has to be guessed at
// (network shares and containers included). Its holder removes the file
// when it lets go; one left by a holder that ended otherwise blocks
// nothing. The file may carry a short text naming its holder.
class TFileLock {
public:
    // Opens the file, making it when missing, never through a link. Raises
    // TError when it cannot.
    explicit TFileLock(const QString &path);
    // Lets the lock go and removes the file, when held.
    ~TFileLock();
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    // Takes the lock unless another holder has it, in this process or
    // another; true when taken.
    bool TryLock();
    // Takes the lock, waiting up to `wait` for its holder to let it go.
    bool Lock(std::chrono::milliseconds wait);
    // Replaces the file's text; only while the lock is held.
    void SetText(const QByteArray &text);
    // The file's text, as its holder wrote it.
    QByteArray Text();
    const QString &Path() const { return FPath; }

private:
    QString FPath;
    qintptr FHandle;
    bool FHeld = false;
};

} // namespace varnix
