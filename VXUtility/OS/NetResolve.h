#pragma once
// Name resolution for TCP clients, shared by the quote connections and the
// proxy handshakes and front probes.

#include <cstdint>
#include <string>
#include <vector>

#include <sys/socket.h>

// One resolved address with the port set.
struct NetResolved {
    sockaddr_storage addr{};
    socklen_t len = 0;
};

// Every IPv4/IPv6 address of host for TCP with the port, in the resolver's
// order. On failure the list is empty and `error` holds the resolver's text.
std::vector<NetResolved> resolveTcpAddrs(const char* host, uint16_t port, std::string* error = nullptr);
