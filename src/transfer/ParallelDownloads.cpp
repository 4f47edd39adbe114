#include "ParallelDownloads.h"

#include "BodyVerification.h"
#include "PartFiles.h"
#include "PartReceiver.h"
#include "RetryPolicy.h"
#include "platform/ConnectionLimit.h"
#include "platform/Crc32.h"
#include "platform/DurableFile.h"
#include "platform/ReusableThreads.h"
#include "platform/SystemErrors.h"
#include "platform/TError.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>

namespace varnix {

namespace {
// A try that moved the part forward by this much is followed at once by the
// next, which is no retry: a connection that breaks now and then still
// brings a large file in steadily. The part must grow past its size of the
// try before, so that this ends even with a server that changes the file
// at every request.
constexpr qint64 ResumeAtOnceAfter = 1024 * 1024;

// Whether the finished part has the CRC-32 the file must have. Its SHA-256,
// when known, was checked as it arrived and says more. A file received in one
// answer is as the server sent it; one joined from a kept part and a later
// answer is read again, as a join of two versions would show only here.
bool HasExpectedCrc32(const QString &part, const PartFileReceiver &receiver, const TTransferOptions &options)
{
    if (!options.expectedCrc32 || options.sha256 || receiver.offset == 0)
        return true;
    return FileCrc32(part) == *options.expectedCrc32;
}
} // namespace

// How one try ended.
struct TFileDownload::TTry {
    enum Outcome { Done, Failed, StartOver, Progressed } outcome = Failed;
    QString text = {};
    bool transient = false;
    std::optional<std::chrono::milliseconds> retryAfter = std::nullopt;
};

TTransferOptions BatchTransferOptions(const HttpTimeouts &timeouts, std::chrono::milliseconds firstRetryPause)
{
    return {
        .timeouts = timeouts, .retries = BatchRetries, .firstRetryPause = firstRetryPause, .resume = true};
}

TFileDownload::TFileDownload(const QString &Host, const QString &Url, const QString &Destination,
                             TTransferOptions options)
    : FHost(Host), FUrl(Url), FDestination(Destination), FOptions(std::move(options))
{
}

TFileDownload::~TFileDownload()
{
    {
        std::lock_guard guard(FLock);
        FAbandoned = true;
    }
    FAbandonedSignal.notify_all();
    WaitUntilEnded();
}

void TFileDownload::Start()
{
    RunOnReusableThread([this] {
        Execute();
        // Under the lock: the owner cannot see the end, and free the
        // worker, before the notice is given.
        std::lock_guard guard(FEndLock);
        FEnded = true;
        if (FEndNotice)
            FEndNotice();
        FEndReached.notify_all();
    });
    // Only once the run is under way: a run that could not start leaves
    // nothing to wait for.
    FStarted = true;
}

bool TFileDownload::Ended() const
{
    std::lock_guard guard(FEndLock);
    return FEnded;
}

bool TFileDownload::HoldsConnection() const
{
    std::lock_guard guard(FEndLock);
    return !FEnded && !FConnectionFreed;
}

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

void TFileDownload::Execute()
{
    if (FOptions.durable)
        FDurableWrite.emplace();
    const auto written = qScopeGuard([this] { FDurableWrite.reset(); });
    try {
        int retry = 0;
        for (;;) {
            if (FStopRequested) {
                ErrorText = TransferStoppedText;
                RemovePart(FDestination);
                return;
            }
            const TTry result = RunTry();
            if (result.outcome == TTry::Done)
                return;
            if (result.outcome != TTry::Failed)
                continue;
            if (!result.transient || retry == FOptions.retries)
                ErrorText = result.text;
            else if (WaitToRetry(++retry, result.retryAfter))
                continue;
            else
                ErrorText = FStopRequested ? TransferStoppedText : result.text;
            // A stopped run leaves no part behind.
            if (FStopRequested)
                RemovePart(FDestination);
            return;
        }
    } catch (const std::exception &error) {
        ErrorText = ErrorMessage(error);
        RemovePart(FDestination);
    }
}

TFileDownload::TTry TFileDownload::RunTry()
{
    FStatus = 0;
    FSystemError = 0;
    QFile part(PartFileName(FDestination));
    const TResumePoint resume = FOptions.resume ? ResumePointOf(FDestination, part) : TResumePoint{};
    PartFileReceiver receiver(
        FDestination, part, FOptions, resume,
        [this](qint64 received, qint64 expected) { SetAnswered(received, expected); },
        [this](qint64 received) { SetReceived(received); });
    HttpRequest request{FHost, FUrl, FOptions.agent, &FStopRequested, FOptions.timeouts};
    if (resume.offset > 0)
        request.headers = {"Range: bytes=" + QByteArray::number(resume.offset) + '-',
                           "If-Range: " + resume.identity.Validator()};
    const HttpOutcome outcome = HttpGet(request, receiver);
    FStatus = receiver.status;
    TTry result =
        outcome.stopped ? TTry{TTry::Failed, TransferStoppedText} : Conclude(receiver, outcome, part);
    part.close();
    const bool keep = result.transient && receiver.resumable && receiver.InHand() > 0;
    if (result.outcome == TTry::Done) {
        // The part is in place under its real name; only a kept identity
        // may be left.
        if (receiver.resumable)
            QFile::remove(PartIdentityFileName(FDestination));
    } else if (!keep) {
        RemovePart(FDestination);
    } else if (receiver.InHand() >= resume.offset + ResumeAtOnceAfter) {
        result.outcome = TTry::Progressed;
    }
    return result;
}

TFileDownload::TTry TFileDownload::Conclude(PartFileReceiver &receiver, const HttpOutcome &outcome,
                                            QFile &part)
{
    if (receiver.startOver)
        return {TTry::StartOver};
    // Only a refusing status may pass; the part's own troubles do not.
    if (!receiver.failure.isEmpty())
        return {TTry::Failed, receiver.failure, IsTransientStatus(receiver.status),
                RetryAfterWait(receiver.retryAfter, QDateTime::currentDateTimeUtc())};
    if (receiver.systemError)
        return SystemFailure(receiver.systemError);
    if (part.isOpen() && !receiver.WriteLast())
        return {TTry::Failed, receiver.failure};
    if (outcome.systemError) {
        TTry result = SystemFailure(outcome.systemError);
        if (!outcome.proxy.isEmpty())
            result.text += QStringLiteral(" (proxy %1)").arg(outcome.proxy);
        result.transient = IsTransientError(outcome.systemError);
        return result;
    }
    if (!part.isOpen()) // a required length of 0: nothing to put in place
        return {TTry::Failed, QStringLiteral("Incomplete download")};
    // The connection ended before the announced end.
    if (receiver.expected >= 0 && receiver.InHand() != receiver.expected)
        return {TTry::Failed, QStringLiteral("Incomplete download"), true};
    part.close();
    return PutInPlace(receiver);
}

TFileDownload::TTry TFileDownload::PutInPlace(PartFileReceiver &receiver)
{
    const QString part = PartFileName(FDestination);
    if (!receiver.Verified() || !HasExpectedCrc32(part, receiver, FOptions))
        return {TTry::Failed, FailedVerificationText};
    FreeConnection();
    if (const int error =
            FDurableWrite ? FDurableWrite->ReplaceFile(part, FDestination) : RenameFile(part, FDestination))
        return SystemFailure(error);
    return {TTry::Done};
}

// No further try follows: whatever putting the file in place gives is the
// outcome. Waiting for the disk then keeps no connection from another file.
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

bool TFileDownload::WaitToRetry(int retry, std::optional<std::chrono::milliseconds> retryAfter)
{
    const auto pause = RetryPause(retry, FOptions.firstRetryPause, retryAfter);
    // Between tries the worker holds no connection: another worker may use
    // the host's connection meanwhile.
    std::unique_lock guard(FLock);
    FPendingRetry = retry;
    return !FAbandonedSignal.wait_for(guard, pause, [this] { return FAbandoned || FStopRequested; });
}

void TFileDownload::Stop()
{
    {
        // Under the lock, so that a pause before a retry cannot miss it.
        std::lock_guard guard(FLock);
        FStopRequested = true;
    }
    FAbandonedSignal.notify_all();
}

void SetDownloadConnectionLimit()
{
    SetConnectionsPerHost(DownloadConnectionLimit);
    if (ConnectionsPerHost() < DownloadConnectionLimit)
        throw TError(QStringLiteral("WinINet did not accept the download connection limit."));
}

} // namespace varnix
