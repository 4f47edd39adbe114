/*
 * Publishes files into a chunk store in a test folder and checks what lies on disk afterwards:
 * chunks, indexes, their groups files and leftovers. The fixture writes each version to the same
 * source path, so later publishes meet a store that already holds most of the chunks. Pruning and
 * locking are tested on stores filled this way, by comparing listings or by publishing again and
 * counting new chunks. The last test needs no store and checks only how a chunk's address follows
 * from its index's.
 */
#include "chunks/ChunkStore.h"
#include "TestBytes.h"
#include "chunks/ChunkCompression.h"
#include "chunks/ChunkGroups.h"
#include "platform/Sha256.h"
#include "platform/TError.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>

using namespace varnix;

namespace {
// Every file below the store with the time it was last written.
QMap<QString, QDateTime> Listing(const QString &store)
{
    QMap<QString, QDateTime> files;
    QDirIterator it(store, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file = it.nextFileInfo();
        files.insert(QDir(store).relativeFilePath(file.filePath()), file.lastModified());
    }
    // The lock file is no part of the store's content, so a run that touches it must not make two
    // listings differ.
    files.remove(QStringLiteral(".lock"));
    return files;
}

// A file that cannot be opened reads as empty, so a missing file shows up as a mismatch in the
// caller's comparison.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ChunkStoreTest : public ::testing::Test {
protected:
    QString Store() const { return FFolder.PathOf(QStringLiteral("store")); }
    TPublishedChunks Publish(const QByteArray &bytes)
    {
        // The source lies beside the store, not in it, which also makes it the existing file that
        // "../file.bin" names in the prune test.
        FFolder.WriteFile(QStringLiteral("file.bin"), bytes);
        return PublishChunks(FFolder.PathOf(QStringLiteral("file.bin")), Store());
    }

    test::TestFolder FFolder;
    const QByteArray FOld = test::RandomBytes(1, 1 << 20) + test::TextBytes(2, 1 << 20);
    // Built from a copy of FOld, which must therefore be declared first. The 32768 replaced bytes
    // start past 1048576, in the text half, and the length stays the same, so the data after them
    // does not move.
    const QByteArray FNew = QByteArray(FOld).replace(1500000, 32768, test::TextBytes(3, 32768));
};
} // namespace

TEST_F(ChunkStoreTest, WritesEachChunkOnceAndAnIndexNamedByItsHash)
{
    const TPublishedChunks first = Publish(FOld);
    EXPECT_TRUE(first.newIndex);
    EXPECT_EQ(first.size, FOld.size());
    EXPECT_EQ(first.newChunks, first.chunkCount);
    const QByteArray stored = ReadAll(QDir(Store()).filePath(first.indexName));
    EXPECT_EQ(first.indexName, ChunkIndexName(first.indexSha256));
    TSha256 sha256;
    sha256.Add(stored);
    EXPECT_EQ(sha256.HexDigest(), first.indexSha256);
    QByteArray joined;
    // Joining the unpacked chunks in index order must give the file back, which checks order,
    // content and completeness at once.
    for (const TChunkEntry &chunk : ReadChunkIndex(stored, FOld.size()).chunks)
        joined += DecompressChunk(ReadAll(QDir(Store()).filePath(ChunkName(chunk.hash))), chunk);
    EXPECT_EQ(joined, FOld);
    EXPECT_EQ(ReadAll(QDir(Store()).filePath(ChunkGroupsName(first.indexSha256))), WriteChunkGroups(stored));

    // Publishing the same file again writes nothing at all.
    const QMap<QString, QDateTime> before = Listing(Store());
    const TPublishedChunks again = Publish(FOld);
    EXPECT_FALSE(again.newIndex);
    EXPECT_EQ(again.newChunks, 0);
    EXPECT_EQ(again.indexName, first.indexName);
    // The listing holds write times as well as names, so a file rewritten with the same bytes can
    // be noticed too.
    EXPECT_EQ(Listing(Store()), before);

    // A change in the middle writes its few chunks and a new index.
    const TPublishedChunks changed = Publish(FNew);
    EXPECT_TRUE(changed.newIndex);
    EXPECT_GE(changed.newChunks, 1);
    EXPECT_LE(changed.newChunks, 8);
    EXPECT_TRUE(QDir(Store() + QStringLiteral("/incoming")).isEmpty());
}

// A small script is published whole, one chunk compressed as one piece;
// a larger file in chunks.
TEST_F(ChunkStoreTest, KeepsASmallFileOneChunk)
{
    // The two sizes lie on either side of the limit for keeping a file whole. Other tests rely on
    // 60000 bytes being one chunk.
    EXPECT_EQ(Publish(test::TextBytes(4, 60000)).chunkCount, 1);
    EXPECT_GT(Publish(test::TextBytes(4, 70000)).chunkCount, 1);
}

// A chunk that cannot be written fails the publish with its path, and no
// index names the chunks of a file that is not whole in the store.
TEST_F(ChunkStoreTest, AChunkThatCannotBeWrittenFailsThePublishWithoutAnIndex)
{
    const QByteArray script = test::TextBytes(5, 60000);
    // The script is a single chunk, so the hash of all its bytes is the chunk's hash. A folder
    // under that name in incoming keeps the chunk's file from being created there.
    const QString blocked = QStringLiteral("incoming/") + TChunkHash::Of(script).Hex();
    ASSERT_TRUE(QDir().mkpath(QDir(Store()).filePath(blocked)));
    try {
        Publish(script);
        FAIL() << "published";
    } catch (const TError &error) {
        EXPECT_TRUE(error.Message().contains(TChunkHash::Of(script).Hex())) << error.Message().toStdString();
    }
    // Not even the folder for indexes exists, so no index was begun before the chunk was stored.
    EXPECT_FALSE(QDir(Store() + QStringLiteral("/indexes")).exists());
    // Once the way is clear, the same file publishes whole.
    ASSERT_TRUE(QDir(Store()).rmdir(blocked));
    EXPECT_EQ(Publish(script).newChunks, 1);
}

TEST_F(ChunkStoreTest, PruneKeepsWhatTheUsedIndexesNeedAndFilesItDoesNotKnow)
{
    const TPublishedChunks old = Publish(FOld);
    const TPublishedChunks current = Publish(FNew);
    FFolder.WriteFile(QStringLiteral("store/README"), "notes");
    FFolder.WriteFile(QStringLiteral("store/chunks/ab/notes.txt"), "notes");
    // Unlike the two unknown files above, a leftover in incoming is removed by the prune.
    FFolder.WriteFile(QStringLiteral("store/incoming/0123"), "left by a crash");

    const TPrunedStore pruned = PruneStore(Store(), {current.indexName});
    EXPECT_EQ(pruned.indexes, 1);
    EXPECT_GE(pruned.chunks, 1);
    EXPECT_FALSE(QFile::exists(QDir(Store()).filePath(old.indexName)));
    EXPECT_FALSE(QFile::exists(QDir(Store()).filePath(ChunkGroupsName(old.indexSha256))));
    EXPECT_TRUE(QFile::exists(QDir(Store()).filePath(ChunkGroupsName(current.indexSha256))));
    EXPECT_TRUE(QFile::exists(QDir(Store()).filePath(QStringLiteral("README"))));
    EXPECT_TRUE(QFile::exists(QDir(Store()).filePath(QStringLiteral("chunks/ab/notes.txt"))));
    EXPECT_TRUE(QDir(Store() + QStringLiteral("/incoming")).isEmpty());
    // What is left is exactly the current file's store: publishing it again
    // writes nothing, and every chunk the old file alone had is gone.
    const TPublishedChunks again = Publish(FNew);
    EXPECT_EQ(again.newChunks, 0);
    EXPECT_FALSE(again.newIndex);
    // Publishing the old file again must write exactly as many chunks as the prune removed. A
    // larger count would mean chunks went uncounted, a smaller one that some were left behind.
    EXPECT_EQ(Publish(FOld).newChunks, pruned.chunks);
}

TEST_F(ChunkStoreTest, PruneRemovesNothingWhenAUsedIndexIsMissingOrDamaged)
{
    const TPublishedChunks old = Publish(FOld);
    const TPublishedChunks current = Publish(FNew);
    const QString damaged = QDir(Store()).filePath(current.indexName);
    QByteArray stored = ReadAll(damaged);
    // Byte 40 lies behind the 36-byte header, in the first entry's hash. The index keeps its size
    // and lengths but no longer matches the hash in its name.
    stored[40] = char(stored[40] ^ 1);
    const QMap<QString, QDateTime> before = Listing(Store());
    EXPECT_THROW(PruneStore(Store(), {QStringLiteral("indexes/%1.cidx").arg(QString(64, u'0'))}), TError);
    EXPECT_THROW(PruneStore(Store(), {QStringLiteral("../file.bin")}), TError);
    // The damage is written only now, so the two refusals above are tested on an intact store.
    FFolder.WriteFile(QStringLiteral("store/") + current.indexName, stored);
    EXPECT_THROW(PruneStore(Store(), {current.indexName}), TError);
    // Only names are compared, because the test itself has just rewritten the index and changed
    // its time.
    EXPECT_EQ(Listing(Store()).keys(), before.keys());
}

TEST_F(ChunkStoreTest, RefusesAStoreAnotherPublisherHolds)
{
    // QLockFile does not create missing folders, so the store's folder must exist before the lock
    // is taken.
    QDir().mkpath(Store());
    QLockFile other(Store() + QStringLiteral("/.lock"));
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_THROW(Publish(FOld), TError);
    EXPECT_THROW(PruneStore(Store(), {}), TError);
}

TEST(ChunkStoreLayout, FindsAChunkBesideItsIndex)
{
    const TChunkHash hash = TChunkHash::Of("chunk");
    const QString name = ChunkName(hash);
    EXPECT_EQ(name, QStringLiteral("chunks/%1/%2.zst").arg(hash.Hex().left(2), hash.Hex()));
    // The chunk's address replaces everything from the index's own "indexes" folder on. That
    // folder must match as a whole path part, so "myindexes" gives an empty address, as does a
    // path without it.
    const struct {
        const char *indexUrl;
        QString chunkUrl;
    } cases[] = {
        {"/store/indexes/abc.cidx", QStringLiteral("/store/") + name},
        {"indexes/abc.cidx", name},
        {"http://host/a/indexes/abc.cidx", QStringLiteral("http://host/a/") + name},
        {"/store/myindexes/abc.cidx", QString()},
        {"/store/abc.cidx", QString()},
        {"abc.cidx", QString()},
    };
    for (const auto &[indexUrl, chunkUrl] : cases)
        EXPECT_EQ(ChunkUrl(QString::fromLatin1(indexUrl), hash), chunkUrl) << indexUrl;
}
