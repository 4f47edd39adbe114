/*
 * Holds the planning and writing that the manifest publishers share. PlanEntries hashes the files
 * of known entries, then those that no entry names, and publishes chunks where a store is given.
 * ApplyPlan turns that plan into attributes, removals and new entries, and sorts each file into a
 * list of the report. The plan's entries and hashes are parallel vectors matched by index, so they
 * must keep the same length and order.
 */
#include "EntryPublication.h"

#include "PublishXml.h"
#include "chunks/ChunkStore.h"

#include <QSet>
#include <QUrl>

namespace varnix {

namespace {
// Writes what the file says of itself; whether anything changed. A hash of
// "0" on an entry with a path says "never compare" and stays.
bool WriteHashes(const TEntryFile &file, const TFileHashes &hashes)
{
    const TEntryKind &kind = *file.kind;
    const std::optional<QString> hash = AttributeValue(file.entry, kind.hash);
    // Update entries have no path attribute, so a "0" there is overwritten like any other hash.
    const bool keepsHash = kind.path && hash == QStringLiteral("0");
    const QString size = QString::number(hashes.size);
    // Compared before any attribute is written; afterwards old and new would always agree.
    const bool sameContent = AttributeValue(file.entry, "sha256") == hashes.sha256;
    bool changed =
        (!keepsHash && hash != hashes.hash) || AttributeValue(file.entry, "size") != size || !sameContent;
    if (!keepsHash)
        SetAttribute(file.entry, kind.hash, hashes.hash);
    SetAttribute(file.entry, "size", size);
    SetAttribute(file.entry, "sha256", hashes.sha256);
    // Empty when no chunk store was given.
    if (!hashes.chunkIndex.isEmpty()) {
        changed |= AttributeValue(file.entry, "chunkIndex") != hashes.chunkIndex ||
                   AttributeValue(file.entry, "chunkIndexSha256") != hashes.chunkIndexSha256;
        SetAttribute(file.entry, "chunkIndex", hashes.chunkIndex);
        SetAttribute(file.entry, "chunkIndexSha256", hashes.chunkIndexSha256);
    } else if (!sameContent) {
        // An index of the file's old content would only cost a download
        // that fails its check.
        pugi::xml_node entry = file.entry;
        entry.remove_attribute("chunkIndex");
        entry.remove_attribute("chunkIndexSha256");
    }
    OrderAttributes(file.entry, file.kind->order);
    return changed;
}
} // namespace

namespace {
std::optional<TFileHashes> Published(const TReleaseFolder &release, const QString &localPath,
                                     const std::optional<TChunkPublishing> &chunks,
                                     TPublicationReport &report)
{
    std::optional<TFileHashes> hashes = release.Hashes(localPath);
    // No hashes means the file is gone, which the caller must still see. Without a store the plain
    // hashes are enough.
    if (!hashes || !chunks)
        return hashes;
    const TPublishedChunks published = PublishChunks(localPath, chunks->store);
    hashes->chunkIndex = chunks->urlPrefix + published.indexName;
    hashes->chunkIndexSha256 = published.indexSha256;
    report.newChunks += published.newChunks;
    report.newChunkBytes += published.newChunkBytes;
    report.newIndexes += published.newIndex;
    return hashes;
}
} // namespace

TEntryPlan PlanEntries(std::vector<TEntryFile> entries, const TReleaseFolder &release,
                       const std::optional<TChunkPublishing> &chunks, TPublicationReport &report)
{
    TEntryPlan plan;
    QSet<QString> named;
    for (const TEntryFile &file : entries) {
        plan.hashes.push_back(Published(release, file.localPath, chunks, report));
        // Local paths identify files here, so two entries naming one file both get its hashes and
        // it is not taken for new.
        named.insert(file.localPath);
    }
    for (auto file = release.Files().cbegin(); file != release.Files().cend(); ++file) {
        if (named.contains(file.key()))
            continue;
        // A file listed in the release but gone by now is passed over.
        if (const std::optional<TFileHashes> hashes = Published(release, file.key(), chunks, report))
            plan.newFiles.emplace_back(file.value(), *hashes);
    }
    // Moved last, as the loops above still read the entries.
    plan.entries = std::move(entries);
    return plan;
}

namespace {
void NoteChunkIndex(const TFileHashes &hashes, TPublicationReport &report)
{
    if (!hashes.chunkIndexSha256.isEmpty())
        report.chunkIndexes << ChunkIndexName(hashes.chunkIndexSha256);
}
} // namespace

void ApplyPlan(const TEntryPlan &plan, bool prune, const TNewEntry &newEntry, const QString &namePrefix,
               TPublicationReport &report)
{
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const TEntryFile &file = plan.entries[i];
        if (plan.hashes[i]) {
            if (WriteHashes(file, *plan.hashes[i]))
                report.updated << file.name;
            NoteChunkIndex(*plan.hashes[i], report);
            continue;
        }
        if (prune) {
            report.pruned << file.name;
            // Removing one node leaves the handles of the plan's other entries valid.
            file.entry.parent().remove_child(file.entry);
            continue;
        }
        report.missing << file.name;
        // A missing file's entry stays as it was, so one that never had a sha256 or size cannot be
        // completed now and is listed separately.
        if (!file.entry.attribute("sha256") || !file.entry.attribute("size"))
            report.incomplete << file.name;
    }
    // New files come after the removals, so callbacks see the manifest already pruned.
    for (const auto &[path, hashes] : plan.newFiles) {
        const auto [entry, kind] = newEntry(path);
        if (!entry) {
            report.leftOut << namePrefix + path;
            continue;
        }
        // WriteHashes reads only the entry and its kind, so the path and name can stay empty.
        WriteHashes({entry, kind, {}, {}}, hashes);
        NoteChunkIndex(hashes, report);
        report.added << namePrefix + path;
    }
}

QString FileUrl(const QString &prefix, const QString &path)
{
    // "data/a#1.txt" becomes "data/a%231.txt", where a bare "#" would start a fragment. The prefix
    // is used as given. The encoded text is pure ASCII, so fromLatin1 loses nothing.
    return prefix + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

} // namespace varnix
