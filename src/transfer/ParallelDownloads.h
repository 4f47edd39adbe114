#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace varnix {

// How a worker talks to the server. The defaults are those of the download
// batch and the document fetch.
struct TTransferOptions {
    QByteArray agent = "VarnixUpdater";
    // A response without Content-Length fails with the internet error
    // "header not found", and one announcing 0 bytes writes nothing.
    bool requireLength = false;
    // A body announced or grown beyond this fails the transfer (-1: no
    // limit); keeps a document far larger than any manifest off the disk.
    qint64 maxBytes = -1;
    // Whether the file reaches the disk before it is renamed into place; a
    // temporary file read back at once needs no such wait.
    bool durable = true;
    // The lower-case hex SHA-256 the body must have; a body with another
    // fails with "failed verification" and is never put in place. Hashed as
    // it arrives, so the file is not read again.
    std::optional<QString> sha256 = std::nullopt;
};

// One HTTP GET of one file into place, on a thread of its own. The body is
// written beside the destination as ".download-part" and renamed over the
// destination only when it arrived whole. A worker runs once; the thread it
// ran on serves later workers.
class TFileDownload {
public:
    TFileDownload(const QString &Host, const QString &Url, const QString &Destination,
                  TTransferOptions options = {});
    ~TFileDownload();
    TFileDownload(const TFileDownload &) = delete;
    TFileDownload &operator=(const TFileDownload &) = delete;

    // Runs on the worker's thread as the run ends, before the owner can see
    // the end; set before Start.
    void NoticeEnd(std::function<void()> notice) { FEndNotice = std::move(notice); }

    // Starts the run on a thread beside the caller's.
    void Start();
    // Whether the run has ended, so that its results may be read.
    bool Ended() const;
    // Waits for the run to end.
    void WaitUntilEnded();

    // Asks the run to end soon, from any thread. A file not yet whole is
    // not put in place, its part file goes, and the run fails with
    // TransferStoppedText.
    void Stop() { FStopRequested = true; }

    // Bytes received so far and the announced length (-1: none yet).
    void GetProgress(qint64 &Received, qint64 &Expected) const;

    // Empty after success; the failure's text after a failure. Read it only
    // after the run has ended.
    QString ErrorText;
    // What the owner of a file-mode fetch needs to explain a failure: the
    // final status (0 when none arrived) and the internet or OS error
    // number of a failed call (0 when none).
    int Status() const { return FStatus; }
    int SystemError() const { return FSystemError; }

    static QString PartFileName(const QString &destination)
    {
        return destination + QStringLiteral(".download-part");
    }

private:
    void Execute();
    void SetExpected(qint64 expected);
    void SetReceived(qint64 received);

    const QString FHost;
    const QString FUrl;
    const QString FDestination;
    const TTransferOptions FOptions;
    mutable std::mutex FLock;
    qint64 FReceived = 0;
    qint64 FExpected = -1;
    int FStatus = 0;
    int FSystemError = 0;
    // Hands the results over to the owner at the end of the run.
    mutable std::mutex FEndLock;
    std::condition_variable FEndReached;
    bool FEnded = false;
    std::function<void()> FEndNotice;
    bool FStarted = false; // a worker never started has nothing to wait for
    std::atomic<bool> FStopRequested{false};
};

// The failure of a transfer that was asked to stop.
inline const QString TransferStoppedText = QStringLiteral("Stopped");

// Raises the per-server connection limit to 30 so that a full batch can
// talk to one host at once; raises an error when it does not hold.
void SetDownloadConnectionLimit();

inline constexpr int DownloadConnectionLimit = 30;

} // namespace varnix
