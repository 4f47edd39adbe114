#pragma once
#include <QByteArray>
#include <QDateTime>
#include <chrono>
#include <optional>

namespace varnix {

// Whether a server's status says to come back soon: 408, 429, 500, 502,
// 503 and 504.
bool IsTransientStatus(int status);

// Whether a transport failure may pass: a connection refused (also by a
// proxy), reset or cut off, or a time-out.
bool IsTransientError(int internetError);

// The longest Retry-After obeyed; a longer one is not waited for.
inline constexpr std::chrono::seconds LongestRetryAfter{60};

// The wait a Retry-After value asks for, in seconds or as an HTTP date
// seen from `now`; none when it reads as neither or asks for more than
// LongestRetryAfter.
std::optional<std::chrono::milliseconds> RetryAfterWait(const QByteArray &value, const QDateTime &now);

// The pause before retry number `retry` (from 1): `first`, doubled for each
// retry before it and lengthened by up to a quarter at random, so that
// clients cut off together do not all come back together; the server's
// Retry-After wait instead where it gave one.
std::chrono::milliseconds RetryPause(int retry, std::chrono::milliseconds first,
                                     std::optional<std::chrono::milliseconds> retryAfter);

} // namespace varnix
