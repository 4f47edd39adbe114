#include "TestBytes.h"
#include "chunks/ChunkAssembler.h"
#include "chunks/ChunkCompression.h"
#include "chunks/ChunkStore.h"
#include "platform/FolderHandle.h"
#include "platform/TError.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace varnix;

namespace {
// A maker's store with the new version published, and a program folder
// with the old copy: what the updater has when it finds a file changed.
class ChunkUpdateTest : public ::testing::Test {
protected:
    void Publish(const QByteArray &newBytes)
    {
        FServer.WriteFile(QStringLiteral("release/file.bin"), newBytes);
        const TPublishedChunks published =
            PublishChunks(FServer.PathOf(QStringLiteral("release/file.bin")), Store());
        FIndex =
            ReadChunkIndex(FServer.ReadFile(QStringLiteral("store/") + published.indexName), newBytes.size());
    }
    QString Store() const { return FServer.PathOf(QStringLiteral("store")); }
    QString Old() const { return FLocal.PathOf(QStringLiteral("file.bin")); }
    static inline const QString PartName = QStringLiteral("file.bin.download-part");
    QString Part() const { return FLocal.PathOf(PartName); }
    std::shared_ptr<const TFolderHandle> LocalFolder() const
    {
        int error = 0;
        return TFolderHandle::Open(FLocal.Folder(), error);
    }
    QByteArray Stored(const TChunkHash &hash) const
    {
        return FServer.ReadFile(QStringLiteral("store/") + ChunkName(hash));
    }

    // Plans, copies, fetches what is missing from the store and returns
    // the bytes fetched, the stored chunks' size.
    qint64 Update()
    {
        FPlan = PlanChunks(FIndex, Part(), {Old()});
        TChunkAssembler assembler(*LocalFolder(), PartName, FIndex, FPlan);
        assembler.CopyReused();
        qint64 fetched = 0;
        for (const TChunkEntry &chunk : assembler.ChunksToFetch()) {
            const QByteArray stored = Stored(chunk.hash);
            fetched += stored.size();
            assembler.AddFetched(chunk.hash, stored);
        }
        EXPECT_TRUE(assembler.IsComplete());
        EXPECT_EQ(assembler.AssembledBytes(), FIndex.size);
        return fetched;
    }

    test::TestFolder FServer;
    test::TestFolder FLocal;
    TChunkIndex FIndex;
    TChunkPlan FPlan;
    const QByteArray FOld = test::RandomBytes(1, 1 << 20) + test::TextBytes(2, 1 << 20);
};
} // namespace

TEST_F(ChunkUpdateTest, FetchesOnlyTheChunksTheOldCopyLacks)
{
    const QByteArray random = test::RandomBytes(3, 40000);
    const struct {
        const char *name;
        QByteArray newBytes;
        qint64 mostFetched; // plain bytes
    } cases[] = {
        {"unchanged", FOld, 0},
        {"a changed middle", QByteArray(FOld).replace(600000, 20000, random.first(20000)), 20000 + 2 * 32768},
        {"an insertion near the start", QByteArray(FOld).insert(3000, random.first(1024)), 1024 + 2 * 32768},
        {"truncated", FOld.first(1500000), 32768},
        {"extended", FOld + random, 40000 + 32768},
        {"all new", random, 40000},
        {"empty", QByteArray(), 0},
    };
    for (const auto &[name, newBytes, mostFetched] : cases) {
        SCOPED_TRACE(name);
        FLocal.WriteFile(QStringLiteral("file.bin"), FOld);
        QFile::remove(Part());
        Publish(newBytes);
        const qint64 fetched = Update();
        EXPECT_EQ(FLocal.ReadFile(QStringLiteral("file.bin.download-part")), newBytes);
        EXPECT_LE(FPlan.fetchedBytes, mostFetched);
        EXPECT_EQ(FPlan.reusedBytes + FPlan.fetchedBytes, newBytes.size());
        EXPECT_LE(fetched, FPlan.fetchedBytes + 64 * FPlan.fetch.size());
    }
}

TEST_F(ChunkUpdateTest, AResumedPartKeepsTheChunksItHolds)
{
    const QByteArray newBytes = test::RandomBytes(4, 1 << 20);
    Publish(newBytes);
    // Cut off halfway, as a stopped update leaves it; the rest never arrived.
    FLocal.WriteFile(QStringLiteral("file.bin.download-part"),
                     newBytes.first(600000) + QByteArray(newBytes.size() - 600000, '\0'));
    Update();
    EXPECT_GE(FPlan.heldBytes, 600000 - 32768);
    EXPECT_LE(FPlan.fetchedBytes, newBytes.size() - FPlan.heldBytes);
    EXPECT_EQ(FLocal.ReadFile(QStringLiteral("file.bin.download-part")), newBytes);

    // A part of another size is no resumable assembly: it starts anew.
    FLocal.WriteFile(QStringLiteral("file.bin.download-part"), newBytes.first(600000));
    Update();
    EXPECT_EQ(FPlan.heldBytes, 0);
    EXPECT_EQ(FLocal.ReadFile(QStringLiteral("file.bin.download-part")), newBytes);
}

TEST_F(ChunkUpdateTest, RefusesAChunkTheIndexDoesNotName)
{
    Publish(test::TextBytes(5, 300000));
    FPlan = PlanChunks(FIndex, Part(), {Old()});
    TChunkAssembler assembler(*LocalFolder(), PartName, FIndex, FPlan);
    const QList<TChunkEntry> missing = assembler.ChunksToFetch();
    ASSERT_GE(missing.size(), 2);
    const TChunkHash first = missing[0].hash;
    // Another chunk's bytes under this chunk's name, then a chunk the file
    // does not need at all: neither is written.
    EXPECT_THROW(assembler.AddFetched(first, Stored(missing[1].hash)), TError);
    EXPECT_THROW(assembler.AddFetched(TChunkHash::Of("other"), CompressChunk("other", 3)), TError);
    EXPECT_EQ(assembler.AssembledBytes(), 0);
    EXPECT_EQ(FLocal.ReadFile(QStringLiteral("file.bin.download-part")), QByteArray(FIndex.size, '\0'));
    assembler.AddFetched(first, Stored(first));
    EXPECT_EQ(assembler.AssembledBytes(), missing[0].length);
    EXPECT_THROW(assembler.AddFetched(first, Stored(first)), TError);
}

// The old copy changes between the plan and the copy: its chunks that no
// longer match are fetched instead of being written wrong.
TEST_F(ChunkUpdateTest, ASeedThatChangedSincePlanningIsFetchedInstead)
{
    FLocal.WriteFile(QStringLiteral("file.bin"), FOld);
    Publish(FOld);
    FPlan = PlanChunks(FIndex, Part(), {Old()});
    EXPECT_EQ(FPlan.reusedBytes, FOld.size());
    FLocal.WriteFile(QStringLiteral("file.bin"),
                     QByteArray(FOld).replace(100000, 1000, QByteArray(1000, 'z')));
    TChunkAssembler assembler(*LocalFolder(), PartName, FIndex, FPlan);
    assembler.CopyReused();
    const QList<TChunkEntry> missing = assembler.ChunksToFetch();
    ASSERT_GE(missing.size(), 1);
    EXPECT_LE(missing.size(), 2);
    for (const TChunkEntry &chunk : missing)
        assembler.AddFetched(chunk.hash, Stored(chunk.hash));
    EXPECT_EQ(FLocal.ReadFile(QStringLiteral("file.bin.download-part")), FOld);
}

// A link put in place of the folder once it is open redirects no write.
TEST_F(ChunkUpdateTest, ThePartIsWrittenInTheFolderOpenedThoughALinkTakesItsPlace)
{
    Publish(test::TextBytes(6, 200000));
    const std::shared_ptr<const TFolderHandle> folder = LocalFolder();
    ASSERT_TRUE(folder);
    const test::TestFolder elsewhere;
    const QString moved = FLocal.Folder() + QStringLiteral(".moved");
    ASSERT_TRUE(QDir().rename(FLocal.Folder(), moved));
    ASSERT_TRUE(QFile::link(elsewhere.Folder(), FLocal.Folder()));
    FPlan = PlanChunks(FIndex, Part(), {});
    {
        TChunkAssembler assembler(*folder, PartName, FIndex, FPlan);
        for (const TChunkEntry &chunk : assembler.ChunksToFetch())
            assembler.AddFetched(chunk.hash, Stored(chunk.hash));
    }
    EXPECT_EQ(QDir(elsewhere.Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QFile part(moved + u'/' + PartName);
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    EXPECT_EQ(part.readAll(), test::TextBytes(6, 200000));
    // The temporary folder goes back, so that it is removed with the test.
    QFile::remove(FLocal.Folder());
    QDir().rename(moved, FLocal.Folder());
}
