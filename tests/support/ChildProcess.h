#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace varnix::test {

// What a child finds besides its arguments: where its two outputs go
// (empty: the test's own) and variables set in its environment ("NAME=value",
// replacing the test's own value of NAME).
struct ChildSetup {
    QString output;
    QString errors;
    QStringList environment;
};

// A program the test runs beside itself, started with fork and exec: Qt's
// own process start is invisible to ThreadSanitizer and leaves it blind to
// the locking done afterwards in the test's process, so every transfer that
// follows would be reported as a race. The child ends with the test.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Start(const QString &program, const QStringList &arguments, const ChildSetup &setup = {});
    bool Running();
    // The exit code, or nothing when the child did not exit normally within
    // the time.
    std::optional<int> WaitForExit(int milliseconds);
    // Asks the child to end (SIGTERM), then ends it (SIGKILL) if it has not
    // ended within the time.
    void Stop(int milliseconds = 5000);
    void Kill();
    // Sends the signal to a child that runs.
    void Signal(int signal);
    // The child's process id; -1 before it starts.
    pid_t Pid() const { return FPid; }

private:
    pid_t FPid = -1;
    std::optional<int> FStatus; // the wait status once reaped
};

// The full path of a program on the PATH or in the system's sbin folders;
// empty when it is not installed.
QString FindProgram(const QString &name);

} // namespace varnix::test
