/*
 * Feeds each piece of a body to an optional SHA-256 and to a running CRC-32, then compares both
 * with the expected values at the end.
 */
#include "BodyVerification.h"

#include "platform/Crc32.h"
#include "platform/Sha256.h"
#include "platform/SharedFileReader.h"

#include <algorithm>
#include <array>

namespace varnix {

namespace {
// The most bytes one step of the CRC-32 register takes.
constexpr qsizetype Crc32Step = 32768;
} // namespace

// The hash is made from the member, since the parameter has been moved from by then; this needs
// FExpected declared before FHash.
TBodyVerification::TBodyVerification(std::optional<QString> expectedSha256,
                                     std::optional<std::uint32_t> expectedCrc32)
    : FExpected(std::move(expectedSha256)), FHash(FExpected ? std::make_unique<TSha256>() : nullptr),
      FExpectedCrc32(expectedCrc32)
{
}

// Defined here because TSha256 is only declared in the header.
TBodyVerification::~TBodyVerification() = default;

void TBodyVerification::Add(QByteArrayView bytes)
{
    if (FHash)
        FHash->Add(bytes);
    for (qsizetype at = 0; at < bytes.size(); at += Crc32Step) {
        // The CRC routine takes a 16-bit count, so pieces are split: 70000 bytes go as 32768,
        // 32768 and 4464.
        const qsizetype count = std::min(Crc32Step, bytes.size() - at);
        FCrc32 = Crc32Update(FCrc32, bytes.data() + at, static_cast<std::uint16_t>(count));
    }
}

void TBodyVerification::AddRest(TSharedFileReader &file)
{
    std::array<char, Crc32Step> buffer;
    while (const qint64 read = file.Read(buffer.data(), Crc32Step))
        Add(QByteArrayView(buffer.data(), static_cast<qsizetype>(read)));
}

bool TBodyVerification::Matches()
{
    // The register is inverted to give the CRC-32; with no bytes added, ~0xFFFFFFFF is 0.
    return (!FHash || FHash->HexDigest() == *FExpected) && (!FExpectedCrc32 || ~FCrc32 == *FExpectedCrc32);
}

} // namespace varnix
