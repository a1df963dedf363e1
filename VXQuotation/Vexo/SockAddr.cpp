/*
 * Resolves host names into socket addresses and reads back their length, port and text. Each
 * object holds one sockaddr_storage, and its ss_family decides how the methods interpret the
 * bytes. A zeroed storage belongs to neither family, so it gives a length and port of 0 and an
 * empty text. The port is stored in network byte order.
 */
#include "VXQuotation/Vexo/SockAddr.h"

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "Include/VXLog.h"
#include "VXUtility/OS/NetResolve.h"

std::vector<SockAddrPtr> SockAddr::resolve(const char* host, uint16_t port) {
    std::vector<SockAddrPtr> out;
    std::string error;
    for (const NetResolved& r : resolveTcpAddrs(host, port, &error)) {
        auto a = std::make_shared<SockAddr>();
        a->m_addr = r.addr;
        out.push_back(std::move(a));
    }
    if (!error.empty()) VXLOG_ERR("getaddrinfo({}) failed: {}", host, error);
    return out;
}

void SockAddr::setAddr(const char* host, uint16_t port) {
    if (!host || !*host) {
        VX_ASSERT_FAIL();
        return;
    }
    auto found = resolve(host, port);
    if (!found.empty()) m_addr = found.front()->m_addr;
}

std::unique_ptr<sockaddr_storage> SockAddr::getSockAddr(uint16_t port) const {
    if (m_addr.ss_family != AF_INET && m_addr.ss_family != AF_INET6) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // The port goes into a copy, so one resolved address can serve several ports, as when the push
    // connection uses the main connection's address.
    auto copy = std::make_unique<sockaddr_storage>(m_addr);
    if (m_addr.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(copy.get())->sin_port = htons(port);
    else
        reinterpret_cast<sockaddr_in6*>(copy.get())->sin6_port = htons(port);
    return copy;
}

socklen_t SockAddr::length() const {
    switch (m_addr.ss_family) {
    case AF_INET: return sizeof(sockaddr_in);
    case AF_INET6: return sizeof(sockaddr_in6);
    default: return 0;
    }
}

uint16_t SockAddr::port() const {
    switch (m_addr.ss_family) {
    case AF_INET: return ntohs(reinterpret_cast<const sockaddr_in*>(&m_addr)->sin_port);
    case AF_INET6: return ntohs(reinterpret_cast<const sockaddr_in6*>(&m_addr)->sin6_port);
    default: return 0;
    }
}

std::string SockAddr::toString() const {
    // Sized for the longest IPv6 text, so an IPv4 address fits too; the port is not part of the
    // result.
    char text[INET6_ADDRSTRLEN] = {};
    const void* src = nullptr;
    if (m_addr.ss_family == AF_INET)
        src = &reinterpret_cast<const sockaddr_in*>(&m_addr)->sin_addr;
    else if (m_addr.ss_family == AF_INET6)
        src = &reinterpret_cast<const sockaddr_in6*>(&m_addr)->sin6_addr;
    if (!src || !inet_ntop(m_addr.ss_family, src, text, sizeof(text))) return {};
    return text;
}
