#include "CurrentFolder.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <unistd.h>

namespace varnix {

QString CurrentFolder()
{
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer))
        return QFile::decodeName(buffer);
    return QDir::currentPath(); // a path too long for the buffer
}

} // namespace varnix
