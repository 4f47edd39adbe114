#pragma once
#include <QtGlobal>

namespace varnix {

// Where the bytes of downloaded files came from: fetched from the server, as
// they travel (a chunk index and compressed chunks, or the whole file), or
// reused from files already on this machine.
struct TByteSources {
    qint64 fetched = 0;
    qint64 reused = 0;

    TByteSources &operator+=(const TByteSources &other)
    {
        fetched += other.fetched;
        reused += other.reused;
        return *this;
    }
};

} // namespace varnix
