#include "DownloadedFiles.h"

#include "platform/FileIdentity.h"
#include "platform/Sha256.h"
#include "verified/VerifiedFiles.h"

#include <chrono>
#include <thread>

namespace varnix {

std::optional<TDownloadedFile> VerifiedOnArrival(const QString &localPath,
                                                 std::optional<std::uint32_t> arrivedCrc32,
                                                 std::optional<std::uint32_t> entryCrc32,
                                                 const std::optional<QString> &sha256)
{
    const bool sha256Checked = sha256 && IsSha256Text(*sha256);
    const std::optional<std::uint32_t> crc32 = arrivedCrc32    ? arrivedCrc32
                                               : sha256Checked ? entryCrc32
                                                               : std::nullopt;
    if (!crc32)
        return std::nullopt;
    return TDownloadedFile{localPath, *crc32,
                           sha256Checked ? std::optional(QByteArray::fromHex(sha256->toLatin1()))
                                         : std::nullopt};
}

void RememberDownloadedFiles(const QString &programFolder, const QString &manifest,
                             const QList<TDownloadedFile> &files)
{
    if (files.isEmpty())
        return;
    // Every file was stamped by now, the last ones perhaps in this very
    // clock tick. Remembered as of a moment a whole step later, none of them
    // is racy, so the check after the download reads none; and a program
    // that writes one of them from that moment on stamps it later than the
    // time remembered, which the next check sees. The wait is one step of a
    // clock tick; on a file system that stamps whole seconds the files stay
    // racy and are read again, as they must be.
    const qint64 inPlaceBy = FileClockNowNs();
    const qint64 step = ClockTickStepNs();
    std::this_thread::sleep_for(std::chrono::nanoseconds(step));
    qint64 watchedFrom = FileClockNowNs();
    while (watchedFrom <= inPlaceBy + step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        watchedFrom = FileClockNowNs();
    }
    TVerifiedFiles memory(TVerifiedFiles::FileIn(programFolder, manifest), programFolder);
    for (const TDownloadedFile &file : files) {
        // Read after the moment remembered: a change before it is then in
        // the identity, and makes the entry racy.
        const QByteArray path = file.localPath.toUtf8();
        if (const std::optional<TFileIdentity> identity = FileIdentity(path))
            memory.Remember(path, {*identity, watchedFrom, file.crc32, file.sha256});
    }
    memory.Save();
}

} // namespace varnix
