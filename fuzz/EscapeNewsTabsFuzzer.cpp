#include "FuzzInput.h"
#include "manifest/BotManifests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString raw = FuzzText(data, size);
    const QString escaped = varnix::EscapeNewsTabs(raw);
    // Only tabs are rewritten, and only inside a news start tag.
    if (!raw.contains(QStringLiteral("<PNews")) && escaped != raw)
        __builtin_trap();
    if (QString(escaped).replace(QStringLiteral("&#9;"), QStringLiteral("\t")).size() < raw.size())
        __builtin_trap();
    return 0;
}
