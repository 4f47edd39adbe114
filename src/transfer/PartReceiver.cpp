#include "PartReceiver.h"

#include "platform/DurableFile.h"
#include "platform/SharedFileReader.h"
#include "platform/SystemErrors.h"
#include "platform/TError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace varnix {

TResumePoint ResumePointOf(const TFilePlace &destination, TOwnedFile &part, std::optional<qint64> size)
{
    const std::optional<TPartIdentity> identity = ReadPartIdentity(destination.Path());
    qint64 kept = 0;
    if (identity && (!size || identity->length == *size) &&
        OpenRegularFileForAppend(*destination.folder, PartFileName(destination.name), part, kept)) {
        if (kept > 0 && kept < identity->length)
            return {kept, *identity};
        part.Close();
    }
    RemovePart(destination);
    return {};
}

TPartFileReceiver::TPartFileReceiver(const TFilePlace &destination, TOwnedFile &part,
                                     const TTransferOptions &options, const TResumePoint &resume,
                                     std::shared_ptr<TBodyVerification> keptPartHash,
                                     std::function<void(qint64, qint64)> onAnswered,
                                     std::function<void(qint64)> onReceived)
    : FDestination(destination), FPart(part), FOptions(options), FResume(resume),
      FKeptPartHash(std::move(keptPartHash)), FOnAnswered(std::move(onAnswered)),
      FOnReceived(std::move(onReceived))
{
    // A kept part stays resumable until an answer says otherwise.
    offset = resume.offset;
    resumable = offset > 0;
}

bool TPartFileReceiver::OnHeaders(const THttpResponseHead &head)
{
    status = head.status;
    // A server that cannot give the rest of the same version answers a
    // range with 416, or with a 206 that does not fit.
    if (FResume.offset > 0 && (head.status == 206 || head.status == 416)) {
        if (head.status == 416 || !ContinuesPart(head)) {
            startOver = true;
            return false;
        }
        expected = FResume.identity.length;
        ReserveFor(expected - offset);
        FWritten = FWrittenBack = offset;
        FOnAnswered(offset, expected);
        // The hash is of the whole file: the bytes kept from earlier come first.
        FVerification = std::move(FKeptPartHash);
        return true;
    }
    if (head.status != 200) {
        failure = QStringLiteral("HTTP %1").arg(head.status);
        retryAfter = head.Header("retry-after");
        return false;
    }
    // The whole file, also where a range was asked for: the file changed,
    // or the server does not give ranges.
    offset = 0;
    resumable = false;
    if (!CheckSize(head))
        return false;
    expected = FOptions.size.value_or(head.contentLength);
    ReserveFor(expected);
    FOnAnswered(0, expected);
    return CheckWholeAnswer(head) && StartPart(head);
}

// Before the part is made: an answer that announces more than the file
// may have, or another length than the manifest's, is no version of it.
bool TPartFileReceiver::CheckSize(const THttpResponseHead &head)
{
    if (FOptions.size && head.lengthPresent && head.contentLength != *FOptions.size) {
        failure = QStringLiteral("The server announced %1 bytes for a file of %2 bytes.")
                      .arg(QString::fromLatin1(head.Header("content-length")))
                      .arg(*FOptions.size);
        return false;
    }
    if (FOptions.maxBytes >= 0 && head.contentLength > FOptions.maxBytes) {
        failure = TooLargeText();
        return false;
    }
    return true;
}

// A small body needs no chunk-sized buffer, and freeing a chunk-sized one
// makes the allocator tidy its whole heap, once per file.
void TPartFileReceiver::ReserveFor(qint64 bodyLength)
{
    FPending.reserve(bodyLength >= 0 ? std::min(bodyLength, qint64{ChunkSize}) : ChunkSize);
}

bool TPartFileReceiver::ContinuesPart(const THttpResponseHead &head) const
{
    const TPartIdentity &identity = FResume.identity;
    const QByteArray etag = head.Header("etag");
    if (!etag.isEmpty() && !identity.etag.isEmpty() && etag != identity.etag)
        return false;
    const qint64 rest = identity.length - FResume.offset;
    if (head.lengthPresent && head.contentLength != rest)
        return false;
    return head.Header("content-range") == "bytes " + QByteArray::number(FResume.offset) + '-' +
                                               QByteArray::number(identity.length - 1) + '/' +
                                               QByteArray::number(identity.length);
}

bool TPartFileReceiver::CheckWholeAnswer(const THttpResponseHead &head)
{
    if (FOptions.requireLength && !head.lengthPresent) {
        systemError = InternetError::HeaderNotFound;
        return false;
    }
    // A required length must read as a 32-bit unsigned number.
    if (FOptions.requireLength && (head.contentLength < 0 || head.contentLength > 0xFFFFFFFFLL)) {
        systemError = InternetError::InvalidHeader;
        return false;
    }
    if (FOptions.requireLength && head.contentLength == 0)
        return false;
    // The system would refuse to replace it; that is the failure of the
    // move into place, known before anything is fetched.
    if (FOptions.destinationMayExist && IsReadOnlyFile(FDestination.Path())) {
        systemError = EACCES;
        return false;
    }
    return true;
}

bool TPartFileReceiver::StartPart(const THttpResponseHead &head)
{
    // Created anew in the folder opened for it, never through a link
    // standing in its place. A leftover part, or a link, is removed only
    // when there is one: removing a name that is not there still locks the
    // folder against every other file's creation and rename.
    constexpr int NewPart = O_WRONLY | O_CREAT | O_EXCL;
    const QString name = PartFileName(FDestination.name);
    FPart.Close();
    int fd = FDestination.folder->OpenFile(name, NewPart);
    if (fd < 0 && errno == EEXIST) {
        RemovePart(FDestination);
        fd = FDestination.folder->OpenFile(name, NewPart);
    }
    if (fd < 0) {
        const int error = errno;
        failure = QStringLiteral("Cannot create file \"%1\". %2")
                      .arg(PartFileName(FDestination.Path()),
                           QString::fromStdString(std::generic_category().message(error)));
        return false;
    }
    FPart.Reset(fd);
    FVerification = std::make_shared<TBodyVerification>(FOptions.sha256);
    if (const TPartIdentity identity = TPartIdentity::Of(head); FOptions.resume && identity.Resumable())
        FIdentityToKeep = identity;
    return true;
}

// A body that reaches the disk whole in its first write, as every small file
// does, goes into place at once and needs no identity: a kill before its
// rename leaves a part without one, which the next try starts anew.
void TPartFileReceiver::KeepIdentityForCut()
{
    if (!FIdentityToKeep)
        return;
    if (InHand() < expected)
        resumable = WritePartIdentity(FDestination, *FIdentityToKeep);
    FIdentityToKeep.reset();
}

bool TPartFileReceiver::OnData(const char *data, qsizetype size)
{
    const qint64 limit = FOptions.size.value_or(FOptions.maxBytes);
    if (limit >= 0 && InHand() + size > limit) {
        failure = TooLargeText();
        return false;
    }
    FPending.append(data, size);
    total += size;
    FOnReceived(InHand());
    return FPending.size() < ChunkSize || WritePending();
}

bool TPartFileReceiver::WritePending()
{
    KeepIdentityForCut();
    if (!FPart.WriteAll(FPending.constData(), FPending.size())) {
        failure = QStringLiteral("Stream write error");
        return false;
    }
    if (FVerification)
        FVerification->Add(FPending);
    FWritten += FPending.size();
    FPending.truncate(0);
    if (FWritten - FWrittenBack >= WritebackStep) {
        StartWriteback(FPart.Handle(), FWrittenBack, FWritten - FWrittenBack);
        FWrittenBack = FWritten;
    }
    return true;
}

bool TPartFileReceiver::WriteLast()
{
    const bool written = WritePending();
    FPending = QByteArray();
    return written;
}

QString TPartFileReceiver::TooLargeText() const
{
    if (FOptions.size)
        return QStringLiteral("The server sent more than the file's %1 bytes.").arg(*FOptions.size);
    return QStringLiteral("The server's answer is larger than %1 MiB.")
        .arg(FOptions.maxBytes / (1024 * 1024));
}

} // namespace varnix
