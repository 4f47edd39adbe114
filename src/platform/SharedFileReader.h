#pragma once
#include "FileIdentity.h"

#include <QString>

namespace varnix {

// Reads a regular file from start to end while other processes may read and
// write it. Closed when destroyed, also after a failed read.
class TSharedFileReader {
public:
    // Opens the file at `path`. Nothing is opened when no regular file is
    // there (missing, a folder, a pipe or a device); an existing file that
    // cannot be opened raises TError naming the file and the system's reason.
    explicit TSharedFileReader(const QString &path);
    ~TSharedFileReader();
    TSharedFileReader(const TSharedFileReader &) = delete;
    TSharedFileReader &operator=(const TSharedFileReader &) = delete;

    bool IsOpen() const { return FHandle >= 0; }
    // The open file's identity as it was opened.
    const TFileIdentity &Identity() const { return FIdentity; }

    // Reads up to `size` bytes; 0 at the end of the file. A failed read
    // raises TError.
    qint64 Read(char *buffer, qint64 size);

private:
    [[noreturn]] void Raise(int error) const;

    QString FPath;
    int FHandle = -1;
    TFileIdentity FIdentity;
    // The size the type test saw, and how far the reads have come. A read
    // that stops short exactly there has met the end, so a small file takes
    // one read instead of two: the second would only return 0.
    qint64 FSizeAtOpen = 0;
    qint64 FOffset = 0;
    bool FAtEnd = false;
};

} // namespace varnix
