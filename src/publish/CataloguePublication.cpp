/*
 * Plans and applies the update of a catalogue manifest. EntryFiles pairs the entries under Updater
 * and Products with local paths, PlanEntries reads those files and finds the ones no entry names,
 * and ApplyPlan writes the result. For each new file ApplyPlan calls back into the lambda here,
 * which picks the Updater section, the requested product or neither. The plan must be complete
 * before ApplyPlan runs, because the checks that can raise for a bad entry belong to the planning.
 */
#include "CataloguePublication.h"

#include "EntryPublication.h"
#include "PublishXml.h"
#include "ReleaseFolder.h"
#include "platform/TError.h"

#include <QUrl>

#include <pugixml.hpp>

namespace varnix {

namespace {
// The file names that give an update entry its role: the updater's new
// build and its helper. The updater tells them apart by the url's text.
const QString UpdateFileNames[] = {QStringLiteral("Varnix Updater.exe"), QStringLiteral("updater.exe")};

// Case is ignored, so "UPDATER.EXE" has the role as well.
bool IsUpdateFileName(const QString &name)
{
    return std::any_of(std::begin(UpdateFileNames), std::end(UpdateFileNames),
                       [&name](const QString &role) { return role.compare(name, Qt::CaseInsensitive) == 0; });
}

// The file name an update entry's url ends in, after its last "/", "\" or ":".
QString UpdateFileName(const QString &url)
{
    const auto separator = std::find_if(url.crbegin(), url.crend(),
                                        [](QChar c) { return c == u'/' || c == u'\\' || c == u':'; });
    // The distance to crend is the number of characters up to and including the separator:
    // "/a/updater.exe" gives 3, which leaves "updater.exe". Without a separator it is 0 and the
    // whole url is the name. Decoding turns "Varnix%20Updater.exe" into the name on disk.
    return QUrl::fromPercentEncoding(url.sliced(url.crend() - separator).toUtf8());
}

pugi::xml_node ProductsOf(const pugi::xml_document &manifest)
{
    // In an empty document the root is a null node, whose child is null too, so that case ends in
    // the same error.
    const pugi::xml_node products = manifest.document_element().child("Products");
    if (!products)
        throw TError(QStringLiteral("Manifest format error: element \"Products\" is missing"));
    return products;
}

std::vector<TEntryFile> EntryFiles(const pugi::xml_document &manifest, const TReleaseFolder &release)
{
    std::vector<TEntryFile> entries;
    for (const pugi::xml_node entry : Elements(manifest.document_element().child("Updater"))) {
        const QString name = UpdateFileName(NeededAttribute(entry, "url"));
        const std::optional<QString> local = release.LocalPath(name);
        if (!local)
            throw TError(
                QStringLiteral("The update entry for \"%1\" names no file the updater can write.").arg(name));
        // An update entry has no `save`, so the report shows the file name taken from its url.
        entries.push_back({entry, &UpdateEntryKind, *local, name});
    }
    for (const pugi::xml_node product : Elements(ProductsOf(manifest))) {
        for (const pugi::xml_node entry : Elements(product)) {
            const QString save = NeededAttribute(entry, "save");
            const std::optional<QString> local = release.LocalPath(save);
            if (!local)
                throw TError(
                    QStringLiteral("The entry with save=\"%1\" leads out of the release folder.").arg(save));
            entries.push_back({entry, &CatalogueFileKind, *local, save});
        }
    }
    return entries;
}

// Finds the first product of that name or appends one. A pugixml node is a handle into the tree,
// so the document changes although it is passed as const.
pugi::xml_node ProductNamed(const pugi::xml_document &manifest, const QString &name)
{
    pugi::xml_node products = ProductsOf(manifest);
    for (const pugi::xml_node product : Elements(products)) {
        if (AttributeValue(product, "name") == name)
            return product;
    }
    pugi::xml_node product = products.append_child("Product");
    // The updater asks for its catalogue in this language only.
    SetAttribute(product, "language", QStringLiteral("en"));
    SetAttribute(product, "name", name);
    SetAttribute(product, "info", QString());
    return product;
}

pugi::xml_node UpdaterOf(const pugi::xml_document &manifest)
{
    pugi::xml_node root = manifest.document_element();
    if (const pugi::xml_node updater = root.child("Updater"))
        return updater;
    // A new section goes ahead of Products.
    return root.insert_child_before("Updater", ProductsOf(manifest));
}
} // namespace

TPublicationReport PublishCatalogue(pugi::xml_document &manifest, const TReleaseFolder &release,
                                    const TPublicationRequest &request)
{
    // Everything is read and checked first, so that a failure leaves the
    // document as it was.
    TPublicationReport report;
    // EntryFiles has raised by now if Products is missing, so the ProductsOf calls in the callback
    // below cannot fail halfway through the changes.
    const TEntryPlan plan = PlanEntries(EntryFiles(manifest, release), release, request.chunks, report);
    const QString prefix = request.urlPrefix.value_or(QStringLiteral("/"));
    ApplyPlan(
        plan, request.prune,
        [&](const QString &path) -> std::pair<pugi::xml_node, const TEntryKind *> {
            // Only the top of the folder counts: "bin/updater.exe" is an ordinary product file.
            if (!path.contains(u'/') && IsUpdateFileName(path)) {
                pugi::xml_node entry = UpdaterOf(manifest).append_child("File");
                // Written as it is: the updater finds the role by this text.
                SetAttribute(entry, "url", prefix + path);
                return {entry, &UpdateEntryKind};
            }
            // Without a product to join, the null node makes ApplyPlan report the file as left
            // out.
            if (request.product.isEmpty())
                return {};
            // Looked up again for each file, so the first new one creates a missing product and
            // the later ones join it.
            pugi::xml_node entry = ProductNamed(manifest, request.product).append_child("File");
            SetAttribute(entry, "save", path);
            SetAttribute(entry, "url", FileUrl(prefix, path));
            return {entry, &CatalogueFileKind};
        },
        {}, report);
    return report;
}

} // namespace varnix
