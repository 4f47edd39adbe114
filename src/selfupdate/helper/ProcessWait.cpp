/*
 * Waits until a process has ended or a limit in milliseconds has passed, and says which. Windows
 * waits on a process handle; elsewhere the process is polled, since waitpid works only for a
 * process's own children.
 */
#include "ProcessWait.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace varnix::helper {

#ifdef Q_OS_WIN
bool WaitForProcessEnd(qint64 processId, int limitMs)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    // Other errors, such as refused access, leave open whether the process still runs, so they
    // give false.
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER; // no such process
    const bool ended = WaitForSingleObject(process, static_cast<DWORD>(limitMs)) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}
#else
namespace {
bool Exited(qint64 processId)
{
    // Signal 0 sends nothing and only tests the id. A refusal for lack of rights still means that
    // the process exists.
    if (::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH)
        return true;
    // The state follows the command name, which is in parentheses and may
    // itself hold spaces and parentheses.
    QFile status(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    // Z marks a process that has ended but was not yet collected by its parent; kill() still finds
    // it. In "12 (a) b) Z 1" the last parenthesis is the one before the state, two characters on.
    return nameEnd >= 0 && line.mid(nameEnd + 2, 1) == "Z";
}
} // namespace

bool WaitForProcessEnd(qint64 processId, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    // The process is looked at before the deadline, so even a limit of 0 gets one check.
    while (!Exited(processId)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}
#endif

} // namespace varnix::helper
