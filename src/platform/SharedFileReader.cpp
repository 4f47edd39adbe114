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
    FIdentity = FileIdentityOf(status);
    FSizeAtOpen = status.st_size;
}

TSharedFileReader::~TSharedFileReader()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

qint64 TSharedFileReader::Read(char *buffer, qint64 size)
{
    if (FAtEnd)
        return 0;
    for (;;) {
        const ssize_t read = ::read(FHandle, buffer, static_cast<size_t>(size));
        if (read < 0) {
            if (errno == EINTR)
                continue;
            Raise(errno);
        }
        FOffset += read;
        // A file that grew or shrank meanwhile, or one whose size says
        // nothing of its content (as in /proc), is read on until a read
        // returns 0.
        FAtEnd = read < size && FOffset == FSizeAtOpen;
        return read;
    }
}

void TSharedFileReader::Raise(int error) const
{
    throw TError(QStringLiteral("Cannot read file \"%1\": %2")
                     .arg(QDir::toNativeSeparators(FPath), SystemErrorDescription(error)));
}

} // namespace varnix
