#include "ChunkCompression.h"

#include "platform/TError.h"

#include <zstd.h>

#include <memory>

namespace varnix {

namespace {
[[noreturn]] void Refuse(const TChunkEntry &entry, const QString &why)
{
    throw TError(QStringLiteral("The chunk %1 is damaged: %2.").arg(entry.hash.Hex(), why));
}
} // namespace

QByteArray CompressChunk(QByteArrayView plain, int level)
{
    QByteArray stored(qsizetype(ZSTD_compressBound(size_t(plain.size()))), Qt::Uninitialized);
    // A context per thread: publishing compresses on several at once.
    thread_local const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx *)> context(ZSTD_createCCtx(),
                                                                                   ZSTD_freeCCtx);
    const size_t size = ZSTD_compressCCtx(context.get(), stored.data(), size_t(stored.size()), plain.data(),
                                          size_t(plain.size()), level);
    if (ZSTD_isError(size))
        throw TError(QStringLiteral("zstd could not compress a chunk: %1.")
                         .arg(QString::fromLatin1(ZSTD_getErrorName(size))));
    stored.resize(qsizetype(size));
    return stored;
}

QByteArray DecompressChunk(QByteArrayView stored, const TChunkEntry &entry)
{
    const unsigned long long declared = ZSTD_getFrameContentSize(stored.data(), size_t(stored.size()));
    if (declared == ZSTD_CONTENTSIZE_ERROR || declared == ZSTD_CONTENTSIZE_UNKNOWN)
        Refuse(entry, QStringLiteral("it is not a zstd frame that declares its size"));
    if (declared != entry.length)
        Refuse(entry, QStringLiteral("it declares %1 bytes, the index %2").arg(declared).arg(entry.length));
    if (ZSTD_findFrameCompressedSize(stored.data(), size_t(stored.size())) != size_t(stored.size()))
        Refuse(entry, QStringLiteral("it is not exactly one zstd frame"));
    // The output buffer is the entry's length: a frame that lies about its
    // size fails here instead of writing beyond it.
    QByteArray plain(qsizetype(entry.length), Qt::Uninitialized);
    // A context per thread, made once: making one per chunk cost more than
    // decompressing a small chunk.
    thread_local const std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx *)> context(ZSTD_createDCtx(),
                                                                                   ZSTD_freeDCtx);
    const size_t size = ZSTD_decompressDCtx(context.get(), plain.data(), size_t(plain.size()), stored.data(),
                                            size_t(stored.size()));
    if (ZSTD_isError(size) || size != entry.length)
        Refuse(entry, QStringLiteral("it does not decompress to %1 bytes").arg(entry.length));
    if (TChunkHash::Of(plain) != entry.hash)
        Refuse(entry, QStringLiteral("its bytes have another hash"));
    return plain;
}

} // namespace varnix
