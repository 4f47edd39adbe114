/*
 * Checks minisign signatures with libsodium. A signature file is first split into decoded parts,
 * then its key id is compared with the public key's, then the message signature is verified, and
 * last the global signature that covers the trusted comment. The first step to fail decides the
 * result, and the comment and its timestamp are handed out only after both signatures hold. Format
 * errors come back as empty optionals or a check value; only a failed library start throws.
 */
#include "Minisign.h"

#include "TError.h"

#include <QList>

#include <sodium.h>

namespace varnix {

namespace {
constexpr qsizetype KeyIdBytes = 8;
const QByteArray LegacyAlgorithm = QByteArrayLiteral("Ed");
const QByteArray PrehashedAlgorithm = QByteArrayLiteral("ED");
const QByteArray UntrustedPrefix = QByteArrayLiteral("untrusted comment: ");
const QByteArray TrustedPrefix = QByteArrayLiteral("trusted comment: ");
const QString TimestampField = QStringLiteral("timestamp:");

void StartSodium()
{
    // Calling this for each verification is fine: sodium_init returns 1 when it has already run,
    // and only a negative value is a failure.
    if (sodium_init() < 0)
        throw TError(QStringLiteral("The signature library cannot start."));
}

// The bytes of a base64 text of exactly `size` bytes; none otherwise.
std::optional<QByteArray> DecodeExactly(QByteArrayView text, qsizetype size)
{
    auto decoded =
        QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    // The exact size lets callers slice at fixed offsets and pass the bytes to libsodium, which
    // takes no length for keys or signatures.
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return std::move(decoded.decoded);
}

const unsigned char *Bytes(QByteArrayView data)
{
    return reinterpret_cast<const unsigned char *>(data.data());
}

// The signature must hold 64 bytes and the key 32, because only the message's length is passed on.
bool SignatureValid(QByteArrayView signature, QByteArrayView message, const QByteArray &key)
{
    return crypto_sign_verify_detached(Bytes(signature), Bytes(message),
                                       static_cast<unsigned long long>(message.size()), Bytes(key)) == 0;
}

// The parts of a signature file: four lines, CR LF taken as a line break
// and empty lines at the end ignored.
struct TSignatureFile {
    QByteArray algorithm;
    QByteArray keyId;
    QByteArray signature;
    QByteArray trustedComment;
    QByteArray globalSignature;
};

std::optional<TSignatureFile> ParseSignatureFile(QByteArrayView content)
{
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < content.size();) {
        qsizetype end = content.indexOf('\n', start);
        // A last line without a line break runs to the end of the content.
        if (end < 0)
            end = content.size();
        QByteArrayView line = content.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line;
        start = end + 1;
    }
    // Empty lines elsewhere still count towards the four and make the file malformed.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    if (lines.size() != 4)
        return std::nullopt;
    if (!lines[0].startsWith(UntrustedPrefix) || !lines[2].startsWith(TrustedPrefix))
        return std::nullopt;
    // 2 algorithm bytes, 8 of key id and 64 of signature: 74 in all.
    const auto signatureLine = DecodeExactly(lines[1], 2 + KeyIdBytes + crypto_sign_BYTES);
    const auto globalSignature = DecodeExactly(lines[3], crypto_sign_BYTES);
    if (!signatureLine || !globalSignature)
        return std::nullopt;
    TSignatureFile file{signatureLine->first(2), signatureLine->sliced(2, KeyIdBytes),
                        signatureLine->sliced(2 + KeyIdBytes),
                        lines[2].sliced(TrustedPrefix.size()).toByteArray(), *globalSignature};
    if (file.algorithm != LegacyAlgorithm && file.algorithm != PrehashedAlgorithm)
        return std::nullopt;
    return file;
}

QByteArray Blake2b512(QByteArrayView message)
{
    // 64 bytes, the 512 bits of the digest; the null key below makes it an unkeyed hash.
    QByteArray digest(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(digest.data()), static_cast<size_t>(digest.size()),
                       Bytes(message), static_cast<unsigned long long>(message.size()), nullptr, 0);
    return digest;
}
} // namespace

std::optional<TMinisignPublicKey> ParseMinisignPublicKey(QStringView line)
{
    const auto bytes = DecodeExactly(line.trimmed().toLatin1(), 2 + KeyIdBytes + crypto_sign_PUBLICKEYBYTES);
    // The key carries "Ed" for both kinds of signature; "ED" appears only in signature files.
    if (!bytes || !bytes->startsWith(LegacyAlgorithm))
        return std::nullopt;
    return TMinisignPublicKey{bytes->sliced(2, KeyIdBytes), bytes->sliced(2 + KeyIdBytes)};
}

TMinisignVerification VerifyMinisign(const TMinisignPublicKey &publicKey, QByteArrayView message,
                                     QByteArrayView signatureFile)
{
    StartSodium();
    const auto file = ParseSignatureFile(signatureFile);
    if (!file)
        return {TSignatureCheck::Malformed, {}, {}};
    // Comparing ids first tells a different key apart from a changed message, which would
    // otherwise both end as BadSignature.
    if (file->keyId != publicKey.keyId)
        return {TSignatureCheck::WrongKey, {}, {}};
    // The default kind signs the message's BLAKE2b-512, the legacy kind the
    // message itself.
    const bool prehashed = file->algorithm == PrehashedAlgorithm;
    const QByteArray digest = prehashed ? Blake2b512(message) : QByteArray();
    if (!SignatureValid(file->signature, prehashed ? QByteArrayView(digest) : message, publicKey.key))
        return {TSignatureCheck::BadSignature, {}, {}};
    // The signed bytes are the 64 raw signature bytes followed directly by the comment without its
    // prefix, so a comment cannot be moved to another signature.
    if (!SignatureValid(file->globalSignature, file->signature + file->trustedComment, publicKey.key))
        return {TSignatureCheck::BadTrustedComment, {}, {}};
    const QString comment = QString::fromUtf8(file->trustedComment);
    return {TSignatureCheck::Verified, comment, TrustedTimestamp(comment)};
}

std::optional<qint64> TrustedTimestamp(QStringView trustedComment)
{
    // In "file timestamp:1700" the field is found at 5 and its digits run from 15 to 19. A match
    // that fails a check below only moves the search on, so a later field can still count.
    for (qsizetype at = trustedComment.indexOf(TimestampField); at >= 0;
         at = trustedComment.indexOf(TimestampField, at + 1)) {
        if (at > 0 && trustedComment[at - 1] != u' ' && trustedComment[at - 1] != u'\t')
            continue;
        const qsizetype start = at + TimestampField.size();
        qsizetype end = start;
        while (end < trustedComment.size() && trustedComment[end] >= u'0' && trustedComment[end] <= u'9')
            ++end;
        if (end < trustedComment.size() && trustedComment[end] != u' ' && trustedComment[end] != u'\t')
            continue;
        bool ok = false;
        const qint64 seconds = trustedComment.sliced(start, end - start).toLongLong(&ok);
        // Fails for no digits at all and for a number beyond 64 bits.
        if (ok)
            return seconds;
    }
    return std::nullopt;
}

} // namespace varnix
