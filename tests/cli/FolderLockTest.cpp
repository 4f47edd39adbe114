/*
 * Tests that the window and varnix-sync do not work in one program folder at the same time. The
 * lock file Settings/folder.lock names its holder, and whichever side comes second shows that name
 * and process id in the same sentence. The tests hold the lock from the window, from a running
 * varnix-sync and from a killed one. In each, a slow or stalled route keeps the first download
 * going long enough for the other side to meet the lock.
 */
#include "SyncProducts.h"
#include "support/Waiting.h"
#include "support/WindowControls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <csignal>

using namespace varnix;
using namespace varnix::test;

namespace {
QString BusyText(const QString &folder, const QString &holder)
{
    return QStringLiteral("The program folder %1 is in use by %2. Try again when it has finished.")
        .arg(QDir::toNativeSeparators(folder), holder);
}

// Who holds a folder's lock, as its lock file names it: "name (process id)".
QString LockHolder(const TestProgram &program)
{
    QFile lock(program.PathOf(QStringLiteral("Settings/folder.lock")));
    if (!lock.open(QIODevice::ReadOnly))
        return {};
    // The lock file has the process id on its first line and the program name on its second, so
    // the two change places in the text. value() gives an empty string for a line that is absent.
    const QList<QByteArray> lines = lock.readAll().split('\n');
    return QStringLiteral("%1 (process %2)")
        .arg(QString::fromUtf8(lines.value(1)), QString::fromUtf8(lines.value(0)));
}
} // namespace

TEST_F(SyncProducts, VarnixSyncIsKeptOutWhileTheWindowDownloads)
{
    ServeSlowB();
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, QStringLiteral("Harvest")));
    ASSERT_EQ(RowTexts(*form),
              (QStringList{QStringLiteral("b.lua"), QStringLiteral("c.lua"), QStringLiteral("d.lua")}));

    SyncResult during;
    QString holder;
    // Fires inside the click below, whose handler runs the event loop while b.lua arrives slowly.
    // The 300 ms must fall within that download; when mouseClick returns, holder and during are
    // already filled in.
    QTimer::singleShot(300, [&] {
        holder = LockHolder(servers.program);
        during = sync.Run({QStringLiteral("update"), QStringLiteral("Harvest")});
    });
    QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);

    EXPECT_EQ(holder, QStringLiteral("%1 (process %2)")
                          .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                          .arg(QCoreApplication::applicationPid()));
    EXPECT_EQ(during.exitCode, 3);
    EXPECT_EQ(during.output, QString());
    EXPECT_EQ(during.errors, BusyText(QDir::currentPath(), holder) + u'\n');
    EXPECT_EQ(Read("Scripts/b.lua"), LargeB) << "the window's download went on";
    EXPECT_EQ(RowTexts(*form), QStringList{QStringLiteral("d.lua")}) << "the ignored file is listed unticked";

    const SyncResult after = sync.Run({QStringLiteral("check"), QStringLiteral("Harvest")});
    EXPECT_EQ(after.exitCode, 0) << after.errors.toStdString();
}

TEST_F(SyncProducts, TheWindowSaysWhoHoldsTheFolderWhileVarnixSyncDownloads)
{
    servers.catalogue.Serve("/h/c.lua", Route::Stall());
    sync.Start({QStringLiteral("update"), QStringLiteral("Harvest")});
    // With b.lua in place and c.lua stalled, varnix-sync is in the middle of its update, so it
    // still holds the lock when the window opens.
    ASSERT_TRUE(
        WaitUntil([&] { return Exists("Scripts/b.lua") && Read("Scripts/b.lua") == "new b"; }, 20000));
    const QString holder = LockHolder(servers.program);
    ASSERT_TRUE(holder.startsWith(QStringLiteral("varnix-sync (process "))) << holder.toStdString();

    const auto form = servers.Open();
    // Boxes from opening the window are dropped, so the count of one below belongs to choosing the
    // product.
    servers.program.boxes.shown.clear();
    Choose(*form, IndexOf(*form, QStringLiteral("Harvest")));
    ASSERT_EQ(servers.program.boxes.shown.size(), 1u);
    EXPECT_EQ(servers.program.boxes.shown[0].text, BusyText(QDir::currentPath(), holder));
    EXPECT_EQ(servers.program.boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(Controls(*form).btnCheck->isEnabled()) << "the commands stay usable";

    sync.Child().Signal(SIGINT);
    // 130 is 128 plus 2, the number of SIGINT. The wait for the exit also makes sure that the lock
    // is free before the click, which then adds no second box.
    EXPECT_EQ(sync.Finish(10000).exitCode, 130);
    Controls(*form).btnCheck->click();
    EXPECT_EQ(servers.program.boxes.shown.size(), 1u);
    EXPECT_EQ(RowTexts(*form), (QStringList{QStringLiteral("c.lua"), QStringLiteral("d.lua")}));
}

TEST_F(SyncProducts, AVarnixSyncThatWasKilledLeavesNoLockThatBlocks)
{
    servers.catalogue.Serve("/h/c.lua", Route::Stall());
    sync.Start({QStringLiteral("update"), QStringLiteral("Harvest")});
    ASSERT_TRUE(WaitUntil([&] { return Read("Scripts/b.lua") == "new b"; }, 20000));
    sync.Child().Kill();
    // Without a lock file left behind, the update below would succeed for a trivial reason and
    // show nothing about the lock of a dead process.
    ASSERT_TRUE(Exists("Settings/folder.lock")) << "left behind by the killed process";

    servers.catalogue.Serve("/h/c.lua", Route::Ok("c"));
    const SyncResult result = sync.Run({QStringLiteral("update"), QStringLiteral("Harvest")});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(Read("Scripts/c.lua"), "c");
    // Also covers the partial c.lua of the killed run, which the second update must not leave in
    // the folder.
    EXPECT_TRUE(PartFilesBelow(servers.program.Folder()).isEmpty());
}
