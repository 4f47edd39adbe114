#include "VerifiedFile.h"

#include <algorithm>

namespace varnix {

namespace {
constexpr qint64 Second = 1'000'000'000;
// FAT stamps modification times in steps of two seconds.
constexpr qint64 WholeSecondsStep = 2 * Second;
constexpr qint64 MaxTickStep = 20'000'000;
} // namespace

qint64 TimestampStepNs(const TFileIdentity &identity)
{
    const bool wholeSeconds = identity.modifiedNs % Second == 0 && identity.changedNs % Second == 0;
    return wholeSeconds ? WholeSecondsStep : ClockTickStepNs();
}

qint64 ClockTickStepNs()
{
    // A wait of one step follows every download: a step sized for the
    // coarsest tick of any system would make it 20 ms everywhere.
    static const qint64 step =
        std::clamp<qint64>(2 * FileClockTickNs().value_or(MaxTickStep), 2'000'000, MaxTickStep);
    return step;
}

bool IsRacy(const TVerifiedFile &entry)
{
    // A modification time set ahead by a program makes the entry racy until
    // that time has passed: the file is read every time meanwhile.
    const qint64 newest = std::max(entry.identity.modifiedNs, entry.identity.changedNs);
    return newest >= entry.hashedAtNs - TimestampStepNs(entry.identity);
}

bool MayReuse(const TVerifiedFile &entry, const TFileIdentity &current)
{
    return entry.identity == current && !IsRacy(entry);
}

} // namespace varnix
