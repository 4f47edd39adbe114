#include "SharedFileReader.h"

#include "SystemErrors.h"
#include "TError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnix {

TSharedFileReader::TSharedFileReader(const QString &path) : FPath(path)
{
    // Non-blocking, so that a pipe at the path cannot stall the open; the
    // type test below then turns it away like a folder.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) {
        // No file can stand at a path of a missing folder, or one longer
        // than the system takes.
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)
            return;
        Raise(errno);
    }
    struct stat status {};
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(handle);
        return;
    }
    FHandle = handle;
}

TSharedFileReader::~TSharedFileReader()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

qint64 TSharedFileReader::Read(char *buffer, qint64 size)
{
    for (;;) {
        const ssize_t read = ::read(FHandle, buffer, static_cast<size_t>(size));
        if (read >= 0)
            return read;
        if (errno != EINTR)
            Raise(errno);
    }
}

void TSharedFileReader::Raise(int error) const
{
    throw TError(QStringLiteral("Cannot read file \"%1\": %2")
                     .arg(QDir::toNativeSeparators(FPath), SystemErrorDescription(error)));
}

} // namespace varnix
