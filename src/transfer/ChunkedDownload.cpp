#include "ChunkedDownload.h"

#include "BodyVerification.h"
#include "PartFiles.h"
#include "RequestPaths.h"
#include "chunks/ChunkAssembler.h"
#include "chunks/ChunkGroups.h"
#include "chunks/ChunkPlan.h"
#include "chunks/ChunkStore.h"
#include "platform/Crc32.h"
#include "platform/DurableFile.h"
#include "platform/FolderHandle.h"
#include "platform/Sha256.h"
#include "platform/SystemErrors.h"
#include "platform/TError.h"
#include "platform/TransferLoop.h"
#include "platform/WorkerThreads.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace varnix {

namespace {
// Enough to keep a far link busy with 8 KiB chunks, few enough that thirty
// files at once leave the loop a few hundred transfers to wait for their
// connections.
constexpr qsizetype ChunksInFlight = 16;
// No chunk is cut shorter than this, whatever the index says.
constexpr qint64 ShortestChunk = 64;

// Cutting the old file and copying its chunks read whole files: they run
// here, two at a time, so that the loop only ever takes short steps.
TWorkerThreads &ChunkWork()
{
    static auto *threads = new TWorkerThreads(2);
    return *threads;
}

QString TransferFailure(int status, const THttpOutcome &outcome)
{
    if (outcome.systemError)
        return SystemErrorText(outcome.systemError);
    return QStringLiteral("HTTP %1").arg(status);
}
} // namespace

// A body kept in memory, up to a limit the signed entry sets.
class TChunkedDownload::TBody final : public THttpReceiver {
public:
    // `expectedStatus`: 206 for a range.
    TBody(qint64 limit, std::atomic<qint64> &fetched, int expectedStatus = 200)
        : FLimit(limit), FFetched(fetched), FExpectedStatus(expectedStatus)
    {
    }

    bool OnHeaders(const THttpResponseHead &head) override
    {
        status = head.status;
        FTooLarge = head.contentLength > FLimit;
        return status == FExpectedStatus && !FTooLarge;
    }
    bool OnData(const char *data, qsizetype size) override
    {
        FFetched += size;
        FTooLarge = bytes.size() + size > FLimit;
        if (FTooLarge)
            return false;
        bytes.append(data, size);
        return true;
    }
    // Why the body did not come whole; empty when it did.
    QString Failure(const THttpOutcome &outcome) const
    {
        if (outcome.systemError || status != FExpectedStatus)
            return TransferFailure(status, outcome);
        if (FTooLarge)
            return QStringLiteral("larger than the manifest allows");
        return {};
    }

    int status = 0;
    QByteArray bytes;

private:
    const qint64 FLimit;
    std::atomic<qint64> &FFetched;
    const int FExpectedStatus;
    bool FTooLarge = false;
};

struct TChunkedDownload::TChunkFetch {
    TChunkEntry chunk;
    TBody body;
};

struct TChunkedDownload::TIndexPartFetch {
    TIndexFromGroups::TRange range;
    TBody body;
};

// The index and what is made of it; the pool's while it cuts and copies,
// the loop's afterwards.
struct TChunkedDownload::TAssembly {
    TChunkIndex index;
    TChunkPlan plan;
    std::unique_ptr<TChunkAssembler> assembler;
    QList<TChunkEntry> toFetch;
};

bool TChunkedDownload::Offered(const TDownloadJob &job)
{
    return !job.chunkIndex.empty() && job.hashes.size && *job.hashes.size > 0 &&
           IsSha256Text(QString::fromStdString(job.chunkIndexSha256));
}

TChunkedDownload::TChunkedDownload(const TDownloadJob &job, const TTransferOptions &options)
    : FJob(job), FOptions(options), FPart(PartFileName(job.destination))
{
}

TChunkedDownload::~TChunkedDownload()
{
    Stop();
    std::unique_lock guard(FEndLock);
    FEndReached.wait(guard, [this] { return FEnded || !FStarted; });
}

void TChunkedDownload::Start()
{
    if (FOptions.durable)
        FDurableWrite.emplace();
    {
        std::lock_guard guard(FEndLock);
        FStarted = true;
    }
    if (!transfer_loop::Available()) {
        End(SystemErrorText(InternetError::InternalError));
        return;
    }
    transfer_loop::Post([this] { FetchIndex(); });
}

bool TChunkedDownload::Ended() const
{
    std::lock_guard guard(FEndLock);
    return FEnded;
}

bool TChunkedDownload::HoldsConnection() const { return !FConnectionFreed && !Ended(); }

void TChunkedDownload::Stop()
{
    FStopRequested = true;
    FHalt = true;
}

void TChunkedDownload::GetProgress(qint64 &assembled, qint64 &size) const
{
    assembled = FAssembled;
    size = FJob.hashes.size.value_or(-1);
}

TByteSources TChunkedDownload::Sources() const { return {FFetched, FReused}; }

void TChunkedDownload::FetchIndex()
{
    // The whole download says why such a file cannot be replaced.
    const TDestinationState destination = DestinationState(FJob.destination);
    if (destination.readOnlyFile) {
        End(SystemErrorText(EACCES));
        return;
    }
    FOldCopyExists = destination.exists;
    const std::optional<QString> path = EncodedRequestPath(QString::fromStdString(FJob.chunkIndex));
    if (path)
        FIndexPath = *path;
    if (!path || ChunkUrl(FIndexPath, {}).isEmpty()) {
        End(QStringLiteral("The chunk index's address is not a path in a chunk store on the server."));
        return;
    }
    // A file kept whole in one chunk needs no index: its chunk is named by
    // the SHA-256 the signed entry gives, which saves a request per small
    // file. A store that has no such chunk costs the whole download.
    if (const auto hash = TChunkHash::FromHex(FOptions.sha256.value_or(QString()));
        hash && IsWholeChunk(*FJob.hashes.size)) {
        FAssembly = std::make_unique<TAssembly>();
        FAssembly->index = {ChunkParametersFor(*FJob.hashes.size),
                            *FJob.hashes.size,
                            {{*hash, 0, quint32(*FJob.hashes.size)}}};
        StartAssembly();
        return;
    }
    if (FOldCopyExists && !ChunkGroupsUrl(FIndexPath).isEmpty())
        FetchIndexGroups();
    else
        FetchWholeIndex();
}

// Fetches the index, or its groups, whole; `arrived` takes the body unless
// the run was stopped meanwhile.
void TChunkedDownload::FetchIndexFile(const QString &path,
                                      void (TChunkedDownload::*arrived)(const TBody &, const THttpOutcome &))
{
    // The most an index of a file of the entry's size can take; its groups
    // take less.
    FIndexBody = std::make_unique<TBody>(LargestStoredIndex(*FJob.hashes.size, ShortestChunk), FFetched);
    THttpRequest request{FJob.host, path, FOptions.agent, &FHalt, FOptions.timeouts};
    StartHttpGet(request, *FIndexBody, [this, arrived](const THttpOutcome &outcome) {
        const std::unique_ptr<TBody> body = std::move(FIndexBody);
        if (FStopRequested)
            End(TransferStoppedText);
        else
            (this->*arrived)(*body, outcome);
    });
}

void TChunkedDownload::FetchWholeIndex() { FetchIndexFile(FIndexPath, &TChunkedDownload::IndexArrived); }

void TChunkedDownload::IndexArrived(const TBody &body, const THttpOutcome &outcome)
{
    if (const QString failure = body.Failure(outcome); !failure.isEmpty()) {
        End(QStringLiteral("chunk index: %1").arg(failure));
        return;
    }
    if (const QString failure = TakeIndex(body.bytes); !failure.isEmpty()) {
        End(failure);
        return;
    }
    StartAssembly();
}

// Why the stored index is not the one the entry names; empty when it is,
// and then it is the assembly's.
QString TChunkedDownload::TakeIndex(const QByteArray &stored)
{
    TSha256 hash;
    hash.Add(stored);
    if (hash.HexDigest() != QString::fromStdString(FJob.chunkIndexSha256))
        return QStringLiteral("The chunk index is not the one the manifest names.");
    FAssembly = std::make_unique<TAssembly>();
    try {
        FAssembly->index = ReadChunkIndex(stored, *FJob.hashes.size);
    } catch (const std::exception &error) {
        FAssembly.reset();
        return ErrorMessage(error);
    }
    if (FAssembly->index.size != *FJob.hashes.size) {
        FAssembly.reset();
        return QStringLiteral("The chunk index is not of a file of the manifest's size.");
    }
    return {};
}

// With an old copy to cut, the index's groups tell which parts of the
// index the old copy gives; only the others are fetched. Whatever fails on
// the way fetches the whole index instead.
void TChunkedDownload::FetchIndexGroups()
{
    FetchIndexFile(ChunkGroupsUrl(FIndexPath), &TChunkedDownload::IndexGroupsArrived);
}

void TChunkedDownload::IndexGroupsArrived(const TBody &body, const THttpOutcome &outcome)
{
    std::optional<TChunkGroups> groups;
    try {
        if (body.Failure(outcome).isEmpty())
            groups = ReadChunkGroups(body.bytes);
    } catch (const std::exception &) {
    }
    if (!groups) {
        FetchWholeIndex();
        return;
    }
    ChunkWork().Run([this, groups = *std::move(groups)] { FindIndexParts(groups); });
}

// Cuts the old copy as the new index was cut, to find the groups of the
// new index that its chunks already make.
void TChunkedDownload::FindIndexParts(const TChunkGroups &groups)
{
    try {
        TChunkIndex old = ReadChunkIndexHeader(groups.indexHeader, *FJob.hashes.size);
        old.size = 0;
        ForEachChunk(FJob.destination, old.parameters, [&old](qint64 offset, QByteArrayView chunk) {
            old.chunks.append({TChunkHash::Of(chunk), offset, quint32(chunk.size())});
            old.size = offset + chunk.size();
        });
        FIndexParts = std::make_unique<TIndexFromGroups>(groups, WriteChunkIndex(old));
        // The plan needs these too, once the index is whole: the old copy
        // is cut once. They hold for the index only if it was cut alike.
        FOldCopyChunks = {old.parameters, std::move(old.chunks)};
    } catch (const std::exception &) {
        FIndexParts.reset();
    }
    transfer_loop::Post([this] { FetchIndexParts(); });
}

void TChunkedDownload::FetchIndexParts()
{
    if (!FIndexParts) {
        FetchWholeIndex();
        return;
    }
    const QList<TIndexFromGroups::TRange> &missing = FIndexParts->Missing();
    while (!FHalt && FNextIndexPart < missing.size() &&
           qsizetype(FIndexPartsInFlight.size()) < ChunksInFlight) {
        const TIndexFromGroups::TRange &range = missing[FNextIndexPart++];
        auto fetch =
            std::make_unique<TIndexPartFetch>(TIndexPartFetch{range, TBody(range.length, FFetched, 206)});
        TIndexPartFetch *started = fetch.get();
        FIndexPartsInFlight.push_back(std::move(fetch));
        THttpRequest request{FJob.host,
                             FIndexPath,
                             FOptions.agent,
                             &FHalt,
                             FOptions.timeouts,
                             {"Range: bytes=" + QByteArray::number(range.offset) + '-' +
                              QByteArray::number(range.offset + range.length - 1)}};
        StartHttpGet(request, started->body,
                     [this, started](const THttpOutcome &outcome) { IndexPartArrived(started, outcome); });
    }
    if (!FIndexPartsInFlight.empty())
        return;
    if (FStopRequested) {
        End(TransferStoppedText);
        return;
    }
    const bool whole = FNextIndexPart == missing.size() && !FIndexPartFailed;
    const QByteArray stored = whole ? FIndexParts->StoredIndex() : QByteArray();
    FIndexParts.reset();
    if (!whole || !TakeIndex(stored).isEmpty()) {
        FetchWholeIndex();
        return;
    }
    StartAssembly();
}

void TChunkedDownload::IndexPartArrived(TIndexPartFetch *fetch, const THttpOutcome &outcome)
{
    const auto found = std::find_if(FIndexPartsInFlight.begin(), FIndexPartsInFlight.end(),
                                    [fetch](const auto &inFlight) { return inFlight.get() == fetch; });
    const std::unique_ptr<TIndexPartFetch> arrived = std::move(*found);
    FIndexPartsInFlight.erase(found);
    bool added = false;
    try {
        if (arrived->body.Failure(outcome).isEmpty()) {
            FIndexParts->AddFetched(arrived->range, arrived->body.bytes);
            added = true;
        }
    } catch (const std::exception &) {
    }
    if (!added) {
        // The parts still on their way end; then the whole index comes.
        FIndexPartFailed = true;
        FNextIndexPart = FIndexParts->Missing().size();
    }
    FetchIndexParts();
}

// Cutting the old copy and copying its chunks read whole files, on the
// pool. A new file with neither an old copy nor a part has nothing to cut
// or copy: its part is made at once, as a whole download's is.
void TChunkedDownload::StartAssembly()
{
    // Only a choice of thread: what is there is handled by Assemble.
    if (!FOldCopyExists && !(FOptions.partMayExist && QFileInfo::exists(FPart))) {
        Assemble();
        return;
    }
    ChunkWork().Run([this] { Assemble(); });
}

// Cuts the old copy, finds what a kept part holds, and copies every chunk
// found into the part.
void TChunkedDownload::Assemble()
{
    try {
        // The part is made and put in place through the folder the batch
        // opened, so that a link made meanwhile in place of a folder
        // redirects nothing.
        int error = 0;
        FFolder = FOptions.folder ? FOptions.folder
                                  : TFolderHandle::Open(QFileInfo(FJob.destination).path(), error);
        if (!FFolder)
            throw TError(SystemErrorText(error));
        const QString part = QFileInfo(FPart).fileName();
        if (FOptions.partMayExist)
            ClearWayForPart();
        TAssembly &assembly = *FAssembly;
        const bool oldCopyCut = FOldCopyChunks.first == assembly.index.parameters;
        assembly.plan = PlanChunks(assembly.index, FOptions.partMayExist ? FPart : QString(),
                                   FOldCopyExists ? QStringList{FJob.destination} : QStringList(),
                                   oldCopyCut ? &FOldCopyChunks.second : nullptr);
        FOldCopyChunks = {};
        assembly.assembler = std::make_unique<TChunkAssembler>(*FFolder, part, assembly.index, assembly.plan);
        assembly.assembler->CopyReused();
        assembly.toFetch = assembly.assembler->ChunksToFetch();
        FAssembled = assembly.assembler->AssembledBytes();
        FReused = FAssembled.load();
    } catch (const std::exception &error) {
        Halt(ErrorMessage(error));
    }
    transfer_loop::Post([this] { FetchMore(); });
}

// Nothing put in place of the part is written through: only a regular file
// of ours is kept. A part of the whole file's download no longer continues
// from here. Removing a name that is not there still holds up the folder's
// other creations and renames, so only one that is there goes.
void TChunkedDownload::ClearWayForPart()
{
    const QString part = QFileInfo(FPart).fileName();
    struct stat status {};
    if (FFolder->Status(part, status) == 0 && !S_ISREG(status.st_mode))
        FFolder->Remove(part);
    if (const QString identity = QFileInfo(PartIdentityFileName(FJob.destination)).fileName();
        FFolder->Status(identity, status) == 0)
        FFolder->Remove(identity);
}

void TChunkedDownload::FetchMore()
{
    const QList<TChunkEntry> &toFetch = FAssembly->toFetch;
    while (!FHalt && FNext < toFetch.size() && qsizetype(FInFlight.size()) < ChunksInFlight) {
        const TChunkEntry &chunk = toFetch[FNext++];
        // A stored chunk is a zstd frame: a little over its plain length
        // at the very worst.
        const qint64 limit = chunk.length + chunk.length / 128 + 1024;
        auto fetch = std::make_unique<TChunkFetch>(TChunkFetch{chunk, TBody(limit, FFetched)});
        TChunkFetch *started = fetch.get();
        FInFlight.push_back(std::move(fetch));
        THttpRequest request{FJob.host, ChunkUrl(FIndexPath, chunk.hash), FOptions.agent, &FHalt,
                             FOptions.timeouts};
        StartHttpGet(request, started->body,
                     [this, started](const THttpOutcome &outcome) { ChunkArrived(started, outcome); });
    }
    if (!FInFlight.empty())
        return;
    if (FHalt || FNext < FAssembly->toFetch.size()) {
        Finish(FStopRequested ? TransferStoppedText : FFailure);
        return;
    }
    FConnectionFreed = true;
    if (FConnectionNotice)
        FConnectionNotice();
    // Only a file that is more than its one chunk is read again.
    if (CheckedAsItArrived())
        Conclude();
    else
        ChunkWork().Run([this] { Conclude(); });
}

// A file that is one chunk was checked whole as that chunk arrived.
bool TChunkedDownload::CheckedAsItArrived() const
{
    const QList<TChunkEntry> &chunks = FAssembly->index.chunks;
    return FOptions.sha256 && chunks.size() == 1 && chunks.front().hash.Hex() == *FOptions.sha256;
}

void TChunkedDownload::ChunkArrived(TChunkFetch *fetch, const THttpOutcome &outcome)
{
    const auto found = std::find_if(FInFlight.begin(), FInFlight.end(),
                                    [fetch](const auto &inFlight) { return inFlight.get() == fetch; });
    const std::unique_ptr<TChunkFetch> arrived = std::move(*found);
    FInFlight.erase(found);
    if (!FHalt) {
        if (const QString failure = arrived->body.Failure(outcome); !failure.isEmpty()) {
            Halt(QStringLiteral("chunk %1: %2").arg(arrived->chunk.hash.Hex(), failure));
        } else {
            try {
                FAssembly->assembler->AddFetched(arrived->chunk.hash, arrived->body.bytes);
                FAssembled = FAssembly->assembler->AssembledBytes();
            } catch (const std::exception &error) {
                Halt(ErrorMessage(error));
            }
        }
    }
    FetchMore();
}

// The whole file is checked as its entry says, then goes into place as a
// whole download's does.
void TChunkedDownload::Conclude()
{
    try {
        if (!FAssembly->assembler->IsComplete())
            throw TError(QStringLiteral("Incomplete download"));
        const bool checkedWhole = CheckedAsItArrived();
        FAssembly.reset(); // closes the part
        if (!checkedWhole &&
            (FOptions.sha256 ? FileSha256(FPart) != FOptions.sha256
                             : FOptions.expectedCrc32 && FileCrc32(FPart) != *FOptions.expectedCrc32))
            throw TError(FailedVerificationText);
    } catch (const std::exception &error) {
        Finish(ErrorMessage(error));
        return;
    }
    const QString part = QFileInfo(FPart).fileName();
    const QString name = QFileInfo(FJob.destination).fileName();
    if (!FDurableWrite) {
        const int error = FFolder->Rename(part, name);
        Finish(error ? SystemErrorText(error) : QString());
        return;
    }
    FDurableWrite.reset();
    ReplaceFileDurablyLater(FFolder, part, name, [this](int renameError) {
        Finish(renameError ? SystemErrorText(renameError) : QString());
    });
}

// The first failure ends the other transfers; the run ends once none is left.
void TChunkedDownload::Halt(const QString &failure)
{
    if (FFailure.isEmpty())
        FFailure = failure;
    FHalt = true;
}

// A failed run leaves no part with holes for the whole download that
// follows; a stopped one keeps the chunks its part holds for the next run.
void TChunkedDownload::Finish(const QString &failure)
{
    FAssembly.reset();
    if (!failure.isEmpty() && failure != TransferStoppedText)
        RemovePart(FJob.destination);
    End(failure);
}

void TChunkedDownload::End(const QString &failure)
{
    FDurableWrite.reset();
    FErrorText = failure;
    if (!failure.isEmpty())
        FReused = 0;
    // Before the end can be seen, so that a whole download it starts is
    // there once the owner sees the end; outside the end's lock, which the
    // owner's questions take.
    if (FEndNotice)
        FEndNotice();
    std::lock_guard guard(FEndLock);
    FEnded = true;
    FEndReached.notify_all();
}

} // namespace varnix
