/*
 * Turns arbitrary text into a local path in two ways, as a bare manifest path and as the save path
 * of a bot file entry, and traps when either result leaves the current folder.
 */
#include "FuzzInput.h"
#include "manifest/BotManifests.h"
#include "manifest/ManifestPaths.h"

#include <QDir>

namespace {
// A local path, when one is given, must stay below the program folder.
void RequireInsideCurrentFolder(const std::optional<QString> &path)
{
    if (!path)
        return;
    const QString folder = QDir::currentPath() + QLatin1Char('/');
    const QString clean = QDir::cleanPath(*path);
    // The slash that ends folder keeps a sibling such as /work2 from passing for /work. The raw
    // path is searched as well, because cleanPath has already resolved any /../ in its copy.
    if (!clean.startsWith(folder) || clean.size() <= folder.size() || path->contains(QStringLiteral("/../")))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzText(data, size);
    RequireInsideCurrentFolder(varnix::ManifestLocalPath(text));
    varnix::TFileEntry entry;
    entry.format = &varnix::BotEntryFormat;
    entry.savePath = text;
    RequireInsideCurrentFolder(varnix::BotFileLocalPath(entry));
    return 0;
}
