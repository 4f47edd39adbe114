#pragma once
#include "PartFiles.h"
#include "platform/DurableFile.h"
#include "platform/FolderHandle.h"
#include "platform/HttpGet.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace varnix {

class TPartFileReceiver;

// How a worker talks to the server. By default: one try, nothing kept of a
// failed one, no hash checked.
struct TTransferOptions {
    QByteArray agent = "VarnixUpdater";
    // A response without Content-Length fails with the internet error
    // "header not found", and one announcing 0 bytes writes nothing.
    bool requireLength = false;
    // A body announced or grown beyond this fails the transfer (-1: no
    // limit); keeps a document far larger than any manifest off the disk.
    qint64 maxBytes = -1;
    // The file's length as its manifest entry gives it: an answer that
    // announces another is refused before a byte is written, no more than
    // this is ever written, and a kept part of another length is dropped.
    std::optional<qint64> size = std::nullopt;
    // The destination's folder as the owner opened it (a batch walks it from
    // the program folder, TFolderHandle::OpenBelow): the part is made and
    // put in place only in it. None: the worker opens the destination's
    // folder as it stands when it starts.
    std::shared_ptr<const TFolderHandle> folder = nullptr;
    // Whether the file reaches the disk before it is renamed into place; a
    // temporary file read back at once needs no such wait.
    bool durable = true;
    THttpTimeouts timeouts = {};
    // How many more tries a transient failure gets (see RetryPolicy.h), and
    // the pause before the first of them; it doubles for each further one.
    // A try that brought a resumable part well on is followed at once and
    // does not count.
    int retries = 0;
    std::chrono::milliseconds firstRetryPause{1000};
    // Whether a part cut off by a transient failure stays for a later try,
    // also of a later run, to ask only for the rest.
    bool resume = false;
    // Whether a kept part, or a part's identity, may stand beside the
    // destination; a batch that listed the destination's folder and found
    // neither spares the looks.
    bool partMayExist = true;
    // Whether a file may stand in the destination's place; a batch that
    // found none there spares the look for a read-only one.
    bool destinationMayExist = true;
    // What the whole file, a resumed part's bytes included, must hash to
    // before it is put in place; another fails with "failed verification".
    // The SHA-256 is lower-case hex, hashed as the body arrives so that the
    // file is not read again.
    std::optional<std::uint32_t> expectedCrc32 = std::nullopt;
    std::optional<QString> sha256 = std::nullopt;
};

// How the batch runs its files: retried, and resumed where the manifest
// gives the file's size. A file without one is taken up to UnsizedFileLimit
// and a part of it is never kept: nothing says how long it may grow.
inline constexpr int BatchRetries = 3;
inline constexpr qint64 UnsizedFileLimit = qint64{4} * 1024 * 1024 * 1024;
TTransferOptions BatchTransferOptions(const THttpTimeouts &timeouts,
                                      std::chrono::milliseconds firstRetryPause,
                                      std::optional<qint64> size = std::nullopt);

// One HTTP GET of one file into place, run by the transfer loop
// (platform/TransferLoop.h). The body is written beside the destination as
// its part (PartFiles.h) and renamed over the destination only when it
// arrived whole and matches the hashes it must have; a durable file is put
// in place by the disk's own threads (ReplaceFileDurablyLater). A worker
// runs once.
class TFileDownload {
public:
    TFileDownload(const QString &Host, const QString &Url, const QString &Destination,
                  TTransferOptions options = {});
    ~TFileDownload();
    TFileDownload(const TFileDownload &) = delete;
    TFileDownload &operator=(const TFileDownload &) = delete;

    // Runs on the loop's or the disk's thread when the run lets go of its
    // connection and as the run ends, each time before the owner can see
    // it; set before Start.
    void NoticeEnd(std::function<void()> notice) { FEndNotice = std::move(notice); }

    // Starts the run on the transfer loop.
    void Start();
    // Whether the run has ended, so that its results may be read.
    bool Ended() const;
    // Waits for the run to end.
    void WaitUntilEnded();
    // Whether the run may still talk to the server. A whole, verified file
    // waiting to reach the disk and its place needs no connection, so that
    // the owner may start the next transfer meanwhile.
    bool HoldsConnection() const;

    // Asks the run to end soon, from any thread. A file not yet whole is
    // not put in place, its part file goes, and the run fails with
    // TransferStoppedText.
    void Stop();

    // Bytes of the file received so far (a resumed part's included) and its
    // announced length (-1: none yet).
    void GetProgress(qint64 &Received, qint64 &Expected) const;
    // While a retry waits for its turn or for its answer: its number, from
    // 1; otherwise 0.
    int PendingRetry() const;

    // Empty after success; the failure's text after a failure. Read it only
    // after the run has ended.
    QString ErrorText;
    // What the owner of a file-mode fetch needs to explain a failure: the
    // final status (0 when none arrived) and the internet or OS error
    // number of a failed call (0 when none).
    int Status() const { return FStatus; }
    int SystemError() const { return FSystemError; }
    // After success: the CRC-32 of the file put in place, taken as its bytes
    // arrived; none when a resumed part's bytes were not hashed.
    std::optional<std::uint32_t> ArrivedCrc32() const { return FArrivedCrc32; }

private:
    struct TTry;
    struct TTryState;
    // Each runs on the loop's thread, but for Settled, and the end it
    // leads to, on the disk's.
    void BeginTry();
    void SendRequest();
    void FailTry(const QString &text);
    void TryEnded(const THttpOutcome &outcome);
    void AfterTry(TTry result);
    TTry Conclude(const THttpOutcome &outcome);
    void PutInPlace();
    void Settled(int error);
    void Poke();
    void Fail(const QString &text);
    void End();
    void PokeIfRunning();
    void FreeConnection();
    TTry SystemFailure(int error);
    void SetAnswered(qint64 received, qint64 expected);
    void SetReceived(qint64 received);

    const QString FHost;
    const QString FUrl;
    const QString FDestination;
    const TTransferOptions FOptions;
    TFilePlace FPlace; // set by Start
    // While a durable run is under way: the disk's syncs then gather for its
    // file.
    std::optional<TDurableFileWrite> FDurableWrite;
    // The loop's own: the try under way, the retries made, a retry's
    // pause, the text a stop during that pause ends with.
    std::unique_ptr<TTryState> FTry;
    int FRetry = 0;
    bool FPartMayExist = true;
    quint64 FRetryTimer = 0;
    QString FRetryText;
    mutable std::mutex FLock;
    qint64 FReceived = 0;
    qint64 FExpected = -1;
    int FPendingRetry = 0;
    int FStatus = 0;
    int FSystemError = 0;
    std::optional<std::uint32_t> FArrivedCrc32;
    // Set when the owner goes: a pause before a retry ends at once.
    std::atomic<bool> FAbandoned{false};
    std::atomic<bool> FStopRequested{false};
    // Hands the results over to the owner at the end of the run.
    mutable std::mutex FEndLock;
    std::condition_variable FEndReached;
    // Set under FEndLock, read without it: the owner polls them for every
    // worker many times per file, and waiting on the lock would stall the
    // loop's thread, which holds it while it wakes the owner.
    std::atomic<bool> FEnded{false};
    std::atomic<bool> FConnectionFreed{false};
    int FPokes = 0; // posted to the loop and not yet run
    std::function<void()> FEndNotice;
    bool FStarted = false; // a worker never started has nothing to wait for
};

// The failure of a transfer that was asked to stop.
inline const QString TransferStoppedText = QStringLiteral("Stopped");

// Raises the per-server connection limit to 30 so that a full batch can
// talk to one host at once; raises an error when it does not hold.
void SetDownloadConnectionLimit();

inline constexpr int DownloadConnectionLimit = 30;

} // namespace varnix
