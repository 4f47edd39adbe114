#include "HttpGet.h"

#include "BuildSettings.h"
#include "CurlLibrary.h"
#include "ProxyChoice.h"
#include "SystemErrors.h"
#include "TransferLoop.h"

#include <QUrl>

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <vector>

namespace varnix {

void PrepareHttpTransfers() { transfer_loop::Available(); }

namespace {
using Clock = std::chrono::steady_clock;

// A finished transfer's handle waits here for the next transfer, which
// then needs no new one; the loop keeps the open connections.
class TIdleHandles {
public:
    CURL *Take(const TCurlLibrary &library)
    {
        if (FIdle.empty())
            return library.easyInit();
        CURL *handle = FIdle.back();
        FIdle.pop_back();
        library.easyReset(handle);
        return handle;
    }

    void Give(CURL *handle)
    {
        if (FIdle.size() < MaxIdle) {
            FIdle.push_back(handle);
            return;
        }
        Curl()->easyCleanup(handle);
    }

private:
    static constexpr std::size_t MaxIdle = 30;
    std::vector<CURL *> FIdle;
};

// Used on the loop's thread only; never destroyed, as the loop runs until
// the process ends.
TIdleHandles &Handles()
{
    static auto *handles = new TIdleHandles;
    return *handles;
}

// Content-Length as the text of a decimal 64-bit number, else -1.
qint64 ParseLength(const QByteArray &value)
{
    bool ok = false;
    const qint64 length = value.trimmed().toLongLong(&ok, 10);
    return ok && length >= 0 ? length : -1;
}

// The rate is judged over the idle time-out, but never over less than this:
// a small document sent in a few slow pieces is no drip.
constexpr std::chrono::milliseconds ShortestRateWindow{3000};

struct TTransfer;
THttpOutcome OutcomeOf(CURLcode code, const TTransfer &transfer);

struct TTransfer final : TLoopTransfer {
    TTransfer(CURL *handle, THttpReceiver &bodyReceiver, const THttpRequest &request,
              std::function<void(const THttpOutcome &)> onDone)
        : curl(handle), receiver(bodyReceiver), stop(request.stop), receiveTimeout(request.timeouts.receive),
          done(std::move(onDone))
    {
    }
    ~TTransfer() override
    {
        Curl()->slistFreeAll(headers);
        Handles().Give(curl);
    }
    TTransfer(const TTransfer &) = delete;
    TTransfer &operator=(const TTransfer &) = delete;

    CURL *Handle() const override { return curl; }

    bool MustEnd(Clock::time_point now) override
    {
        if (stop && *stop) {
            stopped = true;
            return true;
        }
        // Held back by the rate limit, not by the server.
        if (heldBack || received != lastReceived) {
            lastReceived = received;
            lastActivity = now;
        }
        if (heldBack) {
            windowStart = now;
            windowReceived = received;
            return false;
        }
        if (now - lastActivity >= receiveTimeout) {
            timedOut = true;
            return true;
        }
        // A server that sends a byte now and then is as good as silent.
        const auto window = std::max<std::chrono::milliseconds>(receiveTimeout, ShortestRateWindow);
        if (now - windowStart >= window) {
            const qint64 least = MinimumRate * window.count() / 1000;
            if (received - windowReceived < least) {
                timedOut = true;
                return true;
            }
            windowStart = now;
            windowReceived = received;
        }
        return false;
    }

    void Finish(CURLcode code) override { done(OutcomeOf(code, *this)); }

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

    CURL *curl = nullptr;
    THttpReceiver &receiver;
    const std::atomic<bool> *stop = nullptr;
    std::chrono::milliseconds receiveTimeout;
    std::function<void(const THttpOutcome &)> done;
    curl_slist *headers = nullptr;
    QString proxy;
    bool stopped = false;
    bool receiverStopped = false;
    bool timedOut = false;
    bool heldBack = false;
    // The head of the response being received.
    THttpResponseHead head = {};
    bool locationPresent = false;
    bool headersDelivered = false;
    bool statusLineSeen = false;
    // The library's words for a failure, which name a certificate's problem.
    char errorText[CURL_ERROR_SIZE] = {};
    // Bytes of heads and bodies, and when they last grew.
    qint64 received = 0;
    qint64 lastReceived = 0;
    Clock::time_point lastActivity = Clock::now();
    Clock::time_point windowStart = lastActivity;
    qint64 windowReceived = 0;
};

size_t OnHeaderLine(char *buffer, size_t size, size_t count, void *user)
{
    auto &transfer = *static_cast<TTransfer *>(user);
    const size_t length = size * count;
    // Viewed, not copied: only a header's name and value are kept.
    const QByteArrayView line = QByteArrayView(buffer, static_cast<qsizetype>(length)).trimmed();
    transfer.received += static_cast<qint64>(length);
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
    auto &transfer = *static_cast<TTransfer *>(user);
    const size_t length = size * count;
    transfer.heldBack = !transfer_loop::Admit(transfer.curl, static_cast<qint64>(length));
    if (transfer.heldBack)
        return CURL_WRITEFUNC_PAUSE; // the same bytes come again once it goes on
    transfer.received += static_cast<qint64>(length);
    if (!transfer.receiver.OnData(buffer, static_cast<qsizetype>(length))) {
        transfer.receiverStopped = true;
        return 0;
    }
    return length;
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

// The address of the request: the host setting's scheme, host and port,
// and the request path percent-encoded into the path and query alone, so
// that nothing in the path can ever name another host, port or user. Empty
// when the path does not start with "/" or the host setting is no host.
QByteArray UrlOf(const THttpRequest &request)
{
    if (!request.path.startsWith(u'/'))
        return {};
    const bool schemeGiven =
        IsSecureHost(request.host) || request.host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    const QUrl server(schemeGiven ? request.host : QStringLiteral("http://") + request.host,
                      QUrl::StrictMode);
    if (!server.isValid() || server.host().isEmpty())
        return {};
    QUrl url;
    url.setScheme(server.scheme());
    url.setHost(server.host());
    url.setPort(server.port());
    const qsizetype queryStart = request.path.indexOf(u'?');
    // Tolerant: what a maker wrote already encoded stays as it is.
    url.setPath(request.path.left(queryStart), QUrl::TolerantMode);
    if (queryStart >= 0)
        url.setQuery(request.path.mid(queryStart + 1), QUrl::TolerantMode);
    return url.isValid() ? url.toEncoded() : QByteArray();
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
THttpOutcome FailureOf(int error, const TTransfer &transfer)
{
    if (transfer.proxy.isEmpty() || transfer.statusLineSeen)
        return {error};
    return {.systemError = error == InternetError::CannotConnect ? InternetError::ProxyUnreachable : error,
            .proxy = ProxyShownName(transfer.proxy)};
}

THttpOutcome OutcomeOf(CURLcode code, const TTransfer &transfer)
{
    if (transfer.stopped)
        return {.stopped = true};
    if (transfer.timedOut)
        return FailureOf(InternetError::Timeout, transfer);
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
    THttpOutcome failure = FailureOf(InternetErrorOf(code), transfer);
    // The system's words where a connection was refused (thread-safe,
    // unlike strerror), else the library's, which name the system's reason
    // of a broken one. The error number is asked only then: a handle used
    // again keeps the number of its earlier failure.
    long systemErrorNumber = 0;
    if (code == CURLE_COULDNT_CONNECT)
        Curl()->easyGetinfo(transfer.curl, CURLINFO_OS_ERRNO, &systemErrorNumber);
    failure.reason =
        systemErrorNumber != 0
            ? QString::fromStdString(std::generic_category().message(static_cast<int>(systemErrorNumber)))
            : QString::fromUtf8(transfer.errorText);
    return failure;
}
} // namespace

QByteArray THttpResponseHead::Header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

void StartHttpGet(const THttpRequest &request, THttpReceiver &receiver,
                  std::function<void(const THttpOutcome &)> done)
{
    const TCurlLibrary &library = *Curl(); // the loop runs only with it
    // Failures before the start end the transfer as the loop would: later,
    // never within this call.
    const auto failNow = [](std::function<void(const THttpOutcome &)> finish, THttpOutcome outcome) {
        transfer_loop::Post([finish = std::move(finish), outcome] { finish(outcome); });
    };
    CURL *curl = Handles().Take(library);
    if (!curl) {
        failNow(std::move(done), {InternetError::InternalError});
        return;
    }
    auto transfer = std::make_unique<TTransfer>(curl, receiver, request, std::move(done));
    const QByteArray url = UrlOf(request);
    if (url.isEmpty()) {
        std::function<void(const THttpOutcome &)> finish = std::move(transfer->done);
        transfer.reset();
        failNow(std::move(finish), {InternetError::InvalidUrl});
        return;
    }
    transfer->headers = library.slistAppend(transfer->headers, "Cache-Control: no-cache");
    transfer->headers = library.slistAppend(transfer->headers, "Pragma: no-cache");
    for (const QByteArray &line : request.headers)
        transfer->headers = library.slistAppend(transfer->headers, line.constData());
    // Chosen here rather than by the library, so that a failure names the
    // proxy that was used; the empty name turns the library's own choice off.
    const QUrl target(QString::fromLatin1(url));
    transfer->proxy = ProxyFor(target.scheme(), target.host());
    const QByteArray proxyName = transfer->proxy.toUtf8();

    // An https host stays on https, redirects included.
    const QString refused = SetSafetyOptions(library, curl, IsSecureHost(request.host) ? "https" : "http",
                                             ExtraCaFile(), MaxRedirects);
    if (!refused.isEmpty()) {
        std::function<void(const THttpOutcome &)> finish = std::move(transfer->done);
        transfer.reset();
        failNow(std::move(finish), {.systemError = InternetError::InternalError, .refusedSetting = refused});
        return;
    }
    library.easySetopt(curl, CURLOPT_URL, url.constData());
    library.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    library.easySetopt(curl, CURLOPT_PATH_AS_IS, 1L);
    library.easySetopt(curl, CURLOPT_USERAGENT, request.agent.constData());
    library.easySetopt(curl, CURLOPT_HTTPHEADER, transfer->headers);
    library.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    library.easySetopt(curl, CURLOPT_BUFFERSIZE, 65536L);
    library.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeouts.connect.count()));
    library.easySetopt(curl, CURLOPT_PROXY, proxyName.constData());
    library.easySetopt(curl, CURLOPT_NOPROXY, "");
    // The proxy's answer to opening a tunnel is no answer of the server's.
    library.easySetopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    library.easySetopt(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    library.easySetopt(curl, CURLOPT_HEADERDATA, transfer.get());
    library.easySetopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    library.easySetopt(curl, CURLOPT_WRITEDATA, transfer.get());
    library.easySetopt(curl, CURLOPT_ERRORBUFFER, transfer->errorText);
    transfer_loop::Start(std::move(transfer), request.host);
}

} // namespace varnix
