#include "JobDownload.h"

#include "ChunkedDownload.h"
#include "PollPause.h"

namespace varnix {

TJobDownload::TJobDownload(const TDownloadJob &job, TTransferOptions options)
    : FJob(job), FOptions(std::move(options))
{
}

TJobDownload::~TJobDownload() = default;

void TJobDownload::Start()
{
    if (!TChunkedDownload::Offered(FJob)) {
        StartWhole();
        return;
    }
    FChunked = std::make_unique<TChunkedDownload>(FJob, FOptions);
    FChunked->NoticeEnd([this] { ChunksEnded(); });
    if (FPause)
        FChunked->NoticeConnectionFreed(FPause->Notice());
    FChunked->Start();
}

// Runs on the thread that ends the chunk path, before anyone sees its end.
void TJobDownload::ChunksEnded()
{
    if (FChunked->FallsBack()) {
        StartWhole();
    } else if (FPause) {
        FPause->Notice()();
    }
}

void TJobDownload::StartWhole()
{
    auto whole = std::make_unique<TFileDownload>(FJob.host, FJob.url, FJob.destination, FOptions);
    if (FPause)
        FPause->Watch(*whole);
    TFileDownload &started = *whole;
    FWhole = std::move(whole);
    // After the pointer, so that a stop either sees the download or is seen
    // by it.
    FWholeSet = &started;
    started.Start();
    if (FStopped)
        started.Stop();
}

bool TJobDownload::Ended() const
{
    // The chunk path's end is seen only after its notice has run, so a
    // whole download that follows it is there by then.
    if (FChunked && !FChunked->Ended())
        return false;
    const TFileDownload *whole = FWholeSet;
    return whole ? whole->Ended() : FChunked != nullptr;
}

bool TJobDownload::HoldsConnection() const
{
    if (const TFileDownload *whole = FWholeSet)
        return whole->HoldsConnection();
    return FChunked && FChunked->HoldsConnection();
}

void TJobDownload::Stop()
{
    FStopped = true;
    if (FChunked)
        FChunked->Stop();
    if (TFileDownload *whole = FWholeSet)
        whole->Stop();
}

void TJobDownload::GetProgress(qint64 &received, qint64 &expected) const
{
    if (const TFileDownload *whole = FWholeSet) {
        whole->GetProgress(received, expected);
    } else if (FChunked) {
        FChunked->GetProgress(received, expected);
    } else {
        received = 0;
        expected = -1;
    }
}

int TJobDownload::PendingRetry() const
{
    const TFileDownload *whole = FWholeSet;
    return whole ? whole->PendingRetry() : 0;
}

// A file that came whole after all reused nothing; what its chunk path
// fetched before it failed was still fetched.
TByteSources TJobDownload::Sources() const
{
    TByteSources sources = FChunked ? FChunked->Sources() : TByteSources{};
    if (const TFileDownload *whole = FWholeSet) {
        qint64 received = 0;
        qint64 expected = -1;
        whole->GetProgress(received, expected);
        sources.fetched += received;
        sources.reused = 0;
    }
    return sources;
}

QString TJobDownload::ErrorText() const
{
    if (const TFileDownload *whole = FWholeSet)
        return whole->ErrorText;
    return FChunked ? FChunked->ErrorText() : QString();
}

std::optional<std::uint32_t> TJobDownload::ArrivedCrc32() const
{
    const TFileDownload *whole = FWholeSet;
    return whole ? whole->ArrivedCrc32() : std::nullopt;
}

} // namespace varnix
