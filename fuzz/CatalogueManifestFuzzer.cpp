#include "FuzzInput.h"
#include "manifest/CatalogueManifest.h"
#include "manifest/ManifestXml.h"
#include "platform/TError.h"

// Walks a manifest the way the product list, the check, the download and
// the self-update read it; a format error is an expected outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const pugi::xml_document manifest = varnix::ParseManifest(FuzzText(data, size));
        varnix::FindUpdateEntries(manifest);
        for (const pugi::xml_node product : varnix::ChildElements(varnix::ProductsElement(manifest))) {
            if (!varnix::IsProductOfLanguage(product, QStringLiteral("en")))
                continue;
            const QString name = varnix::RequiredAttribute(product, "name");
            for (const pugi::xml_node applicable :
                 varnix::ApplicableProducts(manifest, QStringLiteral("en"), name)) {
                varnix::InformationText(applicable);
                for (const pugi::xml_node entry : varnix::ChildElements(applicable))
                    varnix::CatalogueFileLocalPath(entry);
            }
        }
    } catch (const varnix::TError &) {
    }
    return 0;
}
