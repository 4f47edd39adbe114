#include "ParallelDownloads.h"

#include "BodyVerification.h"
#include "PartFiles.h"
#include "PartReceiver.h"
#include "RetryPolicy.h"
#include "platform/ConnectionLimit.h"
#include "platform/DurableFile.h"
#include "platform/SharedFileReader.h"
#include "platform/SystemErrors.h"
#include "platform/TError.h"
#include "platform/TransferLoop.h"

#include <QDateTime>
#include <QFileInfo>

#include <system_error>

namespace varnix {

namespace {
// A try that moved the part forward by this much is followed at once by the
// next, which is no retry: a connection that breaks now and then still
// brings a large file in steadily. The part must grow past its size of the
// try before, so that this ends even with a server that changes the file
// at every request.
constexpr qint64 ResumeAtOnceAfter = 1024 * 1024;

// What a kept part's bytes hash to, so that the whole file can be checked
// once the rest has arrived: its SHA-256 when known, which says more, else
// its CRC-32. A file received in one answer is as the server sent it, but a
// join of two versions of it would show only here. Runs on the disk's
// thread: a large part would hold up every transfer while it is read.
std::unique_ptr<TBodyVerification> HashOfKeptPart(const QString &destination, const TTransferOptions &options)
{
    auto verification = std::make_unique<TBodyVerification>(
        options.sha256, options.sha256 ? std::nullopt : options.expectedCrc32);
    TSharedFileReader kept(PartFileName(destination));
    verification->AddRest(kept);
    return verification;
}
} // namespace

// How one try ended.
struct TFileDownload::TTry {
    enum Outcome { Done, Failed, StartOver, Progressed } outcome = Failed;
    QString text = {};
    bool transient = false;
    std::optional<std::chrono::milliseconds> retryAfter = std::nullopt;
};

TTransferOptions BatchTransferOptions(const THttpTimeouts &timeouts,
                                      std::chrono::milliseconds firstRetryPause, std::optional<qint64> size)
{
    return {.maxBytes = size ? -1 : UnsizedFileLimit,
            .size = size,
            .timeouts = timeouts,
            .retries = BatchRetries,
            .firstRetryPause = firstRetryPause,
            .resume = size.has_value()};
}

// A try under way: its part and what receives into it.
struct TFileDownload::TTryState {
    TOwnedFile part;
    TResumePoint resume;
    std::shared_ptr<TBodyVerification> keptPartHash; // of a resumed part, when checked
    std::unique_ptr<TPartFileReceiver> receiver;
};

TFileDownload::TFileDownload(const QString &Host, const QString &Url, const QString &Destination,
                             TTransferOptions options)
    : FHost(Host), FUrl(Url), FDestination(Destination), FOptions(std::move(options)),
      FPartMayExist(FOptions.partMayExist)
{
}

TFileDownload::~TFileDownload()
{
    FAbandoned = true;
    PokeIfRunning();
    // Nothing posted to the loop may find the worker gone.
    std::unique_lock guard(FEndLock);
    FEndReached.wait(guard, [this] { return (FEnded || !FStarted) && FPokes == 0; });
}

void TFileDownload::Start()
{
    if (FOptions.durable)
        FDurableWrite.emplace();
    {
        std::lock_guard guard(FEndLock);
        FStarted = true;
    }
    const QFileInfo destination(FDestination);
    FPlace = {FOptions.folder, destination.fileName()};
    int error = 0;
    if (!FPlace.folder)
        FPlace.folder = TFolderHandle::Open(destination.path(), error);
    if (!FPlace.folder) {
        Fail(QStringLiteral("Cannot create file \"%1\". %2")
                 .arg(PartFileName(FDestination),
                      QString::fromStdString(std::generic_category().message(error))));
        return;
    }
    if (!transfer_loop::Available()) {
        Fail(SystemErrorText(InternetError::InternalError));
        return;
    }
    transfer_loop::Post([this] { BeginTry(); });
}

bool TFileDownload::Ended() const { return FEnded; }

bool TFileDownload::HoldsConnection() const { return !FEnded && !FConnectionFreed; }

void TFileDownload::WaitUntilEnded()
{
    std::unique_lock guard(FEndLock);
    FEndReached.wait(guard, [this] { return FEnded || !FStarted; });
}

void TFileDownload::GetProgress(qint64 &Received, qint64 &Expected) const
{
    std::lock_guard guard(FLock);
    Received = FReceived;
    Expected = FExpected;
}

int TFileDownload::PendingRetry() const
{
    std::lock_guard guard(FLock);
    return FPendingRetry;
}

void TFileDownload::SetAnswered(qint64 received, qint64 expected)
{
    std::lock_guard guard(FLock);
    FReceived = received;
    FExpected = expected;
    FPendingRetry = 0;
}

void TFileDownload::SetReceived(qint64 received)
{
    std::lock_guard guard(FLock);
    FReceived = received;
}

void TFileDownload::BeginTry()
{
    FRetryTimer = 0;
    if (FStopRequested) {
        RemovePart(FPlace);
        Fail(TransferStoppedText);
        return;
    }
    FStatus = 0;
    FSystemError = 0;
    try {
        FTry = std::make_unique<TTryState>();
        if (FOptions.resume && FPartMayExist)
            FTry->resume = ResumePointOf(FPlace, FTry->part, FOptions.size);
    } catch (const std::exception &error) {
        FailTry(ErrorMessage(error));
        return;
    }
    if (FTry->resume.offset == 0 || (!FOptions.sha256 && !FOptions.expectedCrc32)) {
        SendRequest();
        return;
    }
    RunOnDiskThread([this, destination = FDestination, options = FOptions] {
        std::shared_ptr<TBodyVerification> hash;
        QString failure;
        try {
            hash = HashOfKeptPart(destination, options);
        } catch (const std::exception &error) {
            failure = ErrorMessage(error);
        }
        transfer_loop::Post([this, hash, failure] {
            if (!failure.isEmpty()) {
                FailTry(failure);
                return;
            }
            FTry->keptPartHash = hash;
            SendRequest();
        });
    });
}

void TFileDownload::FailTry(const QString &text)
{
    FTry.reset();
    RemovePart(FPlace);
    Fail(text);
}

void TFileDownload::SendRequest()
{
    FTry->receiver = std::make_unique<TPartFileReceiver>(
        FPlace, FTry->part, FOptions, FTry->resume, std::move(FTry->keptPartHash),
        [this](qint64 received, qint64 expected) { SetAnswered(received, expected); },
        [this](qint64 received) { SetReceived(received); });
    THttpRequest request{FHost, FUrl, FOptions.agent, &FStopRequested, FOptions.timeouts};
    if (const TResumePoint &resume = FTry->resume; resume.offset > 0)
        request.headers = {"Range: bytes=" + QByteArray::number(resume.offset) + '-',
                           "If-Range: " + resume.identity.Validator()};
    StartHttpGet(request, *FTry->receiver, [this](const THttpOutcome &outcome) { TryEnded(outcome); });
}

void TFileDownload::TryEnded(const THttpOutcome &outcome)
{
    TPartFileReceiver &receiver = *FTry->receiver;
    FStatus = receiver.status;
    TTry result;
    try {
        result = outcome.stopped ? TTry{TTry::Failed, TransferStoppedText} : Conclude(outcome);
    } catch (const std::exception &error) {
        result = {TTry::Failed, ErrorMessage(error)};
    }
    FTry->part.Close();
    const bool keep = result.transient && receiver.resumable && receiver.InHand() > 0;
    if (result.outcome == TTry::Done) {
        // On its way into place under its real name; a kept identity has
        // nothing left to resume.
        if (receiver.resumable)
            FPlace.folder->Remove(PartIdentityFileName(FPlace.name));
    } else if (!keep) {
        RemovePart(FPlace);
    } else if (receiver.InHand() >= FTry->resume.offset + ResumeAtOnceAfter) {
        result.outcome = TTry::Progressed;
    }
    FPartMayExist = keep;
    FTry.reset();
    AfterTry(std::move(result));
}

void TFileDownload::AfterTry(TTry result)
{
    switch (result.outcome) {
    case TTry::Done: PutInPlace(); return;
    case TTry::StartOver:
    case TTry::Progressed: BeginTry(); return;
    case TTry::Failed: break;
    }
    if (!result.transient || FRetry == FOptions.retries || FStopRequested || FAbandoned) {
        // A stopped run leaves no part behind.
        if (FStopRequested) {
            RemovePart(FPlace);
            result.text = TransferStoppedText;
        }
        Fail(result.text);
        return;
    }
    // Between tries the worker holds no connection: another worker may use
    // the host's connection meanwhile.
    const auto pause = RetryPause(++FRetry, FOptions.firstRetryPause, result.retryAfter);
    {
        std::lock_guard guard(FLock);
        FPendingRetry = FRetry;
    }
    FRetryText = result.text;
    FRetryTimer = transfer_loop::After(pause, [this] { BeginTry(); });
}

TFileDownload::TTry TFileDownload::Conclude(const THttpOutcome &outcome)
{
    TPartFileReceiver &receiver = *FTry->receiver;
    TOwnedFile &part = FTry->part;
    if (!outcome.refusedSetting.isEmpty())
        return {TTry::Failed,
                QStringLiteral("The transfer library refused a setting this download needs (%1).")
                    .arg(outcome.refusedSetting)};
    if (receiver.startOver)
        return {TTry::StartOver};
    // Only a refusing status may pass; the part's own troubles do not.
    if (!receiver.failure.isEmpty())
        return {TTry::Failed, receiver.failure, IsTransientStatus(receiver.status),
                RetryAfterWait(receiver.retryAfter, QDateTime::currentDateTimeUtc())};
    if (receiver.systemError)
        return SystemFailure(receiver.systemError);
    if (part.IsOpen() && !receiver.WriteLast())
        return {TTry::Failed, receiver.failure};
    if (outcome.systemError) {
        TTry result = SystemFailure(outcome.systemError);
        if (!outcome.proxy.isEmpty())
            result.text += QStringLiteral(" (proxy %1)").arg(outcome.proxy);
        result.transient = IsTransientError(outcome.systemError);
        return result;
    }
    if (!part.IsOpen()) // a required length of 0: nothing to put in place
        return {TTry::Failed, QStringLiteral("Incomplete download")};
    // The connection ended before the announced end.
    if (receiver.expected >= 0 && receiver.InHand() != receiver.expected)
        return {TTry::Failed, QStringLiteral("Incomplete download"), true};
    part.Close();
    if (!receiver.Verified())
        return {TTry::Failed, FailedVerificationText};
    FArrivedCrc32 = receiver.Crc32();
    return {TTry::Done};
}

// No further try follows: whatever putting the file in place gives is the
// outcome. Waiting for the disk then keeps no connection from another file.
void TFileDownload::PutInPlace()
{
    FreeConnection();
    const QString part = PartFileName(FPlace.name);
    if (!FDurableWrite) {
        Settled(FPlace.folder->Rename(part, FPlace.name));
        return;
    }
    // Handed over once its data is all written: a sync gathering files no
    // longer waits for it.
    FDurableWrite.reset();
    ReplaceFileDurablyLater(FPlace.folder, part, FPlace.name, [this](int error) { Settled(error); });
}

void TFileDownload::Settled(int error)
{
    if (!error) {
        End();
        return;
    }
    RemovePart(FPlace);
    SystemFailure(error);
    Fail(SystemErrorText(error));
}

void TFileDownload::FreeConnection()
{
    std::lock_guard guard(FEndLock);
    FConnectionFreed = true;
    if (FEndNotice)
        FEndNotice();
}

TFileDownload::TTry TFileDownload::SystemFailure(int error)
{
    FSystemError = error;
    return {TTry::Failed, SystemErrorText(error)};
}

void TFileDownload::Fail(const QString &text)
{
    ErrorText = text;
    End();
}

// The last the run does: once the owner sees the end, it may free the
// worker.
void TFileDownload::End()
{
    FDurableWrite.reset();
    std::lock_guard guard(FEndLock);
    FEnded = true;
    if (FEndNotice)
        FEndNotice();
    FEndReached.notify_all();
}

void TFileDownload::PokeIfRunning()
{
    {
        std::lock_guard guard(FEndLock);
        if (!FStarted || FEnded)
            return;
        ++FPokes;
    }
    transfer_loop::Post([this] {
        Poke();
        std::lock_guard guard(FEndLock);
        --FPokes;
        FEndReached.notify_all();
    });
}

// A stop, or the owner going, ends a retry's pause at once; a transfer
// under way sees the stop itself.
void TFileDownload::Poke()
{
    if (!FRetryTimer || Ended())
        return;
    transfer_loop::Cancel(FRetryTimer);
    FRetryTimer = 0;
    if (FStopRequested) {
        RemovePart(FPlace);
        Fail(TransferStoppedText);
        return;
    }
    Fail(FRetryText);
}

void TFileDownload::Stop()
{
    FStopRequested = true;
    PokeIfRunning();
}

void SetDownloadConnectionLimit()
{
    SetConnectionsPerHost(DownloadConnectionLimit);
    if (ConnectionsPerHost() < DownloadConnectionLimit)
        throw TError(QStringLiteral("WinINet did not accept the download connection limit."));
}

} // namespace varnix
