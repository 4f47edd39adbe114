/*
 * Checks a file against a detached Ed25519 signature with libsodium. The key and signature are
 * decoded and measured before the file is read, and each failure on the way gives the same false
 * as a signature that does not match.
 */
#include "BuildSignature.h"

#include <QByteArray>
#include <QFile>
#include <optional>
#include <sodium.h>

namespace varnix {

namespace {
// The exact size matters because libsodium takes bare pointers and would read past the end of a
// shorter buffer.
std::optional<QByteArray> StrictBase64(const QString &text, qsizetype size)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

const unsigned char *Bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}
} // namespace

bool FileSignatureValid(const QString &path, const QString &signatureBase64, const QString &publicKeyBase64)
{
    // A repeated call gives 1, which is fine; only a negative result means the library cannot be
    // used.
    if (sodium_init() < 0)
        return false;
    const auto signature = StrictBase64(signatureBase64, crypto_sign_BYTES);
    const auto key = StrictBase64(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    if (!signature || !key)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A build is a few megabytes; the signature covers the whole file at once.
    const QByteArray content = file.readAll();
    // readAll reports a read error only by returning less, so the sizes are compared.
    if (content.size() != file.size())
        return false;
    return crypto_sign_verify_detached(Bytes(*signature), Bytes(content),
                                       static_cast<unsigned long long>(content.size()), Bytes(*key)) == 0;
}

} // namespace varnix
