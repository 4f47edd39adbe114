#pragma once
#include "ChunkHash.h"

#include <QByteArray>
#include <QList>

namespace varnix {

// A chunk index's entries in groups, cut where an entry's chunk hash says,
// as chunks are cut where the file's bytes say: a change of the file
// changes the groups of the entries near it and no others. Stored beside
// the index (ChunkGroupsName), the groups let an updater that holds an old
// copy of the file, and so by cutting it the old index's entries, fetch
// only the parts of the new index it lacks, by range. The index it puts
// together is checked against the SHA-256 the manifest names, so nothing
// here is trusted before that check.
//
// The stored form, little-endian, nothing between or after the parts:
//   "VXCG", format 1, three zero bytes;
//   the index's header (ChunkIndexHeaderSize bytes, ChunkIndex.h);
//   u32 number of groups;
//   per group: u32 number of entries, and the SHA-256 of those entries'
//   stored bytes.
struct TChunkGroup {
    quint32 entries = 0;
    TChunkHash hash;
};

struct TChunkGroups {
    QByteArray indexHeader;
    QList<TChunkGroup> groups;
};

// The groups of a stored index's entries.
QList<TChunkGroup> GroupChunkEntries(QByteArrayView storedIndex);

// The stored groups of a stored index.
QByteArray WriteChunkGroups(QByteArrayView storedIndex);

// Reads stored groups. Raises TError unless they are well formed: no group
// empty or longer than the cut allows, and together as many entries as the
// header's count.
TChunkGroups ReadChunkGroups(QByteArrayView stored);

// Puts the stored form of a new index together from its groups: each group
// that the old index's entries hold is taken from them, the others are
// fetched from the new index by range.
class TIndexFromGroups {
public:
    // A part of the stored new index to fetch: one or more groups in a row.
    struct TRange {
        qint64 offset = 0;
        qint64 length = 0;
        qsizetype firstGroup = 0;
        qsizetype groups = 0;
    };

    TIndexFromGroups(const TChunkGroups &groups, QByteArrayView oldStoredIndex);

    const QList<TRange> &Missing() const { return FMissing; }
    // Takes the fetched bytes of one of Missing(). Raises TError, taking
    // nothing, when a group's bytes have another hash.
    void AddFetched(const TRange &range, QByteArrayView bytes);
    // Once every range is added: the stored new index, to be checked
    // against the SHA-256 its manifest entry names.
    QByteArray StoredIndex() const;

private:
    const TChunkGroups FGroups;
    QList<QByteArray> FGroupBytes; // per group; empty until known
    QList<TRange> FMissing;
};

} // namespace varnix
