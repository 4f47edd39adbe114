#pragma once
#include "platform/FileIdentity.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace varnix {

// What the updater knows of one local file's content: the hashes it
// computed, the identity of the file they describe, and when they were taken.
struct TVerifiedFile {
    TFileIdentity identity;
    // The moment from which the file is watched: a change after it gives the
    // file another identity, or leaves the entry racy. Taken before the file
    // was opened to be read; for a file just downloaded, once it was in
    // place, before its identity was read.
    qint64 hashedAtNs = 0;
    std::uint32_t crc32 = 0;
    std::optional<QByteArray> sha256; // the 32 bytes, when one was computed

    friend bool operator==(const TVerifiedFile &, const TVerifiedFile &) = default;
};

// How far a time stamped on a file may lag behind the moment of the change,
// on systems that stamp from a clock tick, with room to spare: two ticks of
// this system's clock (Linux 1 to 10 ms a tick), 20 ms at most and when the
// system does not say (Windows 15.6 ms a tick).
qint64 ClockTickStepNs();

// The coarsest step in which the file's system may have stamped its times:
// whole seconds (two on some systems) when neither time has a fraction,
// otherwise a clock tick.
qint64 TimestampStepNs(const TFileIdentity &identity);

// Whether the file may have been changed after its hash was taken without
// its identity showing it: a write in the same clock tick as an earlier one
// leaves the times as they were. That holds while a time of the file is not
// clearly older, by a whole step, than the moment of the hash.
bool IsRacy(const TVerifiedFile &entry);

// Whether a remembered hash still describes the file now standing there:
// only when its identity is exactly the remembered one and the entry is not
// racy.
bool MayReuse(const TVerifiedFile &entry, const TFileIdentity &current);

} // namespace varnix
