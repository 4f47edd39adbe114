#pragma once
#include <QString>

namespace varnix {

// Whether the file system that holds `folder` takes names that differ only
// in letter case for one name (Windows, macOS, FAT) or for two (most Linux
// file systems). Asked of the file system itself, with an entry of the
// folder whose name has a letter; a folder without one is taken as telling
// case apart.
bool FileNamesIgnoreCase(const QString &folder);

// The form in which such a file system compares a name or path: folded to
// one case when it ignores case, as it is otherwise.
QString FileNameKey(const QString &name, bool namesIgnoreCase);

} // namespace varnix
