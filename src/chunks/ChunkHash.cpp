/*
 * Hashes plain bytes and converts the digest to hex text and back. Text is checked before it is
 * decoded, so the raw bytes exactly fill the 32-byte array they are copied into.
 */
#include "ChunkHash.h"

#include "platform/Sha256.h"

#include <QByteArray>

namespace varnix {

TChunkHash TChunkHash::Of(QByteArrayView plain) { return {Sha256Digest(plain)}; }

std::optional<TChunkHash> TChunkHash::FromHex(QStringView hex)
{
    if (!IsSha256Text(hex))
        return std::nullopt;
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    TChunkHash hash;
    std::copy(raw.begin(), raw.end(), hash.bytes.begin());
    return hash;
}

QString TChunkHash::Hex() const
{
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()), Size).toHex());
}

} // namespace varnix
