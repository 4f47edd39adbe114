#include "ParallelDownloads.h"

#include "BodyVerification.h"

#include "platform/ConnectionLimit.h"
#include "platform/DurableFile.h"
#include "platform/HttpGet.h"
#include "platform/SystemErrors.h"
#include "platform/TError.h"
#include "platform/ReusableThreads.h"

#include <QFile>

#include <cerrno>

#include <functional>

namespace varnix {

namespace {
// Thrown inside the worker to end its steps with a text.
struct TransferFailure {
    QString text;
};

// Writes the body to the part file once the final response has passed the
// status and length checks.
class PartFileReceiver final : public HttpReceiver {
public:
    PartFileReceiver(const QString &destination, QFile &part, const TTransferOptions &options,
                     std::function<void(int, qint64)> onHeaders, std::function<void(qint64)> onReceived)
        : verification(options.sha256), FDestination(destination), FPart(part), FOptions(options),
          FOnHeaders(std::move(onHeaders)), FOnReceived(std::move(onReceived))
    {
        FPending.reserve(ChunkSize);
    }

    bool OnHeaders(int status, qint64 contentLength, bool lengthHeaderPresent) override
    {
        FOnHeaders(status, contentLength);
        if (status != 200) {
            failure = QStringLiteral("HTTP %1").arg(status);
            return false;
        }
        expected = contentLength;
        if (FOptions.maxBytes >= 0 && contentLength > FOptions.maxBytes) {
            failure = TooLargeText();
            return false;
        }
        if (FOptions.requireLength && !lengthHeaderPresent) {
            systemError = InternetError::HeaderNotFound;
            return false;
        }
        // A required length must read as a 32-bit unsigned number.
        if (FOptions.requireLength && (contentLength < 0 || contentLength > 0xFFFFFFFFLL)) {
            systemError = InternetError::InvalidHeader;
            return false;
        }
        if (FOptions.requireLength && contentLength == 0)
            return false;
        if (IsReadOnlyFile(FDestination)) {
            failure = CannotCreateText(FDestination, SystemErrorDescription(EACCES));
            return false;
        }
        // Created anew: a leftover part file is removed first, so that a
        // link standing in its place is never written through.
        QFile::remove(FPart.fileName());
        if (!FPart.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            failure = CannotCreateText(FPart.fileName(), FPart.errorString());
            return false;
        }
        return true;
    }

    bool OnData(const char *data, qsizetype size) override
    {
        if (FOptions.maxBytes >= 0 && total + size > FOptions.maxBytes) {
            failure = TooLargeText();
            return false;
        }
        FPending.append(data, size);
        total += size;
        FOnReceived(total);
        return FPending.size() < ChunkSize || WritePending();
    }

    // Writes the bytes held back; false, with the failure set, when the
    // write fails.
    bool WritePending()
    {
        if (FPart.write(FPending) != FPending.size()) {
            failure = QStringLiteral("Stream write error");
            return false;
        }
        verification.Add(FPending);
        FWritten += FPending.size();
        FPending.truncate(0);
        if (FWritten - FWrittenBack >= WritebackStep) {
            StartWriteback(FPart.handle(), FWrittenBack, FWritten - FWrittenBack);
            FWrittenBack = FWritten;
        }
        return true;
    }

    static QString CannotCreateText(const QString &path, const QString &reason)
    {
        return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
    }

    QString TooLargeText() const
    {
        return QStringLiteral("The document is larger than %1 MiB.").arg(FOptions.maxBytes / (1024 * 1024));
    }

    TBodyVerification verification;
    qint64 expected = -1;
    qint64 total = 0;
    int systemError = 0;
    QString failure;

private:
    // The library hands over small pieces; the file is written in chunks
    // of this size.
    static constexpr qsizetype ChunkSize = 65536;
    // Writing to the disk while the body still arrives keeps the final
    // sync short.
    static constexpr qint64 WritebackStep = 8 * 1024 * 1024;
    QByteArray FPending;
    qint64 FWritten = 0;
    qint64 FWrittenBack = 0;
    const QString &FDestination;
    QFile &FPart;
    const TTransferOptions &FOptions;
    std::function<void(int, qint64)> FOnHeaders;
    std::function<void(qint64)> FOnReceived;
};
} // namespace

TFileDownload::TFileDownload(const QString &Host, const QString &Url, const QString &Destination,
                             TTransferOptions options)
    : FHost(Host), FUrl(Url), FDestination(Destination), FOptions(std::move(options))
{
}

TFileDownload::~TFileDownload() { WaitUntilEnded(); }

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

void TFileDownload::SetExpected(qint64 expected)
{
    std::lock_guard guard(FLock);
    FExpected = expected;
}

void TFileDownload::SetReceived(qint64 received)
{
    std::lock_guard guard(FLock);
    FReceived = received;
}

void TFileDownload::Execute()
{
    const QString partName = PartFileName(FDestination);
    QFile part(partName);
    try {
        PartFileReceiver receiver(
            FDestination, part, FOptions,
            [this](int status, qint64 expected) {
                FStatus = status;
                if (status == 200)
                    SetExpected(expected);
            },
            [this](qint64 received) { SetReceived(received); });
        const HttpOutcome outcome = HttpGet({FHost, FUrl, FOptions.agent, &FStopRequested}, receiver);
        if (outcome.stopped)
            throw TransferFailure{TransferStoppedText};
        if (!receiver.failure.isEmpty())
            throw TransferFailure{receiver.failure};
        if (receiver.systemError || outcome.systemError) {
            FSystemError = receiver.systemError ? receiver.systemError : outcome.systemError;
            throw TransferFailure{SystemErrorText(FSystemError)};
        }
        if (!part.isOpen()) // a required length of 0: nothing to put in place
            throw TransferFailure{QStringLiteral("Incomplete download")};
        if (!receiver.WritePending())
            throw TransferFailure{receiver.failure};
        part.close();
        if (receiver.expected >= 0 && receiver.total != receiver.expected)
            throw TransferFailure{QStringLiteral("Incomplete download")};
        if (!receiver.verification.Matches())
            throw TransferFailure{FailedVerificationText};
        if (const int error = FOptions.durable ? ReplaceFileDurably(partName, FDestination)
                                               : RenameFile(partName, FDestination)) {
            FSystemError = error;
            throw TransferFailure{SystemErrorText(error)};
        }
    } catch (const TransferFailure &failure) {
        ErrorText = failure.text;
    } catch (const std::exception &error) {
        ErrorText = ErrorMessage(error);
    }
    part.close();
    if (QFile::exists(partName))
        QFile::remove(partName);
}

void SetDownloadConnectionLimit()
{
    SetConnectionsPerHost(DownloadConnectionLimit);
    if (ConnectionsPerHost() < DownloadConnectionLimit)
        throw TError(QStringLiteral("WinINet did not accept the download connection limit."));
}

} // namespace varnix
