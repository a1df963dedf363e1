/*
 * Performs the client side of three proxy handshakes on a connected socket: HTTP CONNECT, SOCKS4a
 * and SOCKS5. Each one builds its request in memory, sends it, then reads the reply and answers
 * true only when the proxy has granted the connection. The socket stays open in every case, so
 * after a false the caller still owns a stream that may hold half a handshake. No state is shared
 * between calls. Buffers that carry a credential are cleared after use.
 */
#include "Halvane/Configure/Proxy/ProxyHandshake.h"

#include <cstring>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <strings.h>

#include <fmt/format.h>

#include "VXUtility/OS/SocketIO.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"

namespace {

// Longest HTTP reply header accepted; the buffer is one byte larger and zero-filled, so the text
// in it stays terminated.
constexpr size_t kHttpReplyMax = 4095;
constexpr size_t kSocks4RequestMax = 1024;
constexpr size_t kSocksFieldMax = 255;

// Computes a new deadline at each call, so every send and every receive gets the full time-out. A
// handshake of several steps may therefore last several time-outs in total.
vxnet::Deadline replyDeadline() {
    return vxnet::deadlineAfter(TimingProfile::getInstance().proxyReplyTimeout);
}

// Building a string_view from a null pointer is undefined, so null is turned into an empty view
// first.
std::string_view orEmpty(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// A request that carries a credential is wiped once sent.
struct WipedBytes {
    std::vector<unsigned char> bytes;
    // Runs on every way out of the scope that holds the bytes, a failed send included.
    // explicit_bzero is used because a plain memset just before the memory is freed may be
    // optimised away.
    ~WipedBytes() {
        if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
    }
    void add(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    void add(unsigned char c) { bytes.push_back(c); }
};

// The status line "HTTP/1.x 200 ..." of a reply: a tunnel is open only on 200,
// whatever minor version the proxy speaks.
bool isHttpOk(std::string_view reply) {
    // Without a line end find gives npos, and substr then takes the whole text.
    const size_t eol = reply.find("\r\n");
    const std::string_view line = reply.substr(0, eol);
    // Twelve characters is the shortest line that holds a code: "HTTP/1.1 200" has the minor
    // version at index 7, a blank at 8 and the code at 9 to 11. The length test comes first so
    // that the indexing below stays inside the line.
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1.") return false;
    if (line[7] < '0' || line[7] > '9' || line[8] != ' ') return false;
    // The character after the code must be a blank or the end of the line, so "HTTP/1.1 2000" is
    // not taken for 200.
    return line.substr(9, 3) == "200" && (line.size() == 12 || line[12] == ' ');
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    if (bytes.empty()) return {};
    // Four characters for every started group of three bytes, plus one for the terminator
    // EVP_EncodeBlock writes. For 5 bytes that is 4 * ((5 + 2) / 3) + 1 = 9, and the resize below
    // cuts the text to the 8 real characters.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Opens a tunnel with CONNECT. Credentials travel in the first request, without waiting for the
// proxy to ask for them, so a single request and reply decide the result.
bool httpConnectProxy(int sock, const char* host, uint16_t port, const char* user,
                      const char* password) {
    if (!host || !*host) return false;
    std::string request;
    try {
        request = fmt::format("CONNECT {}:{} HTTP/1.1\r\nHost: {}:{}\r\n", host, port, host, port);
        const std::string_view u = orEmpty(user), p = orEmpty(password);
        // A user without a password is encoded as "user:", and a password alone as ":password";
        // the colon is present either way.
        if (!u.empty() || !p.empty()) {
            std::string pair = fmt::format("{}:{}", u, p);
            std::string coded = base64Encode(pair);
            request += "Proxy-Authorization: Basic ";
            request += coded;
            request += "\r\n";
            // Both the plain pair and its Base64 form reveal the password, so both are cleared as
            // soon as the header is in the request.
            explicit_bzero(pair.data(), pair.size());
            explicit_bzero(coded.data(), coded.size());
        }
        // The empty line ends the request header; without it the proxy would go on waiting for
        // more.
        request += "Connection: close\r\n\r\n";
    } catch (const std::exception& e) {
        VXLOG_ERR("httpConnectProxy: {}", e.what());
        return false;
    }
    const bool sent = vxnet::sendAll(sock, request.data(), request.size(), replyDeadline());
    // Cleared before the result of the send is looked at, so the failure path leaves no credential
    // behind either.
    explicit_bzero(request.data(), request.size());
    if (!sent) return false;

    char reply[kHttpReplyMax + 1] = {};
    size_t got = 0;
    if (!vxnet::recvUntil(sock, reply, kHttpReplyMax, "\r\n\r\n", got, replyDeadline())) {
        VXLOG_WARN("HTTP proxy: no complete reply to CONNECT {}:{}", host, port);
        return false;
    }
    const std::string_view text(reply, got);
    if (isHttpOk(text)) return true;
    // Only the status line of the refusal is logged, not the header lines after it.
    VXLOG_WARN("HTTP proxy refused CONNECT {}:{}: {}", host, port, text.substr(0, text.find("\r\n")));
    return false;
}

bool socks4aConnect(int sock, const char* host, uint16_t port, const char* user) {
    if (!host || !*host) return false;
    const std::string_view u = orEmpty(user), h(host);
    // version, command, port, 4 address bytes, user id, 0, host, 0
    if (8 + u.size() + 1 + h.size() + 1 > kSocks4RequestMax) {
        VXLOG_WARN("SOCKS4a request for {} does not fit {} bytes", host, kSocks4RequestMax);
        return false;
    }
    // A numeric IPv4 destination goes in the address field (plain SOCKS4,
    // which 4a proxies serve too); only a name needs the 4a extension, which
    // not every SOCKS4 proxy speaks.
    in_addr numeric{};
    const bool isIPv4 = inet_pton(AF_INET, host, &numeric) == 1;
    WipedBytes req;
    req.add(0x04);
    req.add(0x01);
    // The port goes high byte first: 8080 is 0x1F90 and is sent as 0x1F, 0x90.
    req.add(static_cast<unsigned char>(port >> 8));
    req.add(static_cast<unsigned char>(port & 0xFF));
    if (isIPv4) {
        // s_addr is already in network order, so its bytes are copied in memory order without
        // swapping.
        const auto* b = reinterpret_cast<const unsigned char*>(&numeric.s_addr);
        for (int i = 0; i < 4; ++i) req.add(b[i]);
    } else {
        for (unsigned char c : {0, 0, 0, 1}) req.add(c);  // 0.0.0.1: the proxy resolves the name
    }
    // The zero after the user id is required even when the id is empty, since the proxy finds the
    // end of the field by it.
    req.add(u);
    req.add(0x00);
    if (!isIPv4) {
        req.add(h);
        req.add(0x00);
    }
    if (!vxnet::sendAll(sock, req.bytes.data(), req.bytes.size(), replyDeadline())) return false;

    // The reply has a fixed length of 8 bytes. Only the code in the second byte decides; the rest
    // is read so that it does not turn up as the first data of the tunnel.
    unsigned char reply[8];
    if (!vxnet::recvExact(sock, reply, sizeof reply, replyDeadline())) {
        VXLOG_WARN("SOCKS4a proxy: no complete reply for {}:{}", host, port);
        return false;
    }
    if (reply[1] != 0x5A) {
        VXLOG_WARN("SOCKS4a proxy refused {}:{} (code {})", host, port, reply[1]);
        return false;
    }
    return true;
}

bool socks5Connect(int sock, const char* host, uint16_t port, const char* user,
                   const char* password) {
    const std::string_view u = orEmpty(user), p = orEmpty(password);
    // This holds the function, not a point in time: each deadline() below starts a new time-out.
    const auto deadline = replyDeadline;

    // Greeting: offer user/password only when there is a user.
    const unsigned char withAuth[] = {0x05, 0x02, 0x00, 0x02};
    const unsigned char noAuth[] = {0x05, 0x01, 0x00};
    const bool sent = u.empty() ? vxnet::sendAll(sock, noAuth, sizeof noAuth, deadline())
                                : vxnet::sendAll(sock, withAuth, sizeof withAuth, deadline());
    if (!sent) return false;
    unsigned char choice[2];
    if (!vxnet::recvExact(sock, choice, sizeof choice, deadline()) || choice[0] != 0x05) {
        VXLOG_WARN("SOCKS5 proxy: bad or missing method reply");
        return false;
    }
    // The proxy picked user/password. That is an error when no user was given, because the method
    // was not offered then. Each length travels in one byte, hence the limit of 255.
    if (choice[1] == 0x02) {
        if (u.empty() || u.size() > kSocksFieldMax || p.size() > kSocksFieldMax) return false;
        WipedBytes auth;
        // User "ab" with password "xyz" gives 01 02 'a' 'b' 03 'x' 'y' 'z'.
        auth.add(0x01);
        auth.add(static_cast<unsigned char>(u.size()));
        auth.add(u);
        auth.add(static_cast<unsigned char>(p.size()));
        auth.add(p);
        if (!vxnet::sendAll(sock, auth.bytes.data(), auth.bytes.size(), deadline())) return false;
        unsigned char status[2];
        if (!vxnet::recvExact(sock, status, sizeof status, deadline()) || status[1] != 0x00) {
            VXLOG_WARN("SOCKS5 proxy refused the user name and password");
            return false;
        }
    } else if (choice[1] != 0x00) {
        // Method 0 needs no further step, even when a user was offered. Any other value, such as
        // 0xFF for no acceptable method, ends the handshake.
        VXLOG_WARN("SOCKS5 proxy chose method {}", choice[1]);
        return false;
    }

    if (!host || !*host) return false;
    const std::string_view h(host);
    if (h.size() > kSocksFieldMax) return false;
    // Type 0x03 is a name preceded by its length. Host "a.b" with port 443 gives 05 01 00 03 03
    // 'a' '.' 'b' 01 BB.
    std::vector<unsigned char> req = {0x05, 0x01, 0x00, 0x03, static_cast<unsigned char>(h.size())};
    req.insert(req.end(), h.begin(), h.end());
    req.push_back(static_cast<unsigned char>(port >> 8));
    req.push_back(static_cast<unsigned char>(port & 0xFF));
    if (!vxnet::sendAll(sock, req.data(), req.size(), deadline())) return false;

    unsigned char head[4];
    if (!vxnet::recvExact(sock, head, sizeof head, deadline()) || head[0] != 0x05) {
        VXLOG_WARN("SOCKS5 proxy: bad or missing reply for {}:{}", host, port);
        return false;
    }
    if (head[1] != 0x00) {
        VXLOG_WARN("SOCKS5 proxy refused {}:{} (code {})", host, port, head[1]);
        return false;
    }
    // The bound address by its type, then its port: read so that the tunnel
    // starts clean after the reply.
    size_t rest = 0;
    switch (head[3]) {
    case 0x01: rest = 4; break;
    case 0x04: rest = 16; break;
    case 0x03: {
        unsigned char len = 0;
        if (!vxnet::recvExact(sock, &len, 1, deadline())) return false;
        rest = len;
        break;
    }
    default:
        VXLOG_WARN("SOCKS5 proxy: unknown address type {} in reply", head[3]);
        return false;
    }
    // Sized for the longest case, a name of 255 bytes and 2 bytes of port. For a name of 9 bytes,
    // 11 are read; the content is not used.
    unsigned char bound[255 + 2];
    return vxnet::recvExact(sock, bound, rest + 2, deadline());
}
