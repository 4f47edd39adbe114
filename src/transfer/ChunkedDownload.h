#pragma once
#include "ByteSources.h"
#include "DownloadJobs.h"
#include "ParallelDownloads.h"
#include "chunks/ChunkIndex.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace varnix {

struct TChunkGroups;
class TIndexFromGroups;

// One file put together from its chunk index (chunks/ChunkStore.h), driven
// by the transfer loop. The index is fetched and must have the SHA-256 the
// signed entry names and no more bytes than the entry's size (with an old
// copy of the file, only the parts of the index that the old copy does not
// give are fetched, by range: ChunkGroups.h); the chunks
// that the old copy of the file, or a part left by an earlier run, already
// holds are copied; the others are fetched, many at once, and each is
// checked after a decompression that never goes beyond its length (a file
// kept whole in one chunk is that chunk, named by its SHA-256). The
// whole file is checked against the entry's hashes before it goes into
// place as a whole download does (durably, by the disk's threads). It runs
// once. The cutting, copying and reading run on a small pool of their own,
// never on the loop.
class TChunkedDownload {
public:
    // Whether a job can come by its chunks: its entry names an index with a
    // SHA-256 and gives the file's size.
    static bool Offered(const TDownloadJob &job);

    TChunkedDownload(const TDownloadJob &job, const TTransferOptions &options);
    ~TChunkedDownload();
    TChunkedDownload(const TChunkedDownload &) = delete;
    TChunkedDownload &operator=(const TChunkedDownload &) = delete;

    // Runs as the run ends, on whichever thread ends it, before the owner
    // can see the end; set before Start.
    void NoticeEnd(std::function<void()> notice) { FEndNotice = std::move(notice); }
    // Runs once every chunk is in, when the run no longer needs a
    // connection, so that its owner can start the next file at once; set
    // before Start.
    void NoticeConnectionFreed(std::function<void()> notice) { FConnectionNotice = std::move(notice); }
    void Start();
    bool Ended() const;
    // Whether the run may still talk to the server; a whole, verified file
    // waiting for the disk needs no connection.
    bool HoldsConnection() const;
    // From any thread: the run ends soon and keeps the chunks its part holds
    // for the next run.
    void Stop();

    // The new file's bytes in place so far, and its size.
    void GetProgress(qint64 &assembled, qint64 &size) const;
    TByteSources Sources() const;

    // After the end: empty when the file is in place, else why not.
    const QString &ErrorText() const { return FErrorText; }
    // After a failed end: whether the whole file is to be fetched instead;
    // not after a stop.
    bool FallsBack() const { return !FErrorText.isEmpty() && !FStopRequested; }

private:
    class TBody;
    struct TChunkFetch;
    struct TIndexPartFetch;
    struct TAssembly;

    void FetchIndex();
    void FetchIndexFile(const QString &path,
                        void (TChunkedDownload::*arrived)(const TBody &, const THttpOutcome &));
    void FetchWholeIndex();
    void IndexArrived(const TBody &body, const THttpOutcome &outcome);
    QString TakeIndex(const QByteArray &stored);
    void FetchIndexGroups();
    void IndexGroupsArrived(const TBody &body, const THttpOutcome &outcome);
    void FindIndexParts(const TChunkGroups &groups);
    void FetchIndexParts();
    void IndexPartArrived(TIndexPartFetch *fetch, const THttpOutcome &outcome);
    void StartAssembly();
    void Assemble();
    bool CheckedAsItArrived() const;
    void ClearWayForPart();
    void FetchMore();
    void ChunkArrived(TChunkFetch *fetch, const THttpOutcome &outcome);
    void Conclude();
    void Halt(const QString &failure);
    void Finish(const QString &failure);
    void End(const QString &failure);

    const TDownloadJob FJob;
    const TTransferOptions FOptions;
    const QString FPart;
    // The part's folder, opened when the assembly starts.
    std::shared_ptr<const TFolderHandle> FFolder;
    QString FIndexPath;          // the index's request path, encoded
    bool FOldCopyExists = false; // as the run found it: a seed to cut
    std::optional<TDurableFileWrite> FDurableWrite;
    // The loop's own, or the pool's while it assembles.
    std::unique_ptr<TBody> FIndexBody;
    // The index put together from its groups, while its parts come.
    std::unique_ptr<TIndexFromGroups> FIndexParts;
    std::vector<std::unique_ptr<TIndexPartFetch>> FIndexPartsInFlight;
    qsizetype FNextIndexPart = 0;
    bool FIndexPartFailed = false;
    // The old copy's chunks as the groups' parameters cut it.
    std::pair<TChunkParameters, QList<TChunkEntry>> FOldCopyChunks;
    std::unique_ptr<TAssembly> FAssembly;
    std::vector<std::unique_ptr<TChunkFetch>> FInFlight;
    qsizetype FNext = 0; // of the chunks to fetch
    QString FFailure;
    // Ends every transfer of the run: a stop, or a failure of one of them.
    std::atomic<bool> FHalt{false};
    std::atomic<bool> FStopRequested{false};
    std::atomic<qint64> FAssembled{0};
    std::atomic<qint64> FFetched{0};
    std::atomic<qint64> FReused{0};
    std::atomic<bool> FConnectionFreed{false};
    mutable std::mutex FEndLock;
    std::condition_variable FEndReached;
    bool FStarted = false;
    bool FEnded = false;
    QString FErrorText;
    std::function<void()> FEndNotice;
    std::function<void()> FConnectionNotice;
};

} // namespace varnix
