/*
 * Reads the catalogue's XML into plain values and answers questions about them.
 * ReadCatalogueManifest copies what it needs out of the document, which is gone when it returns;
 * attributes left out stay none and raise only once a caller needs them. ApplicableProducts gives
 * pointers into the manifest, so the manifest must outlive them with its products unchanged,
 * whereas FindUpdateEntries gives copies.
 */
#include "CatalogueManifest.h"

#include "ManifestPaths.h"
#include "ManifestXml.h"
#include "platform/AsciiText.h"
#include "platform/TError.h"

#include <algorithm>
#include <utility>

namespace varnix {

namespace {
const QString HelperFileName = QStringLiteral("updater.exe");
const QString BuildFileName = QStringLiteral("Varnix Updater.exe");

TCatalogueProduct ReadProduct(pugi::xml_node element)
{
    // The element's name is kept for the format errors that Name() and InformationText raise.
    TCatalogueProduct product{QString::fromUtf8(element.name()),
                              OptionalAttribute(element, "language"),
                              OptionalAttribute(element, "name"),
                              OptionalAttribute(element, "info"),
                              {}};
    for (const pugi::xml_node entry : ChildElements(element))
        product.files.push_back(ReadFileEntry(entry, CatalogueEntryFormat));
    return product;
}
} // namespace

QString TCatalogueProduct::Name() const { return RequiredValue(name, element, "name"); }

const std::vector<TCatalogueProduct> &TCatalogueManifest::Products() const &
{
    if (!hasProducts)
        throw TError(QStringLiteral("Manifest format error: element \"Products\" is missing"));
    return products;
}

std::vector<TCatalogueProduct> TCatalogueManifest::Products() &&
{
    // Called only for its check, so that a missing `Products` raises here too, before the list is
    // moved out.
    std::as_const(*this).Products();
    return std::move(products);
}

TCatalogueManifest ReadCatalogueManifest(const QString &text)
{
    const pugi::xml_document document = ParseManifest(text);
    const pugi::xml_node root = document.document_element();
    TCatalogueManifest manifest;
    const pugi::xml_node products = root.child("Products");
    // An empty `Products` and a missing one both leave the list empty; this flag tells them apart.
    // Reading does not raise, so FindUpdateEntries still works without the element.
    manifest.hasProducts = static_cast<bool>(products);
    for (const pugi::xml_node product : ChildElements(products))
        manifest.products.push_back(ReadProduct(product));
    // UpdateEntryFormat names no path attribute, so Path() raises for these entries and their file
    // names come from the url.
    for (const pugi::xml_node entry : ChildElements(root.child("Updater")))
        manifest.updateEntries.push_back(ReadFileEntry(entry, UpdateEntryFormat));
    return manifest;
}

bool IsProductOfLanguage(const TCatalogueProduct &product, const QString &langId)
{
    return product.language == langId;
}

std::vector<const TCatalogueProduct *> ApplicableProducts(const TCatalogueManifest &manifest,
                                                          const QString &langId, const QString &productName)
{
    std::vector<const TCatalogueProduct *> applicable;
    for (const TCatalogueProduct &product : manifest.Products()) {
        // Comparing the optional directly lets a product without a name match nothing, where
        // Name() would raise and end the search.
        if (IsProductOfLanguage(product, langId) && product.name == productName)
            applicable.push_back(&product);
    }
    return applicable;
}

std::optional<QString> CatalogueFileLocalPath(const TFileEntry &fileEntry, const QString &folder)
{
    return ProductFileLocalPath(fileEntry.Path(), folder);
}

QString InformationText(const TCatalogueProduct &product)
{
    return RequiredValue(product.info, product.element, "info").replace(u'|', QStringLiteral("\r\n"));
}

std::optional<TUpdateEntries> FindUpdateEntries(const TCatalogueManifest &manifest)
{
    const TFileEntry *helper = nullptr;
    const TFileEntry *build = nullptr;
    for (const TFileEntry &entry : manifest.updateEntries) {
        const QString name = UpdateFileName(entry.Url());
        if (SameTextAscii(name, HelperFileName))
            helper = &entry;
        else if (SameTextAscii(name, BuildFileName))
            build = &entry;
    }
    if (!helper || !build)
        return std::nullopt;
    return TUpdateEntries{*helper, *build};
}

QString UpdateFileName(const QString &url)
{
    // The search runs backwards, and the distance from the match to crend() is the index just
    // after the separator: in "dir/b.exe" the "/" is at 3, the distance is 4 and "b.exe" remains.
    // Without a separator the distance is 0 and the whole text is the name; a trailing separator
    // gives an empty name.
    const auto separator = std::find_if(url.crbegin(), url.crend(),
                                        [](QChar c) { return c == u'/' || c == u'\\' || c == u':'; });
    return url.sliced(url.crend() - separator);
}

} // namespace varnix
