#include "transfer/PartFiles.h"
#include "platform/FileNameCase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
class StaleParts : public ::testing::Test {
protected:
    // Writes a file below the folder, last written `daysAgo` days before now.
    void Write(const QString &relative, int daysAgo = 0)
    {
        const QString path = folder.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("part");
        file.flush(); // the write must not come after the time
        ASSERT_TRUE(file.setFileTime(now.addDays(-daysAgo), QFileDevice::FileModificationTime));
    }
    QStringList FilesBelow() const
    {
        QStringList files;
        QDirIterator walk(folder.path(), QDir::Files | QDir::System | QDir::Hidden,
                          QDirIterator::Subdirectories);
        while (walk.hasNext())
            files << QDir(folder.path()).relativeFilePath(walk.next());
        files.sort();
        return files;
    }

    QTemporaryDir folder;
    const QDateTime now = QDateTime::currentDateTimeUtc();
};

TEST_F(StaleParts, GoWhenOldOrNoLongerNamedAndTakeTheirIdentitiesAlong)
{
    Write(QStringLiteral("Scripts/a.lua"), 30);
    Write(QStringLiteral("Scripts/a.lua.download-part"), 6);
    Write(QStringLiteral("Scripts/a.lua.download-part.id"), 6);
    Write(QStringLiteral("Scripts/b.lua.download-part"), 8);
    Write(QStringLiteral("Scripts/b.lua.download-part.id"), 6);
    Write(QStringLiteral("Scripts/gone.lua.download-part"));
    Write(QStringLiteral("Scripts/gone.lua.download-part.id"));
    Write(QStringLiteral("Scripts/orphan.lua.download-part.id"));
    Write(QStringLiteral("Deep/er/c.dll.download-part"), 1);
    Write(QStringLiteral("notes.download-partial"), 30);
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    QFile(victim).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(victim, folder.filePath(QStringLiteral("Scripts/linked.lua.download-part"))));

    // Named as manifests name them; where the file system ignores letter
    // case, the part of "SCRIPTS/a.lua" is that of "Scripts/a.lua".
    const bool namesIgnoreCase = FileNamesIgnoreCase(folder.path());
    const QStringList live{
        folder.filePath(namesIgnoreCase ? QStringLiteral("SCRIPTS/a.lua") : QStringLiteral("Scripts/a.lua")),
        folder.filePath(QStringLiteral("Scripts/b.lua")),
        folder.filePath(QStringLiteral("Scripts/orphan.lua")),
        folder.filePath(QStringLiteral("Scripts/linked.lua")),
        folder.filePath(QStringLiteral("Deep/./er/c.dll"))};
    RemoveStaleParts(folder.path(), live, now);

    EXPECT_EQ(FilesBelow(),
              (QStringList{QStringLiteral("Deep/er/c.dll.download-part"), QStringLiteral("Scripts/a.lua"),
                           QStringLiteral("Scripts/a.lua.download-part"),
                           QStringLiteral("Scripts/a.lua.download-part.id"),
                           QStringLiteral("notes.download-partial")}));
    EXPECT_TRUE(QFileInfo::exists(victim));
}
} // namespace
