#pragma once
#include <QString>
#include <QStringList>

namespace varnix::helper {

// What the helper was asked to do, after every path has been checked.
struct THelperTask {
    QString program;      // the updater's program file, to be replaced
    QString newBuild;     // the new build, in the self-update folder
    QString helper;       // this helper's own file, in the self-update folder
    qint64 processId = 0; // the updater's process, which must end first
};

// Reads the arguments after the helper's own path: the program file, the
// new build and the process id. Raises TError unless both the new build
// and the helper lie in "<program folder>/Settings/SelfUpdate/", so that
// no other file can ever be moved or removed.
THelperTask ReadTask(const QStringList &arguments, const QString &helperFile);

} // namespace varnix::helper
