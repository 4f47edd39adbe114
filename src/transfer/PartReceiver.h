#pragma once
#include "BodyVerification.h"
#include "ParallelDownloads.h"
#include "PartFiles.h"
#include "platform/HttpGet.h"
#include "platform/OwnedFile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace varnix {

// Where a try starts: at the end of a kept part (then open for appending),
// of the version `identity` names; offset 0: from the start.
struct TResumePoint {
    qint64 offset = 0;
    TPartIdentity identity;
};

// Where a destination's try may start. A kept part is resumed when its
// identity reads, it is a regular file and it is shorter than the file, of
// the length `size` gives when given; `part` is then open for appending.
// Any other kept part is removed.
TResumePoint ResumePointOf(const TFilePlace &destination, TOwnedFile &part, std::optional<qint64> size);

// Receives one response into a destination's part once it has passed the
// status and length checks: a 200 starts the part anew; a 206 that
// continues the part up to the end of the same version appends to it.
class TPartFileReceiver final : public THttpReceiver {
public:
    // `keptPartHash` has been fed a resumed part's bytes, when the file's
    // hashes are checked. `onAnswered` gets the bytes of the file in hand
    // and its length once an answer is taken; `onReceived` the bytes in
    // hand as they grow.
    TPartFileReceiver(const TFilePlace &destination, TOwnedFile &part, const TTransferOptions &options,
                      const TResumePoint &resume, std::shared_ptr<TBodyVerification> keptPartHash,
                      std::function<void(qint64, qint64)> onAnswered, std::function<void(qint64)> onReceived);

    bool OnHeaders(const THttpResponseHead &head) override;
    bool OnData(const char *data, qsizetype size) override;
    // Writes the bytes held back at the body's end; false, with the failure
    // set, when the write fails. Their buffer goes too, as a whole file may
    // wait a while for the disk before it goes into place.
    bool WriteLast();

    // Whether the whole file, a resumed part's bytes first, has the hashes
    // it must have (TBodyVerification); asked once, after the last write.
    bool Verified() { return !FVerification || FVerification->Matches(); }
    // The CRC-32 of the whole file after the last write; none when a resumed
    // part's bytes were not hashed.
    std::optional<std::uint32_t> Crc32() const
    {
        return FVerification ? std::optional(FVerification->Crc32()) : std::nullopt;
    }

    // The bytes of the file in hand: the part's and this body's.
    qint64 InHand() const { return offset + total; }

    int status = 0;         // of the final response; 0 when none came
    qint64 offset = 0;      // where this body starts in the file
    qint64 expected = -1;   // the whole file's length; -1: not announced
    qint64 total = 0;       // bytes of this body
    bool resumable = false; // the part may be resumed by a later try
    bool startOver = false; // the answer to a range did not continue the part
    int systemError = 0;
    QString failure;
    QByteArray retryAfter; // the Retry-After of a refusing status

private:
    bool ContinuesPart(const THttpResponseHead &head) const;
    bool CheckWholeAnswer(const THttpResponseHead &head);
    bool StartPart(const THttpResponseHead &head);
    void ReserveFor(qint64 bodyLength);
    bool WritePending();
    void KeepIdentityForCut();
    bool CheckSize(const THttpResponseHead &head);
    QString TooLargeText() const;

    // The library hands over small pieces; the file is written in chunks
    // of this size.
    static constexpr qsizetype ChunkSize = 65536;
    // Writing to the disk while the body still arrives keeps the final
    // sync short.
    static constexpr qint64 WritebackStep = 8 * 1024 * 1024;
    QByteArray FPending;
    qint64 FWritten = 0;
    qint64 FWrittenBack = 0;
    const TFilePlace &FDestination;
    TOwnedFile &FPart;
    const TTransferOptions &FOptions;
    const TResumePoint &FResume;
    // The identity of a new part, kept beside it once its first bytes go to
    // the disk while more are to come: only a cut part is ever resumed.
    std::optional<TPartIdentity> FIdentityToKeep;
    std::shared_ptr<TBodyVerification> FKeptPartHash;
    std::shared_ptr<TBodyVerification> FVerification; // of the part being written
    std::function<void(qint64, qint64)> FOnAnswered;
    std::function<void(qint64)> FOnReceived;
};

} // namespace varnix
