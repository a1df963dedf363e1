// The proxy handshakes on arbitrary proxy replies. Input byte 0 picks the
// handshake (bits 0-1: HTTP CONNECT, SOCKS4a, SOCKS5, SOCKS5), whether a user
// (bit 2) and a password (bit 3) are configured and whether the SOCKS4a
// destination is an IPv4 literal (bit 4); the rest is everything the proxy
// sends, after which it closes its side. The handshake runs on one end of a
// socket pair, as on a socket connected to the proxy.
// Promises checked against the protocols (RFC 1928, RFC 1929, SOCKS4a, HTTP
// CONNECT): the tunnel opens exactly for a whole success reply, and then no
// byte past the reply has been taken: the tunnel starts with the rest.

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Halvane/Configure/Proxy/ProxyHandshake.h"
#include "Include/VXTiming.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

namespace {

constexpr size_t kMaxInput = 65536;  // stays within the socket's buffer

// The length of a whole success reply at the start of `r`, or none when the
// handshake must fail.
std::optional<size_t> httpReply(std::string_view r) {
    const size_t end = r.substr(0, 4095).find("\r\n\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = r.substr(0, r.find("\r\n"));
    const bool ok = line.size() >= 12 && line.substr(0, 7) == "HTTP/1." && line[7] >= '0' && line[7] <= '9' &&
                    line[8] == ' ' && line.substr(9, 3) == "200" && (line.size() == 12 || line[12] == ' ');
    if (!ok) return std::nullopt;
    return end + 4;
}

std::optional<size_t> socks4Reply(std::string_view r) {
    if (r.size() < 8 || static_cast<uint8_t>(r[1]) != 0x5A) return std::nullopt;
    return 8;
}

std::optional<size_t> socks5Reply(std::string_view r, bool withUser) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(r[i]); };
    if (r.size() < 2 || byte(0) != 0x05) return std::nullopt;
    size_t at = 2;
    if (byte(1) == 0x02) {
        if (!withUser) return std::nullopt;
        if (r.size() < at + 2 || byte(at + 1) != 0x00) return std::nullopt;
        at += 2;
    } else if (byte(1) != 0x00) {
        return std::nullopt;
    }
    if (r.size() < at + 4 || byte(at) != 0x05 || byte(at + 1) != 0x00) return std::nullopt;
    size_t address = 0;
    switch (byte(at + 3)) {
    case 0x01: address = 4; break;
    case 0x04: address = 16; break;
    case 0x03:
        if (r.size() < at + 5) return std::nullopt;
        address = 1 + byte(at + 4);
        break;
    default: return std::nullopt;
    }
    at += 4 + address + 2;
    if (r.size() < at) return std::nullopt;
    return at;
}

std::string rest(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const bool timed = [] {
        // The proxy has closed its side: a reply cut short ends at once, the
        // time-out only bounds a fault of the reader.
        TimingProfile::getInstance().proxyReplyTimeout = std::chrono::seconds(5);
        return true;
    }();
    (void)timed;
    const uint8_t pick = data[0];
    const std::string_view reply(reinterpret_cast<const char*>(data + 1), std::min(size - 1, kMaxInput));
    const char* user = (pick & 4) ? "user" : nullptr;
    const char* password = (pick & 8) ? "secret" : nullptr;
    const char* host = (pick & 16) ? "10.1.2.3" : "front.test";

    int fds[2];
    require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0, "a socket pair can be made");
    if (!reply.empty())
        require(::send(fds[1], reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size()),
                "the reply fits the socket");
    ::shutdown(fds[1], SHUT_WR);

    bool opened = false;
    std::optional<size_t> expected;
    switch (pick & 3) {
    case 0:
        opened = httpConnectProxy(fds[0], host, 7709, user, password);
        expected = httpReply(reply);
        break;
    case 1:
        opened = socks4aConnect(fds[0], host, 7709, user);
        expected = socks4Reply(reply);
        break;
    default:
        opened = socks5Connect(fds[0], host, 7709, user, password);
        expected = socks5Reply(reply, user != nullptr);
        break;
    }
    require(opened == expected.has_value(), "the tunnel opens exactly for a whole success reply");
    if (opened) require(rest(fds[0]) == reply.substr(*expected), "no byte past the reply is taken");
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
}
