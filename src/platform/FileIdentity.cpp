/*
 * Reduces the system's status of a file to a few numbers that can be compared for equality. The
 * overloads that take a path all end in the one that calls stat, and FileIdentityOf fills the
 * result for a status from any source. File times and both clock functions use nanoseconds, so
 * they can be compared directly.
 */
#include "FileIdentity.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <time.h>

namespace varnix {

namespace {
qint64 Nanoseconds(const timespec &time)
{
    // Widened before multiplying, so the product is computed in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return static_cast<qint64>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}
} // namespace

std::optional<TFileIdentity> FileIdentity(const QString &path)
{
    return FileIdentity(QFile::encodeName(path));
}

// File names are UTF-8 here, as QFile::encodeName makes them.
std::optional<TFileIdentity> FileIdentity(const QByteArray &utf8Path)
{
    bool nothingThere = false;
    return FileIdentity(utf8Path, nothingThere);
}

std::optional<TFileIdentity> FileIdentity(const QByteArray &utf8Path, bool &nothingThere)
{
    struct stat status {};
    const bool examined = ::stat(utf8Path.constData(), &status) == 0;
    // errno means something only after a failed call, so `examined` is tested first. A refused
    // permission leaves this false, since something may stand there.
    nothingThere = !examined && (errno == ENOENT || errno == ENOTDIR);
    // A folder or device gives no identity either, though `nothingThere` is then false.
    if (!examined || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentityOf(status);
}

TFileIdentity FileIdentityOf(const struct stat &status)
{
    return {.size = status.st_size,
            .modifiedNs = Nanoseconds(status.st_mtim),
            .changedNs = Nanoseconds(status.st_ctim),
            .inode = status.st_ino,
            .device = status.st_dev};
}

qint64 FileClockNowNs()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

std::optional<qint64> FileClockTickNs()
{
    timespec resolution{};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &resolution) != 0)
        return std::nullopt;
    return Nanoseconds(resolution);
}

} // namespace varnix
