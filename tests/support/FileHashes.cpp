#include "support/FileHashes.h"

#include "manifest/Utils.h"

#include <QCryptographicHash>
#include <array>

namespace varnix::test {

std::uint32_t Crc32(const QByteArray &bytes)
{
    // One step of the register takes at most 65535 bytes.
    constexpr qsizetype Step = 32768;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype at = 0; at < bytes.size(); at += Step)
        crc = Crc32Update(crc, bytes.constData() + at,
                          static_cast<std::uint16_t>(qMin(Step, bytes.size() - at)));
    return ~crc;
}

QByteArray WithCrc32Of(QByteArray forged, const QByteArray &real)
{
    // One table step from a zero register gives the table entry; the entries'
    // top bytes are all different, so each step can be undone.
    std::array<std::uint32_t, 256> table{};
    std::array<std::uint8_t, 256> indexOfTopByte{};
    for (unsigned index = 0; index < 256; ++index) {
        const auto byte = static_cast<unsigned char>(index);
        table[index] = Crc32Update(0, &byte, 1);
        indexOfTopByte[table[index] >> 24] = static_cast<std::uint8_t>(index);
    }
    std::array<std::uint8_t, 4> indices{};
    std::uint32_t wanted = ~Crc32(real);
    for (int step = 3; step >= 0; --step) {
        indices[step] = indexOfTopByte[wanted >> 24];
        wanted = (wanted ^ table[indices[step]]) << 8;
    }
    std::uint32_t crc = ~Crc32(forged);
    for (const std::uint8_t index : indices) {
        forged.append(static_cast<char>((crc ^ index) & 0xFFu));
        crc = (crc >> 8) ^ table[index];
    }
    return forged;
}

QString Sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace varnix::test
