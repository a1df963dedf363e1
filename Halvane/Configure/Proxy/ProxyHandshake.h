#pragma once
// The proxy handshakes run on a socket the caller has already connected to the
// proxy: HTTP CONNECT, SOCKS4a and SOCKS5 (RFC 1928 with the user name and
// password method of RFC 1929). Each reply is read in full by its length and
// within the proxy reply time-out of the timing profile; no byte past the
// reply is consumed, so the socket then carries the tunnelled connection.
// Plain functions: they touch only the caller's socket and may run on many
// threads at once.

#include <cstdint>
#include <string>
#include <string_view>

// Base64 of RFC 4648 (standard alphabet, "=" padding).
std::string base64Encode(std::string_view bytes);

// user and password may be null (empty). A Proxy-Authorization header is sent
// when either is not empty.
bool httpConnectProxy(int sock, const char* host, uint16_t port, const char* user,
                      const char* password);

// SOCKS4a: a host name is sent for the proxy to resolve, an IPv4 literal as
// the address itself; user is the user id (may be null).
bool socks4aConnect(int sock, const char* host, uint16_t port, const char* user);

// SOCKS5: offers user/password authentication when user is not empty; the host
// is always sent as a domain name.
bool socks5Connect(int sock, const char* host, uint16_t port, const char* user,
                   const char* password);
