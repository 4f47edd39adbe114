#include "CataloguePublication.h"

#include "ReleaseFolder.h"
#include "manifest/CatalogueManifest.h"
#include "manifest/ManifestXml.h"
#include "platform/TError.h"

#include <QSet>

#include <pugixml.hpp>
#include <vector>

namespace varnix {

namespace {
// An entry and the file it stands for.
struct TEntryFile {
    pugi::xml_node entry;
    QString localPath;
    QString name; // as the report names it
    // A product file's hash "0" says "never compare" and stays; an update
    // entry's hash is always compared.
    bool keepsHash = false;
};

void SetAttribute(pugi::xml_node entry, const char *name, const QString &value)
{
    pugi::xml_attribute attribute = entry.attribute(name);
    if (!attribute)
        attribute = entry.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

// Every entry with its file's local path; a path that leaves the folder
// raises before anything is changed.
std::vector<TEntryFile> EntryFiles(const pugi::xml_document &manifest, const TReleaseFolder &release)
{
    std::vector<TEntryFile> entries;
    for (const pugi::xml_node entry : ChildElements(manifest.document_element().child("Updater"))) {
        const QString name = UpdateFileName(RequiredAttribute(entry, "url"));
        const std::optional<QString> local = release.LocalPath(name);
        if (!local)
            throw TError(
                QStringLiteral("The update entry for \"%1\" names no file the updater can write.").arg(name));
        entries.push_back({entry, *local, name, false});
    }
    for (const pugi::xml_node product : ChildElements(ProductsElement(manifest))) {
        for (const pugi::xml_node entry : ChildElements(product)) {
            const QString save = RequiredAttribute(entry, "save");
            const std::optional<QString> local = CatalogueFileLocalPath(entry, release.Path());
            if (!local)
                throw TError(
                    QStringLiteral("The entry with save=\"%1\" leads out of the release folder.").arg(save));
            entries.push_back({entry, *local, save, AttributeEquals(entry, "hash", QStringLiteral("0"))});
        }
    }
    return entries;
}

// The manifest's own layout is kept: a new element goes on a line of its own
// with its last sibling's indentation, and a dropped one takes its line along.
pugi::xml_node AppendElement(pugi::xml_node parent, const char *name)
{
    const pugi::xml_node closingSpace = parent.last_child();
    if (closingSpace.type() != pugi::node_pcdata)
        return parent.append_child(name);
    const pugi::xml_node element = parent.insert_child_before(name, closingSpace);
    const pugi::xml_node indentation = element.previous_sibling().previous_sibling();
    if (indentation.type() == pugi::node_pcdata)
        parent.insert_copy_before(indentation, element);
    return element;
}

void RemoveElement(pugi::xml_node element)
{
    pugi::xml_node parent = element.parent();
    if (const pugi::xml_node indentation = element.previous_sibling();
        indentation.type() == pugi::node_pcdata)
        parent.remove_child(indentation);
    parent.remove_child(element);
}

pugi::xml_node ProductNamed(const pugi::xml_document &manifest, const QString &name)
{
    const pugi::xml_node products = ProductsElement(manifest);
    for (const pugi::xml_node product : ChildElements(products)) {
        if (AttributeEquals(product, "name", name))
            return product;
    }
    pugi::xml_node product = AppendElement(products, "Product");
    // The updater asks for its catalogue in this language only.
    SetAttribute(product, "language", QStringLiteral("en"));
    SetAttribute(product, "name", name);
    SetAttribute(product, "info", QString());
    return product;
}
} // namespace

TPublicationReport PublishCatalogue(pugi::xml_document &manifest, const TReleaseFolder &release,
                                    const TPublicationRequest &request)
{
    // Everything is read and checked first, so that a failure leaves the
    // document as it was.
    const std::vector<TEntryFile> entries = EntryFiles(manifest, release);
    std::vector<std::optional<TFileHashes>> hashes;
    for (const TEntryFile &file : entries)
        hashes.push_back(release.Hashes(file.localPath));
    QSet<QString> published;
    for (const TEntryFile &file : entries)
        published.insert(file.localPath);
    TPublicationReport report;
    std::vector<std::pair<QString, TFileHashes>> newFiles;
    for (auto file = release.Files().cbegin(); file != release.Files().cend(); ++file) {
        if (published.contains(file.key()))
            continue;
        if (request.product.isEmpty())
            report.leftOut << file.value();
        else if (const std::optional<TFileHashes> fileHashes = release.Hashes(file.key()))
            newFiles.emplace_back(file.value(), *fileHashes);
    }

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TEntryFile &file = entries[i];
        if (!hashes[i]) {
            (request.prune ? report.pruned : report.missing) << file.name;
            if (request.prune)
                RemoveElement(file.entry);
            continue;
        }
        if (!file.keepsHash)
            SetAttribute(file.entry, "hash", hashes[i]->hash);
        SetAttribute(file.entry, "sha256", hashes[i]->sha256);
        report.updated << file.name;
    }
    for (const auto &[path, fileHashes] : newFiles) {
        pugi::xml_node entry = AppendElement(ProductNamed(manifest, request.product), "File");
        SetAttribute(entry, "save", path);
        SetAttribute(entry, "hash", fileHashes.hash);
        SetAttribute(entry, "sha256", fileHashes.sha256);
        SetAttribute(entry, "url", request.urlPrefix + path);
        report.added << path;
    }
    return report;
}

} // namespace varnix
