#pragma once
#include "ChunkIndex.h"

#include <QByteArray>

namespace varnix {

// A chunk as the store holds it: one zstd frame that declares its size.
QByteArray CompressChunk(QByteArrayView plain, int level);

// The plain bytes of a stored chunk that the index lists as `entry`.
// Raises TError, before anything of it is used, when the frame does not
// declare exactly the entry's length, would give more or fewer bytes, is
// followed by anything, or gives bytes with another hash: a chunk from the
// server is never trusted beyond what the signed index says.
QByteArray DecompressChunk(QByteArrayView stored, const TChunkEntry &entry);

} // namespace varnix
