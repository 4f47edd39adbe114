#pragma once
#include <QtGlobal>

namespace varnix {

// A file descriptor that closes with its owner. Opening a file through a
// QFile costs a status and a seek per file, which a batch of small files
// pays a thousand times over.
class TOwnedFile {
public:
    TOwnedFile() = default;
    ~TOwnedFile() { Close(); }
    TOwnedFile(const TOwnedFile &) = delete;
    TOwnedFile &operator=(const TOwnedFile &) = delete;

    // Takes `fileDescriptor` over, closing any held before.
    void Reset(int fileDescriptor);
    void Close();
    bool IsOpen() const { return FHandle >= 0; }
    int Handle() const { return FHandle; }
    // Writes all `size` bytes at the current position; false, with errno
    // set, when the system refuses any of them (ENOSPC where it wrote none).
    bool WriteAll(const char *data, qint64 size);

private:
    int FHandle = -1;
};

} // namespace varnix
