#pragma once
#include "transfer/DownloadJobs.h"

#include <QString>

#include <optional>
#include <string>

namespace varnix {

class TCheckedFiles;

// The attribute names under which a manifest format writes an entry's
// path, address and hash text; null where the format has none.
struct TEntryFormat {
    const char *path;
    const char *url;
    const char *hash;
};
inline constexpr TEntryFormat CatalogueEntryFormat{"save", "url", "hash"};
inline constexpr TEntryFormat UpdateEntryFormat{nullptr, "url", "hash"};
inline constexpr TEntryFormat BotEntryFormat{"SaveName", "UrlName", "Hash"};
inline constexpr TEntryFormat EditionFormat{"save", "url", "hash"};

// One file entry of a manifest, read once into plain values. An attribute
// the manifest leaves out stays none; the step that needs it raises a
// format error naming the element and the attribute (Path, Url, Hash), so
// that an entry that is never used may lack what it does not need.
struct TFileEntry {
    const TEntryFormat *format = &CatalogueEntryFormat;
    QString element;
    std::optional<QString> savePath;
    std::optional<QString> url;
    std::optional<QString> hash; // the CRC-32 as hash text
    std::optional<QString> sha256;
    // The file's length; none when missing or no decimal number.
    std::optional<qint64> size;
    // The file's chunk index and that index's own SHA-256; empty when
    // missing.
    std::string chunkIndex;
    std::string chunkIndexSha256;
    // The signature of an update entry's build.
    std::optional<QString> signature;

    QString Path() const;
    QString Url() const;
    QString Hash() const;
};

// The value of an attribute the caller needs; a missing one raises a
// format error naming element and attribute.
QString RequiredValue(const std::optional<QString> &value, const QString &element, const char *attribute);

// Whether the local copy of a file entry must be fetched: always when the
// file is missing; otherwise unless the entry's hash is "0" (never
// compared) or equals the file's hash text, which `files` reads or
// remembers. The hash is needed only when the file exists.
bool LocalCopyDiffers(const QString &localPath, const TFileEntry &entry, TCheckedFiles &files);
bool LocalCopyDiffers(const QString &localPath, const TFileEntry &entry);

// What a file entry says its file must hash to: the CRC-32 its hash text
// names, unless that is "0" (never compared) or no hash text, and the
// SHA-256 of its sha256 when it has one. A sha256 that is not 64 hex
// digits matches no file, so the download of that file fails.
TExpectedHashes EntryHashes(const TFileEntry &entry);

// The job that fetches an entry's file from `host` at the request path
// `url` into `destination`, with what the entry says of the file.
TDownloadJob EntryJob(const TFileEntry &entry, const QString &host, const QString &url,
                      const QString &destination);

} // namespace varnix
