/*
 * Opens a TCP link by trying the addresses in list order, one at a time. connectFront() parses an
 * address, has connectTcp() reach the front or its proxy, and runs the SOCKS handshake if one is
 * named; a failure at any step moves on to the next address.
 */
#include "tools/sim/common/FrontLink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "Halvane/Configure/Proxy/ProxyHandshake.h"
#include "VXUtility/OS/SocketIO.h"
#include "tools/sim/ctp_trader/SimWire.h"

namespace simctp {

int connectTcp(const std::string& host, uint16_t port, int cancelFd) {
    ResolvedAddr addr;
    if (!vxnet::resolveTcp(host.c_str(), port, addr)) return -1;
    const int fd = ::socket(addr.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The limit holds per address, so three silent ones can take 15 seconds of connecting.
    if (vxnet::connectWithin(fd, addr.get(), addr.len, std::chrono::milliseconds(5000), cancelFd)) return fd;
    ::close(fd);
    return -1;
}

int connectFront(const std::vector<std::string>& fronts, const std::atomic<bool>& stop, int cancelFd,
                 const std::function<void(int fd)>& adopt) {
    for (const std::string& address : fronts) {
        auto a = parseFrontAddress(address);
        // Once stop is set, the remaining addresses are passed over and the result is -1.
        if (!a || stop) continue;
        const int fd = a->socks == 0 ? connectTcp(a->host, a->port, cancelFd)
                                     : connectTcp(a->proxyHost, a->proxyPort, cancelFd);
        if (fd < 0) continue;
        adopt(fd);
        const bool through = a->socks == 0 ||
                             (a->socks == 4 ? socks4aConnect(fd, a->host.c_str(), a->port, a->user.c_str())
                                            : socks5Connect(fd, a->host.c_str(), a->port, a->user.c_str(),
                                                            a->password.c_str()));
        if (through) return fd;
        adopt(-1);
        ::close(fd);
    }
    return -1;
}

}  // namespace simctp
