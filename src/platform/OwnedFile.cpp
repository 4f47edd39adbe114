/*
 * Owns one descriptor, with -1 meaning none, so closing twice is harmless.
 */
#include "OwnedFile.h"

#include <cerrno>
#include <unistd.h>

namespace varnix {

void TOwnedFile::Reset(int fileDescriptor)
{
    Close();
    FHandle = fileDescriptor;
}

void TOwnedFile::Close()
{
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
}

bool TOwnedFile::WriteAll(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(FHandle, data, static_cast<size_t>(size));
        // A signal interrupted the call before any byte was written, so the same piece is tried
        // again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        // After 4 of 10 bytes, the next call writes the remaining 6.
        data += written;
        size -= written;
    }
    return true;
}

} // namespace varnix
