#pragma once
#include "ByteSources.h"
#include "DownloadJobs.h"
#include "ParallelDownloads.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace varnix {

class TChunkedDownload;
class TPollPause;

// One job of a batch: by the chunks that changed when its entry names a
// chunk index, otherwise whole. Whenever the chunk path fails the file is
// fetched whole, so that a file never fails where its whole download would
// have worked. Its owner sees one run, as of a TFileDownload.
class TJobDownload {
public:
    // `job` is borrowed: it outlives the download.
    TJobDownload(const TDownloadJob &job, TTransferOptions options);
    ~TJobDownload();
    TJobDownload(const TJobDownload &) = delete;
    TJobDownload &operator=(const TJobDownload &) = delete;

    // The pause's wait ends when the run ends; before Start.
    void Watch(TPollPause &pause) { FPause = &pause; }
    void Start();
    bool Ended() const;
    bool HoldsConnection() const;
    void Stop();
    void GetProgress(qint64 &received, qint64 &expected) const;
    int PendingRetry() const;
    TByteSources Sources() const;
    // After the end: empty when the file is in place, else why not.
    QString ErrorText() const;
    // After the file is in place: its CRC-32, when it was taken as the bytes
    // arrived (TFileDownload::ArrivedCrc32); a file assembled from chunks
    // has none.
    std::optional<std::uint32_t> ArrivedCrc32() const;

private:
    void StartWhole();
    void ChunksEnded();

    const TDownloadJob &FJob;
    const TTransferOptions FOptions;
    TPollPause *FPause = nullptr;
    std::atomic<bool> FStopped{false};
    // The whole download, set at most once and kept to the end; read through
    // FWholeSet, which publishes it to the other threads without a lock (the
    // owner asks every settling file on every pass whether it ended).
    std::unique_ptr<TFileDownload> FWhole;
    std::atomic<TFileDownload *> FWholeSet{nullptr};
    // Declared last so that it goes first: its end may still start the
    // whole download.
    std::unique_ptr<TChunkedDownload> FChunked;
};

} // namespace varnix
