#include "CatalogueManifest.h"

#include "ManifestPaths.h"
#include "ManifestXml.h"
#include "platform/AsciiText.h"
#include "platform/TError.h"

#include <algorithm>

namespace varnix {

namespace {
const QString HelperFileName = QStringLiteral("updater.exe");
const QString BuildFileName = QStringLiteral("Varnix Updater.exe");
} // namespace

pugi::xml_node ProductsElement(const pugi::xml_document &manifest)
{
    const pugi::xml_node products = manifest.document_element().child("Products");
    if (!products)
        throw TError(QStringLiteral("Manifest format error: element \"Products\" is missing"));
    return products;
}

bool IsProductOfLanguage(pugi::xml_node product, const QString &langId)
{
    return AttributeEquals(product, "language", langId);
}

std::vector<pugi::xml_node> ApplicableProducts(const pugi::xml_document &manifest, const QString &langId,
                                               const QString &productName)
{
    std::vector<pugi::xml_node> applicable;
    for (const pugi::xml_node product : ChildElements(ProductsElement(manifest))) {
        if (IsProductOfLanguage(product, langId) && AttributeEquals(product, "name", productName))
            applicable.push_back(product);
    }
    return applicable;
}

std::optional<QString> CatalogueFileLocalPath(pugi::xml_node fileEntry, const QString &folder)
{
    return ProductFileLocalPath(RequiredAttribute(fileEntry, "save"), folder);
}

QString InformationText(pugi::xml_node product)
{
    return RequiredAttribute(product, "info").replace(u'|', QStringLiteral("\r\n"));
}

std::optional<TUpdateEntries> FindUpdateEntries(const pugi::xml_document &manifest)
{
    TUpdateEntries entries;
    for (const pugi::xml_node entry : ChildElements(manifest.document_element().child("Updater"))) {
        const QString name = UpdateFileName(RequiredAttribute(entry, "url"));
        if (SameTextAscii(name, HelperFileName))
            entries.helper = entry;
        else if (SameTextAscii(name, BuildFileName))
            entries.build = entry;
    }
    if (!entries.helper || !entries.build)
        return std::nullopt;
    return entries;
}

QString UpdateFileName(const QString &url)
{
    const auto separator = std::find_if(url.crbegin(), url.crend(),
                                        [](QChar c) { return c == u'/' || c == u'\\' || c == u':'; });
    return url.sliced(url.crend() - separator);
}

} // namespace varnix
