#pragma once
#include "platform/Crc32.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace varnix {

// The file's hash text: its CRC-32 as a signed 32-bit decimal number, the
// form every manifest uses; "0" for a missing or empty file.
QString FileHashText(const QString &path, const TChunkCallback &afterChunk = {});

// A CRC-32 written as a hash text.
QString HashText(std::uint32_t crc);

// Whether `text` is exactly the hash text of `crc`; compares without
// building the text, once per file of a check.
bool IsHashTextOf(QUtf8StringView text, std::uint32_t crc);

} // namespace varnix
