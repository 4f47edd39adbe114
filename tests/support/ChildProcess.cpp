/*
 * Runs a helper program beside the test with fork and exec, and tracks it by its process id and
 * wait status. Start prepares arguments and environment, then forks; Running polls without
 * blocking and stores the status once the child is reaped. WaitForExit, Stop, Signal and Kill all
 * go through Running first, so an id that was already reaped is not signalled again.
 */
#include "ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace varnix::test {

namespace {
// The test's environment with the setup's variables in place of its own.
QList<QByteArray> ChildEnvironment(const QStringList &variables)
{
    QList<QByteArray> environment;
    for (const QString &variable : variables)
        environment << variable.toLocal8Bit();
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray text(*entry);
        // The name keeps its '=', so a setup value for "PATH=" does not hide an entry such as
        // "PATHEXT=".
        const QByteArray name = text.left(text.indexOf('=') + 1);
        if (std::none_of(environment.cbegin(), environment.cend(),
                         [&name](const QByteArray &set) { return set.startsWith(name); }))
            environment << text;
    }
    return environment;
}

std::vector<char *> Pointers(QList<QByteArray> &texts)
{
    // The pointers lead into the list's own buffers, so the list must outlive them unchanged;
    // execve finds the end by the closing null.
    std::vector<char *> pointers;
    for (QByteArray &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child, between fork and exec: only calls safe after a fork.
void Redirect(const QByteArray &file, int stream)
{
    if (file.isEmpty())
        return;
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, stream) < 0)
        ::_exit(127);
}
} // namespace

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const QString &program, const QStringList &arguments, const ChildSetup &setup)
{
    // Everything that allocates is done before the fork, because another thread may hold the
    // heap's lock at that moment and the child would wait for it forever.
    QList<QByteArray> texts{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        texts << argument.toLocal8Bit();
    const std::vector<char *> argv = Pointers(texts);
    QList<QByteArray> environment = ChildEnvironment(setup.environment);
    const std::vector<char *> envp = Pointers(environment);
    const QByteArray output = QFile::encodeName(setup.output);
    const QByteArray errors = QFile::encodeName(setup.errors);

    const pid_t parent = ::getpid();
    FPid = ::fork();
    if (FPid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before prctl took effect, no death signal would come; the changed
        // parent id reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        Redirect(output, STDOUT_FILENO);
        Redirect(errors, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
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
    // A child ended by a signal has a status but no exit code, so it gives nothing, just like a
    // timeout.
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

void ChildProcess::Signal(int signal)
{
    if (Running())
        ::kill(FPid, signal);
}

void ChildProcess::Kill()
{
    if (!Running())
        return;
    ::kill(FPid, SIGKILL);
    int status = 0;
    // This wait blocks, which is short after SIGKILL, and leaves no zombie behind.
    if (::waitpid(FPid, &status, 0) == FPid)
        FStatus = status;
}

QString FindProgram(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty()
               ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
               : onPath;
}

} // namespace varnix::test
