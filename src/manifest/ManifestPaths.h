#pragma once
#include "platform/CurrentFolder.h"

#include <QString>

#include <optional>

namespace varnix {

// Where a manifest path puts a file: `folder` joined with the path, "/" and
// "\" both separators. The folder is the current one (start-up makes it the
// program folder); a check reads it once and passes it for all its entries.
// Manifest paths are outside input, so the decision is made on the final
// text: a path that could lead outside the folder or names no file gives no
// local path, and the caller skips the entry. Refused: ".." (and other
// all-dot or blank) segments, a ":" anywhere (drive letters, streams,
// devices), a leading double separator (network paths), control characters,
// reserved device names, an empty file name, and every name the updater
// keeps for itself (NamesUpdaterOwnFile). A single leading separator,
// doubled separators inside and "." segments are dropped: they name the same
// file.
std::optional<QString> ManifestLocalPath(const QString &manifestPath,
                                         const QString &folder = CurrentFolder());

// The local path of a product's file: ManifestLocalPath's, but never one of
// the updater's own programs in the program folder itself, which only a
// new build of the updater replaces.
std::optional<QString> ProductFileLocalPath(const QString &manifestPath,
                                            const QString &folder = CurrentFolder());

// The list name of a local path: its file name without folders, under which
// the file is shown in the file list and kept in the ignore list.
QString ListName(const QString &localPath);

} // namespace varnix
