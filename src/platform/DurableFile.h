#pragma once
#include <QString>

namespace varnix {

// Flushes the written file at `from` to the disk, renames it over `to` and
// syncs the folder, so that `to` is either its old content or the whole new
// one even after a crash. Returns 0 or the OS error number.
int ReplaceFileDurably(const QString &from, const QString &to);

} // namespace varnix
