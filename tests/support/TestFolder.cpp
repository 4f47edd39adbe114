/*
 * Writes and reads whole files below a temporary folder, by relative path.
 */
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace varnix::test {

TestFolder::TestFolder(const QString &parentFolder)
    : FFolder(parentFolder + QStringLiteral("/program-XXXXXX"))
{
}

void TestFolder::WriteFile(const QString &relative, const QByteArray &content) const
{
    const QString path = PathOf(relative);
    // Parent folders are made first, because opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

QByteArray TestFolder::ReadFile(const QString &relative) const
{
    QFile file(PathOf(relative));
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace varnix::test
