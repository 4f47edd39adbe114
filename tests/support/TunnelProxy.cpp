/*
 * Accepts loopback connections on one thread and gives each its own thread, which reads the
 * request head, connects to the named address and relays bytes. The threads share FStopping, which
 * their loops check between short polls, so that the destructor can join them. FLock guards the
 * list of tunnel threads.
 */
#include "TunnelProxy.h"

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varnix::test {

namespace {
// Bounds how long an idle poll puts off noticing FStopping.
constexpr int PollMs = 50;

void SendAll(int socket, const char *data, qsizetype size)
{
    while (size > 0) {
        // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error, where SIGPIPE would by default end the whole test program.
        const ssize_t sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        data += sent;
        size -= sent;
    }
}

int ConnectTo(const QByteArray &authority)
{
    const QList<QByteArray> parts = authority.split(':');
    if (parts.size() != 2)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<quint16>(parts[1].toUShort()));
    if (::inet_pton(AF_INET, parts[0].constData(), &address.sin_addr) != 1)
        return -1;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}
} // namespace

TunnelProxy::TunnelProxy()
{
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 at the bind, so the system picks a free one, and getsockname reads it
    // back.
    socklen_t length = sizeof address;
    ::bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(FListener, 64);
    ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length);
    FPort = ntohs(address.sin_port);
    // Started last, once the listener and port are set.
    FAcceptor = std::thread([this] { AcceptLoop(); });
}

TunnelProxy::~TunnelProxy()
{
    FStopping = true;
    // The acceptor goes first, so that no thread joins the list while it is walked. Tunnels do not
    // take FLock, so joining them under it cannot deadlock.
    FAcceptor.join();
    ::close(FListener);
    std::lock_guard guard(FLock);
    for (std::thread &thread : FThreads)
        thread.join();
}

QByteArray TunnelProxy::Url() const { return "http://127.0.0.1:" + QByteArray::number(FPort); }

void TunnelProxy::AcceptLoop()
{
    while (!FStopping) {
        pollfd waiting{FListener, POLLIN, 0};
        if (::poll(&waiting, 1, PollMs) <= 0)
            continue;
        const int client = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard guard(FLock);
        FThreads.emplace_back([this, client] { Tunnel(client); });
    }
}

void TunnelProxy::Tunnel(int client)
{
    QByteArray head;
    char buffer[16384];
    // The head may arrive in pieces; a blank line ends it.
    while (!head.contains("\r\n\r\n") && !FStopping) {
        pollfd waiting{client, POLLIN, 0};
        if (::poll(&waiting, 1, PollMs) <= 0)
            continue;
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        head.append(buffer, got);
    }
    const QList<QByteArray> request = head.left(head.indexOf("\r\n")).split(' ');
    const int server = request.size() == 3 && request[0] == "CONNECT" ? ConnectTo(request[1]) : -1;
    if (server < 0) {
        const QByteArray refusal = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n";
        SendAll(client, refusal.constData(), refusal.size());
        ::close(client);
        return;
    }
    // Counted before the reply, so a client that has seen the 200 is already in Tunnels().
    ++FTunnels;
    const QByteArray established = "HTTP/1.1 200 Connection established\r\n\r\n";
    SendAll(client, established.constData(), established.size());
    // Bytes the client sent after its head belong to the server.
    const QByteArray early = head.mid(head.indexOf("\r\n\r\n") + 4);
    SendAll(server, early.constData(), early.size());
    pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (!FStopping) {
        if (::poll(ends, 2, PollMs) <= 0)
            continue;
        bool closed = false;
        for (int side = 0; side < 2; ++side) {
            // Hang-ups and errors are read too, so that recv reports the end.
            if (!(ends[side].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = ::recv(ends[side].fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                closed = true;
                break;
            }
            SendAll(ends[1 - side].fd, buffer, got);
        }
        if (closed)
            break;
    }
    ::close(server);
    ::close(client);
}

} // namespace varnix::test
