#pragma once
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace varnix::test {

// A forwarding proxy on 127.0.0.1 that opens tunnels: it answers a CONNECT
// with "200 Connection established" and then passes bytes both ways
// between the client and the host it named, on a thread per tunnel, until
// either side closes. Anything but a CONNECT is refused with 405.
class TunnelProxy {
public:
    TunnelProxy();
    ~TunnelProxy();
    TunnelProxy(const TunnelProxy &) = delete;
    TunnelProxy &operator=(const TunnelProxy &) = delete;

    // "http://127.0.0.1:port", the form a proxy variable takes.
    QByteArray Url() const;
    int Tunnels() const { return FTunnels; }

private:
    void AcceptLoop();
    void Tunnel(int client);

    int FListener = -1;
    quint16 FPort = 0;
    std::atomic<bool> FStopping{false};
    std::atomic<int> FTunnels{0};
    std::mutex FLock;
    std::vector<std::thread> FThreads;
    std::thread FAcceptor;
};

} // namespace varnix::test
