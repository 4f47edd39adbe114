/*
 * Checks the store that keeps, for each manifest path, the newest signing time accepted and
 * refuses older ones. The fixture gives each test a fresh temporary program folder, and several
 * store objects on one path act as separate programs, so a value has to travel through the file to
 * be seen. The later tests turn to that file's troubles: lines of another form, a write that
 * fails, writers working at once and a lock held elsewhere.
 */
#include "manifest/ManifestTimestamps.h"
#include "platform/FileLock.h"
#include "platform/TError.h"
#include "support/HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace varnix;

namespace {
const QString Catalogue = QStringLiteral("/updater.xml");
const QString Bot = QStringLiteral("/update/zoz/updater.xml");

// A file that cannot be opened gives a marker instead of empty bytes, so a missing file never
// compares equal to an empty one.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ManifestTimestamps : public ::testing::Test {
protected:
    QTemporaryDir program;
    // Built from program.path(), so it must stay declared after program: members are initialised
    // in the order of declaration.
    const QString file = TManifestTimestamps::FileIn(program.path());
};

TEST_F(ManifestTimestamps, RefusesOnlyTimestampsOlderThanTheNewestAccepted)
{
    TManifestTimestamps store(file);
    EXPECT_EQ(store.Accepted(Catalogue), std::nullopt);
    EXPECT_TRUE(store.Accept(Catalogue, 1000).accepted);
    EXPECT_EQ(store.Accepted(Catalogue), 1000);
    store.Remember(Catalogue, 900); // never lowered
    EXPECT_EQ(store.Accepted(Catalogue), 1000);

    EXPECT_TRUE(store.Accept(Catalogue, 1000).accepted) << "the same manifest fetched again";
    EXPECT_TRUE(store.Accept(Bot, 5).accepted) << "each manifest on its own";
    const TTimestampDecision replayed = store.Accept(Catalogue, 999);
    EXPECT_FALSE(replayed.accepted);
    EXPECT_EQ(store.Accepted(Catalogue), 1000);
    // 999 seconds after the epoch is 00:16:39 and 1000 is 00:16:40, which gives the two times in
    // the message.
    EXPECT_EQ(
        replayed.refusal,
        QStringLiteral("The manifest /updater.xml is older than one accepted before: it was signed at "
                       "1970-01-01 00:16:39 UTC, the one accepted before at 1970-01-01 00:16:40 UTC. Someone "
                       "may be serving an outdated manifest; nothing was changed."));
}

TEST_F(ManifestTimestamps, KeepsTheValuesInTheSettingsFolderForEveryReader)
{
    TManifestTimestamps(file).Remember(Catalogue, 1700000000);
    TManifestTimestamps(file).Remember(Bot, 1700000001);
    EXPECT_EQ(file, program.filePath(QStringLiteral("Settings/manifestTimestamps.txt")));
    // The text is fixed byte for byte: seconds, one blank, path, newline. The second Remember came
    // from a new store object, so it must have kept the line the first one wrote.
    EXPECT_EQ(ReadAll(file), "1700000001 /update/zoz/updater.xml\n1700000000 /updater.xml\n");
    EXPECT_EQ(TManifestTimestamps(file).Accepted(Bot), 1700000001);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(program.filePath(QStringLiteral("Settings"))).entryList(QDir::Files),
              QStringList{QStringLiteral("manifestTimestamps.txt")});
}

TEST_F(ManifestTimestamps, PassesOverLinesOfAnotherForm)
{
    ASSERT_TRUE(QDir().mkpath(program.filePath(QStringLiteral("Settings"))));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    // A line without a time, an empty line and a time that is no number come before the good one,
    // which must still be found.
    written.write("garbage\n\nx12 /bot\n42 /updater.xml\n");
    written.close();
    TManifestTimestamps store(file);
    EXPECT_EQ(store.Accepted(Catalogue), 42);
    EXPECT_EQ(store.Accepted(QStringLiteral("/bot")), std::nullopt);
}

TEST_F(ManifestTimestamps, AFailedWriteKeepsTheOldFile)
{
    TManifestTimestamps store(file);
    store.Remember(Catalogue, 10);
    const QByteArray before = ReadAll(file);
    {
        test::Unwritable readOnly(file);
        if (!readOnly.Held())
            GTEST_SKIP() << "cannot make the file read-only here";
        EXPECT_THROW(store.Remember(Catalogue, 20), TError);
    }
    EXPECT_EQ(ReadAll(file), before);
    // A temporary file left over from the failed write would raise this count.
    EXPECT_EQ(QDir(program.filePath(QStringLiteral("Settings"))).entryList(QDir::Files).size(), 1);

    // A folder where the file should be cannot be read as one.
    QTemporaryDir other;
    const QString blocked = TManifestTimestamps::FileIn(other.path());
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_THROW(TManifestTimestamps(blocked).Accepted(Catalogue), TError);
}

// Programs of one installation accept manifests at the same time: none
// writes back a time older than another's.
TEST_F(ManifestTimestamps, ProgramsAcceptingAtOnceLoseNoneOfEachOthersTimes)
{
    constexpr int Programs = 4;
    constexpr int Rounds = 15;
    std::vector<std::thread> others;
    for (int p = 0; p < Programs; ++p) {
        others.emplace_back([&, p] {
            TManifestTimestamps store(file);
            // Times rise within each thread, so the last one accepted is 15. The threads share the
            // file but not a path: if one wrote back a stale copy, another path would end below 15
            // or be gone.
            for (int round = 1; round <= Rounds; ++round)
                store.Accept(QStringLiteral("/m%1.xml").arg(p), round);
        });
    }
    for (std::thread &other : others)
        other.join();
    for (int p = 0; p < Programs; ++p)
        EXPECT_EQ(TManifestTimestamps(file).Accepted(QStringLiteral("/m%1.xml").arg(p)), Rounds) << p;
}

TEST_F(ManifestTimestamps, AStoreKeptBusyByAnotherProgramRaisesAfterAWhile)
{
    TManifestTimestamps store(file, std::chrono::milliseconds(50));
    store.Remember(Catalogue, 10);
    // The store locks the same name, its file's path plus ".lock". While it is held here, Accept
    // gives up after the 50 ms set above and throws.
    TFileLock other(file + QStringLiteral(".lock"));
    ASSERT_TRUE(other.TryLock());
    EXPECT_THROW(store.Accept(Catalogue, 20), TError);
    // The lock is still held at this point, so reading a time must work without it.
    EXPECT_EQ(store.Accepted(Catalogue), 10);
}
} // namespace
