/*
 * Checks that a running copy of the updater keeps a second one from starting, and that a killed
 * copy does not. The first copy is a real child process. The second is either this test, calling
 * AnotherCopyRuns with its own TSingleInstance, or another child process. Both sides meet at a
 * lock file under XDG_RUNTIME_DIR, so SetUp must change that variable before anything is started.
 */
#include "app/ProgramEntry.h"
#include "platform/SingleInstance.h"
#include "support/TestServices.h"

#include "support/ClosedPort.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using varnix::test::ClosedHost;

using namespace varnix;

namespace {
// Runs the real updater from a scratch program folder. Both the program
// and this test find the lock in a runtime folder of their own.
class SingleCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable belongs to the whole test process, so TearDown has to put it back for the
        // tests that follow.
        FOldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit());
        ASSERT_TRUE(QFile::copy(QStringLiteral(VARNIX_UPDATER_PROGRAM), ProgramFile()));
    }
    void TearDown() override
    {
        // A process that was never started passes through here without effect.
        for (QProcess *copy : {&first, &next}) {
            copy->kill();
            copy->waitForFinished();
        }
        // An unset and an empty variable both read as empty, and both end up unset.
        FOldRuntime.isEmpty() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", FOldRuntime);
    }

    QString ProgramFile() const { return FProgramFolder.filePath(QStringLiteral("varnix-updater")); }
    QString LockFile() const { return FRuntime.filePath(InstanceLockName + QStringLiteral(".lock")); }

    // Starts a copy and waits until it holds the lock.
    void Start(QProcess &copy)
    {
        // Taken from this process, so the copy inherits the changed XDG_RUNTIME_DIR.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing listens there: every fetch of the copy fails at once.
        environment.insert(QStringLiteral("VARNIX_CATALOGUE_HOST"), ClosedHost());
        environment.insert(QStringLiteral("VARNIX_BOT_HOST"), ClosedHost());
        copy.setProcessEnvironment(environment);
        copy.start(ProgramFile(), {});
        ASSERT_TRUE(copy.waitForStarted());
        const QByteArray pid = QByteArray::number(copy.processId());
        QDeadlineTimer deadline(15000);
        // waitForStarted() only tells that the process was launched. The lock comes later, so its
        // owner is polled until it is this copy.
        while (LockOwner() != pid && !deadline.hasExpired())
            QThread::msleep(20);
        ASSERT_EQ(LockOwner(), pid);
    }

    QByteArray LockOwner() const
    {
        QFile lock(LockFile());
        // A missing file gives an empty owner, which equals no process number.
        return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed() : QByteArray();
    }

    // The processes are declared before the folders and so destroyed after them, which is why
    // TearDown has to end them first.
    QProcess first;
    QProcess next;

private:
    QByteArray FOldRuntime;
    QTemporaryDir FRuntime;
    QTemporaryDir FProgramFolder;
};

TEST_F(SingleCopy, ASecondStartIsWarnedOffAndTheFirstRunsOn)
{
    Start(first);
    TSingleInstance second(InstanceLockName);
    test::RecordingMessageBoxes boxes;
    EXPECT_TRUE(AnotherCopyRuns(second, boxes, ProgramFile()));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Program varnix-updater is already running!\n"
                                                  "Wait until it will load or close it in the tray.."));
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.shown[0].buttons, QMessageBox::Ok);
    // The warning comes before there is a main window that could own it.
    EXPECT_EQ(boxes.shown[0].owner, nullptr);

    EXPECT_EQ(first.state(), QProcess::Running);
    // The refused start must not have taken over the lock or rewritten it.
    EXPECT_EQ(LockOwner(), QByteArray::number(first.processId()));
}

TEST_F(SingleCopy, ACopyThatWasKilledLeavesNoLockThatBlocks)
{
    Start(first);
    // A killed process gets no chance to remove its lock file.
    first.kill();
    first.waitForFinished();
    ASSERT_TRUE(QFile::exists(LockFile())); // left behind by the killed copy

    // Start passes only when the file names the new process, so the stale lock must have been
    // taken over.
    Start(next);
    EXPECT_EQ(next.state(), QProcess::Running);
}
} // namespace
