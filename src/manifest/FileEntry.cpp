/*
 * Decides whether an entry's file must be fetched and builds the job that fetches it. Path, Url
 * and Hash raise for a missing attribute through RequiredValue, whereas EntryHashes and EntryJob
 * read the fields directly and pass on what is there.
 */
#include "FileEntry.h"

#include "Utils.h"
#include "platform/TError.h"
#include "verified/CheckedFiles.h"

namespace varnix {

QString RequiredValue(const std::optional<QString> &value, const QString &element, const char *attribute)
{
    // A null attribute name means the format has no such attribute; it counts as missing whatever
    // the value holds.
    if (!value || !attribute) {
        throw TError(QStringLiteral("Manifest format error: element \"%1\" has no attribute \"%2\"")
                         .arg(element, QString::fromUtf8(attribute ? attribute : "")));
    }
    return *value;
}

QString TFileEntry::Path() const { return RequiredValue(savePath, element, format->path); }

QString TFileEntry::Url() const { return RequiredValue(url, element, format->url); }

QString TFileEntry::Hash() const { return RequiredValue(hash, element, format->hash); }

bool LocalCopyDiffers(const QString &localPath, const TFileEntry &entry, TCheckedFiles &files)
{
    // Find comes first because Crc32 takes no path and concerns the file found here.
    if (!files.Find(localPath))
        return true;
    const QString expected = entry.Hash();
    // Testing for "0" first spares hashing a file whose hash is never compared.
    return expected != QLatin1String("0") && expected != HashText(files.Crc32());
}

bool LocalCopyDiffers(const QString &localPath, const TFileEntry &entry)
{
    TCheckedFiles files;
    return LocalCopyDiffers(localPath, entry, files);
}

TExpectedHashes EntryHashes(const TFileEntry &entry)
{
    TExpectedHashes hashes;
    const QString hashText = entry.hash.value_or(QString());
    bool isNumber = false;
    const auto crc = static_cast<std::uint32_t>(hashText.toLongLong(&isNumber));
    // Only text that HashText would write itself is taken. The cast keeps 32 bits, so 4294967301
    // becomes 5, and the comparison with HashText(5) rejects it.
    if (isNumber && crc != 0 && hashText == HashText(crc))
        hashes.crc32 = crc;
    hashes.sha256 = entry.sha256;
    hashes.size = entry.size;
    return hashes;
}

TDownloadJob EntryJob(const TFileEntry &entry, const QString &host, const QString &url,
                      const QString &destination)
{
    return {.host = host,
            .url = url,
            .destination = destination,
            .hashes = EntryHashes(entry),
            .chunkIndex = entry.chunkIndex,
            .chunkIndexSha256 = entry.chunkIndexSha256};
}

} // namespace varnix
