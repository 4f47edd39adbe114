/*
 * Updates two kinds of manifest from a release with one folder per language. Both publishers group
 * the existing entries by language, plan each language that the manifest or the release names, and
 * pass the plans to ApplyEditions. They differ in where entries live: the bot manifest keeps
 * numbered file elements inside product elements, while the supplement has one Edition element per
 * file. New elements come from a callback made for each language, which shares the language map or
 * the list node with its publisher, so that an element created for one file serves the next.
 */
#include "EditionPublication.h"

#include "EntryPublication.h"
#include "PublishXml.h"
#include "platform/TError.h"

#include <QDir>
#include <QRegularExpression>

#include <pugixml.hpp>

namespace varnix {

namespace {
// The product key of an edition in the bot manifest, and back.
QString BotProductKey(const QString &language) { return QStringLiteral("Quorvatin(%1)").arg(language); }

// "Quorvatin(ru)" gives "ru"; "Quorvatin()" gives nothing, as the brackets must hold at least one
// character.
std::optional<QString> EditionOfKey(const QString &key)
{
    static const QRegularExpression Key(QStringLiteral("^Quorvatin\\((.+)\\)$"));
    const QRegularExpressionMatch match = Key.match(key);
    return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
}

// The product entries of the bot manifest: PR0, PR1, … by their number.
std::map<int, pugi::xml_node> ProductEntries(const pugi::xml_document &manifest)
{
    // Leading zeros are refused, so "PR7" matches and "PR07" does not. Nine digits at most keep
    // the number, and the one after it, within an int.
    static const QRegularExpression Name(QStringLiteral("^PR(0|[1-9][0-9]{0,8})$"));
    std::map<int, pugi::xml_node> entries;
    for (const pugi::xml_node child : Elements(manifest.document_element())) {
        const QRegularExpressionMatch match = Name.match(QString::fromUtf8(child.name()));
        // emplace keeps the first element when two carry the same number.
        if (match.hasMatch())
            entries.emplace(match.captured(1).toInt(), child);
    }
    return entries;
}

// Compares the first four letters only, so FILE and FILE1 count, while PName and PNews do not.
bool IsBotFileEntry(pugi::xml_node child) { return std::strncmp(child.name(), "FILE", 4) == 0; }

TEntryFile EntryFile(pugi::xml_node entry, const TEntryKind &kind, const QString &path,
                     const TReleaseFolder &folder, const QString &language)
{
    const std::optional<QString> local = folder.LocalPath(path);
    if (!local)
        throw TError(QStringLiteral("The entry with %1=\"%2\" leads out of the release folder.")
                         .arg(QString::fromUtf8(kind.path), path));
    // The report name is rebuilt from the local path, so it shows the edition and the path below
    // its folder, such as "en/data/a.txt", whatever the spelling in the manifest.
    return {entry, &kind, *local, language + u'/' + QDir(folder.Path()).relativeFilePath(*local)};
}

// Every edition's plan is made before anything changes, then applied.
struct TEditionPlan {
    QString language;
    TEntryPlan plan;
};

TPublicationReport ApplyEditions(const std::vector<TEditionPlan> &plans, const TEditionRelease &release,
                                 bool prune,
                                 const std::function<TNewEntry(const QString &language)> &newEntries,
                                 TPublicationReport report)
{
    // The same "language/" prefix goes to new and left-out files, which keeps equal paths of two
    // editions apart in the report.
    for (const TEditionPlan &edition : plans)
        ApplyPlan(edition.plan, prune, newEntries(edition.language), edition.language + u'/', report);
    report.leftOut << release.loose;
    return report;
}

using TEntriesByLanguage = std::map<QString, std::vector<pugi::xml_node>>;

// Every language the release or the manifest names, in order.
QStringList Languages(const TEditionRelease &release, const TEntriesByLanguage &published)
{
    // Both sources are needed: a language only in the manifest has entries whose files may be
    // gone, and one only in the release has files that need entries.
    QStringList languages;
    for (const auto &[language, entries] : published)
        languages << language;
    for (const auto &[language, folder] : release.editions)
        languages << language;
    languages.removeDuplicates();
    languages.sort();
    return languages;
}
} // namespace

TReleaseFolder TEditionRelease::Edition(const QString &language) const
{
    const auto found = editions.find(language);
    // The absent folder lets a language known only to the manifest go through the same planning as
    // the others.
    return found != editions.end() ? found->second : TReleaseFolder::Absent(QDir(root).filePath(language));
}

TPublicationReport PublishBotManifest(pugi::xml_document &manifest, const TEditionRelease &release,
                                      const TPublicationRequest &request)
{
    const std::map<int, pugi::xml_node> products = ProductEntries(manifest);
    TEntriesByLanguage byLanguage;
    for (const auto &[number, product] : products) {
        // A product without a PName value yields an empty key, matches no edition and is left
        // alone. Its number still counts when new ones are given out.
        if (const auto language =
                EditionOfKey(QString::fromUtf8(product.child("PName").attribute("Value").value())))
            byLanguage[*language].push_back(product);
    }
    TPublicationReport report;
    std::vector<TEditionPlan> plans;
    for (const QString &language : Languages(release, byLanguage)) {
        const TReleaseFolder folder = release.Edition(language);
        std::vector<TEntryFile> entries;
        // Indexing the map creates an empty list for a language without a product; the callback
        // below takes that as the sign to make one.
        for (const pugi::xml_node product : byLanguage[language]) {
            for (const pugi::xml_node child : Elements(product)) {
                // The "{AppDir}" mark is cut out before the lookup: "{AppDir}data/a.txt" is looked
                // up as "data/a.txt".
                if (IsBotFileEntry(child))
                    entries.push_back(
                        EntryFile(child, BotFileKind,
                                  NeededAttribute(child, "SaveName").remove(QStringLiteral("{AppDir}")),
                                  folder, language));
            }
        }
        plans.push_back({language, PlanEntries(std::move(entries), folder, request.chunks, report)});
    }

    const QString prefix = request.urlPrefix.value_or(QString());
    // The map is sorted, so its last key is the highest: PR0, PR1 and PR5 make the next product
    // PR6. Gaps are not filled.
    int nextNumber = products.empty() ? 0 : products.rbegin()->first + 1;
    return ApplyEditions(
        plans, release, request.prune,
        [&](const QString &language) -> TNewEntry {
            // The language is copied because the outer parameter is a reference. The other
            // captures are locals of PublishBotManifest, which outlive these callbacks since
            // ApplyEditions uses them before it returns.
            return [&, language](const QString &path) -> std::pair<pugi::xml_node, const TEntryKind *> {
                std::vector<pugi::xml_node> &entries = byLanguage[language];
                if (entries.empty()) {
                    pugi::xml_node product = manifest.document_element().append_child(
                        QStringLiteral("PR%1").arg(nextNumber++).toUtf8().constData());
                    product.append_child("PName").append_attribute("Value").set_value(
                        BotProductKey(language).toUtf8().constData());
                    product.append_child("PNews").append_attribute("Value").set_value("");
                    // Remembered, so that the edition's next new file joins this product instead
                    // of making another.
                    entries.push_back(product);
                }
                // When several products name the same edition, new files go to the first.
                pugi::xml_node product = entries.front();
                const auto files = std::count_if(product.children().begin(), product.children().end(),
                                                 [](pugi::xml_node child) { return IsBotFileEntry(child); });
                pugi::xml_node entry = product.append_child(
                    (files == 0 ? QStringLiteral("FILE") : QStringLiteral("FILE%1").arg(files))
                        .toUtf8()
                        .constData());
                SetAttribute(entry, "SaveName", path);
                // The edition is part of the encoded path: with no prefix, "data/a b.txt" of "en"
                // becomes "en/data/a%20b.txt".
                SetAttribute(entry, "UrlName", FileUrl(prefix, language + u'/' + path));
                return {entry, &BotFileKind};
            };
        },
        std::move(report));
}

TPublicationReport PublishSupplement(pugi::xml_document &manifest, const TEditionRelease &release,
                                     const TPublicationRequest &request)
{
    pugi::xml_node list = manifest.document_element().child("Quorvatin");
    TEntriesByLanguage byLanguage;
    for (const pugi::xml_node edition : Elements(list)) {
        // An edition without a `language` belongs to no folder and stays unchanged.
        if (const std::optional<QString> language = AttributeValue(edition, "language"))
            byLanguage[*language].push_back(edition);
    }
    TPublicationReport report;
    std::vector<TEditionPlan> plans;
    for (const QString &language : Languages(release, byLanguage)) {
        const TReleaseFolder folder = release.Edition(language);
        std::vector<TEntryFile> entries;
        for (const pugi::xml_node edition : byLanguage[language])
            entries.push_back(
                EntryFile(edition, EditionKind, NeededAttribute(edition, "save"), folder, language));
        plans.push_back({language, PlanEntries(std::move(entries), folder, request.chunks, report)});
    }

    // Unlike the bot manifest, urls start at "/" when the request gives no prefix.
    const QString prefix = request.urlPrefix.value_or(QStringLiteral("/"));
    return ApplyEditions(
        plans, release, request.prune,
        [&](const QString &language) -> TNewEntry {
            return [&, language](const QString &path) -> std::pair<pugi::xml_node, const TEntryKind *> {
                // The list is made when the first new file needs it. It is captured by reference,
                // so later files find it there.
                if (!list)
                    list = manifest.document_element().append_child("Quorvatin");
                pugi::xml_node edition = list.append_child("Edition");
                SetAttribute(edition, "language", language);
                SetAttribute(edition, "save", path);
                SetAttribute(edition, "url", FileUrl(prefix, language + u'/' + path));
                return {edition, &EditionKind};
            };
        },
        std::move(report));
}

} // namespace varnix
