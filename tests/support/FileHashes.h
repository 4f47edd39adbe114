#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace varnix::test {

// The standard CRC-32 of the bytes.
std::uint32_t Crc32(const QByteArray &bytes);

// `forged` with four bytes appended that give it the CRC-32 of `real`: what
// an attacker needs to pass a check by CRC-32 alone.
QByteArray WithCrc32Of(QByteArray forged, const QByteArray &real);

// The SHA-256 of the bytes in lower-case hex, as manifests write it.
QString Sha256Of(const QByteArray &bytes);

} // namespace varnix::test
