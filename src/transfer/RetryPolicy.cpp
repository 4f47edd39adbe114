/*
 * Sorts failures into those worth a retry and the rest, and works out the wait before one: a
 * server's wait is taken as given, otherwise the pause grows with the retry number.
 */
#include "RetryPolicy.h"

#include "platform/SystemErrors.h"

#include <QRandomGenerator>

namespace varnix {

bool IsTransientStatus(int status)
{
    switch (status) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504: return true;
    default: return false;
    }
}

bool IsTransientError(int internetError)
{
    switch (internetError) {
    case InternetError::Timeout:
    case InternetError::CannotConnect:
    case InternetError::ConnectionAborted:
    case InternetError::ProxyUnreachable: return true;
    default: return false;
    }
}

std::optional<std::chrono::milliseconds> RetryAfterWait(const QByteArray &value, const QDateTime &now)
{
    bool isNumber = false;
    qint64 seconds = value.trimmed().toLongLong(&isNumber);
    if (!isNumber) {
        // The HTTP date, always in GMT.
        QDateTime at = QDateTime::fromString(QString::fromLatin1(value.trimmed()),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        // The quoted GMT is matched only as text, so the time was read as local; this relabels it
        // as UTC without shifting the clock reading.
        at.setTimeSpec(Qt::UTC);
        if (!at.isValid())
            return std::nullopt;
        seconds = qMax<qint64>(0, now.secsTo(at));
    }
    // A past date is 0 by now, but a negative number is refused.
    if (seconds < 0 || seconds > LongestRetryAfter.count())
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

std::chrono::milliseconds RetryPause(int retry, std::chrono::milliseconds first,
                                     std::optional<std::chrono::milliseconds> retryAfter)
{
    if (retryAfter)
        return *retryAfter;
    // With `first` at 1000 ms, retry 3 gives 4000 to 5000 ms; retry 17 is the last to double.
    const qint64 base = first.count() << qMin(retry - 1, 16);
    return std::chrono::milliseconds(base +
                                     static_cast<qint64>(QRandomGenerator::global()->bounded(base / 4 + 1)));
}

} // namespace varnix
