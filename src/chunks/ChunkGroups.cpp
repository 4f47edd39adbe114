/*
 * Cuts the entries of a stored chunk index into hashed groups, writes and reads those groups in
 * their stored form, and rebuilds a new index from them. The writer and TIndexFromGroups both cut
 * with GroupChunkEntries: old groups are found again by hash only while both sides cut alike. The
 * constructor of TIndexFromGroups sorts the groups into those the old index holds and the ranges
 * to fetch; AddFetched fills the ranges in, and StoredIndex joins everything behind the header.
 */
#include "ChunkGroups.h"

#include "ChunkIndex.h"
#include "platform/TError.h"

#include <QHash>
#include <QtEndian>

#include <cstring>

namespace varnix {

namespace {
constexpr char Magic[4] = {'V', 'X', 'C', 'G'};
constexpr char Format = 1;
constexpr qsizetype PrefixSize = 8;
constexpr qsizetype GroupsAt = PrefixSize + ChunkIndexHeaderSize;
constexpr qsizetype GroupSize = 4 + TChunkHash::Size;
// About 32 entries a group: a change costs a little over one group of the
// index (about 1.2 KB), and the groups take a thirty-second of its size.
constexpr quint32 CutMask = 31;
// The cut ends a group here at the latest, and ReadChunkGroups refuses a longer one, so lowering
// this makes groups already stored unreadable.
constexpr quint32 LongestGroup = 256;
// Where the header keeps the number of chunks.
constexpr qsizetype CountInHeader = 28;

[[noreturn]] void Refuse(const QString &why)
{
    throw TError(QStringLiteral("The chunk index's groups are damaged: %1.").arg(why));
}

// An index shorter than its header gives an empty view, and so no groups.
QByteArrayView EntriesOf(QByteArrayView storedIndex)
{
    return storedIndex.sliced(std::min(ChunkIndexHeaderSize, storedIndex.size()));
}
} // namespace

QList<TChunkGroup> GroupChunkEntries(QByteArrayView storedIndex)
{
    const QByteArrayView entries = EntriesOf(storedIndex);
    QList<TChunkGroup> groups;
    qsizetype start = 0;
    quint32 count = 0;
    for (qsizetype at = 0; at + ChunkIndexEntrySize <= entries.size(); at += ChunkIndexEntrySize) {
        ++count;
        // True when no whole entry follows. With three entries of size E, at = E gives 3E > 3E,
        // false; at = 2E gives 4E > 3E, true. The last group is thus closed even without a cut.
        const bool last = at + 2 * ChunkIndexEntrySize > entries.size();
        // An entry ends its group when the low five bits of its first four bytes are zero: 64
        // cuts, 65 does not. The entry itself belongs to the group it ends.
        if ((qFromLittleEndian<quint32>(entries.data() + at) & CutMask) != 0 && count < LongestGroup && !last)
            continue;
        const qsizetype end = at + ChunkIndexEntrySize;
        groups.append({count, TChunkHash::Of(entries.sliced(start, end - start))});
        start = end;
        count = 0;
    }
    return groups;
}

QByteArray WriteChunkGroups(QByteArrayView storedIndex)
{
    const QList<TChunkGroup> groups = GroupChunkEntries(storedIndex);
    QByteArray out;
    out.reserve(GroupsAt + 4 + groups.size() * GroupSize);
    out.append(Magic, sizeof Magic);
    // Zeros first, then the format over the first of them; the reader insists that the other three
    // stay zero.
    out.append(QByteArray(PrefixSize - sizeof Magic, '\0'));
    out[sizeof Magic] = Format;
    out.append(storedIndex.first(std::min(ChunkIndexHeaderSize, storedIndex.size())));
    const auto append32 = [&out](quint32 value) {
        const quint32 little = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&little), sizeof little);
    };
    append32(quint32(groups.size()));
    for (const TChunkGroup &group : groups) {
        append32(group.entries);
        out.append(reinterpret_cast<const char *>(group.hash.bytes.data()), TChunkHash::Size);
    }
    return out;
}

TChunkGroups ReadChunkGroups(QByteArrayView stored)
{
    // This minimum length also keeps the fixed reads below, up to the number of groups, inside the
    // data.
    if (stored.size() < GroupsAt + 4 || std::memcmp(stored.data(), Magic, sizeof Magic) != 0)
        Refuse(QStringLiteral("they are not the groups of a chunk index"));
    if (stored[4] != Format || stored[5] != 0 || stored[6] != 0 || stored[7] != 0)
        Refuse(QStringLiteral("their format is not known"));
    TChunkGroups read;
    read.indexHeader = stored.sliced(PrefixSize, ChunkIndexHeaderSize).toByteArray();
    const quint32 count = qFromLittleEndian<quint32>(stored.data() + GroupsAt);
    // Two groups need exactly 2 * GroupSize bytes after the number. The loop below relies on this
    // to read whole groups only.
    if (qsizetype(count) != (stored.size() - GroupsAt - 4) / GroupSize ||
        (stored.size() - GroupsAt - 4) % GroupSize != 0)
        Refuse(QStringLiteral("their length does not match their number"));
    quint64 entries = 0;
    for (const char *at = stored.data() + GroupsAt + 4; at < stored.data() + stored.size(); at += GroupSize) {
        TChunkGroup group;
        group.entries = qFromLittleEndian<quint32>(at);
        if (group.entries == 0 || group.entries > LongestGroup)
            Refuse(QStringLiteral("a group's size is out of range"));
        std::memcpy(group.hash.bytes.data(), at + 4, TChunkHash::Size);
        entries += group.entries;
        read.groups.append(group);
    }
    if (entries != qFromLittleEndian<quint64>(read.indexHeader.constData() + CountInHeader))
        Refuse(QStringLiteral("they do not hold the index's number of chunks"));
    return read;
}

TIndexFromGroups::TIndexFromGroups(const TChunkGroups &groups, QByteArrayView oldStoredIndex)
    : FGroups(groups)
{
    // The old index's groups, by hash, with their bytes.
    QHash<TChunkHash, QByteArrayView> known;
    const QByteArrayView oldEntries = EntriesOf(oldStoredIndex);
    qsizetype at = 0;
    for (const TChunkGroup &group : GroupChunkEntries(oldStoredIndex)) {
        const qsizetype length = qsizetype(group.entries) * ChunkIndexEntrySize;
        // These are views into the old index, valid only during the constructor; groups that are
        // kept are copied out.
        known.insert(group.hash, oldEntries.sliced(at, length));
        at += length;
    }
    FGroupBytes.resize(groups.groups.size());
    // Offsets count from the start of the stored index, header included.
    qint64 offset = ChunkIndexHeaderSize;
    for (qsizetype i = 0; i < groups.groups.size(); ++i) {
        const TChunkGroup &group = groups.groups[i];
        const qint64 length = qint64(group.entries) * ChunkIndexEntrySize;
        if (const auto found = known.constFind(group.hash); found != known.cend()) {
            FGroupBytes[i] = found->toByteArray();
        } else if (!FMissing.isEmpty() && FMissing.last().firstGroup + FMissing.last().groups == i) {
            // Missing groups in a row share one range. If 1, 2 and 4 are missing, group 2 joins
            // the range of 1 (1 + 1 == 2), while 4 starts a new one (1 + 2 != 4).
            FMissing.last().length += length;
            ++FMissing.last().groups;
        } else {
            FMissing.append({offset, length, i, 1});
        }
        offset += length;
    }
}

void TIndexFromGroups::AddFetched(const TRange &range, QByteArrayView bytes)
{
    // Checked first, so that the slices below stay within the bytes.
    if (bytes.size() != range.length)
        Refuse(QStringLiteral("a part of the index is not of its groups' length"));
    // Collected apart and stored only after the last hash matches, so a refused range leaves the
    // groups as they were.
    QList<QByteArray> parts;
    qsizetype at = 0;
    for (qsizetype i = range.firstGroup; i < range.firstGroup + range.groups; ++i) {
        const qsizetype length = qsizetype(FGroups.groups[i].entries) * ChunkIndexEntrySize;
        const QByteArrayView part = bytes.sliced(at, length);
        if (TChunkHash::Of(part) != FGroups.groups[i].hash)
            Refuse(QStringLiteral("a part of the index has another hash than its group"));
        parts.append(part.toByteArray());
        at += length;
    }
    for (qsizetype i = 0; i < parts.size(); ++i)
        FGroupBytes[range.firstGroup + i] = parts[i];
}

// A group not yet fetched adds no bytes and raises nothing.
QByteArray TIndexFromGroups::StoredIndex() const
{
    QByteArray stored = FGroups.indexHeader;
    for (const QByteArray &bytes : FGroupBytes)
        stored += bytes;
    return stored;
}

} // namespace varnix
