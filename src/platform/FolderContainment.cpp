#include "FolderContainment.h"

#include <QDir>
#include <QFileInfo>

namespace varnix {

bool WritesStayInside(const QString &path, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    // The nearest folder of the path that exists decides: everything below
    // it is created by us, as plain folders.
    QDir existing = QFileInfo(path).absoluteDir();
    while (!existing.exists() && !existing.isRoot())
        existing.setPath(QFileInfo(existing.absolutePath()).absolutePath());
    const QString resolved = QFileInfo(existing.absolutePath()).canonicalFilePath();
    return resolved == root || resolved.startsWith(root + QLatin1Char('/'));
}

} // namespace varnix
