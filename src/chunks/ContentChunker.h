#pragma once
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace varnix {

// How files are cut into chunks. The cut points depend only on the bytes
// around them, so an insertion or a change moves the cuts near it and no
// others: the chunks before and after are the same as in the old version.
// The publisher writes these into each index, and the updater cuts its
// local copies with the same ones, so that the sizes can change without
// making old stores unreadable.
struct TChunkParameters {
    quint32 minimum = 0; // no cut before this many bytes, but at the end of the file
    quint32 average = 0; // a power of two: the cut test is a mask of its bits
    quint32 maximum = 0; // a cut here at the latest

    bool operator==(const TChunkParameters &) const = default;
};

// The sizes the publisher uses for files of 256 MiB and more: 8 KiB on
// average, which keeps the number of chunk files of a large file down.
TChunkParameters DefaultChunkParameters();

// The sizes for a file of `size` bytes: a file under 64 KiB stays one chunk,
// since zstd compressed small scripts cut into 8 KiB pieces a fifth worse
// than whole; a file under 256 MiB gets 4 KiB on average, larger ones
// DefaultChunkParameters().
TChunkParameters ChunkParametersFor(qint64 size);

// Whether ChunkParametersFor keeps a file of `size` bytes whole in one
// chunk, which is then named by the SHA-256 of the whole file.
bool IsWholeChunk(qint64 size);

// Whether an index's parameters can be used: a power-of-two average, the
// minimum below it and the maximum above it, and no chunk so large that
// holding one costs much memory.
bool AreUsableChunkParameters(const TChunkParameters &parameters);

// The length of the chunk that starts at the beginning of `data`. `data`
// holds at least `maximum` bytes, or all that is left of the file.
qsizetype ChunkLength(QByteArrayView data, const TChunkParameters &parameters);

// Cuts the regular file at `path` into chunks and hands each, in order,
// with its offset, to `chunk`. Returns false when no regular file is
// there; a failed read raises TError.
bool ForEachChunk(const QString &path, const TChunkParameters &parameters,
                  const std::function<void(qint64 offset, QByteArrayView chunk)> &chunk);

} // namespace varnix
