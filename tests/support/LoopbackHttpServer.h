#pragma once
#include "QtPrinting.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace varnix::test {

// What the server answers on one path. The factories below name the
// behaviours; fields can be combined for anything else.
struct Route {
    enum class Framing {
        Length,         // Content-Length announced (see announcedLength)
        CloseDelimited, // no Content-Length; the body ends when the connection closes
        Chunked,        // Transfer-Encoding: chunked
    };

    int status = 200;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers; // extra headers, e.g. Location
    Framing framing = Framing::Length;
    qint64 announcedLength = -1; // -1: the body's size; else announced as given (shorter, longer, huge)
    qsizetype cutAfter = -1;     // >= 0: only this many body bytes are sent, then the connection ends
    bool resetAtEnd = false;     // the connection ends with a reset (RST) instead of a close
    bool stall = false;          // the request is read and never answered
    qsizetype dripBytes = 0;     // > 0: the body goes out in pieces of this size...
    int dripIntervalMs = 0;      // ...one piece every this many milliseconds
    QString bodyFile;            // non-empty: the body is this file's content, streamed from disk
    QByteArray notHttp;          // non-empty: the whole answer, without a status line or head
    // Answers "Range: bytes=N-" with a 206 of the rest, and "bytes=N-M"
    // with a 206 of those bytes (cutAfter counts from there), unless an
    // If-Range differs from the ETag or Last-Modified header given in
    // `headers`: then with the whole body.
    bool ranges = false;
    // Fetches the request's absolute address from its loopback server and
    // relays the answer, as a forwarding proxy.
    bool forward = false;

    static Route Ok(QByteArray body);
    static Route Status(int status, QByteArray body = {});
    static Route NoLength(QByteArray body);
    static Route Chunked(QByteArray body);
    // Announces the whole body, sends `sent` bytes of it, then closes.
    static Route CutShort(QByteArray body, qsizetype sent);
    // Announces the whole body, sends `sent` bytes of it, then resets.
    static Route ResetMidBody(QByteArray body, qsizetype sent);
    // Sends `body` whole under a Content-Length of `announced`.
    static Route Announcing(qint64 announced, QByteArray body);
    static Route Stall();
    static Route Drip(QByteArray body, qsizetype bytes, int everyMs);
    // `location` is sent as it is: a path, an absolute address, another scheme.
    static Route Redirect(QByteArray location, int status = 302);
    static Route File(const QString &path);
    // Answers with `bytes` as they are, as a service that is not a web server.
    static Route NotHttp(QByteArray bytes);
    // The whole body with the entity tag `etag` (quotes included), giving
    // its ranges.
    static Route Ranges(QByteArray body, QByteArray etag);
    static Route Forward();
};

// One request as the server read it.
struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    std::map<QByteArray, QByteArray> headers; // names in lower case
    std::chrono::steady_clock::time_point at; // when its head had arrived
    QByteArray Header(const QByteArray &name) const;
};

// A real HTTP/1.1 server on 127.0.0.1 and a free port, serving on threads
// of its own (one per connection) until it is destroyed. Every response
// closes its connection. Unknown paths answer 404. Clients may disconnect
// at any moment; stalled connections end when the client leaves or the
// server stops.
//
//   test::LoopbackHttpServer server;
//   server.Serve("/updater.xml", test::Route::Ok(manifest));
//   TmainForm form(program.Services(server.Host(), server.Host()));
//   ... server.Requests()[0].Header("User-Agent") ...
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    // Sets (or replaces) the answer for a request path, e.g. "/updater.xml".
    void Serve(const QByteArray &path, Route route);
    // The path's requests get these answers in turn; the last one answers
    // every further request.
    void ServeInTurn(const QByteArray &path, std::vector<Route> routes);
    // The answer for paths without one of their own (else 404), e.g.
    // Route::Forward() for a proxy.
    void ServeUnlisted(Route route);

    // A server that is down refuses every connection, as a host nothing
    // listens on. It keeps its port, so it comes back where the program
    // expects it.
    void SetDown(bool down);

    quint16 Port() const { return FPort; }
    QString Host() const;                         // "127.0.0.1:port", the form the program's hosts take
    QByteArray Url(const QByteArray &path) const; // "http://127.0.0.1:port" + path

    std::vector<RecordedRequest> Requests() const;
    // The most connections that were open at the same time. A connection
    // counts until the server ends it; a client that has its announced
    // length may connect again a moment earlier, so serve close-delimited
    // bodies when a limit must be seen exactly.
    int MaxConcurrentConnections() const;
    int OpenConnections() const;

private:
    void AcceptLoop();
    void HandleConnection(int socket);
    Route RouteFor(const QByteArray &path);
    bool Stopping() const { return FStopping.load(); }

    int FListener = -1;
    quint16 FPort = 0;
    std::atomic<bool> FStopping{false};
    std::atomic<bool> FDown{false};
    mutable std::mutex FLock;
    std::map<QByteArray, std::vector<Route>> FRoutes; // answers still to give, the last one for good
    Route FUnlisted = Route::Status(404);
    std::vector<RecordedRequest> FRequests;
    int FOpen = 0;
    int FMaxOpen = 0;
    std::condition_variable FAllClosed;
    std::thread FAcceptor;
};

} // namespace varnix::test
