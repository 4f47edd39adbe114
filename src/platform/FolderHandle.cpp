/*
 * Opens a folder once and then works on its files relative to that descriptor. OpenBelow first
 * checks by name that the folder lies below the root, then walks down to it with OpenBeneath,
 * while Open takes the path directly. Both report through `error`, which is 0 on success, and the
 * returned object owns the descriptor until its last shared pointer goes.
 */
#include "FolderHandle.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace varnix {

namespace {
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

QByteArray NameOf(const QString &name) { return QFile::encodeName(name); }

// Resolves "." and ".." by text alone, so "/data/a/../b" becomes "/data/b". RelativePath compares
// plain prefixes and relies on this.
QString CleanAbsolute(const QString &path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// The path of `folder` below `root` by name ("" for `root` itself); none
// when it lies elsewhere.
std::optional<QString> RelativePath(const QString &root, const QString &folder)
{
    if (folder == root)
        return QString();
    // The separator keeps "/data/app2" from counting as below "/data/app". A root of "/" already
    // ends with one.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    if (!folder.startsWith(prefix))
        return std::nullopt;
    return folder.mid(prefix.size());
}

// Where the kernel has it, one call opens the whole path and refuses any
// link on the way, and any way out of `root`, as one step.
int OpenBeneath(int root, const QByteArray &relative)
{
#if defined(__linux__) && defined(SYS_openat2)
    // Zeroed throughout, because openat2 refuses a mode when no file is to be created.
    open_how how{};
    how.flags = FolderFlags | O_NOFOLLOW;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long descriptor = ::syscall(SYS_openat2, root, relative.constData(), &how, sizeof how);
    // These three errors can mean that the call itself is not available here, so the walk below
    // takes over. Others, such as ELOOP for a link on the way, are the final answer.
    if (descriptor >= 0 || (errno != ENOSYS && errno != EPERM && errno != EINVAL))
        return static_cast<int>(descriptor);
#endif
    // Else one name at a time, none of them followed when it is a link.
    int folder = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    // For "a/b" this opens "a" from a duplicate of `root`, closes the duplicate, opens "b" from
    // "a" and closes "a". Starting from a duplicate leaves the caller's own descriptor open.
    for (const QByteArray &name : relative.split('/')) {
        if (name.isEmpty() || name == ".")
            continue;
        if (folder < 0 || name == "..") {
            if (folder >= 0)
                ::close(folder);
            errno = EXDEV;
            return -1;
        }
        const int next = ::openat(folder, name.constData(), FolderFlags | O_NOFOLLOW);
        // Closing may change errno, so the result of openat is kept across it.
        const int error = errno;
        ::close(folder);
        errno = error;
        folder = next;
    }
    return folder;
}
} // namespace

std::shared_ptr<const TFolderHandle> TFolderHandle::OpenBelow(const QString &root, const QString &folder,
                                                              int &error)
{
    const QString cleanRoot = CleanAbsolute(root);
    const QString cleanFolder = CleanAbsolute(folder);
    const std::optional<QString> relative = RelativePath(cleanRoot, cleanFolder);
    if (!relative) {
        error = EXDEV;
        return nullptr;
    }
    const int rootDescriptor = ::open(NameOf(cleanRoot).constData(), FolderFlags);
    if (rootDescriptor < 0) {
        error = errno;
        return nullptr;
    }
    // The root itself is duplicated, so that its first descriptor can be closed below in either
    // case.
    const int descriptor = relative->isEmpty() ? ::fcntl(rootDescriptor, F_DUPFD_CLOEXEC, 0)
                                               : OpenBeneath(rootDescriptor, NameOf(*relative));
    // Read before the close, which could overwrite errno.
    error = descriptor < 0 ? errno : 0;
    ::close(rootDescriptor);
    if (descriptor < 0)
        return nullptr;
    // The constructor is private, which std::make_shared could not call.
    return std::shared_ptr<const TFolderHandle>(new TFolderHandle(descriptor, cleanFolder));
}

std::shared_ptr<const TFolderHandle> TFolderHandle::Open(const QString &folder, int &error)
{
    const QString path = CleanAbsolute(folder);
    const int descriptor = ::open(NameOf(path).constData(), FolderFlags);
    error = descriptor < 0 ? errno : 0;
    if (descriptor < 0)
        return nullptr;
    return std::shared_ptr<const TFolderHandle>(new TFolderHandle(descriptor, path));
}

bool TFolderHandle::IsWithin(const QString &root, const QString &folder)
{
    return RelativePath(CleanAbsolute(root), CleanAbsolute(folder)).has_value();
}

TFolderHandle::~TFolderHandle() { ::close(FDescriptor); }

int TFolderHandle::OpenFile(const QString &name, int flags) const
{
    // The mode matters only when `flags` creates the file, and the process's umask then takes bits
    // away from it.
    return ::openat(FDescriptor, NameOf(name).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int TFolderHandle::Remove(const QString &name) const
{
    // Without AT_REMOVEDIR this removes no folders, and a link is removed itself, not its target.
    return ::unlinkat(FDescriptor, NameOf(name).constData(), 0) == 0 ? 0 : errno;
}

int TFolderHandle::Rename(const QString &from, const QString &to) const
{
    // Both names are resolved in the same open folder, and an existing file at `to` is replaced in
    // one step.
    return ::renameat(FDescriptor, NameOf(from).constData(), FDescriptor, NameOf(to).constData()) == 0
               ? 0
               : errno;
}

int TFolderHandle::Status(const QString &name, struct stat &status) const
{
    return ::fstatat(FDescriptor, NameOf(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

} // namespace varnix
