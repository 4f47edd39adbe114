#pragma once
#include "platform/CurrentFolder.h"

#include <QString>

#include <optional>

namespace varnix {

// Where a manifest path puts a file: `folder` (the current folder, which
// start-up sets to the program folder) joined with the path, "/" and "\" both separators. Manifest
// paths are outside input, so the decision is made on the final text: a path
// that could lead outside the folder or names no file gives no local path, and
// the caller skips the entry. Refused: ".." (and other all-dot or blank)
// segments, a ":" anywhere (drive letters, streams, devices), a leading double
// separator (network paths), control characters, reserved device names and an
// empty file name. A single leading separator, doubled separators inside and
// "." segments are dropped: they name the same file.
// A check passes the folder it read once for all of its entries.
std::optional<QString> ManifestLocalPath(const QString &manifestPath, const QString &folder = CurrentFolder());

// The list name of a local path: its file name without folders, under which
// the file is shown in the file list and kept in the ignore list.
QString ListName(const QString &localPath);

} // namespace varnix
