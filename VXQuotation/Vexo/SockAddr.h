#pragma once
// One resolved socket address (IPv4 or IPv6) with its port.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <netdb.h>
#include <sys/socket.h>

class SockAddr;
using SockAddrPtr = std::shared_ptr<SockAddr>;

class SockAddr {
public:
    // Every IPv4/IPv6 address of host (TCP) with the port, in the resolver's
    // order; empty (with an error record) when resolution fails.
    static std::vector<SockAddrPtr> resolve(const char* host, uint16_t port);

    SockAddr() = default;

    // Resolves host (TCP) and keeps its first IPv4 or IPv6 result with the port.
    // An empty host is an assertion; a failed resolution keeps the old address.
    void setAddr(const char* host, uint16_t port);

    // A copy of the address with the given port; empty (with an assertion
    // record) when no address is held.
    std::unique_ptr<sockaddr_storage> getSockAddr(uint16_t port) const;

    int family() const { return m_addr.ss_family; }
    // 16 bytes for IPv4, 28 for IPv6, 0 when empty.
    socklen_t length() const;
    uint16_t port() const;  // host byte order
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&m_addr); }

    // Numeric address text; empty for an unknown family.
    std::string toString() const;

private:
    sockaddr_storage m_addr{};
};

