#include "transfer/ServerText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = varnix::DecodeServerText(bytes);
    // Every byte becomes at most one UTF-16 unit in either code page.
    if (text.size() > bytes.size())
        __builtin_trap();
    return 0;
}
