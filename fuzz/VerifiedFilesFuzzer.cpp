#include "platform/Crc32.h"
#include "verified/VerifiedFilesFormat.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Reads an arbitrary memory of checked files. The input is the memory
// without its closing CRC-32, which is added here, so that the reading
// goes past that check; whatever reads must write back the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype done = 0; done < bytes.size(); done += 32768) {
        const auto count = static_cast<std::uint16_t>(std::min<qsizetype>(bytes.size() - done, 32768));
        crc = varnix::Crc32Update(crc, bytes.constData() + done, count);
    }
    crc = ~crc;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((crc >> shift) & 0xFF);
    const auto content = varnix::DecodeVerifiedFiles(bytes);
    if (!content)
        return 0;
    const auto again = varnix::DecodeVerifiedFiles(varnix::EncodeVerifiedFiles(*content));
    if (!again || again->programFolder != content->programFolder || again->files != content->files)
        std::abort();
    return 0;
}
