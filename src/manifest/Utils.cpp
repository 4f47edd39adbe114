/*
 * Turns a CRC-32 into the text that manifests hold and checks such text against a CRC-32. HashText
 * and IsHashTextOf both go through HashDigits, so the written form and the compared form cannot
 * drift apart.
 */
#include "Utils.h"

#include <array>
#include <charconv>
#include <cstring>

namespace varnix {

QString FileHashText(const QString &path, const TChunkCallback &afterChunk)
{
    return HashText(FileCrc32(path, afterChunk));
}

namespace {
// The longest hash text is "-2147483648".
using THashDigits = std::array<char, 11>;

// The returned view points into `digits`, so it is valid only as long as the caller's array.
QLatin1StringView HashDigits(std::uint32_t crc, THashDigits &digits)
{
    // The cast makes values from 0x80000000 up negative: 0xFFFFFFFF becomes "-1".
    const auto written =
        std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<std::int32_t>(crc));
    return QLatin1StringView(digits.data(), written.ptr);
}
} // namespace

QString HashText(std::uint32_t crc)
{
    THashDigits digits;
    return HashDigits(crc, digits);
}

bool IsHashTextOf(QUtf8StringView text, std::uint32_t crc)
{
    THashDigits digits;
    const QLatin1StringView hash = HashDigits(crc, digits);
    return text.size() == hash.size() && std::memcmp(text.data(), hash.data(), hash.size()) == 0;
}

} // namespace varnix
