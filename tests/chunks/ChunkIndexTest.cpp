/*
 * Checks that a chunk index survives being written and read back, and that the reader throws for
 * bytes that break the format. Both tests start from one small index built in memory. The second
 * writes it afresh for each row, changes the bytes or the size limit, and expects the read to
 * fail. The patch helpers write little-endian numbers at fixed positions, so the rows depend on
 * the stored layout.
 */
#include "chunks/ChunkIndex.h"
#include "platform/TError.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <functional>

using namespace varnix;

namespace {
TChunkIndex SampleIndex()
{
    TChunkIndex index{{1024, 4096, 16384}, 0, {}};
    // The lengths sit on the edges of the parameters: 16384 is exactly the maximum, 1024 exactly
    // the minimum, and 7 is below it, which is allowed for the last chunk. Offsets follow without
    // gaps, 0, 5000, 21384 and 22408, for a size of 22415.
    for (const quint32 length : {5000u, 16384u, 1024u, 7u}) {
        TChunkEntry chunk{TChunkHash::Of(QByteArray::number(length)), index.size, length};
        index.chunks.append(chunk);
        index.size += length;
    }
    return index;
}

void Put32(QByteArray &stored, qsizetype at, quint32 value) { qToLittleEndian(value, stored.data() + at); }
void Put64(QByteArray &stored, qsizetype at, quint64 value) { qToLittleEndian(value, stored.data() + at); }
// In the header the minimum, average and maximum stand at 8, 12 and 16, the size at 20 and the
// count at 28. An entry's length stands at its byte 32.
constexpr qsizetype Header = 36, Entry = 36;
} // namespace

TEST(ChunkIndex, ReadsWhatItWrites)
{
    const TChunkIndex index = SampleIndex();
    const QByteArray stored = WriteChunkIndex(index);
    EXPECT_EQ(stored.size(), Header + 4 * Entry);
    const TChunkIndex read = ReadChunkIndex(stored, index.size);
    EXPECT_EQ(read.parameters, index.parameters);
    EXPECT_EQ(read.size, index.size);
    ASSERT_EQ(read.chunks.size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_EQ(read.chunks[i].hash, index.chunks[i].hash);
        EXPECT_EQ(read.chunks[i].offset, index.chunks[i].offset);
        EXPECT_EQ(read.chunks[i].length, index.chunks[i].length);
    }
    const TChunkIndex empty = ReadChunkIndex(WriteChunkIndex({{1024, 4096, 16384}, 0, {}}), 0);
    EXPECT_TRUE(empty.chunks.isEmpty());
}

TEST(ChunkIndex, RefusesWhatIsNotAWellFormedIndex)
{
    const TChunkIndex index = SampleIndex();
    // A size one above the chunks' sum gets a limit one higher too, so that the limit is not what
    // refuses it. The overflowing count times 36 wraps to 56 in 64 bits, which would seem to fit
    // the stored bytes if it were multiplied unchecked.
    const struct {
        const char *name;
        std::function<void(QByteArray &)> change;
        qint64 largestSize;
    } cases[] = {
        {"more bytes than the entry's size", [](QByteArray &) {}, index.size - 1},
        {"empty", [](QByteArray &s) { s.clear(); }, index.size},
        {"cut in the header", [](QByteArray &s) { s.truncate(Header - 1); }, index.size},
        {"cut in an entry", [](QByteArray &s) { s.chop(1); }, index.size},
        {"a byte after the last entry", [](QByteArray &s) { s.append('\0'); }, index.size},
        {"another magic", [](QByteArray &s) { s[0] = 'W'; }, index.size},
        {"another format", [](QByteArray &s) { s[4] = 2; }, index.size},
        {"another hash", [](QByteArray &s) { s[6] = 2; }, index.size},
        {"an average that is no power of two", [](QByteArray &s) { Put32(s, 12, 4097); }, index.size},
        {"a minimum above the average", [](QByteArray &s) { Put32(s, 8, 8192); }, index.size},
        {"a maximum beyond any usable", [](QByteArray &s) { Put32(s, 16, 1u << 31); }, index.size},
        {"a count beyond the entries", [](QByteArray &s) { Put64(s, 28, 5); }, index.size},
        {"a count that overflows", [](QByteArray &s) { Put64(s, 28, ~quint64(0) / 36 + 2); }, index.size},
        {"a size beyond the chunks", [&](QByteArray &s) { Put64(s, 20, quint64(index.size) + 1); },
         index.size + 1},
        {"a size short of the chunks", [&](QByteArray &s) { Put64(s, 20, quint64(index.size) - 1); },
         index.size},
        {"a huge size", [](QByteArray &s) { Put64(s, 20, ~quint64(0)); }, std::numeric_limits<qint64>::max()},
        {"an empty chunk", [](QByteArray &s) { Put32(s, Header + 32, 0); }, index.size},
        {"a chunk beyond the maximum", [](QByteArray &s) { Put32(s, Header + Entry + 32, 16385); },
         index.size},
        {"a middle chunk below the minimum", [](QByteArray &s) { Put32(s, Header + 2 * Entry + 32, 1023); },
         index.size},
    };
    for (const auto &[name, change, largestSize] : cases) {
        QByteArray stored = WriteChunkIndex(index);
        change(stored);
        EXPECT_THROW(ReadChunkIndex(stored, largestSize), TError) << name;
    }
}
