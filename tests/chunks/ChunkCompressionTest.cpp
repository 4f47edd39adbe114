/*
 * Sends a chunk through CompressChunk and back through DecompressChunk, then gives DecompressChunk
 * frames that do not match their TChunkEntry. The entry holds the hash and length of the plain
 * bytes. A frame that disagrees with either, or is not exactly one whole frame, has to end in
 * TError.
 */
#include "chunks/ChunkCompression.h"
#include "TestBytes.h"
#include "platform/TError.h"

#include <gtest/gtest.h>

#include <zstd.h>

#include <functional>

using namespace varnix;

namespace {
TChunkEntry EntryOf(const QByteArray &plain) { return {TChunkHash::Of(plain), 0, quint32(plain.size())}; }

// A frame that does not say how large its content is, as a stream makes it.
QByteArray FrameWithoutSize(const QByteArray &plain)
{
    // ZSTD_compressBound is the worst case, so the output fits, and the buffer is cut to the real
    // size afterwards.
    QByteArray frame(qsizetype(ZSTD_compressBound(size_t(plain.size()))), Qt::Uninitialized);
    ZSTD_CCtx *context = ZSTD_createCCtx();
    // ZSTD_compress2 knows the input size and would otherwise write it into the header.
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
    const size_t size =
        ZSTD_compress2(context, frame.data(), size_t(frame.size()), plain.data(), size_t(plain.size()));
    ZSTD_freeCCtx(context);
    frame.resize(qsizetype(size));
    return frame;
}
} // namespace

TEST(ChunkCompression, GivesBackTheChunkItCompressed)
{
    const QByteArray plain = test::TextBytes(1, 20000);
    const QByteArray stored = CompressChunk(plain, 3);
    EXPECT_LT(stored.size(), plain.size() / 2);
    EXPECT_EQ(DecompressChunk(stored, EntryOf(plain)), plain);
}

TEST(ChunkCompression, RefusesAChunkThatIsNotTheIndexEntry)
{
    const QByteArray plain = QByteArray(8192, 'x');
    const QByteArray stored = CompressChunk(plain, 3);
    // The same frame header with twice the content: a frame that declares
    // the entry's size and holds more, as a decompression bomb would.
    QByteArray bomb = CompressChunk(QByteArray(16384, 'x'), 3);
    // Byte 4 follows zstd's magic number and describes the header's fields. When it is equal, the
    // first 7 bytes (magic 4, descriptor 1, content size 2) can be exchanged.
    ASSERT_EQ(bomb[4], stored[4]); // the same header layout
    bomb.replace(0, 7, stored.first(7));
    // The sizes 8193 and 8191 miss the entry's 8192 by one. In the last case only the hash
    // differs.
    const struct {
        const char *name;
        QByteArray stored;
        TChunkEntry entry;
    } cases[] = {
        {"declares more than the entry", CompressChunk(QByteArray(8193, 'x'), 3), EntryOf(plain)},
        {"declares less than the entry", CompressChunk(QByteArray(8191, 'x'), 3), EntryOf(plain)},
        {"holds more than it declares", bomb, EntryOf(plain)},
        {"declares no size", FrameWithoutSize(plain), EntryOf(plain)},
        {"bytes after the frame", stored + "x", EntryOf(plain)},
        {"two frames", stored + stored, EntryOf(plain)},
        {"cut short", stored.chopped(2), EntryOf(plain)},
        {"not zstd", plain, EntryOf(plain)},
        {"nothing", QByteArray(), EntryOf(plain)},
        {"other bytes of the same size", CompressChunk(QByteArray(8192, 'y'), 3), EntryOf(plain)},
    };
    for (const auto &[name, bytes, entry] : cases)
        EXPECT_THROW(DecompressChunk(bytes, entry), TError) << name;
}
