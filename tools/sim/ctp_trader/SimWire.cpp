/*
 * Turns protocol values into bytes and back, moves the finished bodies over a stream socket, and
 * splits front address texts. A Writer builds a body, sendFrame puts the length before it,
 * readFrame recovers it at the other end, and a Reader takes the values out in the order they were
 * written. The body carries no field tags, so both sides must agree on that order. A Reader only
 * views the body, which must outlive it.
 */
#include "tools/sim/ctp_trader/SimWire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace simctp {

Writer& Writer::u8(uint8_t v) {
    m_body.push_back(static_cast<char>(v));
    return *this;
}

// Lowest byte first, by shifts, so the host's own byte order doesn't matter: 0x01020304 goes out
// as 04 03 02 01.
Writer& Writer::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_body.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
}

Writer& Writer::i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }

// The low half goes first; Reader::i64 relies on that order.
Writer& Writer::i64(int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    u32(static_cast<uint32_t>(u & 0xFFFFFFFFu));
    return u32(static_cast<uint32_t>(u >> 32));
}

Writer& Writer::str(std::string_view s) {
    size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
    m_body.push_back(static_cast<char>(n & 0xFF));
    m_body.push_back(static_cast<char>(n >> 8));
    m_body.append(s.data(), n);
    return *this;
}

// An empty block is just a zero length, and p is then not touched.
Writer& Writer::bytes(const void* p, size_t n) {
    u32(static_cast<uint32_t>(n));
    if (n) m_body.append(static_cast<const char*>(p), n);
    return *this;
}

// The one bounds check behind every read. m_pos never passes the end, so the subtraction can't
// wrap, while m_pos + n could: with 10 bytes and m_pos 8, a read of 4 fails because 4 > 2. A
// failure is final, so a caller may read all fields and test good() once.
bool Reader::take(size_t n, const char*& p) {
    if (!m_ok || n > m_body.size() - m_pos) {
        m_ok = false;
        return false;
    }
    p = m_body.data() + m_pos;
    m_pos += n;
    return true;
}

uint8_t Reader::u8() {
    const char* p;
    return take(1, p) ? static_cast<uint8_t>(p[0]) : 0;
}

uint32_t Reader::u32() {
    const char* p;
    if (!take(4, p)) return 0;
    uint32_t v = 0;
    // The step through uint8_t keeps a byte of 0x80 or more from being sign-extended over the
    // higher bits.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(p[i])) << (8 * i);
    return v;
}

int32_t Reader::i32() { return static_cast<int32_t>(u32()); }

int64_t Reader::i64() {
    // Two statements, because the order of two reads within one expression isn't fixed.
    const uint64_t low = u32();
    const uint64_t high = u32();
    return static_cast<int64_t>(low | (high << 32));
}

std::string Reader::str() {
    const char* p;
    if (!take(2, p)) return {};
    size_t n = static_cast<uint8_t>(p[0]) | (static_cast<size_t>(static_cast<uint8_t>(p[1])) << 8);
    return take(n, p) ? std::string(p, n) : std::string();
}

std::string Reader::bytes() {
    // A failed length read gives 0, but take still refuses since m_ok is already false. A length
    // beyond the body is refused before any string is allocated.
    uint32_t n = u32();
    const char* p;
    return take(n, p) ? std::string(p, n) : std::string();
}

namespace {

bool sendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        // One send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed
        // peer an error return instead of a SIGPIPE that would end the process.
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool recvAll(int fd, char* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::recv(fd, p, n, 0);
        if (k < 0 && errno == EINTR) continue;
        // 0 means the peer closed, which fails here even halfway through a frame.
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

}  // namespace

bool sendFrame(int fd, const std::string& body) {
    // Tested before the first byte is sent, so a refused body leaves the stream intact.
    if (body.size() > kMaxFrameBody) return false;
    std::string frame;
    frame.reserve(4 + body.size());
    uint32_t n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    frame += body;
    return sendAll(fd, frame.data(), frame.size());
}

bool readFrame(int fd, std::string& body) {
    unsigned char head[4];
    if (!recvAll(fd, reinterpret_cast<char*>(head), 4)) return false;
    // The top byte is cast before its shift, as 0x80 or more shifted by 24 doesn't fit an int.
    uint32_t n = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
    // Zero is refused because a body holds at least its kind byte. The refused body stays unread,
    // so the stream can't be read on from here.
    if (n == 0 || n > kMaxFrameBody) return false;
    body.resize(n);
    return recvAll(fd, body.data(), n);
}

namespace {

// "host:port" with a port of 1..65535 and a host that is not empty.
bool splitHostPort(std::string_view text, std::string& host, uint16_t& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view digits = text.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars takes no sign or space for an unsigned, and the end test refuses trailing text
    // such as "80x". The outputs are set only after all tests pass.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535)
        return false;
    host.assign(text.substr(0, colon));
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

std::optional<FrontAddress> parseFrontAddress(std::string_view address) {
    FrontAddress out;
    size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    std::string_view scheme = address.substr(0, schemeEnd);
    std::string_view rest = address.substr(schemeEnd + 3);
    if (scheme == "tcp") return splitHostPort(rest, out.host, out.port) ? std::optional(out) : std::nullopt;
    if (scheme == "socks4") out.socks = 4;
    else if (scheme == "socks5") out.socks = 5;
    else return std::nullopt;
    // front "/" user ":" password "@" proxy; the password may hold ':' and '@'.
    size_t slash = rest.find('/');
    // The last '@' and the first ':' are the separators: "u:a:b@c@p:2" after the slash gives user
    // "u", password "a:b@c" and proxy "p:2".
    size_t at = rest.rfind('@');
    if (slash == std::string_view::npos || at == std::string_view::npos || at < slash) return std::nullopt;
    if (!splitHostPort(rest.substr(0, slash), out.host, out.port)) return std::nullopt;
    std::string_view credentials = rest.substr(slash + 1, at - slash - 1);
    size_t colon = credentials.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    out.user.assign(credentials.substr(0, colon));
    out.password.assign(credentials.substr(colon + 1));
    if (!splitHostPort(rest.substr(at + 1), out.proxyHost, out.proxyPort)) return std::nullopt;
    return out;
}

}  // namespace simctp
