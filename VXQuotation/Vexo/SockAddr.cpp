#include "VXQuotation/Vexo/SockAddr.h"

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "Include/VXLog.h"

namespace {
struct AddrInfoDeleter {
    void operator()(addrinfo* p) const { freeaddrinfo(p); }
};
}  // namespace

std::vector<SockAddrPtr> SockAddr::resolve(const char* host, uint16_t port) {
    std::vector<SockAddrPtr> out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(host, nullptr, &hints, &res);
    if (rc != 0) {
        VXLOG_ERR("getaddrinfo({}) failed: {}", host, gai_strerror(rc));
        return out;
    }
    std::unique_ptr<addrinfo, AddrInfoDeleter> hold(res);
    for (const addrinfo* p = res; p; p = p->ai_next) {
        auto a = std::make_shared<SockAddr>();
        if (a->setPort(p, port)) out.push_back(std::move(a));
    }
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

bool SockAddr::setPort(const addrinfo* entry, uint16_t port) {
    if (!entry || !entry->ai_addr) return false;
    if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
        sockaddr_in a;
        std::memcpy(&a, entry->ai_addr, sizeof(a));
        a.sin_port = htons(port);
        m_addr = {};
        std::memcpy(&m_addr, &a, sizeof(a));
        return true;
    }
    if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
        sockaddr_in6 a;
        std::memcpy(&a, entry->ai_addr, sizeof(a));
        a.sin6_port = htons(port);
        m_addr = {};
        std::memcpy(&m_addr, &a, sizeof(a));
        return true;
    }
    return false;
}

std::unique_ptr<sockaddr_storage> SockAddr::getSockAddr(uint16_t port) const {
    if (m_addr.ss_family != AF_INET && m_addr.ss_family != AF_INET6) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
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
    char text[INET6_ADDRSTRLEN] = {};
    const void* src = nullptr;
    if (m_addr.ss_family == AF_INET)
        src = &reinterpret_cast<const sockaddr_in*>(&m_addr)->sin_addr;
    else if (m_addr.ss_family == AF_INET6)
        src = &reinterpret_cast<const sockaddr_in6*>(&m_addr)->sin6_addr;
    if (!src || !inet_ntop(m_addr.ss_family, src, text, sizeof(text))) return {};
    return text;
}
