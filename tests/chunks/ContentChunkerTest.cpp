#include "chunks/ContentChunker.h"
#include "TestBytes.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace varnix;

namespace {
QList<QByteArray> Chunks(const QByteArray &bytes, const TChunkParameters &parameters)
{
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = ChunkLength(QByteArrayView(bytes).sliced(at), parameters);
        chunks.append(bytes.sliced(at, length));
        at += length;
    }
    return chunks;
}
} // namespace

TEST(ContentChunker, CutsWithinTheSizesNearTheAverage)
{
    const TChunkParameters parameters{1024, 4096, 16384};
    const QList<QByteArray> chunks = Chunks(test::RandomBytes(1, 4 << 20), parameters);
    for (qsizetype i = 0; i + 1 < chunks.size(); ++i) {
        EXPECT_GE(chunks[i].size(), 1024);
        EXPECT_LE(chunks[i].size(), 16384);
    }
    const double average = double(4 << 20) / double(chunks.size());
    EXPECT_GT(average, 4096 * 0.7);
    EXPECT_LT(average, 4096 * 1.5);
    // A run of one byte value never meets the cut test: the maximum cuts it.
    EXPECT_EQ(ChunkLength(QByteArray(100000, 'a'), parameters), 16384);
}

// An insertion moves only the cuts near it: the chunks after it are the
// old ones, so an updater finds them in its old copy.
TEST(ContentChunker, AnInsertionKeepsTheChunksAfterIt)
{
    const TChunkParameters parameters = DefaultChunkParameters();
    const QByteArray old = test::RandomBytes(2, 2 << 20) + test::TextBytes(3, 2 << 20);
    QByteArray changed = old;
    changed.insert(5000, test::RandomBytes(4, 1024));
    const QList<QByteArray> before = Chunks(old, parameters);
    const QSet<QByteArray> oldChunks(before.begin(), before.end());
    qint64 newBytes = 0;
    for (const QByteArray &chunk : Chunks(changed, parameters))
        if (!oldChunks.contains(chunk))
            newBytes += chunk.size();
    EXPECT_LE(newBytes, 1024 + 3 * qint64(parameters.maximum));
}

TEST(ContentChunker, ReadsAFileInTheSameChunksAsItsBytes)
{
    test::TestFolder folder;
    // Larger than one read of the file, so that chunks cross the reads.
    const QByteArray bytes = test::RandomBytes(5, (9 << 20) + 123);
    folder.WriteFile(QStringLiteral("data.bin"), bytes);
    QByteArray joined;
    QList<QByteArray> chunks;
    ASSERT_TRUE(ForEachChunk(folder.PathOf(QStringLiteral("data.bin")), DefaultChunkParameters(),
                             [&](qint64 offset, QByteArrayView chunk) {
                                 EXPECT_EQ(offset, joined.size());
                                 joined += chunk;
                                 chunks.append(chunk.toByteArray());
                             }));
    EXPECT_EQ(joined, bytes);
    EXPECT_EQ(chunks, Chunks(bytes, DefaultChunkParameters()));
    EXPECT_FALSE(ForEachChunk(folder.PathOf(QStringLiteral("missing")), DefaultChunkParameters(),
                              [](qint64, QByteArrayView) {}));
}
