#include "FuzzInput.h"
#include "manifest/BotManifests.h"
#include "manifest/ManifestXml.h"
#include "platform/TError.h"

// Reads a document both as a bot manifest and as a supplement.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = varnix::EscapeNewsTabs(FuzzText(data, size));
    try {
        const pugi::xml_document manifest = varnix::ParseManifest(text);
        if (const pugi::xml_node entry = varnix::FindProductEntry(manifest, varnix::BotProductKey)) {
            for (const pugi::xml_node child : varnix::ChildElements(entry)) {
                if (varnix::IsNewsElement(child))
                    varnix::RequiredAttribute(child, "Value");
                else if (varnix::IsFileEntry(child))
                    if (const auto path = varnix::BotFileLocalPath(child))
                        varnix::BotCheckRole(*path);
            }
        }
        if (const pugi::xml_node edition = varnix::FindSupplementEdition(manifest, QStringLiteral("en")))
            varnix::EditionLocalPath(edition);
    } catch (const varnix::TError &) {
    }
    return 0;
}
