/*
 * Keeps an exclusive lock on one open file, through LockFileEx on Windows and flock elsewhere. The
 * constructor opens or creates the file, TryLock makes one attempt at the lock, and Lock repeats
 * TryLock until a deadline. FHandle holds the Windows handle or the descriptor as an integer.
 * FHeld records that this object has the lock, and the destructor removes the file only when it is
 * set. SetText and Text use the same handle, so a waiting program can read what the holder wrote.
 */
#include "FileLock.h"

#include "TError.h"

#include <QDir>
#include <QFile>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace varnix {

namespace {
// Text() reads at most this many bytes, so a longer text comes back cut off.
constexpr qsizetype MaxText = 4096;

TError CannotOpen(const QString &path, const QString &reason)
{
    // Both values go into one arg() call, so a path that itself contains "%2" is not filled in a
    // second time.
    return TError(
        QStringLiteral("Cannot open the lock file %1: %2").arg(QDir::toNativeSeparators(path), reason));
}
} // namespace

#ifdef Q_OS_WIN
namespace {
HANDLE Native(qintptr handle) { return reinterpret_cast<HANDLE>(handle); }

// Far past any text, so that the text stays readable while the lock is held.
OVERLAPPED LockedRange()
{
    OVERLAPPED range = {};
    // OffsetHigh is the upper half of the 64-bit offset, so the one locked byte lies at
    // 0x7FFFFFFF00000000. Windows allows a lock past the end of a file.
    range.OffsetHigh = 0x7FFFFFFF;
    return range;
}
} // namespace

TFileLock::TFileLock(const QString &path) : FPath(path)
{
    // Sharing reads and writes lets a second program open the file while it is locked, fail in
    // TryLock and still read the holder's text. The reparse point flag opens a link itself instead
    // of its target.
    const HANDLE file =
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                    GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw CannotOpen(path, QStringLiteral("system error %1").arg(GetLastError()));
    FHandle = reinterpret_cast<qintptr>(file);
}

TFileLock::~TFileLock()
{
    if (FHeld) {
        // The unlock has to name exactly the range that was locked.
        OVERLAPPED range = LockedRange();
        UnlockFileEx(Native(FHandle), 0, 1, 0, &range);
    }
    // Closed before the deletion, which our own handle would block as well.
    CloseHandle(Native(FHandle));
    // Fails while another has it open, since no handle shares deletion.
    if (FHeld)
        DeleteFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(FPath).utf16()));
}

bool TFileLock::TryLock()
{
    // A second exclusive lock on the same range fails even through the same handle, and would set
    // FHeld to false while the lock is still ours.
    if (FHeld)
        return true;
    OVERLAPPED range = LockedRange();
    FHeld = LockFileEx(Native(FHandle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &range) != 0;
    return FHeld;
}

void TFileLock::SetText(const QByteArray &text)
{
    LARGE_INTEGER start = {};
    DWORD written = 0;
    // Writing starts at the front and SetEndOfFile cuts the file where the write stopped: 12 bytes
    // written over an old text of 30 leave a file of 12.
    if (SetFilePointerEx(Native(FHandle), start, nullptr, FILE_BEGIN))
        WriteFile(Native(FHandle), text.constData(), static_cast<DWORD>(text.size()), &written, nullptr);
    SetEndOfFile(Native(FHandle));
}

QByteArray TFileLock::Text()
{
    QByteArray text(MaxText, Qt::Uninitialized);
    LARGE_INTEGER start = {};
    DWORD read = 0;
    if (!SetFilePointerEx(Native(FHandle), start, nullptr, FILE_BEGIN) ||
        !ReadFile(Native(FHandle), text.data(), static_cast<DWORD>(text.size()), &read, nullptr))
        return {};
    text.truncate(static_cast<qsizetype>(read));
    return text;
}
#else
namespace {
int OpenLockFile(const QString &path)
{
    // A flock lock belongs to the open file, so a started program that inherited the descriptor
    // would keep the lock alive; O_CLOEXEC prevents that. O_NOFOLLOW makes the open fail when the
    // last part of the path is a link.
    const int file =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (file < 0)
        throw CannotOpen(path, QString::fromLocal8Bit(std::strerror(errno)));
    return file;
}

// Whether the path still names the open file: its last holder removes it
// when it lets go, and a lock on a removed file guards nothing.
bool StillAtPath(int file, const QString &path)
{
    // An inode number is unique only within its device, so both are compared. lstat keeps a link
    // put at the path from passing for the file, and a missing path counts as not the same.
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(file, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
} // namespace

TFileLock::TFileLock(const QString &path) : FPath(path), FHandle(OpenLockFile(path)) {}

TFileLock::~TFileLock()
{
    // Removed while still held, so that nobody can take the removed file.
    if (FHeld)
        ::unlink(QFile::encodeName(FPath).constData());
    ::close(static_cast<int>(FHandle));
}

bool TFileLock::TryLock()
{
    if (FHeld)
        return true;
    // Suppose we opened file A, its holder removed it and let go, and a third program made file B
    // at the path. Our flock on A then succeeds but excludes nobody, so A is closed, B is opened
    // and the attempt starts over.
    for (;;) {
        int result = 0;
        // A signal can interrupt the call, which says nothing about the lock, so it is repeated.
        do {
            result = ::flock(static_cast<int>(FHandle), LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0)
            return false;
        if (StillAtPath(static_cast<int>(FHandle), FPath)) {
            // Set only after the path check, since the destructor unlinks whatever is at the path
            // once this is true.
            FHeld = true;
            return true;
        }
        ::close(static_cast<int>(FHandle));
        FHandle = OpenLockFile(FPath);
    }
}

void TFileLock::SetText(const QByteArray &text)
{
    const int file = static_cast<int>(FHandle);
    // The old text goes first, so a reader may briefly find the file empty between this and the
    // write.
    if (::ftruncate(file, 0) != 0 || text.isEmpty())
        return;
    // The text only names the holder: one that is cut short still locks.
    if (::pwrite(file, text.constData(), static_cast<size_t>(text.size()), 0) != text.size())
        return;
}

QByteArray TFileLock::Text()
{
    QByteArray text(MaxText, Qt::Uninitialized);
    // flock does not hinder reading, so this works while another holds the lock. An error and an
    // empty file both give an empty text.
    const auto read = ::pread(static_cast<int>(FHandle), text.data(), static_cast<size_t>(text.size()), 0);
    text.truncate(read > 0 ? static_cast<qsizetype>(read) : 0);
    return text;
}
#endif

bool TFileLock::Lock(std::chrono::milliseconds wait)
{
    // The steady clock keeps the wait right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!TryLock()) {
        // Checked after an attempt, so a wait of 0 still tries once. With 12 ms the attempts come
        // at about 0, 5, 10 and 15 ms, and the last one ends the wait.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace varnix
