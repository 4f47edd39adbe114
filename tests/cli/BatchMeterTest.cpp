/*
 * Checks the one-line progress text of a batch of downloads against counts and elapsed times
 * written out by hand.
 */
#include "cli/BatchMeter.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>

using namespace varnix;

namespace {
constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
} // namespace

TEST(BatchMeter, TimeLeftTakesFilesNotYetStartedToBeAsLargeAsThoseSeen)
{
    struct Case {
        const char *name;
        TBatchCounts counts;
        qint64 elapsedMs;
        QString text;
    };
    // The last count acts as the bytes that running files still need, with -1 for unknown: 512 MiB
    // at 256 MB/s leave 0:02, and 4000 MiB at 1 MB/s leave 4000 s, which is 1:06:40. The 570
    // waiting files take 570 / 100 = 5.7 s, shown as 0:06.
    const Case cases[] = {
        {"a size not yet announced",
         {3, 0, 0, 100 * KiB, -1},
         1000,
         QStringLiteral("0/3 files, 100 KB, 100 KB/s, ? left")},
        {"one large file half done",
         {1, 0, 0, 512 * MiB, 512 * MiB},
         2000,
         QStringLiteral("0/1 files, 512 MB, 256 MB/s, 0:02 left")},
        // 570 files of 16 KiB wait beyond the 30 that run, at 100 files a second.
        {"many small files",
         {1000, 400, 400 * 16 * KiB, 430 * 16 * KiB, 0},
         4300,
         QStringLiteral("400/1000 files, 6.72 MB, 1.56 MB/s, 0:06 left")},
        {"more than an hour",
         {1, 0, 0, MiB, 4000 * MiB},
         1000,
         QStringLiteral("0/1 files, 1 MB, 1 MB/s, 1:06:40 left")},
        {"nothing received yet", {2, 0, 0, 0, 0}, 0, QStringLiteral("0/2 files, 0 KB, ? left")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProgressText(c.counts, c.elapsedMs), c.text);
    }
}
