#include "EntryPublication.h"

#include "PublishXml.h"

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
    const bool keepsHash = kind.path && hash == QStringLiteral("0");
    const QString size = QString::number(hashes.size);
    const bool changed = (!keepsHash && hash != hashes.hash) || AttributeValue(file.entry, "size") != size ||
                         AttributeValue(file.entry, "sha256") != hashes.sha256;
    if (!keepsHash)
        SetAttribute(file.entry, kind.hash, hashes.hash);
    SetAttribute(file.entry, "size", size);
    SetAttribute(file.entry, "sha256", hashes.sha256);
    OrderAttributes(file.entry, file.kind->order);
    return changed;
}
} // namespace

TEntryPlan PlanEntries(std::vector<TEntryFile> entries, const TReleaseFolder &release)
{
    TEntryPlan plan;
    QSet<QString> named;
    for (const TEntryFile &file : entries) {
        plan.hashes.push_back(release.Hashes(file.localPath));
        named.insert(file.localPath);
    }
    for (auto file = release.Files().cbegin(); file != release.Files().cend(); ++file) {
        if (named.contains(file.key()))
            continue;
        if (const std::optional<TFileHashes> hashes = release.Hashes(file.key()))
            plan.newFiles.emplace_back(file.value(), *hashes);
    }
    plan.entries = std::move(entries);
    return plan;
}

void ApplyPlan(const TEntryPlan &plan, bool prune, const TNewEntry &newEntry, const QString &namePrefix,
               TPublicationReport &report)
{
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const TEntryFile &file = plan.entries[i];
        if (plan.hashes[i]) {
            if (WriteHashes(file, *plan.hashes[i]))
                report.updated << file.name;
            continue;
        }
        if (prune) {
            report.pruned << file.name;
            file.entry.parent().remove_child(file.entry);
            continue;
        }
        report.missing << file.name;
        if (!file.entry.attribute("sha256") || !file.entry.attribute("size"))
            report.incomplete << file.name;
    }
    for (const auto &[path, hashes] : plan.newFiles) {
        const auto [entry, kind] = newEntry(path);
        if (!entry) {
            report.leftOut << namePrefix + path;
            continue;
        }
        WriteHashes({entry, kind, {}, {}}, hashes);
        report.added << namePrefix + path;
    }
}

QString FileUrl(const QString &prefix, const QString &path)
{
    return prefix + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

} // namespace varnix
