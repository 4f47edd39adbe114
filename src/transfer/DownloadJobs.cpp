/*
 * Keeps a batch's download queue free of two jobs for one destination and builds the texts that
 * show its progress. The job list and its set of destination keys change together, so a duplicate
 * is found without scanning the jobs. The text functions keep no state: the file progress text
 * builds on the size format, which does its rounding in integers.
 */
#include "DownloadJobs.h"

#include "language/UiLanguages.h"
#include "platform/FileNameCase.h"

#include <QFileInfo>

#include <utility>

namespace varnix {

namespace {
constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * 1024;

// n / unit rounded half away from zero to `decimals` places, written
// without trailing zeros: the float patterns "0" and "0.##".
QString FormatUnits(qint64 n, qint64 unit, int decimals, const QLocale &locale)
{
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    qint64 whole = n / unit;
    // Adding half a unit before dividing rounds the remainder. It can round up to a full unit,
    // carried below: 1536 bytes in whole KB give 1 and a fraction of 1, so 2.
    qint64 fraction = ((n % unit) * scale + unit / 2) / unit;
    if (fraction == scale) {
        ++whole;
        fraction = 0;
    }
    QString text = QString::number(whole);
    if (fraction == 0)
        return text;
    // Padding keeps the leading zero: a fraction of 5 at two decimals is "05", not "5". The
    // fraction is not 0 here, so the loop below stops at a digit.
    QString digits = QString::number(fraction).rightJustified(decimals, u'0');
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return text + locale.decimalPoint() + digits;
}
} // namespace

void TDownloadJobList::Add(TDownloadJob job)
{
    const QString destination = FileNameKey(job.destination, FNamesIgnoreCase);
    // The first job for a destination wins, and a refused one occupies it just the same.
    if (FDestinations.contains(destination))
        return;
    FDestinations.insert(destination);
    FJobs.push_back(std::move(job));
}

void TDownloadJobList::Refuse(TDownloadJob job, const QString &reason)
{
    job.refusal = reason;
    Add(std::move(job));
}

void TDownloadJobList::clear()
{
    // Both go together: a key left behind would make Add drop a new job for that destination.
    FJobs.clear();
    FDestinations.clear();
}

QString JobFileName(const QString &destination) { return QFileInfo(destination).fileName(); }

QString FormatSize(qint64 n, const QLocale &locale)
{
    if (n < 0)
        return QStringLiteral("?");
    // The unit is chosen before rounding, so one byte below 1 MiB reads "1024 KB".
    if (n < MiB)
        return FormatUnits(n, KiB, 0, locale) + QStringLiteral(" KB");
    return FormatUnits(n, MiB, 2, locale) + QStringLiteral(" MB");
}

QString FileProgressText(qint64 received, qint64 expected, int retry, int retries)
{
    if (retry > 0)
        return Localize(QStringLiteral("Retrying (%1 of %2)...")).arg(retry).arg(retries);
    if (received == 0 && expected < 0)
        return Localize(QStringLiteral("Waiting for data..."));
    // With bytes received but no announced size, the second part is "?".
    return FormatSize(received) + QStringLiteral(" / ") + FormatSize(expected);
}

std::optional<QString> TFileProgressTexts::Value(const QString &name) const
{
    const auto found = FTexts.constFind(name.toCaseFolded());
    return found == FTexts.cend() ? std::nullopt : std::optional<QString>(*found);
}

QString BatchStatusText(int finished, int total, int atOnce)
{
    QString text = Localize(QStringLiteral("Downloading: %d / %d files (up to %d at once)"));
    qsizetype from = 0;
    for (const int number : {finished, total, atOnce}) {
        const qsizetype at = text.indexOf(QStringLiteral("%d"), from);
        if (at < 0)
            break;
        const QString digits = QString::number(number);
        text.replace(at, 2, digits);
        // Searching on after the inserted digits fills the placeholders in order; a text with
        // fewer of them leaves out the last numbers.
        from = at + digits.size();
    }
    return text;
}

} // namespace varnix
