#pragma once
#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>

#include <array>
#include <compare>
#include <optional>

namespace varnix {

// A chunk's name and its check: the SHA-256 of its plain bytes. SHA-256
// rather than BLAKE2b-256: on 8 KiB pieces the crypto library hashed 1.45
// GB/s with SHA-256 (in hardware here) and 1.08 GB/s with BLAKE2b.
struct TChunkHash {
    static constexpr int Size = 32;
    std::array<unsigned char, Size> bytes{};

    static TChunkHash Of(QByteArrayView plain);
    // From 64 lower-case hex digits; none for any other text.
    static std::optional<TChunkHash> FromHex(QStringView hex);
    QString Hex() const;

    auto operator<=>(const TChunkHash &) const = default;
    friend size_t qHash(const TChunkHash &hash, size_t seed = 0) noexcept
    {
        return qHashBits(hash.bytes.data(), hash.bytes.size(), seed);
    }
};

} // namespace varnix
