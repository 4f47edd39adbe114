#pragma once
#include "transfer/ByteSources.h"
#include <QElapsedTimer>
#include <QString>
#include <optional>

namespace varnix {

// What is known of a running batch.
struct TBatchCounts {
    int files = 0;
    int ended = 0;
    qint64 endedBytes = 0; // received by the ended transfers
    qint64 received = 0;   // by the ended and the running ones
    qint64 awaited = -1;   // still awaited by the running ones; -1: a size is unknown
};

// The seconds left at the rate so far. Files not yet started are taken to
// be as large as those seen; none while no size or no rate is known.
std::optional<qint64> SecondsLeft(const TBatchCounts &counts, qint64 elapsedMs);

// "12/30 files, 1.25 MB, 6.3 MB/s, 0:04 left".
QString ProgressText(const TBatchCounts &counts, qint64 elapsedMs);

// "120 KB fetched, 63.5 MB reused" once anything was reused from files on
// this machine; empty while all came whole, as it always did.
QString SourcesText(const TByteSources &sources);

// The progress of one batch: its counts, its clock, and when the next line
// is due.
class TBatchMeter {
public:
    void Start(int files);
    void FileEnded(qint64 bytes);
    void Bytes(qint64 received, qint64 awaited);
    // Whether `intervalMs` have passed since the last line; the first is
    // due after one interval, so a short batch shows none.
    bool Due(qint64 intervalMs);
    QString Text() const { return ProgressText(FCounts, FClock.elapsed()); }

private:
    TBatchCounts FCounts;
    QElapsedTimer FClock;
    qint64 FLastLineMs = 0;
};

} // namespace varnix
