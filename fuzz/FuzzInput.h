#pragma once
#include "transfer/ServerText.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// Fuzz input as the program sees a server document: decoded text.
inline QString FuzzText(const uint8_t *data, size_t size)
{
    return varnix::DecodeServerText(
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
}
