/*
 * Reserves one loopback port on first use and gives its address to every caller.
 */
#include "support/ClosedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace varnix::test {

namespace {
int BindWithoutListening()
{
    // The descriptor is deliberately not returned or closed: the open socket is what holds the
    // port.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 in the zeroed address lets the kernel choose; getsockname then reads the choice back.
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("cannot hold a closed loopback port");
    return ntohs(address.sin_port);
}
} // namespace

QString ClosedHost()
{
    // Bound once and kept for the life of the process.
    static const int port = BindWithoutListening();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

} // namespace varnix::test
