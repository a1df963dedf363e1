#pragma once
// Message format between the simulated CTP trader library and the simulated trade
// front: frames of a 32-bit little-endian body length and a body that starts with
// a kind byte. Numbers are little-endian; texts carry a 16-bit length, byte blocks
// a 32-bit length. Every length is checked against what is left of the frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace simctp {

enum class Kind : uint8_t {
    Hello = 1,      // library -> front: layout name, version text
    Welcome = 2,    // front -> library: certificate address, scripts (count, then Script bodies),
                    // the two flow limits
    Request = 3,    // library -> front: request name, request id, has record, record bytes,
                    // the steady-clock nanoseconds when the library's call began
    Callback = 4,   // front -> library: callback name, request id, last, has record, record,
                    // has error, error id, error text (GBK)
    Script = 5,     // front -> library: sequence, request name, return code, times
    ScriptAck = 6,  // library -> front: sequence
    FlowLimits = 7,  // front -> library: sequence, queries allowed per second, requests
                     // awaiting their last answer (each 0: any)
};

// Largest frame body either side accepts.
constexpr uint32_t kMaxFrameBody = 1u << 20;

class Writer {
public:
    explicit Writer(Kind kind) { u8(static_cast<uint8_t>(kind)); }
    Writer& u8(uint8_t v);
    Writer& i32(int32_t v);
    Writer& u32(uint32_t v);
    Writer& i64(int64_t v);
    Writer& str(std::string_view s);  // at most 65535 bytes, longer is cut
    Writer& bytes(const void* p, size_t n);
    const std::string& body() const { return m_body; }

private:
    std::string m_body;
};

class Reader {
public:
    explicit Reader(std::string_view body) : m_body(body) {}
    uint8_t u8();
    int32_t i32();
    uint32_t u32();
    int64_t i64();
    std::string str();
    std::string bytes();
    // False once any read ran past the end; later reads give zeros.
    bool good() const { return m_ok; }

private:
    bool take(size_t n, const char*& p);
    std::string_view m_body;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Writes one frame (length and body); false when the socket failed.
bool sendFrame(int fd, const std::string& body);
// Reads one frame body; false at the end of the stream, on an error or an
// oversize length.
bool readFrame(int fd, std::string& body);

// A front address as RegisterFront takes it: "tcp://host:port", or a proxy form
// "socks4://host:port/user:password@proxyHost:proxyPort" (or "socks5://…").
struct FrontAddress {
    std::string host;
    uint16_t port = 0;
    int socks = 0;  // 0 direct, 4 or 5 through that proxy
    std::string user;
    std::string password;
    std::string proxyHost;
    uint16_t proxyPort = 0;
};

// Empty when the text is malformed (unknown scheme, missing or bad port, empty host).
std::optional<FrontAddress> parseFrontAddress(std::string_view address);

}  // namespace simctp
