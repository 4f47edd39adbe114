#include "ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace varnix::test {

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const QString &program, const QStringList &arguments)
{
    QList<QByteArray> texts{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        texts << argument.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    FPid = ::fork();
    if (FPid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    FStatus.reset();
    return FPid > 0;
}

bool ChildProcess::Running()
{
    if (FPid <= 0 || FStatus)
        return false;
    int status = 0;
    if (::waitpid(FPid, &status, WNOHANG) != FPid)
        return true;
    FStatus = status;
    return false;
}

std::optional<int> ChildProcess::WaitForExit(int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (Running() && waited.elapsed() < milliseconds)
        QThread::msleep(5);
    if (!FStatus || !WIFEXITED(*FStatus))
        return std::nullopt;
    return WEXITSTATUS(*FStatus);
}

void ChildProcess::Stop(int milliseconds)
{
    if (!Running())
        return;
    ::kill(FPid, SIGTERM);
    WaitForExit(milliseconds);
    Kill();
}

void ChildProcess::Kill()
{
    if (!Running())
        return;
    ::kill(FPid, SIGKILL);
    int status = 0;
    if (::waitpid(FPid, &status, 0) == FPid)
        FStatus = status;
}

QString FindProgram(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                            : onPath;
}

} // namespace varnix::test
