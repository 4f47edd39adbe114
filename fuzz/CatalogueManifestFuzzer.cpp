#include "FuzzInput.h"
#include "manifest/CatalogueManifest.h"
#include "platform/TError.h"

// Reads a manifest and walks it the way the product list, the check, the
// download and the self-update do; a format error is an expected outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const varnix::TCatalogueManifest manifest = varnix::ReadCatalogueManifest(FuzzText(data, size));
        if (const auto update = varnix::FindUpdateEntries(manifest))
            varnix::UpdateFileName(update->build.Url());
        for (const varnix::TCatalogueProduct &product : manifest.Products()) {
            if (!varnix::IsProductOfLanguage(product, QStringLiteral("en")))
                continue;
            for (const varnix::TCatalogueProduct *applicable :
                 varnix::ApplicableProducts(manifest, QStringLiteral("en"), product.Name())) {
                varnix::InformationText(*applicable);
                for (const varnix::TFileEntry &entry : applicable->files)
                    varnix::CatalogueFileLocalPath(entry);
            }
        }
    } catch (const varnix::TError &) {
    }
    return 0;
}
