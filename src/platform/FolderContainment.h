#pragma once
#include <QString>

namespace varnix {

// Whether writing `path` stays inside `folder` once symbolic links among
// its existing folders are followed: a link inside the program folder that
// points elsewhere must never carry a download out of it.
bool WritesStayInside(const QString &path, const QString &folder);

} // namespace varnix
