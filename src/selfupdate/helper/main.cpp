// varnix-update-helper: replaces the updater with a new build once the
// updater has ended, then starts the new build.
//
//   varnix-update-helper <program file> <new build> <process id>
//
// The updater starts it from "<program folder>/Settings/SelfUpdate/", where
// the helper itself and the new build lie, with the full path of the
// running program file and the updater's process id. It reports failures on
// standard error and ends with a non-zero exit code. "--version" alone
// prints its version.
#include "HelperTask.h"
#include "ProcessWait.h"
#include "ProgramReplacement.h"
#include "Version.h"
#include "platform/TError.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace varnix;
using namespace varnix::helper;

namespace {
// The updater ends right after starting the helper; a slow machine gets
// plenty of time before the helper gives up. Tests shorten it.
int WaitLimitMs()
{
    bool set = false;
    const int seconds = qEnvironmentVariableIntValue("VARNIX_HELPER_WAIT_SECONDS", &set);
    return (set && seconds > 0 ? seconds : 120) * 1000;
}

void RemoveOwnFile(const QString &helper)
{
#ifndef Q_OS_WIN
    // A running program file can be unlinked here; on Windows it stays and
    // the next update writes it anew.
    QFile::remove(helper);
#else
    Q_UNUSED(helper);
#endif
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (application.arguments().mid(1) == QStringList{QStringLiteral("--version")}) {
        std::printf("varnix-update-helper %s\n", VARNIX_VERSION);
        return 0;
    }
    try {
        const THelperTask task =
            ReadTask(application.arguments().mid(1), QCoreApplication::applicationFilePath());
        if (!WaitForProcessEnd(task.processId, WaitLimitMs()))
            throw TError(QStringLiteral("The updater (process %1) did not end in time; nothing was changed.")
                             .arg(task.processId));
        ReplaceAndStart(task);
        RemoveOwnFile(task.helper);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "varnix-update-helper: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
}
