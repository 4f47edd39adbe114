#pragma once
#include <QByteArrayView>
#include <QString>

namespace varnix {

// Replaces the file at `path` with `content`, so that it holds either its old
// content or the whole new one, even after a crash: the content goes to a
// temporary file beside it, reaches the disk and is then renamed over it.
// The file keeps the permissions of the one it replaces; a new one may be
// read by all and written by its owner. A read-only file is not replaced.
// Raises TError naming the file and the reason; the old file is then as it
// was.
void ReplaceWholeFile(const QString &path, QByteArrayView content);

} // namespace varnix
