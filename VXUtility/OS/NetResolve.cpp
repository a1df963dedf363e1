/*
 * Turns a host name into socket addresses that are ready for connect. resolveTcpAddrs asks
 * getaddrinfo for stream addresses of either IP family, and take copies each usable result with
 * the port filled in. The returned entries are copies, so they outlive the resolver's list, which
 * is freed on return.
 */
#include "VXUtility/OS/NetResolve.h"

#include <cstring>
#include <memory>
#include <type_traits>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace {

struct AddrInfoDeleter {
    void operator()(addrinfo* p) const { freeaddrinfo(p); }
};

// Copies one result with the port; false for a family other than IPv4/IPv6.
template <typename SockIn>
bool take(const addrinfo* e, uint16_t port, NetResolved& out) {
    // An entry shorter than its family's structure is refused, since the copy below would read
    // past its end.
    if (e->ai_addrlen < sizeof(SockIn)) return false;
    SockIn a;
    std::memcpy(&a, e->ai_addr, sizeof a);
    if constexpr (std::is_same_v<SockIn, sockaddr_in>) a.sin_port = htons(port);
    else a.sin6_port = htons(port);
    std::memcpy(&out.addr, &a, sizeof a);
    out.len = sizeof a;
    return true;
}

}  // namespace

std::vector<NetResolved> resolveTcpAddrs(const char* host, uint16_t port, std::string* error) {
    std::vector<NetResolved> out;
    addrinfo hints{};
    // Asking for TCP streams only keeps the resolver from listing the same address once per socket
    // type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    // No service name is passed, so the results carry no port of their own and take sets it.
    const int rc = getaddrinfo(host, nullptr, &hints, &res);
    if (rc != 0) {
        if (error) *error = gai_strerror(rc);
        return out;
    }
    std::unique_ptr<addrinfo, AddrInfoDeleter> hold(res);
    for (const addrinfo* p = res; p; p = p->ai_next) {
        if (!p->ai_addr) continue;
        NetResolved r;
        const bool ok = p->ai_family == AF_INET    ? take<sockaddr_in>(p, port, r)
                        : p->ai_family == AF_INET6 ? take<sockaddr_in6>(p, port, r)
                                                   : false;
        if (ok) out.push_back(r);
    }
    return out;
}
