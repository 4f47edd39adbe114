#pragma once
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace varnix {

class TSha256;
class TSharedFileReader;

// What a download fails with when its bytes are not the ones its manifest
// entry names; the batch puts the file name in front.
inline const QString FailedVerificationText = QStringLiteral("failed verification");

// Checks a body against the SHA-256 and the CRC-32 its manifest entry
// names, each when given. It is fed, in order, every byte that goes into
// the part file: a part resumed from an earlier run gives its bytes on disk
// first (AddRest), then each piece is added as it is written. With nothing
// expected every body matches. It hashes on the transfer loop as the bytes
// arrive, so that the file is never read again: its CRC-32 is taken also
// when none is expected, for the memory of checked files.
class TBodyVerification {
public:
    explicit TBodyVerification(std::optional<QString> expectedSha256,
                               std::optional<std::uint32_t> expectedCrc32 = std::nullopt);
    ~TBodyVerification();
    TBodyVerification(const TBodyVerification &) = delete;
    TBodyVerification &operator=(const TBodyVerification &) = delete;

    void Add(QByteArrayView bytes);
    // Adds what is left to read of an open file, before any Add; a failed
    // read raises TError.
    void AddRest(TSharedFileReader &file);
    // Whether the bytes added are the expected ones; asked once, at the end.
    bool Matches();
    // The CRC-32 of the bytes added.
    std::uint32_t Crc32() const { return ~FCrc32; }

private:
    const std::optional<QString> FExpected;
    const std::unique_ptr<TSha256> FHash;
    const std::optional<std::uint32_t> FExpectedCrc32;
    std::uint32_t FCrc32 = 0xFFFFFFFFu; // the running register
};

} // namespace varnix
