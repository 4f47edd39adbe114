#pragma once
#include "platform/SharedFileReader.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace varnix {

// Advances a running CRC-32 register over `count` bytes. No preset and no
// final complement: the caller starts at 0xFFFFFFFF and inverts the end
// result. Callers pass counts of 1 to 32768; a count of 0 changes nothing.
std::uint32_t Crc32Update(std::uint32_t crc, const void *buffer, std::uint16_t count);

// Runs after each chunk of a file is hashed, so that the window can process
// its messages while a long file is read.
using TChunkCallback = std::function<void()>;

// The standard CRC-32 of what is left to read of an open file.
std::uint32_t Crc32Of(TSharedFileReader &file, const TChunkCallback &afterChunk = {});

// The standard CRC-32 of the whole file, or 0 when no regular file exists at
// `path` (a folder counts as missing). An existing file that cannot be read
// raises TError naming the file and the system's reason.
std::uint32_t FileCrc32(const QString &path, const TChunkCallback &afterChunk = {});

} // namespace varnix
