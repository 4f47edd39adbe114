#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace varnix {

// A file a download has put in place, with the hashes its bytes have.
struct TDownloadedFile {
    QString localPath;
    std::uint32_t crc32 = 0;
    std::optional<QByteArray> sha256; // the 32 bytes, when they were checked
};

// What is known of a file a download has put in place without reading it:
// the CRC-32 its bytes had as they arrived, or else, when they were checked
// against the entry's SHA-256 (hex), the entry's CRC-32 published beside
// it; and that SHA-256. None when no CRC-32 is known.
std::optional<TDownloadedFile> VerifiedOnArrival(const QString &localPath,
                                                 std::optional<std::uint32_t> arrivedCrc32,
                                                 std::optional<std::uint32_t> entryCrc32,
                                                 const std::optional<QString> &sha256);

// Remembers files a download has just put in place, as checked, in the
// memory of `manifest`'s files in the program folder.
void RememberDownloadedFiles(const QString &programFolder, const QString &manifest,
                             const QList<TDownloadedFile> &files);

} // namespace varnix
