/*
 * Serves scripted HTTP answers, including broken ones, to clients on loopback. An acceptor thread
 * takes connections and hands each to a detached thread, which reads one request, records it,
 * picks its route and lets Connection answer before the socket is closed. Routes, recorded
 * requests and connection counts are shared under FLock; the stop and down flags are atomics. Just
 * before the last byte of an answer the connection is counted as closed, and from then on its
 * thread must not touch the server, whose destructor waits only for that count.
 */
#include "LoopbackHttpServer.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace varnix::test {

namespace {
// Also the longest a single poll lasts before the stop flag is looked at again, so it bounds how
// long a waiting thread delays the server's end.
constexpr int PollStepMs = 50;
// Checked before the next piece is appended, so a head may pass it by one read buffer before the
// connection is given up.
constexpr qsizetype MaxRequestHead = 64 * 1024;
constexpr int LastByteWaitMs = 10000;

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// A body of 2500 bytes becomes chunks of 3e8, 3e8 and 1f4 (hex for 1000, 1000 and 500), then the
// closing chunk of size 0. An empty body gives the closing chunk alone.
QByteArray ChunkedEncoding(const QByteArray &body)
{
    constexpr qsizetype ChunkSize = 1000;
    QByteArray wire;
    for (qsizetype at = 0; at < body.size(); at += ChunkSize) {
        const QByteArray chunk = body.mid(at, ChunkSize);
        wire += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return wire + "0\r\n\r\n";
}

qint64 FileSize(const QString &path) { return QFileInfo(path).size(); }

QByteArray HeaderOf(const Route &route, const QByteArray &name)
{
    for (const auto &[key, value] : route.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The part of the body the answer gives: the request's range ("bytes=N-"
// or "bytes=N-M"), when the route gives ranges and the version is the one
// asked for; else all of it.
struct TBodyPart {
    qint64 from = 0;
    qint64 last = -1;
    bool partial = false;
};
// Of 1000 bytes, "bytes=200-" gives 200 to 999 and "bytes=900-5000" is clamped to 900 to 999.
// "bytes=0-" covers everything and so counts as not partial. Suffix ranges such as "bytes=-500"
// and lists of ranges fail to parse as numbers and get the whole body, as does a start past the
// end.
TBodyPart AnsweredPart(const Route &route, const RecordedRequest &request, qint64 whole)
{
    // For an empty body last is -1, so the length last - from + 1 comes out as 0.
    const TBodyPart all{0, whole - 1, false};
    const QByteArray range = request.Header("Range");
    if (!route.ranges || !range.startsWith("bytes=") || !range.contains('-'))
        return all;
    // The value must equal the route's ETag or Last-Modified exactly; otherwise the client holds
    // another version, and a part of this one would not fit what it has.
    const QByteArray ifRange = request.Header("If-Range");
    if (!ifRange.isEmpty() && ifRange != HeaderOf(route, "ETag") &&
        ifRange != HeaderOf(route, "Last-Modified"))
        return all;
    const QList<QByteArray> bounds = range.mid(6).split('-');
    bool fromOk = false;
    bool lastOk = bounds.value(1).isEmpty();
    const qint64 from = bounds.value(0).toLongLong(&fromOk);
    const qint64 last = lastOk ? whole - 1 : std::min(bounds.value(1).toLongLong(&lastOk), whole - 1);
    if (!fromOk || !lastOk || from >= whole || last < from || (from == 0 && last == whole - 1))
        return all;
    return {from, last, true};
}

// A blocking connection to a port of loopback; -1 when it is refused.
int ConnectToLoopback(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

void EndConnection(int socket, bool reset)
{
    // Whichever way it ends, the descriptor is closed here, so the caller must not use the socket
    // afterwards.
    if (reset) {
        // A zero linger time makes close() send a reset instead of a FIN.
        const linger abort{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    } else {
        ::shutdown(socket, SHUT_WR);
    }
    ::close(socket);
}
} // namespace

Route Route::Ok(QByteArray body)
{
    Route route;
    route.body = std::move(body);
    return route;
}

Route Route::Status(int status, QByteArray body)
{
    Route route = Ok(std::move(body));
    route.status = status;
    return route;
}

Route Route::NoLength(QByteArray body)
{
    Route route = Ok(std::move(body));
    route.framing = Framing::CloseDelimited;
    return route;
}

Route Route::Chunked(QByteArray body)
{
    Route route = Ok(std::move(body));
    route.framing = Framing::Chunked;
    return route;
}

// The head still announces the full size, so the client can tell that bytes are missing.
Route Route::CutShort(QByteArray body, qsizetype sent)
{
    Route route = Ok(std::move(body));
    route.cutAfter = sent;
    return route;
}

Route Route::ResetMidBody(QByteArray body, qsizetype sent)
{
    Route route = CutShort(std::move(body), sent);
    route.resetAtEnd = true;
    return route;
}

// The announced length goes into the head as it is; the bytes sent are still those of the body.
Route Route::Announcing(qint64 announced, QByteArray body)
{
    Route route = Ok(std::move(body));
    route.announcedLength = announced;
    return route;
}

Route Route::Stall()
{
    Route route;
    route.stall = true;
    return route;
}

Route Route::Drip(QByteArray body, qsizetype bytes, int everyMs)
{
    Route route = Ok(std::move(body));
    route.dripBytes = bytes;
    route.dripIntervalMs = everyMs;
    return route;
}

Route Route::Redirect(QByteArray location, int status)
{
    Route route = Status(status);
    route.headers.emplace_back("Location", std::move(location));
    return route;
}

Route Route::File(const QString &path)
{
    Route route;
    route.bodyFile = path;
    return route;
}

Route Route::NotHttp(QByteArray bytes)
{
    Route route;
    route.notHttp = std::move(bytes);
    return route;
}

Route Route::Ranges(QByteArray body, QByteArray etag)
{
    Route route = Ok(std::move(body));
    route.ranges = true;
    route.headers.emplace_back("ETag", std::move(etag));
    return route;
}

Route Route::Forward()
{
    Route route;
    route.forward = true;
    return route;
}

QByteArray RecordedRequest::Header(const QByteArray &name) const
{
    // ReadRequest stores the names in lower case, so lowering the name here makes the lookup
    // ignore case.
    const auto found = headers.find(name.toLower());
    return found == headers.end() ? QByteArray() : found->second;
}

// One accepted connection: reads the request, then answers as its route says.
class Connection {
public:
    Connection(int socket, const std::atomic<bool> &stopping) : FSocket(socket), FStopping(stopping) {}

    // False when the client left or the server stops before a whole head arrived.
    bool ReadRequest(RecordedRequest &request)
    {
        // Only the head matters: bytes that arrive after the blank line are read at most by chance
        // and dropped, so a request body is not recorded.
        QByteArray head;
        while (!head.contains("\r\n\r\n")) {
            char buffer[4096];
            if (!WaitFor(POLLIN))
                return false;
            const ssize_t got = ::recv(FSocket, buffer, sizeof buffer, 0);
            if (got <= 0 || head.size() > MaxRequestHead)
                return false;
            head.append(buffer, got);
        }
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. When a header is repeated, its last value wins.
        const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        return true;
    }

    // `beforeEnd` runs once, just before the last byte goes out: a client
    // that has all it was announced may end before the connection closes.
    void Answer(const Route &given, const RecordedRequest &request, const std::function<void()> &beforeEnd)
    {
        // These three kinds of route replace the whole answer, so they are settled before any
        // status, header or range is worked out.
        if (given.stall) {
            WaitForClientToLeave();
            return;
        }
        if (!given.notHttp.isEmpty()) {
            SendEnd(given.notHttp, beforeEnd);
            return;
        }
        if (given.forward) {
            Forward(request, beforeEnd);
            return;
        }
        const bool fromFile = !given.bodyFile.isEmpty();
        const qint64 whole = fromFile ? FileSize(given.bodyFile) : given.body.size();
        const TBodyPart part = AnsweredPart(given, request, whole);
        const qint64 from = part.from;
        Route route = given;
        if (part.partial) {
            route.status = 206;
            route.headers.emplace_back("Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                            QByteArray::number(part.last) + '/' +
                                                            QByteArray::number(whole));
        }
        // The range is cut from the plain body before chunking, since ranges count content bytes
        // and not framing. For a file route this body is empty and the bytes come from the file
        // instead.
        const QByteArray body = route.body.mid(from, part.last - from + 1);
        const QByteArray wireBody = route.framing == Route::Framing::Chunked ? ChunkedEncoding(body) : body;
        const qint64 bodySize = fromFile ? part.last - from + 1 : wireBody.size();
        // The cut counts bytes on the wire, so with chunked framing it includes the chunk sizes
        // and line ends. With a body of 1000 and a cut at 300, the head says 1000 and 300 bytes
        // follow; a negative cut sends everything.
        const qint64 toSend = route.cutAfter >= 0 ? qMin<qint64>(route.cutAfter, bodySize) : bodySize;
        const QByteArray head = Head(route, bodySize);
        // With no body bytes to send, the last byte of the head is the last of the answer, so
        // beforeEnd has to run ahead of that one.
        if (toSend == 0) {
            SendEnd(head, beforeEnd);
            return;
        }
        if (!Send(head))
            return;
        if (fromFile) {
            // The final byte is read and sent on its own so that beforeEnd can run before it. For
            // a part from 200 with 800 bytes to send, SendFile covers 200 to 998 and FileByte
            // supplies 999.
            SendFile(route.bodyFile, from, toSend - 1);
            SendEnd(FileByte(route.bodyFile, from + toSend - 1), beforeEnd);
            return;
        }
        const QByteArray sent = wireBody.left(toSend);
        // The last byte is kept back for SendEnd here too, so the connection does not count as
        // closed while the body is still dripping.
        if (route.dripBytes > 0)
            Drip(sent.chopped(1), route.dripBytes, route.dripIntervalMs);
        SendEnd(route.dripBytes > 0 ? sent.right(1) : sent, beforeEnd);
    }

private:
    static QByteArray Head(const Route &route, qint64 bodySize)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + ReasonPhrase(route.status) +
                          "\r\nConnection: close\r\n";
        // Close-delimited framing matches neither branch and gets no length header; the client
        // then finds the end of the body by the end of the connection.
        if (route.framing == Route::Framing::Length)
            head += "Content-Length: " +
                    QByteArray::number(route.announcedLength >= 0 ? route.announcedLength : bodySize) +
                    "\r\n";
        else if (route.framing == Route::Framing::Chunked)
            head += "Transfer-Encoding: chunked\r\n";
        for (const auto &[name, value] : route.headers)
            head += name + ": " + value + "\r\n";
        return head + "\r\n";
    }

    // Waits until the socket is ready for `events`; false when the server
    // stops or the connection fails meanwhile.
    bool WaitFor(short events)
    {
        while (!FStopping.load()) {
            pollfd entry{FSocket, events, 0};
            const int ready = ::poll(&entry, 1, PollStepMs);
            if (ready < 0 && errno != EINTR)
                return false;
            // A hang-up still counts as ready, because unread data may remain; the following recv
            // or send finds out how the connection stands.
            if (ready > 0)
                return (entry.revents & (POLLERR | POLLNVAL)) == 0;
        }
        return false;
    }

    bool Send(const QByteArray &bytes)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            if (!WaitFor(POLLOUT))
                return false;
            // MSG_DONTWAIT makes a full buffer return to WaitFor, where the stop flag is seen, and
            // MSG_NOSIGNAL turns a departed client into an error instead of a SIGPIPE that would
            // end the test process.
            const ssize_t sent = ::send(FSocket, bytes.constData() + at,
                                        static_cast<size_t>(bytes.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            // A send that would block returns -1 and must move the position by 0, not backwards.
            at += qMax<ssize_t>(sent, 0);
        }
        return true;
    }

    // Sends all but the last byte, runs `beforeEnd`, then sends that byte
    // waiting on the socket alone: the server may be gone by then.
    bool SendEnd(const QByteArray &bytes, const std::function<void()> &beforeEnd)
    {
        // If this fails, beforeEnd has not run; HandleConnection then does the counting itself.
        // With no bytes at all, beforeEnd still runs.
        if (!Send(bytes.chopped(qMin<qsizetype>(1, bytes.size()))))
            return false;
        beforeEnd();
        const QByteArray last = bytes.right(1);
        pollfd entry{FSocket, POLLOUT, 0};
        return ::poll(&entry, 1, LastByteWaitMs) > 0 &&
               ::send(FSocket, last.constData(), static_cast<size_t>(last.size()),
                      MSG_NOSIGNAL | MSG_DONTWAIT) == last.size();
    }

    static QByteArray FileByte(const QString &path, qint64 offset)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.seek(offset) ? file.read(1) : QByteArray();
    }

    void Drip(const QByteArray &body, qsizetype pieceSize, int intervalMs)
    {
        // The pause follows each piece, the final one included, so the byte SendEnd adds is
        // delayed as well. A body of 10 in pieces of 4 goes out as 4, 4, 1 and then 1.
        for (qsizetype at = 0; at < body.size() && !FStopping.load(); at += pieceSize) {
            if (!Send(body.mid(at, pieceSize)))
                return;
            SleepUnlessStopping(intervalMs);
        }
    }

    // Relays the request to the loopback server its absolute address names,
    // and that server's answer back, as it arrives.
    void Forward(const RecordedRequest &request, const std::function<void()> &beforeEnd)
    {
        // A client using a proxy puts the absolute address in the request line. Just its port, 80
        // by default, chooses the target; the host is not looked up, so nothing leaves loopback.
        const QUrl target(QString::fromLatin1(request.path));
        const int originSocket = ConnectToLoopback(static_cast<quint16>(target.port(80)));
        if (originSocket < 0) {
            SendEnd("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", beforeEnd);
            return;
        }
        Connection origin(originSocket, FStopping);
        QByteArray head = request.method + ' ' +
                          target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\n";
        for (const auto &[name, value] : request.headers) {
            // These two headers concern the client's own connection. The relay asks the origin for
            // "Connection: close" instead, so the end of the answer shows as the end of the
            // stream.
            if (name != "connection" && name != "proxy-connection")
                head += name + ": " + value + "\r\n";
        }
        QByteArray held; // the last piece waits for the end of the answer
        if (origin.Send(head + "Connection: close\r\n\r\n")) {
            char buffer[65536];
            while (origin.WaitFor(POLLIN)) {
                const ssize_t got = ::recv(originSocket, buffer, sizeof buffer, 0);
                // A piece is passed on only once a newer one has arrived. On the first round held
                // is empty and Send succeeds without sending anything.
                if (got <= 0 || !Send(held))
                    break;
                held = QByteArray(buffer, got);
            }
        }
        ::close(originSocket);
        // An origin that closed without answering leaves held empty, and the client then sees its
        // connection end without an answer.
        SendEnd(held, beforeEnd);
    }

    void SendFile(const QString &path, qint64 from, qint64 size)
    {
        const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return;
        off_t offset = from;
        while (offset < from + size && WaitFor(POLLOUT)) {
            // sendfile advances offset itself, so a partial send resumes at the right place; it
            // returns 0 when the file is shorter than expected, which ends the loop.
            const ssize_t sent =
                ::sendfile(FSocket, file, &offset, static_cast<size_t>(from + size - offset));
            if (sent < 0 && errno != EAGAIN && errno != EINTR)
                break;
            if (sent == 0)
                break;
        }
        ::close(file);
    }

    void SleepUnlessStopping(int milliseconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        // Sleeps in slices of at most 10 ms, so that a long drip interval does not hold up the
        // server's end.
        while (!FStopping.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(qMin(milliseconds, 10)));
    }

    void WaitForClientToLeave()
    {
        char buffer[256];
        // Whatever the client still sends is read and thrown away; a recv of 0 means it has closed
        // its side.
        while (WaitFor(POLLIN)) {
            if (::recv(FSocket, buffer, sizeof buffer, MSG_DONTWAIT) == 0)
                return;
        }
    }

    int FSocket;
    // Refers to the server's own flag, so it may be read only until beforeEnd has run.
    const std::atomic<bool> &FStopping;
};

namespace {
// Binds to a free port by its number: such a listener keeps its port when
// it stops listening, so that it can listen there again (SetDown).
int ListenOnFreePort(quint16 &port)
{
    // The probe finds a free port and is closed again before the listener binds to it by number.
    // Another program can take the port in between, hence the repeated attempts; a probe that
    // fails has no such cause and ends them.
    for (int attempt = 0; attempt < 20; ++attempt) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool found = probe >= 0 &&
                           ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                           ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0;
        if (probe >= 0)
            ::close(probe);
        if (!found)
            break;
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Its connections inherit the reuse, so that closed ones waiting out
        // their time do not keep the listener from listening again.
        const int reuse = 1;
        // The reuse option must be set before bind to have an effect on it.
        if (listener >= 0 && ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
            ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(listener, SOMAXCONN) == 0) {
            port = ntohs(address.sin_port);
            return listener;
        }
        if (listener >= 0)
            ::close(listener); // someone took the port meanwhile: another one
    }
    throw std::runtime_error("the loopback server cannot listen");
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    // The listener and its port must exist before the acceptor thread starts, since that thread
    // uses them at once.
    FListener = ListenOnFreePort(FPort);
    FAcceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The order matters: after the join no new connection can be counted, so once FOpen reaches 0
    // it stays there. The connection threads are detached and cannot be joined, which leaves the
    // count as the only sign that they are done with this object.
    FStopping = true;
    FAcceptor.join();
    std::unique_lock guard(FLock);
    FAllClosed.wait(guard, [this] { return FOpen == 0; });
    ::close(FListener);
}

void LoopbackHttpServer::Serve(const QByteArray &path, Route route) { ServeInTurn(path, {std::move(route)}); }

void LoopbackHttpServer::ServeInTurn(const QByteArray &path, std::vector<Route> routes)
{
    // Replaces the routes of the path together with any turns left over; an answer already under
    // way keeps its own copy.
    std::lock_guard guard(FLock);
    FRoutes[path] = std::move(routes);
}

void LoopbackHttpServer::ServeUnlisted(Route route)
{
    std::lock_guard guard(FLock);
    FUnlisted = std::move(route);
}

void LoopbackHttpServer::SetDown(bool down)
{
    if (down == FDown.load())
        return;
    if (down) {
        // Set before the shutdown so that AcceptLoop turns to sleeping instead of polling a
        // listener that no longer listens. On the way up the flag is cleared only after listen
        // succeeded. Connections already accepted are not affected by either.
        FDown = true;
        // Ends the listening (queued connections are refused) but not the
        // binding to the port.
        ::shutdown(FListener, SHUT_RD);
    } else if (::listen(FListener, SOMAXCONN) == 0) {
        FDown = false;
    } else {
        throw std::runtime_error("the loopback server cannot listen again");
    }
}

QString LoopbackHttpServer::Host() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }

QByteArray LoopbackHttpServer::Url(const QByteArray &path) const
{
    return "http://127.0.0.1:" + QByteArray::number(FPort) + path;
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const
{
    std::lock_guard guard(FLock);
    return FRequests;
}

int LoopbackHttpServer::MaxConcurrentConnections() const
{
    std::lock_guard guard(FLock);
    return FMaxOpen;
}

int LoopbackHttpServer::OpenConnections() const
{
    std::lock_guard guard(FLock);
    return FOpen;
}

Route LoopbackHttpServer::RouteFor(const QByteArray &path)
{
    std::lock_guard guard(FLock);
    const auto found = FRoutes.find(path);
    if (found == FRoutes.end() || found->second.empty())
        return FUnlisted;
    std::vector<Route> &turns = found->second;
    const Route route = turns.front();
    // The last route stays for good: with A, B and C in turn, the requests get A, B, C, C and so
    // on.
    if (turns.size() > 1)
        turns.erase(turns.begin());
    return route;
}

void LoopbackHttpServer::AcceptLoop()
{
    while (!Stopping()) {
        if (FDown.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(PollStepMs));
            continue;
        }
        pollfd entry{FListener, POLLIN, 0};
        if (::poll(&entry, 1, PollStepMs) <= 0)
            continue;
        const int socket = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        {
            std::lock_guard guard(FLock);
            // Counted here and not in the new thread, so that the destructor, having joined the
            // acceptor, cannot miss a connection whose thread has not begun to run.
            FMaxOpen = qMax(FMaxOpen, ++FOpen);
        }
        std::thread([this, socket] { HandleConnection(socket); }).detach();
    }
}

void LoopbackHttpServer::HandleConnection(int socket)
{
    Connection connection(socket, FStopping);
    RecordedRequest request;
    bool reset = false;
    // Counted as closed before the client can see the end of the answer or
    // of the connection, so a client that reconnects at once never overlaps
    // it in the count. The destructor may return as soon as the count
    // reaches 0: nothing of this object is touched after that.
    bool counted = false;
    const auto countClosed = [this, &counted] {
        // Runs its effect once however often it is called: Answer calls it before the last byte,
        // but not for a stalled route or a failed send, and the call after Answer makes up for
        // those.
        if (std::exchange(counted, true))
            return;
        std::lock_guard guard(FLock);
        // Notified while the lock is held: the destructor cannot get past its wait, and destroy
        // the condition variable, until this guard has let go.
        if (--FOpen == 0)
            FAllClosed.notify_all();
    };
    if (connection.ReadRequest(request)) {
        request.at = std::chrono::steady_clock::now();
        {
            std::lock_guard guard(FLock);
            // Recorded before anything is answered, so a client that has seen part of an answer
            // can rely on finding its request in Requests().
            FRequests.push_back(request);
        }
        const Route route = RouteFor(request.path);
        reset = route.resetAtEnd;
        connection.Answer(route, request, countClosed);
    }
    countClosed();
    // Uses only local values, since the server may already be gone.
    EndConnection(socket, reset);
}

} // namespace varnix::test
