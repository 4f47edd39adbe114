/*
 * Checks that one TFolderLock at a time can hold a program folder, and that a lock file by itself
 * holds nothing. The lock is taken in the constructor and let go in the destructor, so the tests
 * steer it through the lifetime of the objects.
 */
#include "platform/FolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace varnix;

namespace {
// What a holder on another machine or in another container leaves behind
// when it ends without letting go: a file naming it, and no lock.
TEST(FolderLock, AFileLeftByAHolderOnAnotherHostDoesNotBlock)
{
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("Settings")));
    QFile left(program.filePath(QStringLiteral("Settings/folder.lock")));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("4242\nvarnix-sync\nanother-host\n");
    left.close();

    EXPECT_NO_THROW(TFolderLock{program.path()});
}

TEST(FolderLock, AHeldLockNamesItsHolderAndGoesWithIt)
{
    QTemporaryDir program;
    // The optional lets reset() end this lock while the test goes on. Both attempts come from this
    // process, so the message must name its own executable and process id.
    std::optional<TFolderLock> held(std::in_place, program.path());
    try {
        TFolderLock second(program.path());
        ADD_FAILURE() << "taken twice";
    } catch (const TFolderBusy &busy) {
        EXPECT_EQ(busy.Message(),
                  QStringLiteral("The program folder %1 is in use by %2 (process %3). Try again when it has "
                                 "finished.")
                      .arg(QDir::toNativeSeparators(program.path()),
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                      .arg(QCoreApplication::applicationPid()));
    }
    held.reset();
    EXPECT_NO_THROW(TFolderLock{program.path()});
}
} // namespace
