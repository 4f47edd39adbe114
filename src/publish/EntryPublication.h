#pragma once
#include "Publication.h"
#include "ReleaseFolder.h"

#include <QString>

#include <array>
#include <functional>
#include <pugixml.hpp>
#include <utility>
#include <vector>

namespace varnix {

// The attributes of one kind of file entry, and the order they are written
// in; the publisher owns the hash, the size and the sha256.
struct TEntryKind {
    const char *path; // where the file lives; null: named by its url's file name
    const char *hash;
    const char *url;
    std::array<const char *, 8> order;
};

inline constexpr TEntryKind CatalogueFileKind{
    "save", "hash", "url", {"save", "hash", "url", "size", "sha256", "chunkIndex", "chunkIndexSha256"}};
inline constexpr TEntryKind UpdateEntryKind{
    nullptr, "hash", "url", {"url", "hash", "size", "sha256", "chunkIndex", "chunkIndexSha256"}};
inline constexpr TEntryKind BotFileKind{
    "SaveName",
    "Hash",
    "UrlName",
    {"SaveName", "Hash", "UrlName", "size", "sha256", "chunkIndex", "chunkIndexSha256"}};
inline constexpr TEntryKind EditionKind{
    "save",
    "hash",
    "url",
    {"language", "save", "hash", "url", "size", "sha256", "chunkIndex", "chunkIndexSha256"}};

// An entry of the manifest and the file of the release it stands for.
struct TEntryFile {
    pugi::xml_node entry;
    const TEntryKind *kind;
    QString localPath;
    QString name; // as the report names it
};

// What a publication reads before it changes anything: the files of the
// entries (none where a file is gone) and the files no entry names, by
// their path below the release folder.
struct TEntryPlan {
    std::vector<TEntryFile> entries;
    std::vector<std::optional<TFileHashes>> hashes;
    std::vector<std::pair<QString, TFileHashes>> newFiles;
};

// Reads the files, and with a chunk store publishes each into it (see
// PublishChunks), counting what it wrote into `report`; raises TError (see
// TReleaseFolder::Hashes) and changes no manifest when one cannot be read.
TEntryPlan PlanEntries(std::vector<TEntryFile> entries, const TReleaseFolder &release,
                       const std::optional<TChunkPublishing> &chunks, TPublicationReport &report);

// Makes the entry of a new file, its path and url set; a null node leaves
// the file out.
using TNewEntry = std::function<std::pair<pugi::xml_node, const TEntryKind *>(const QString &path)>;

// Writes the plan into the manifest: every entry's hashes, gone files
// dropped or reported, new files added where `newEntry` puts them. Names in
// the report of new and left-out files start with `namePrefix`.
void ApplyPlan(const TEntryPlan &plan, bool prune, const TNewEntry &newEntry, const QString &namePrefix,
               TPublicationReport &report);

// A url for a file: the prefix, then its path percent-encoded (but for the
// "/" between folders), so that no name can change what the request asks for.
QString FileUrl(const QString &prefix, const QString &path);

} // namespace varnix
