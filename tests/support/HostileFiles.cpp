#include "HostileFiles.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace varnix::test {

namespace {
const QFile::Permissions WritePermissions =
    QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;

// Root is not bound by file permissions.
bool RunningAsRoot() { return ::geteuid() == 0; }

// Sets or clears the immutable flag; false when the file system refuses.
bool SetImmutable(const QString &path, bool immutable)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
} // namespace

Unwritable::Unwritable(const QString &path) : FPath(path)
{
    QFile::setPermissions(FPath, QFile::permissions(FPath) & ~WritePermissions);
    if (RunningAsRoot())
        FImmutable = SetImmutable(FPath, true);
    FHeld = !QFileInfo(FPath).isWritable();
}

Unwritable::~Unwritable()
{
    // The flag must go, or the temporary folder could not be removed.
    if (FImmutable)
        SetImmutable(FPath, false);
    QFile::setPermissions(FPath, QFile::permissions(FPath) | QFile::WriteOwner | QFile::WriteUser);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    FSignalBefore = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &FBefore);
    rlimit limited = FBefore;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &FBefore);
    std::signal(SIGXFSZ, FSignalBefore);
}

} // namespace varnix::test
