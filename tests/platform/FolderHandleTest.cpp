#include "platform/FolderHandle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace varnix;

namespace {
// A folder is reached from the program folder one name at a time: a link
// on the way, to a folder inside or outside, opens nothing.
TEST(FolderHandle, OpensOnlyFoldersReachedWithoutALink)
{
    QTemporaryDir program;
    QTemporaryDir outside;
    const QString root = program.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Scripts/Harvest")));
    ASSERT_TRUE(QFile::link(outside.path(), program.filePath(QStringLiteral("Away"))));
    ASSERT_TRUE(
        QFile::link(program.filePath(QStringLiteral("Scripts")), program.filePath(QStringLiteral("Near"))));
    const int link = -1; // refused as a link, as the kernel words it
    const struct {
        const char *folder; // below the program folder
        int error;          // 0: opens
    } cases[] = {
        {"", 0},        {"Scripts", 0},         {"Scripts/Harvest", 0}, {"Scripts/./Harvest/", 0},
        {"Away", link}, {"Near/Harvest", link}, {"Missing", ENOENT},    {"Scripts/../..", EXDEV},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.folder);
        int error = -1;
        const auto handle =
            TFolderHandle::OpenBelow(root, root + u'/' + QString::fromUtf8(entry.folder), error);
        if (entry.error == link) {
            EXPECT_TRUE(error == ELOOP || error == ENOTDIR) << error;
        } else {
            EXPECT_EQ(error, entry.error);
        }
        EXPECT_EQ(handle != nullptr, entry.error == 0);
    }
}

// Once open, the folder stays the one that was opened: a link put in its
// place leads nothing made, renamed or removed through it elsewhere.
TEST(FolderHandle, AFolderSwappedForALinkIsStillTheOneWrittenTo)
{
    QTemporaryDir program;
    QTemporaryDir outside;
    const QString folder = program.filePath(QStringLiteral("Scripts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    int error = 0;
    const auto handle = TFolderHandle::OpenBelow(program.path(), folder, error);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(QDir(program.path()).rename(QStringLiteral("Scripts"), QStringLiteral("Scripts.old")));
    ASSERT_TRUE(QFile::link(outside.path(), folder));

    const int fd = handle->OpenFile(QStringLiteral("a.part"), O_WRONLY | O_CREAT | O_EXCL);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(handle->Rename(QStringLiteral("a.part"), QStringLiteral("a")), 0);
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_TRUE(QFile::exists(program.filePath(QStringLiteral("Scripts.old/a"))));
    EXPECT_EQ(handle->Remove(QStringLiteral("a")), 0);
    EXPECT_FALSE(QFile::exists(program.filePath(QStringLiteral("Scripts.old/a"))));
    // Opened again, the name is a link now, and opens nothing.
    EXPECT_FALSE(TFolderHandle::OpenBelow(program.path(), folder, error));
}
} // namespace
