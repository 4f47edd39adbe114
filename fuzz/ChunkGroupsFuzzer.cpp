#include "chunks/ChunkGroups.h"
#include "chunks/ChunkIndex.h"
#include "platform/TError.h"

#include <cstddef>
#include <cstdint>

// Reads the groups of a chunk index as the updater reads them from a
// server, before anything vouches for them, and puts an index together from
// them with the input itself as the old index; a format error is an
// expected outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView stored(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const varnix::TChunkGroups groups = varnix::ReadChunkGroups(stored);
        varnix::TIndexFromGroups index(groups, stored);
        qint64 end = varnix::ChunkIndexHeaderSize;
        for (const varnix::TIndexFromGroups::TRange &range : index.Missing()) {
            if (range.offset < end || range.length <= 0 || range.groups <= 0)
                __builtin_trap();
            end = range.offset + range.length;
        }
    } catch (const varnix::TError &) {
    }
    return 0;
}
