#pragma once
#include <cstdio>

namespace varnix {

// Whether the stream writes to a terminal rather than to a pipe or a file.
bool IsTerminal(std::FILE *stream);

} // namespace varnix
