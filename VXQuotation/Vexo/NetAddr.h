#pragma once
// Configured endpoints and the rotation over them that connect attempts use:
// each endpoint's host is resolved afresh when the rotation reaches it, and its
// addresses are shuffled so that clients spread over a host's addresses.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VXQuotation/Vexo/SockAddr.h"

class NetAddr {
public:
    static constexpr size_t kMaxHostChars = 259;

    // Copies host (cut to 259 characters) and port, then resolves (update).
    NetAddr(const char* host, int port);

    // Resolves the host again: every IPv4/IPv6 result in random order. An empty
    // host (assertion) or a failed resolution leaves the list empty.
    void update();

    const std::string& getHost() const { return m_host; }
    int getPort() const { return m_port; }
    const std::vector<SockAddrPtr>& getAddrs() const { return m_addrs; }

private:
    std::string m_host;
    int m_port = 0;
    std::vector<SockAddrPtr> m_addrs;
};

using NetAddrPtr = std::shared_ptr<NetAddr>;

class NetAddrList {
public:
    void add(NetAddrPtr addr) { m_list.push_back(std::move(addr)); }
    void add(const char* host, uint16_t port) { add(std::make_shared<NetAddr>(host, port)); }
    size_t size() const { return m_list.size(); }
    const NetAddrPtr& getCurrent() const { return m_current; }

    // The entry at the next index, which becomes the current one; wraps to
    // entry 0 past the end. Empty for an empty list.
    NetAddrPtr next();

    // The next resolved address over all entries; at most two passes over the
    // list, then empty.
    SockAddrPtr nextSockAddr();

private:
    NetAddrPtr takeNextEntry();

    std::vector<NetAddrPtr> m_list;
    size_t m_nextIndex = 0;
    NetAddrPtr m_current;
    size_t m_nextSockIndex = 0;
};
