#pragma once
#include <QString>
#include <QStringList>

namespace varnix {

// Where a newer build and the helper that installs it are downloaded:
// "<program folder>/Settings/SelfUpdate/", beside the running program file
// whatever the working folder is.
QString SelfUpdateFolder(const QString &programFile);
QString NewBuildPath(const QString &programFile);
QString HelperPath(const QString &programFile);

// What the helper gets after its own path: the running program file, the
// new build and the updater's process id, in the platform's path form.
QStringList HelperArguments(const QString &programFile, const QString &newBuild, qint64 processId);

} // namespace varnix
