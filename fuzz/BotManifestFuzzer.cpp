/*
 * Feeds one decoded input to the bot manifest reader and then to the supplement reader, and
 * follows each result as far as the local paths and check roles it leads to. The values returned
 * on the way are dropped, so a run fails only by a crash or an exception other than TError.
 */
#include "FuzzInput.h"
#include "manifest/BotManifests.h"
#include "platform/TError.h"

// Reads a document both as a bot manifest and as a supplement.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = varnix::EscapeNewsTabs(FuzzText(data, size));
    try {
        const varnix::TBotManifest manifest = varnix::ReadBotManifest(text);
        if (const varnix::TBotProduct *entry = varnix::FindProductEntry(manifest, varnix::BotProductKey)) {
            for (const varnix::TBotChild &child : entry->children) {
                if (child.kind == varnix::TBotChild::News)
                    child.NewsText();
                else if (child.kind == varnix::TBotChild::File)
                    if (const auto path = varnix::BotFileLocalPath(child.file))
                        varnix::BotCheckRole(*path);
            }
        }
        // Reached only when the manifest part threw no TError, as both readers share one try
        // block.
        const varnix::TSupplement supplement = varnix::ReadSupplement(text);
        if (const varnix::TFileEntry *edition =
                varnix::FindSupplementEdition(supplement, QStringLiteral("en")))
            varnix::EditionLocalPath(*edition);
    } catch (const varnix::TError &) {
    }
    return 0;
}
