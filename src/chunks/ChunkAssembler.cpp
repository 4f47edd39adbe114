#include "ChunkAssembler.h"

#include "ChunkCompression.h"
#include "platform/TError.h"

#include <QDir>

#include <algorithm>

namespace varnix {

TChunkAssembler::TChunkAssembler(const QString &partPath, const TChunkIndex &index, const TChunkPlan &plan)
    : FIndex(index), FPlan(plan), FPart(partPath)
{
    const QIODevice::OpenMode mode =
        plan.keepPart ? QIODevice::ReadWrite : QIODevice::ReadWrite | QIODevice::Truncate;
    if (!FPart.open(mode) || (!plan.keepPart && !FPart.resize(index.size)))
        RaiseFileError(FPart);
    for (qsizetype i = 0; i < index.chunks.size(); ++i) {
        if (plan.keepPart && plan.held[i])
            FAssembled += index.chunks[i].length;
        else
            FMissing[index.chunks[i].hash].append(i);
    }
}

void TChunkAssembler::CopyReused()
{
    QList<std::pair<TChunkHash, TChunkLocation>> copies;
    for (auto it = FPlan.reused.cbegin(); it != FPlan.reused.cend(); ++it)
        if (FMissing.contains(it.key()))
            copies.append({it.key(), it.value()});
    // In the order of the sources' bytes, so that each is read from start to end.
    std::sort(copies.begin(), copies.end(), [](const auto &a, const auto &b) {
        return std::pair(a.second.source, a.second.offset) < std::pair(b.second.source, b.second.offset);
    });
    QFile source;
    QByteArray bytes;
    for (const auto &[hash, location] : copies) {
        const QString &path = FPlan.sources[location.source];
        if (source.fileName() != path) {
            source.close();
            source.setFileName(path);
            if (!source.open(QIODevice::ReadOnly))
                continue; // gone since the plan: its chunks are fetched
        }
        const auto missing = FMissing.constFind(hash);
        if (missing == FMissing.cend())
            continue;
        bytes.resize(FIndex.chunks[missing->first()].length);
        if (!source.isOpen() || !source.seek(location.offset) ||
            source.read(bytes.data(), bytes.size()) != bytes.size())
            continue;
        if (TChunkHash::Of(bytes) == hash)
            Place(hash, bytes);
    }
}

QList<TChunkEntry> TChunkAssembler::ChunksToFetch() const
{
    QList<TChunkEntry> chunks;
    for (auto it = FMissing.cbegin(); it != FMissing.cend(); ++it)
        chunks.append(FIndex.chunks[it.value().first()]);
    std::sort(chunks.begin(), chunks.end(),
              [](const TChunkEntry &a, const TChunkEntry &b) { return a.offset < b.offset; });
    return chunks;
}

void TChunkAssembler::AddFetched(const TChunkHash &hash, QByteArrayView stored)
{
    const auto missing = FMissing.constFind(hash);
    if (missing == FMissing.cend())
        throw TError(QStringLiteral("The chunk %1 is not one the file still needs.").arg(hash.Hex()));
    Place(hash, DecompressChunk(stored, FIndex.chunks[missing->first()]));
}

void TChunkAssembler::Finish()
{
    if (!FPart.flush())
        RaiseFileError(FPart);
}

void TChunkAssembler::Place(const TChunkHash &hash, QByteArrayView plain)
{
    for (const qsizetype position : FMissing.take(hash)) {
        const TChunkEntry &chunk = FIndex.chunks[position];
        if (!FPart.seek(chunk.offset) || FPart.write(plain.data(), plain.size()) != plain.size())
            RaiseFileError(FPart);
        FAssembled += chunk.length;
    }
}

void TChunkAssembler::RaiseFileError(const QFile &file) const
{
    throw TError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

} // namespace varnix
