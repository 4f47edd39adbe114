#pragma once
#include "ChunkHash.h"
#include "ContentChunker.h"

#include <QByteArray>
#include <QList>

namespace varnix {

struct TChunkEntry {
    TChunkHash hash;
    qint64 offset = 0; // in the whole file; not stored, follows from the lengths
    quint32 length = 0;
};

// A file as the ordered list of its chunks. Stored in the chunk store as an
// immutable file named by its own SHA-256, which the manifest entry names,
// so that the maker's signature covers every chunk and every byte.
//
// The stored form, little-endian, nothing between or after the parts:
//   "VXCI", format 1, chunker 1 (the gear cut of ContentChunker), hash 1
//   (SHA-256), a zero byte;
//   u32 minimum, u32 average, u32 maximum: the cut's parameters;
//   u64 size of the file, u64 number of chunks;
//   per chunk: its 32-byte hash and its u32 length.
struct TChunkIndex {
    TChunkParameters parameters;
    qint64 size = 0;
    QList<TChunkEntry> chunks;
};

// The stored form's header, and each entry's bytes after it.
constexpr qsizetype ChunkIndexHeaderSize = 8 + 3 * 4 + 2 * 8;
constexpr qsizetype ChunkIndexEntrySize = TChunkHash::Size + 4;

// The stored form of `index`.
QByteArray WriteChunkIndex(const TChunkIndex &index);

// Reads a stored index. Raises TError on anything but a well-formed index
// whose parameters are usable, whose chunk lengths are within them and add
// up to its size, and whose size is at most `largestSize` (the size the
// signed entry gives the file). Never trusts a count before it has checked
// it against the bytes that are there.
TChunkIndex ReadChunkIndex(QByteArrayView stored, qint64 largestSize);

// Reads only the header of a stored index: its parameters and size, with
// no chunks. Raises TError as ReadChunkIndex does for a bad header.
TChunkIndex ReadChunkIndexHeader(QByteArrayView stored, qint64 largestSize);

// The most bytes a stored index of a file of `fileSize` can take when no
// chunk is shorter than `shortestChunk`: more is refused unread.
qint64 LargestStoredIndex(qint64 fileSize, qint64 shortestChunk);

} // namespace varnix
