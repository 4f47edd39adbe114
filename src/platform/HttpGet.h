#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace varnix {

// How long a transfer waits for its connection, and at most without a
// received byte; a transfer that receives less than MinimumRate bytes a
// second over a whole `receive` time (3 s at the least) fails as it does.
// Each transfer carries its own.
struct THttpTimeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds receive{30000};
};

struct THttpRequest {
    // "host" or "host:port" (port 80 when none is given), optionally after
    // "http://"; "https://host[:port]" for TLS with the certificate checked
    // (port 443 when none is given).
    QString host;
    // The request path: it must start with "/" (else the transfer fails as
    // an invalid address), and only ever names a path and a query on
    // `host`; characters a path cannot hold are percent-encoded.
    QString path;
    QByteArray agent;
    // When set, the transfer ends soon after it turns true, also while no
    // byte arrives.
    const std::atomic<bool> *stop = nullptr;
    THttpTimeouts timeouts = {};
    QByteArrayList headers = {}; // further header lines, e.g. "Range: bytes=10-"
};

// The head of the final response.
struct THttpResponseHead {
    int status = 0;
    // -1 when the header is missing or is not a decimal number.
    qint64 contentLength = -1;
    bool lengthPresent = false;
    std::vector<std::pair<QByteArray, QByteArray>> headers = {}; // names in lower case, values trimmed

    // The value of the first header of that name (lower case); empty when none.
    QByteArray Header(const QByteArray &name) const;
};

// Receives the final response of a GET (redirects are followed before it).
class THttpReceiver {
public:
    virtual ~THttpReceiver() = default;
    // The head of the final response is complete. Returning false stops
    // the transfer.
    virtual bool OnHeaders(const THttpResponseHead &head) = 0;
    // One piece of the body. Returning false stops the transfer.
    virtual bool OnData(const char *data, qsizetype size) = 0;
};

struct THttpOutcome {
    // 0 when the transfer ended by itself or because the receiver stopped
    // it; otherwise the transport failure as an internet error number.
    int systemError = 0;
    // Ended because `stop` was set.
    bool stopped = false;
    // The proxy a transport failure met before any answer came through it,
    // without credentials; empty when no proxy applied.
    QString proxy = {};
    // The setting the transfer library refused, which the transfer cannot
    // do without (its protocols, the certificate check); empty when none.
    QString refusedSetting = {};
    // The system's or the TLS library's own words for a transport failure
    // ("Connection refused", "SSL certificate problem: ..."); empty when
    // there are none.
    QString reason = {};
};

// The fewest bytes a second that keep a transfer from failing as stalled.
inline constexpr qint64 MinimumRate = 1024;

// The transfer library's process-wide set-up (its TLS configuration among
// it). The first transfer does it anyway; a caller that knows a transfer
// will follow can do it earlier, on any thread, off that transfer's path.
void PrepareHttpTransfers();

// Starts an HTTP GET on the transfer loop (TransferLoop.h), through the
// proxy the environment names for it (see ProxyFor), once a connection of
// the host's limit is free. Call it on the loop's thread; the receiver's
// calls and `done` come on that thread, and the receiver must live until
// `done` has been called.
void StartHttpGet(const THttpRequest &request, THttpReceiver &receiver,
                  std::function<void(const THttpOutcome &)> done);

// The largest number of redirects followed before a transfer fails.
inline constexpr long MaxRedirects = 5;

} // namespace varnix
