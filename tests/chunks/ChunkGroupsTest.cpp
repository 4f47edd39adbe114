#include "chunks/ChunkGroups.h"
#include "chunks/ChunkIndex.h"
#include "platform/TError.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <functional>

using namespace varnix;

namespace {
TChunkEntry Entry(int name) { return {TChunkHash::Of(QByteArray::number(name)), 0, 8192}; }

// An index of `count` chunks named 0, 1, 2, ...
TChunkIndex IndexOf(int count)
{
    TChunkIndex index{DefaultChunkParameters(), 0, {}};
    for (int name = 0; name < count; ++name)
        index.chunks.append(Entry(name));
    return index;
}

QByteArray Stored(TChunkIndex index)
{
    index.size = 0;
    for (TChunkEntry &chunk : index.chunks) {
        chunk.offset = index.size;
        index.size += chunk.length;
    }
    return WriteChunkIndex(index);
}
} // namespace

// A new index differs from the old one in three places: only the groups
// around them are fetched, and the index put together is the new one.
TEST(ChunkGroups, AnIndexIsPutTogetherFromTheOldOneAndTheGroupsItLacks)
{
    const TChunkIndex old = IndexOf(4000);
    TChunkIndex changed = old;
    changed.chunks[100] = Entry(-1);
    changed.chunks.insert(2000, Entry(-2));
    changed.chunks.remove(3500);
    const QByteArray oldStored = Stored(old);
    const QByteArray newStored = Stored(changed);

    TIndexFromGroups index(ReadChunkGroups(WriteChunkGroups(newStored)), oldStored);
    qint64 missing = 0;
    for (const TIndexFromGroups::TRange &range : index.Missing())
        missing += range.length;
    // A change costs its group and may join or split one beside it, and a
    // changed entry falls in a longer group more often than in a short one:
    // a few average groups (32 entries) each.
    EXPECT_GE(index.Missing().size(), 3);
    EXPECT_LE(missing, 3 * 4 * 32 * ChunkIndexEntrySize);

    // A part whose bytes are not its groups' is refused.
    const TIndexFromGroups::TRange first = index.Missing().front();
    QByteArray damaged = newStored.mid(first.offset, first.length);
    damaged[0] = char(damaged[0] ^ 1);
    EXPECT_THROW(index.AddFetched(first, damaged), TError);

    for (const TIndexFromGroups::TRange &range : index.Missing())
        index.AddFetched(range, newStored.mid(range.offset, range.length));
    EXPECT_EQ(index.StoredIndex(), newStored);
}

// Without an old copy every group is missing, in one range.
TEST(ChunkGroups, WithoutAnOldIndexTheWholeIndexIsOneRange)
{
    const QByteArray stored = Stored(IndexOf(1000));
    const TIndexFromGroups index(ReadChunkGroups(WriteChunkGroups(stored)), QByteArray());
    ASSERT_EQ(index.Missing().size(), 1);
    EXPECT_EQ(index.Missing().front().offset, ChunkIndexHeaderSize);
    EXPECT_EQ(index.Missing().front().length, stored.size() - ChunkIndexHeaderSize);
}

TEST(ChunkGroups, RefusesWhatAreNotWellFormedGroups)
{
    const QByteArray good = WriteChunkGroups(Stored(IndexOf(500)));
    ASSERT_NO_THROW(ReadChunkGroups(good));
    constexpr qsizetype firstGroup = 8 + ChunkIndexHeaderSize + 4;
    const auto changed = [&good](const std::function<void(QByteArray &)> &change) {
        QByteArray bytes = good;
        change(bytes);
        return bytes;
    };
    const struct {
        const char *name;
        QByteArray stored;
    } cases[] = {
        {"empty", QByteArray()},
        {"another magic", changed([](QByteArray &b) { b[0] = 'X'; })},
        {"another format", changed([](QByteArray &b) { b[4] = 2; })},
        {"cut short", good.chopped(1)},
        {"a group too many", changed([](QByteArray &b) { b.append(QByteArray(36, '\1')); })},
        {"an empty group",
         changed([](QByteArray &b) { qToLittleEndian<quint32>(0, b.data() + firstGroup); })},
        {"a group too long",
         changed([](QByteArray &b) { qToLittleEndian<quint32>(257, b.data() + firstGroup); })},
        {"fewer entries than the index",
         changed([](QByteArray &b) { qToLittleEndian<quint64>(501, b.data() + 8 + 28); })},
    };
    for (const auto &bad : cases)
        EXPECT_THROW(ReadChunkGroups(bad.stored), TError) << bad.name;
}
