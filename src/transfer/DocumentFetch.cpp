/*
 * Runs a transfer on a worker while the calling thread polls it and keeps the window alive, then
 * turns the worker's state into bytes, text, a size or an error shown in the view. Documents pass
 * through a temporary file and are read back into memory; files go straight to their destination
 * with progress on the bars. One flag, held for the length of a document's fetch, turns away a
 * second document asked for from a message handled meanwhile. The worker's status, length and
 * error are read only after its run has ended.
 */
#include "transfer/DocumentFetch.h"

#include "language/UiLanguages.h"
#include "platform/SystemErrors.h"
#include "platform/TError.h"
#include "transfer/FlowView.h"
#include "transfer/ParallelDownloads.h"
#include "transfer/PollPause.h"
#include "transfer/ServerText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

namespace varnix {

namespace {
// No manifest comes near this; a larger document is refused before it
// fills the disk or the memory.
constexpr qint64 MaxDocumentBytes = 64 * 1024 * 1024;

const QByteArray FileModeAgent = "ZoruvirazoDezarod";

// Runs a worker to its end while the window keeps processing messages;
// `eachPass` runs after every pause. A stop the person asks for stops it.
template <typename Pass>
void RunWorker(const TTransferSettings &settings, TFileDownload &worker, Pass &&eachPass)
{
    // Declared before the guard below, and so destroyed after it: the worker being watched has
    // ended by then, even when a pass throws.
    TPollPause pause;
    pause.Watch(worker);
    worker.Start();
    // However the passes end, the run ends before the pause goes.
    const auto waitForEnd = qScopeGuard([&worker] { worker.WaitUntilEnded(); });
    while (!worker.Ended()) {
        pause.Pause(PollingPeriodMs);
        // Stop only asks. The loop goes on until the worker reports its end, so a stopped run
        // leaves through the same path as a finished one.
        if (settings.StopRequested())
            worker.Stop();
        // When the worker ends during the pause, this still runs once more, so the last bytes
        // received reach the view.
        eachPass();
    }
}

// Gives the English text, which ShowTransferErrorBox localizes. Codes outside the listed ones,
// such as 302 or 408, get the general text at the end.
QString StatusReason(int status)
{
    if (status == 401 || status == 403)
        return QStringLiteral("The server denied access to this file. Please contact support.");
    if (status == 404)
        return QStringLiteral("The requested file was not found on the server. Please contact support.");
    if (status == 429)
        return QStringLiteral("The server is receiving too many requests. Please wait and try again.");
    if (status >= 500 && status <= 599)
        return QStringLiteral("The server encountered an error. Please try again later.");
    return QStringLiteral("The server returned an unexpected response. Please try again. If the problem "
                          "persists, contact support.");
}
} // namespace

int TDocumentFetch::FetchDocument(const QString &Host, const QString &Path, const QString &Destination,
                                  QString &Text, const TExpectedHashes &expected)
{
    // Cleared in both modes, so a failed fetch or a file download leaves no earlier text behind.
    Text.clear();
    return Destination.isEmpty() ? FetchText(Host, Path, Text) : FetchFile(Host, Path, Destination, expected);
}

int TDocumentFetch::FetchText(const QString &Host, const QString &Path, QString &Text)
{
    QByteArray bytes;
    if (!FetchBytes(Host, Path, bytes))
        return 0;
    Text = DecodeServerText(bytes);
    // Counts the UTF-16 units of the decoded text, not the bytes served.
    return static_cast<int>(Text.size());
}

bool TDocumentFetch::FetchBytes(const QString &host, const QString &path, QByteArray &bytes)
{
    QString error;
    if (FetchQuietly(host, path, bytes, error))
        return true;
    // The reason is empty when another document was being fetched or the document had no bytes;
    // the status line then stays as it was.
    if (!error.isEmpty())
        FView.ShowStatus(CheckErrorStatus() + QStringLiteral(" (") + error + QStringLiteral(")"));
    return false;
}

std::optional<QByteArray> TDocumentFetch::FetchQuietly(const QString &host, const QString &path)
{
    QByteArray bytes;
    QString error;
    return FetchQuietly(host, path, bytes, error) ? std::optional<QByteArray>(bytes) : std::nullopt;
}

// Sets `error` only when the transfer itself fails. A busy fetcher and an empty document both give
// false with no reason, while trouble with the temporary file throws TError.
bool TDocumentFetch::FetchQuietly(const QString &Host, const QString &Path, QByteArray &bytes, QString &error)
{
    if (FFetchingManifest)
        return false;
    FFetchingManifest = true;
    // Clears the flag on the throwing paths too; left set, it would make every later document
    // fetch fail.
    const auto clearFlag = qScopeGuard([this] { FFetchingManifest = false; });

    QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/tmpXXXXXX"));
    if (!temporary.open())
        throw TError(QStringLiteral("Cannot create a temporary file: %1").arg(temporary.errorString()));
    // The name stays reserved after closing, and the file is deleted when `temporary` goes out of
    // scope, so the bytes must be read before returning.
    temporary.close();

    // The file lives only as long as this call, so it need not be made durable.
    TFileDownload worker(Host, Path, temporary.fileName(),
                         {.maxBytes = MaxDocumentBytes, .durable = false, .timeouts = FSettings.timeouts});
    RunWorker(FSettings, worker, [] {});
    if (!worker.ErrorText.isEmpty()) {
        error = worker.ErrorText;
        return false;
    }
    QFile document(temporary.fileName());
    if (!document.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("Cannot read the temporary file \"%1\". %2")
                         .arg(document.fileName(), document.errorString()));
    bytes = document.readAll();
    // An empty document fails as it always has, without a reason.
    return !bytes.isEmpty();
}

int TDocumentFetch::FetchFile(const QString &Host, const QString &Path, const QString &Destination,
                              const TExpectedHashes &file)
{
    // Without a size, as an old manifest gives none, the length the server
    // announces must fit 32 bits.
    TFileDownload worker(Host, Path, Destination,
                         {.agent = FileModeAgent,
                          .requireLength = true,
                          .size = file.size,
                          .timeouts = FSettings.timeouts,
                          .sha256 = file.sha256});
    bool announced = false;
    qint64 shown = 0;
    RunWorker(FSettings, worker, [&] {
        qint64 received = 0;
        qint64 expected = -1;
        worker.GetProgress(received, expected);
        // The size is unknown (-1) until the server's answer is in; the range is set once, on the
        // first pass that knows it.
        if (!announced && expected > 0) {
            announced = true;
            FView.SetProgressRange(static_cast<int>(qMin<qint64>(expected, INT_MAX)));
            FView.SetProgress(0);
            FView.ShowProgressBar();
            FView.ShowStatus(QStringLiteral("Status: ") + QFileInfo(Destination).fileName() +
                             QStringLiteral(" downloading..."));
        }
        // `shown` is the highest count reported so far. If the count fell from 500 to 200, nothing
        // would move until it passed 500 again; at 650 the total advances by 150, so no byte is
        // counted twice.
        if (announced && received > shown) {
            FView.SetProgress(static_cast<int>(qMin<qint64>(received, INT_MAX)));
            FView.AdvanceTotalProgress(static_cast<int>(received - shown));
            shown = received;
        }
    });

    // The status comes first, so a refused request gets the box for its status and not one about a
    // missing length.
    if (QueryHttpStatus(worker) != 200)
        return 0;
    quint32 length = 0;
    // A transfer that failed for another reason after a 200 passes the length check; its error
    // text is what makes the result 0 here, with no box shown.
    if (!QueryContentLength(worker, length) || !worker.ErrorText.isEmpty())
        return 0;
    FView.RemoveRow(QFileInfo(Destination).fileName());
    // A length above INT_MAX is capped: 3,000,000,000 is returned as 2,147,483,647.
    return static_cast<int>(qMin<quint32>(length, INT_MAX));
}

int TDocumentFetch::QueryHttpStatus(const TFileDownload &request)
{
    // Zero means no status was received. The box then gives the system's error, or
    // ConnectionAborted when none was recorded.
    if (request.Status() == 0) {
        const int code = request.SystemError() ? request.SystemError() : InternetError::ConnectionAborted;
        ShowTransferErrorBox(
            QStringLiteral("The updater could not read the server response. Check your internet "
                           "connection and try again."),
            WindowsErrorLine(code));
        return 0;
    }
    if (request.Status() != 200)
        ShowTransferErrorBox(StatusReason(request.Status()), QStringLiteral("HTTP %1").arg(request.Status()));
    return request.Status();
}

// Judges by the worker's error code: only a missing or malformed length header gives false and a
// box. Any other failure gives true, so the caller must check the error text as well.
bool TDocumentFetch::QueryContentLength(const TFileDownload &request, quint32 &Length)
{
    qint64 received = 0;
    qint64 expected = -1;
    request.GetProgress(received, expected);
    const int code = request.SystemError();
    if (code != InternetError::HeaderNotFound && code != InternetError::InvalidHeader) {
        // An unknown length, -1, becomes 0 and does not wrap to 4,294,967,295.
        Length = static_cast<quint32>(qMax<qint64>(expected, 0));
        return true;
    }
    Length = 0;
    ShowTransferErrorBox(
        code == InternetError::HeaderNotFound
            ? QStringLiteral("The server did not provide the file size. This download requires a "
                             "Content-Length header. Please contact support.")
            : QStringLiteral("The updater could not read the file size from the server response. "
                             "Please try again. If the problem persists, contact support."),
        WindowsErrorLine(code));
    return false;
}

// Only `reason` is localized; `detail`, an HTTP code or a system error line, is appended as it is.
void TDocumentFetch::ShowTransferErrorBox(const QString &reason, const QString &detail)
{
    FView.ShowMessage({QCoreApplication::applicationName(),
                       Localize(reason) + QStringLiteral("\n\n") + detail, TFlowMessage::Critical, false});
}

bool TDocumentFetch::FetchManifest(const QString &host, const QString &path, QByteArray &bytes)
{
    if (FetchBytes(host, path, bytes))
        return true;
    // Replaces the line with the reason that FetchBytes may have just shown, and also covers the
    // failures for which it shows nothing.
    FView.ShowStatus(CheckErrorStatus());
    return false;
}

QString CheckErrorStatus() { return Localize(QStringLiteral("Status: error while checking for updates")); }

} // namespace varnix
