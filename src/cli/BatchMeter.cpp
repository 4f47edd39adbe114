/*
 * Counts the files and bytes of a running batch and turns them into progress text with a rate and
 * an estimate of the time left. Start has to come first: it resets the counts and starts the clock
 * that Due and Text read. FileEnded then adds one ended file, while Bytes replaces the running
 * totals.
 */
#include "cli/BatchMeter.h"

#include "transfer/DownloadJobs.h"
#include "transfer/ParallelDownloads.h"

#include <QLocale>
#include <algorithm>

namespace varnix {

namespace {
// "0:04", "12:30", "1:02:03".
QString DurationText(qint64 seconds)
{
    const auto twoDigits = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return QString::number(seconds / 60) + u':' + twoDigits(seconds % 60);
    return QString::number(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' +
           twoDigits(seconds % 60);
}

QString SizeText(qint64 bytes) { return FormatSize(bytes, QLocale::c()); }
} // namespace

std::optional<qint64> SecondsLeft(const TBatchCounts &counts, qint64 elapsedMs)
{
    // Nothing received would make the rate zero, and the estimate divides by it.
    if (counts.awaited < 0 || counts.received <= 0 || elapsedMs <= 0)
        return std::nullopt;
    // The batch keeps every slot busy while jobs wait.
    const int left = counts.files - counts.ended;
    const int running = std::min(left, DownloadConnectionLimit);
    const int waiting = left - running;
    qint64 waitingBytes = 0;
    if (waiting > 0) {
        const qint64 runningBytes = counts.received - counts.endedBytes + counts.awaited;
        const int seen = counts.ended + running;
        // Waiting files are given the mean size of the ended and running ones: with 2 files ended
        // at 200 bytes, 4 running, 500 received, 100 awaited and 4 waiting, (200 + 400) / 6 * 4
        // adds 400 bytes.
        waitingBytes = (counts.endedBytes + runningBytes) / seen * waiting;
    }
    const double rate = static_cast<double>(counts.received) * 1000.0 / static_cast<double>(elapsedMs);
    return static_cast<qint64>(static_cast<double>(counts.awaited + waitingBytes) / rate + 0.5);
}

QString ProgressText(const TBatchCounts &counts, qint64 elapsedMs)
{
    QString text =
        QStringLiteral("%1/%2 files, %3").arg(counts.ended).arg(counts.files).arg(SizeText(counts.received));
    if (elapsedMs > 0)
        text += QStringLiteral(", %1/s").arg(SizeText(counts.received * 1000 / elapsedMs));
    const auto seconds = SecondsLeft(counts, elapsedMs);
    return text + QStringLiteral(", %1 left").arg(seconds ? DurationText(*seconds) : QStringLiteral("?"));
}

QString SourcesText(const TByteSources &sources)
{
    if (sources.reused <= 0)
        return {};
    return QStringLiteral("%1 fetched, %2 reused").arg(SizeText(sources.fetched), SizeText(sources.reused));
}

void TBatchMeter::Start(int files)
{
    // The other counts return to their defaults; with awaited at -1 the time left shows as "?"
    // until Bytes brings a known size.
    FCounts = {files};
    FClock.start();
    FLastLineMs = 0;
}

void TBatchMeter::FileEnded(qint64 bytes)
{
    ++FCounts.ended;
    FCounts.endedBytes += bytes;
}

void TBatchMeter::Bytes(qint64 received, qint64 awaited)
{
    FCounts.received = received;
    FCounts.awaited = awaited;
}

bool TBatchMeter::Due(qint64 intervalMs)
{
    const qint64 now = FClock.elapsed();
    if (now - FLastLineMs < intervalMs)
        return false;
    // Counted from now, not from when the line was due, so a late call brings no burst of lines.
    FLastLineMs = now;
    return true;
}

} // namespace varnix
