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
    if (!clean.startsWith(folder) || clean.size() <= folder.size() || path->contains(QStringLiteral("/../")))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzText(data, size);
    RequireInsideCurrentFolder(varnix::ManifestLocalPath(text));
    pugi::xml_document document;
    auto entry = document.append_child("FILE");
    entry.append_attribute("SaveName").set_value(text.toUtf8().constData());
    entry.append_attribute("save").set_value(text.toUtf8().constData());
    RequireInsideCurrentFolder(varnix::BotFileLocalPath(entry));
    return 0;
}
