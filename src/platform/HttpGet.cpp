#include "HttpGet.h"

#include "BuildSettings.h"
#include "ConnectionLimit.h"
#include "CurlLibrary.h"
#include "ProxyChoice.h"
#include "SystemErrors.h"

#include <QUrl>

#include <system_error>

#include <atomic>
#include <mutex>
#include <vector>

namespace varnix {

void PrepareHttpTransfers() { Curl(); }

namespace {
using Clock = std::chrono::steady_clock;

// A finished transfer's handle keeps its connection open and waits here for
// the next transfer, on whichever thread: a batch of many small files then
// opens about one connection per slot instead of one per file. A handle
// serves one transfer at a time; handles never share a connection.
class IdleHandles {
public:
    IdleHandles() = default;
    ~IdleHandles()
    {
        for (CURL *handle : FIdle)
            Curl()->easyCleanup(handle);
    }
    IdleHandles(const IdleHandles &) = delete;
    IdleHandles &operator=(const IdleHandles &) = delete;

    CURL *Take(const TCurlLibrary &library)
    {
        std::lock_guard guard(FLock);
        if (FIdle.empty())
            return library.easyInit();
        CURL *handle = FIdle.back();
        FIdle.pop_back();
        library.easyReset(handle); // options only; open connections stay
        return handle;
    }

    void Give(CURL *handle)
    {
        std::lock_guard guard(FLock);
        if (FIdle.size() < MaxIdle) {
            FIdle.push_back(handle);
            return;
        }
        Curl()->easyCleanup(handle);
    }

private:
    static constexpr std::size_t MaxIdle = 30;
    std::mutex FLock;
    std::vector<CURL *> FIdle;
};

IdleHandles &Handles()
{
    static IdleHandles handles;
    return handles;
}

// Content-Length as the text of a decimal 64-bit number, else -1.
qint64 ParseLength(const QByteArray &value)
{
    bool ok = false;
    const qint64 length = value.trimmed().toLongLong(&ok, 10);
    return ok && length >= 0 ? length : -1;
}

struct Transfer {
    CURL *curl = nullptr;
    HttpReceiver &receiver;
    const std::atomic<bool> *stop = nullptr;
    std::chrono::milliseconds receiveTimeout;
    bool stopped = false;
    bool receiverStopped = false;
    bool timedOut = false;
    // The head of the response being received.
    HttpResponseHead head = {};
    bool locationPresent = false;
    bool headersDelivered = false;
    bool statusLineSeen = false;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastReceived = 0;

    void StartResponse()
    {
        statusLineSeen = true;
        head = {};
        locationPresent = false;
    }

    bool EndOfHeaders()
    {
        long status = 0;
        Curl()->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200)
            return true;
        if (status >= 300 && status < 400 && locationPresent)
            return true; // the library follows it
        headersDelivered = true;
        head.status = static_cast<int>(status);
        if (!receiver.OnHeaders(head)) {
            receiverStopped = true;
            return false;
        }
        return true;
    }
};

size_t OnHeaderLine(char *buffer, size_t size, size_t count, void *user)
{
    auto &transfer = *static_cast<Transfer *>(user);
    const size_t length = size * count;
    // Viewed, not copied: only a header's name and value are kept.
    const QByteArrayView line = QByteArrayView(buffer, static_cast<qsizetype>(length)).trimmed();
    transfer.lastActivity = Clock::now();
    if (line.startsWith("HTTP/")) {
        transfer.StartResponse();
    } else if (line.isEmpty()) {
        if (!transfer.EndOfHeaders())
            return 0;
    } else {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            const QByteArray name = line.first(colon).trimmed().toByteArray().toLower();
            const QByteArray value = line.sliced(colon + 1).trimmed().toByteArray();
            transfer.head.headers.emplace_back(name, value);
            if (name == "content-length") {
                transfer.head.lengthPresent = true;
                transfer.head.contentLength = ParseLength(value);
            } else if (name == "location") {
                // The library ignores an empty one: that response is final.
                transfer.locationPresent = !value.isEmpty();
            }
        }
    }
    return length;
}

size_t OnBody(char *buffer, size_t size, size_t count, void *user)
{
    auto &transfer = *static_cast<Transfer *>(user);
    const size_t length = size * count;
    if (!transfer.receiver.OnData(buffer, static_cast<qsizetype>(length))) {
        transfer.receiverStopped = true;
        return 0;
    }
    return length;
}

int OnProgress(void *user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto &transfer = *static_cast<Transfer *>(user);
    // Called about once a second even while nothing arrives.
    if (transfer.stop && *transfer.stop) {
        transfer.stopped = true;
        return 1;
    }
    const auto now = Clock::now();
    if (received != transfer.lastReceived) {
        transfer.lastReceived = received;
        transfer.lastActivity = now;
        return 0;
    }
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer.lastActivity);
    if (idle >= transfer.receiveTimeout) {
        transfer.timedOut = true;
        return 1;
    }
    return 0;
}

int InternetErrorOf(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return InternetError::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST: return InternetError::NameNotResolved;
    case CURLE_COULDNT_RESOLVE_PROXY: return InternetError::ProxyUnreachable;
    case CURLE_COULDNT_CONNECT: return InternetError::CannotConnect;
    case CURLE_URL_MALFORMAT: return InternetError::InvalidUrl;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL: return InternetError::RedirectFailed;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return InternetError::ConnectionAborted;
    case CURLE_PEER_FAILED_VERIFICATION: return InternetError::CertificateErrors;
    case CURLE_SSL_CACERT_BADFILE: return InternetError::InvalidCa;
    case CURLE_SSL_CONNECT_ERROR: return InternetError::SecureChannelError;
    default: return InternetError::InternalError;
    }
}

bool IsSecureHost(const QString &host)
{
    return host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QByteArray UrlOf(const HttpRequest &request)
{
    QByteArray path = request.path.toUtf8();
    path.replace(' ', "%20");
    const bool schemeGiven =
        IsSecureHost(request.host) || request.host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    return (schemeGiven ? QByteArray() : QByteArrayLiteral("http://")) + request.host.toUtf8() + path;
}

// A certificate authority trusted beside the system's certificate folder:
// the environment's VARNIX_CA_FILE, else the build setting of that name.
QByteArray ExtraCaFile()
{
    const QByteArray fromEnvironment = qgetenv("VARNIX_CA_FILE");
    return fromEnvironment.isEmpty() ? QByteArray(build::CaFile) : fromEnvironment;
}

// The transport failure as the caller sees it: through a proxy, a refused
// connection is the proxy's failure, and every failure before the proxy
// answered names it.
HttpOutcome FailureOf(int error, const Transfer &transfer, const QString &proxy)
{
    if (proxy.isEmpty() || transfer.statusLineSeen)
        return {error};
    return {.systemError = error == InternetError::CannotConnect ? InternetError::ProxyUnreachable : error,
            .proxy = ProxyShownName(proxy)};
}
} // namespace

QByteArray HttpResponseHead::Header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

HttpOutcome HttpGet(const HttpRequest &request, HttpReceiver &receiver)
{
    HostConnectionSlot slot(request.host);

    const TCurlLibrary *loaded = Curl();
    CURL *curl = loaded ? Handles().Take(*loaded) : nullptr;
    if (!curl)
        return {InternetError::InternalError};
    const TCurlLibrary &library = *loaded;
    Transfer transfer{curl, receiver, request.stop, request.timeouts.receive};
    const QByteArray url = UrlOf(request);
    curl_slist *headers = nullptr;
    headers = library.slistAppend(headers, "Cache-Control: no-cache");
    headers = library.slistAppend(headers, "Pragma: no-cache");
    for (const QByteArray &line : request.headers)
        headers = library.slistAppend(headers, line.constData());
    // Chosen here rather than by the library, so that a failure names the
    // proxy that was used; the empty name turns the library's own choice off.
    const QUrl target(QString::fromLatin1(url));
    const QString proxy = ProxyFor(target.scheme(), target.host());
    const QByteArray proxyName = proxy.toUtf8();

    library.easySetopt(curl, CURLOPT_URL, url.constData());
    // An https host stays on https, redirects included; the library checks
    // the certificate and the host name by default.
    const char *protocol = IsSecureHost(request.host) ? "https" : "http";
    library.easySetopt(curl, CURLOPT_PROTOCOLS_STR, protocol);
    library.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocol);
    if (const QByteArray caFile = ExtraCaFile(); !caFile.isEmpty())
        library.easySetopt(curl, CURLOPT_CAINFO, caFile.constData());
    library.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    library.easySetopt(curl, CURLOPT_MAXREDIRS, MaxRedirects);
    library.easySetopt(curl, CURLOPT_PATH_AS_IS, 1L);
    library.easySetopt(curl, CURLOPT_USERAGENT, request.agent.constData());
    library.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    library.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    library.easySetopt(curl, CURLOPT_BUFFERSIZE, 65536L);
    library.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeouts.connect.count()));
    library.easySetopt(curl, CURLOPT_PROXY, proxyName.constData());
    library.easySetopt(curl, CURLOPT_NOPROXY, "");
    library.easySetopt(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    library.easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    library.easySetopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    library.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    library.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    library.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    library.easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
    char errorText[CURL_ERROR_SIZE] = {};
    library.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = library.easyPerform(curl);
    long systemErrorNumber = 0;
    library.easyGetinfo(curl, CURLINFO_OS_ERRNO, &systemErrorNumber);
    library.easySetopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    library.slistFreeAll(headers);
    Handles().Give(curl);

    if (transfer.stopped)
        return {.stopped = true};
    if (transfer.timedOut)
        return FailureOf(InternetError::Timeout, transfer, proxy);
    if (transfer.receiverStopped || code == CURLE_OK)
        return {};
    // The library refuses an answer without a status line as an old
    // protocol; it is no redirection that failed.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && !transfer.statusLineSeen)
        return {InternetError::InvalidServerResponse};
    // A body cut short after its announced length is the end of the body
    // here; the receiver compares what arrived with what was announced. A
    // chunked body announces nothing, so its cut is a broken connection.
    if (code == CURLE_PARTIAL_FILE && transfer.headersDelivered && transfer.head.contentLength >= 0)
        return {};
    HttpOutcome failure = FailureOf(InternetErrorOf(code), transfer, proxy);
    // The system's words where the system failed (thread-safe, unlike
    // strerror), else the library's, which name a certificate's problem.
    failure.reason =
        systemErrorNumber != 0
            ? QString::fromStdString(std::generic_category().message(static_cast<int>(systemErrorNumber)))
            : QString::fromUtf8(errorText);
    return failure;
}

} // namespace varnix
