#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>

namespace varnix {

struct HttpRequest {
    // "host" or "host:port" (port 80 when none is given), optionally after
    // "http://"; "https://host[:port]" for TLS with the certificate checked
    // (port 443 when none is given).
    QString host;
    QString path; // request path, sent as it is (spaces are escaped as %20)
    QByteArray agent;
    // When set, the transfer ends soon after it turns true, also while no
    // byte arrives.
    const std::atomic<bool> *stop = nullptr;
};

// Receives the final response of a GET (redirects are followed before it).
class HttpReceiver {
public:
    virtual ~HttpReceiver() = default;
    // The headers of the final response are complete. contentLength is -1
    // when the header is missing or is not a decimal number. Returning false
    // stops the transfer.
    virtual bool OnHeaders(int status, qint64 contentLength, bool lengthHeaderPresent) = 0;
    // One piece of the body. Returning false stops the transfer.
    virtual bool OnData(const char *data, qsizetype size) = 0;
};

struct HttpOutcome {
    // 0 when the transfer ended by itself or because the receiver stopped
    // it; otherwise the transport failure as an internet error number.
    int systemError = 0;
    // Ended because `stop` was set.
    bool stopped = false;
};

// One blocking HTTP GET on the calling thread. It waits for a free
// connection of the host's limit first.
HttpOutcome HttpGet(const HttpRequest &request, HttpReceiver &receiver);

// Process-wide time-outs: the connect time-out, and the longest time
// without a received byte. 30 s each unless changed (tests shorten them).
void SetTransferTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive);

// The largest number of redirects followed before a transfer fails.
inline constexpr long MaxRedirects = 5;

} // namespace varnix
