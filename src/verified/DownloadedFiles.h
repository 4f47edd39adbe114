#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace varnix {

// A file a download puts in place only when its bytes match these hashes.
struct TDownloadedFile {
    QString localPath;
    std::uint32_t crc32 = 0;
    QByteArray sha256; // the 32 bytes
};

// The file a download of an entry with these hashes puts in place, when its
// bytes are checked as they arrive: those of an entry with a SHA-256 (hex).
// The entry's CRC-32, published beside the SHA-256 of the same content, is
// then the file's.
std::optional<TDownloadedFile> VerifiedOnArrival(const QString &localPath, std::optional<std::uint32_t> crc32,
                                                 const std::optional<QString> &sha256);

// Remembers files a download has just put in place, as checked, in the
// memory of `manifest`'s files in the program folder.
void RememberDownloadedFiles(const QString &programFolder, const QString &manifest,
                             const QList<TDownloadedFile> &files);

} // namespace varnix
