#include "ChunkAssembler.h"

#include "ChunkCompression.h"
#include "platform/FolderHandle.h"
#include "platform/SystemErrors.h"
#include "platform/TError.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace varnix {

TChunkAssembler::TChunkAssembler(const TFolderHandle &folder, const QString &partName,
                                 const TChunkIndex &index, const TChunkPlan &plan)
    : FIndex(index), FPlan(plan), FPartPath(folder.FilePath(partName))
{
    // Never waits at the open for a special file put in the part's place.
    FPart = folder.OpenFile(partName, O_WRONLY | O_CREAT | O_NONBLOCK | (plan.keepPart ? 0 : O_TRUNC));
    if (FPart < 0)
        RaiseFileError(FPartPath, SystemErrorDescription(errno));
    // Sized at once so that a stopped run leaves a part the next one keeps.
    // A file of one chunk is whole with its one write, or holds nothing.
    if (!plan.keepPart && index.chunks.size() > 1 && ::ftruncate(FPart, index.size) != 0) {
        const int error = errno;
        ::close(FPart);
        RaiseFileError(FPartPath, SystemErrorDescription(error));
    }
    for (qsizetype i = 0; i < index.chunks.size(); ++i) {
        if (plan.keepPart && plan.held[i])
            FAssembled += index.chunks[i].length;
        else
            FMissing[index.chunks[i].hash].append(i);
    }
}

TChunkAssembler::~TChunkAssembler() { ::close(FPart); }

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
    // A source is read a window at a time: thousands of small chunks in a
    // row cost a few reads, not a seek and a read each.
    constexpr qint64 WindowSize = 1 << 20;
    QFile source;
    QByteArray window;
    qint64 windowStart = 0;
    for (const auto &[hash, location] : copies) {
        const QString &path = FPlan.sources[location.source];
        if (source.fileName() != path) {
            source.close();
            source.setFileName(path);
            window.clear();
            if (!source.open(QIODevice::ReadOnly))
                continue; // gone since the plan: its chunks are fetched
        }
        const auto missing = FMissing.constFind(hash);
        if (missing == FMissing.cend() || !source.isOpen())
            continue;
        const qint64 length = FIndex.chunks[missing->first()].length;
        if (location.offset < windowStart || location.offset + length > windowStart + window.size()) {
            window.resize(std::max(WindowSize, length));
            const ssize_t read =
                ::pread(source.handle(), window.data(), size_t(window.size()), location.offset);
            window.resize(std::max<qsizetype>(read, 0));
            windowStart = location.offset;
        }
        if (location.offset + length > windowStart + window.size())
            continue; // shorter since the plan: fetched instead
        const QByteArrayView bytes(window.constData() + (location.offset - windowStart), length);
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

void TChunkAssembler::Place(const TChunkHash &hash, QByteArrayView plain)
{
    for (const qsizetype position : FMissing.take(hash)) {
        const TChunkEntry &chunk = FIndex.chunks[position];
        for (qsizetype written = 0; written < plain.size();) {
            const ssize_t step =
                ::pwrite(FPart, plain.data() + written, plain.size() - written, chunk.offset + written);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                RaiseFileError(FPartPath, SystemErrorDescription(step < 0 ? errno : ENOSPC));
            written += step;
        }
        FAssembled += chunk.length;
    }
}

void TChunkAssembler::RaiseFileError(const QString &path, const QString &reason)
{
    throw TError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace varnix
