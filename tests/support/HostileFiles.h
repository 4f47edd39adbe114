#pragma once
#include <QString>

#include <sys/resource.h>

namespace varnix::test {

// Takes the write permission away from a file or folder for as long as it
// lives. Root writes whatever the permission bits say, so for root the file
// system's immutable flag is set as well; Held() is false when neither
// could make the path unwritable, and the test should then skip.
class Unwritable {
public:
    explicit Unwritable(const QString &path);
    ~Unwritable();
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;
    bool Held() const { return FHeld; }

private:
    QString FPath;
    bool FImmutable = false;
    bool FHeld = false;
};

// A disk that fills up: while it lives, no file of this process can grow
// beyond `bytes`; a write past that fails as it would on a full disk
// instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit FBefore{};
    void (*FSignalBefore)(int) = nullptr;
};

} // namespace varnix::test
