#include "chunks/ChunkIndex.h"
#include "platform/TError.h"

#include <cstddef>
#include <cstdint>

// Reads a chunk index as the updater reads one from a server, with the
// limit a signed entry gives; a format error is an expected outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView stored(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const varnix::TChunkIndex index = varnix::ReadChunkIndex(stored, qint64(1) << 40);
        qint64 offset = 0;
        for (const varnix::TChunkEntry &chunk : index.chunks) {
            if (chunk.offset != offset || chunk.length == 0 || chunk.length > index.parameters.maximum)
                __builtin_trap();
            offset += chunk.length;
        }
        if (offset != index.size)
            __builtin_trap();
    } catch (const varnix::TError &) {
    }
    return 0;
}
