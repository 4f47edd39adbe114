/*
 * Writes a chunk index to bytes and reads it back, refusing anything malformed with a TError.
 * Reading goes in two steps: the header's magic, format, parameters and size first, then the chunk
 * count and the entries, whose checks rest on the parameters and size already accepted. Offsets
 * are rebuilt as a running sum of the lengths, which must end at the header's size.
 */
#include "ChunkIndex.h"

#include "platform/TError.h"

#include <QtEndian>

#include <cstring>

namespace varnix {

namespace {
constexpr char Magic[4] = {'V', 'X', 'C', 'I'};
constexpr unsigned char Format = 1, GearChunker = 1, Sha256Hash = 1;
constexpr qsizetype HeaderSize = ChunkIndexHeaderSize;
constexpr qsizetype EntrySize = ChunkIndexEntrySize;

template <typename T> void Append(QByteArray &out, T value)
{
    // A fixed byte order keeps the stored bytes, and so the index's SHA-256 name, the same on
    // every machine.
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&little), sizeof little);
}

template <typename T> T Take(const char *at) { return qFromLittleEndian<T>(at); }

[[noreturn]] void Refuse(const QString &why)
{
    throw TError(QStringLiteral("The chunk index is damaged: %1.").arg(why));
}
} // namespace

QByteArray WriteChunkIndex(const TChunkIndex &index)
{
    QByteArray out;
    out.reserve(HeaderSize + index.chunks.size() * EntrySize);
    out.append(Magic, sizeof Magic);
    for (const unsigned char byte : {Format, GearChunker, Sha256Hash, static_cast<unsigned char>(0)})
        out.append(static_cast<char>(byte));
    Append<quint32>(out, index.parameters.minimum);
    Append<quint32>(out, index.parameters.average);
    Append<quint32>(out, index.parameters.maximum);
    Append<quint64>(out, quint64(index.size));
    Append<quint64>(out, quint64(index.chunks.size()));
    for (const TChunkEntry &chunk : index.chunks) {
        out.append(reinterpret_cast<const char *>(chunk.hash.bytes.data()), TChunkHash::Size);
        Append<quint32>(out, chunk.length);
    }
    return out;
}

TChunkIndex ReadChunkIndexHeader(QByteArrayView stored, qint64 largestSize)
{
    if (stored.size() < HeaderSize || std::memcmp(stored.data(), Magic, sizeof Magic) != 0)
        Refuse(QStringLiteral("it is not a chunk index"));
    const char *at = stored.data();
    if (at[4] != Format || at[5] != GearChunker || at[6] != Sha256Hash || at[7] != 0)
        Refuse(QStringLiteral("its format is not known"));
    TChunkIndex index;
    index.parameters = {Take<quint32>(at + 8), Take<quint32>(at + 12), Take<quint32>(at + 16)};
    if (!AreUsableChunkParameters(index.parameters))
        Refuse(QStringLiteral("its chunk sizes are not usable"));
    const quint64 size = Take<quint64>(at + 20);
    // Compared while still unsigned: a stored size beyond the range of qint64 is refused here
    // instead of turning negative in the cast below.
    if (size > quint64(largestSize))
        Refuse(QStringLiteral("it names more bytes than the file has"));
    index.size = qint64(size);
    return index;
}

TChunkIndex ReadChunkIndex(QByteArrayView stored, qint64 largestSize)
{
    TChunkIndex index = ReadChunkIndexHeader(stored, largestSize);
    const char *at = stored.data();
    const quint64 count = Take<quint64>(at + 28);
    // Dividing the bytes that are there avoids multiplying an unchecked count, which could
    // overflow. With 108 bytes, (108 - 36) / 36 allows just 2 entries. The reserve below relies on
    // this check.
    if (count != quint64(stored.size() - HeaderSize) / EntrySize ||
        (stored.size() - HeaderSize) % EntrySize != 0)
        Refuse(QStringLiteral("its length does not match its number of chunks"));
    index.chunks.reserve(qsizetype(count));
    qint64 offset = 0;
    for (at += HeaderSize; at < stored.data() + stored.size(); at += EntrySize) {
        TChunkEntry chunk;
        std::memcpy(chunk.hash.bytes.data(), at, TChunkHash::Size);
        chunk.offset = offset;
        chunk.length = Take<quint32>(at + TChunkHash::Size);
        // Only the last chunk may be shorter than the minimum: the cut never
        // makes another one.
        if (chunk.length == 0 || chunk.length > index.parameters.maximum)
            Refuse(QStringLiteral("a chunk's length is out of range"));
        // Tests the chunk before this one, which is now known not to be the last. With a minimum
        // of 2048, lengths 3000, 500 pass, while 500, 3000 are refused at the second.
        if (!index.chunks.isEmpty() && index.chunks.last().length < index.parameters.minimum)
            Refuse(QStringLiteral("a chunk's length is out of range"));
        offset += chunk.length;
        if (offset > index.size)
            Refuse(QStringLiteral("its chunks hold more bytes than its size"));
        index.chunks.append(chunk);
    }
    if (offset != index.size)
        Refuse(QStringLiteral("its chunks hold fewer bytes than its size"));
    return index;
}

qint64 LargestStoredIndex(qint64 fileSize, qint64 shortestChunk)
{
    // The extra entry is for a short last chunk: 10000 bytes in chunks of 2048 or more give at
    // most 10000 / 2048 + 1 = 5 entries, so 36 + 36 * 5 = 216 bytes. `shortestChunk` must not be
    // zero.
    return HeaderSize + EntrySize * (fileSize / shortestChunk + 1);
}

} // namespace varnix
