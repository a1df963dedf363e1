// Handshakes against a scripted proxy on loopback: what real proxies rarely do
// on demand (replies cut into pieces, silence, refusals, malformed replies).

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>

#include "Halvane/Configure/Proxy/ProxyHandshake.h"
#include "Include/VXTiming.h"
#include "Proxy/LoopbackPeers.h"

using namespace nettest;
using namespace std::string_literals;

namespace {

// Travels inside the requests as the destination; the socket itself connects to the scripted
// proxy's own port.
constexpr uint16_t kPort = 8080;  // 0x1F90
// Sent glued to the end of a reply, so a client that reads too far swallows part of it and the
// check in run fails.
const std::string kTunnel = "TUNNEL";

// One scripted dialogue: client performs the handshake on a connected descriptor while proxy plays
// the other side. expect is the handshake's result.
struct HandshakeCase {
    const char* name;
    std::function<bool(int fd)> client;
    // Reads the request (what it read goes to `seen`) and answers.
    std::function<void(int fd, std::string& seen)> proxy;
    bool expect;
    std::string expectRequest;  // empty: not checked
    bool tunnel = false;        // the proxy sent kTunnel right after its reply
};

// Shortens the process-wide reply timeout for each test and restores it afterwards, so other tests
// in the same process keep their own value.
class ProxyHandshakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = TimingProfile::getInstance().proxyReplyTimeout;
        // Long enough for the 30 ms pauses between reply pieces, and half of the 600 ms that the
        // silent proxies wait, so those cases end by timeout.
        TimingProfile::getInstance().proxyReplyTimeout = std::chrono::milliseconds(300);
    }
    void TearDown() override { TimingProfile::getInstance().proxyReplyTimeout = saved_; }

    // Plays one case. The request is compared after the inner block, when the ScriptedServer has
    // been destroyed; seen is then read without the lock, which relies on the handler having
    // finished by that point.
    void run(const HandshakeCase& c) {
        SCOPED_TRACE(c.name);
        std::mutex m;
        std::string seen;
        {
            ScriptedServer proxy([&](int fd) {
                // The script fills a local string and the result is published under the lock in
                // one step, so the lock is not held during the script's pauses.
                std::string got;
                c.proxy(fd, got);
                std::lock_guard g(m);
                seen = got;
            });
            const int fd = connectLoopback(proxy.port());
            ASSERT_GE(fd, 0);
            EXPECT_EQ(c.client(fd), c.expect);
            // No byte past the reply was taken: the tunnel starts clean.
            if (c.tunnel) {
                // The client must stop exactly at the end of the reply. One byte too many would
                // leave "UNNEL" here and the comparison would fail.
                EXPECT_EQ(readN(fd, kTunnel.size()), kTunnel);
            }
            ::close(fd);
        }
        if (!c.expectRequest.empty()) {
            EXPECT_EQ(seen, c.expectRequest);
        }
    }

    std::chrono::milliseconds saved_{};
};

// The returned function keeps the raw pointers, not copies of the text, so callers must pass
// strings that outlive the case, as the literals below do.
std::function<bool(int)> http(const char* user, const char* pw) {
    return [=](int fd) { return httpConnectProxy(fd, "front.test", kPort, user, pw); };
}
std::function<bool(int)> socks4(const char* host, const char* user) {
    return [=](int fd) { return socks4aConnect(fd, host, kPort, user); };
}
std::function<bool(int)> socks5(const char* user, const char* pw) {
    return [=](int fd) { return socks5Connect(fd, "front.test", kPort, user, pw); };
}

// An HTTP proxy that reads the request head and answers with the pieces given,
// pausing between them.
std::function<void(int, std::string&)> httpReply(std::vector<std::string> pieces) {
    // Copies pieces, because the returned function runs after httpReply has ended.
    return [=](int fd, std::string& seen) {
        seen = readHead(fd);
        for (size_t i = 0; i < pieces.size(); ++i) {
            // The pause makes it likely that the client gets the pieces in separate reads and has
            // to join them.
            if (i) pauseMs(30);
            sendStr(fd, pieces[i]);
        }
    };
}

// OnB3 is the Base64 form of ":pw", so a null user with a password is sent as an empty user name.
const std::string kHttpRequest =
    "CONNECT front.test:8080 HTTP/1.1\r\nHost: front.test:8080\r\n"
    "Proxy-Authorization: Basic OnB3\r\nConnection: close\r\n\r\n";

}  // namespace

// Success needs a 200 in the status line and the blank line that ends the head. A 200 in a later
// header does not count, nor does a good status line followed by a close. With neither user nor
// password the request carries no Proxy-Authorization line, as the last case shows.
TEST_F(ProxyHandshakeTest, HttpConnect) {
    const HandshakeCase cases[] = {
        {"reply in three pieces, more header lines, tunnel bytes behind", http(nullptr, "pw"),
         httpReply({"HTTP/1.1 200 Conn", "ection established\r\nX-A: b\r\n", "\r\n" + kTunnel}), true,
         kHttpRequest, true},
        {"version 1.0 status 200 opens the tunnel too", http("", "pw"),
         httpReply({"HTTP/1.0 200 Connection established\r\n\r\n" + kTunnel}), true, "", true},
        {"authentication required", http("u", "bad"),
         httpReply({"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"}), false, ""},
        {"a 200 outside the status line is no success", http(nullptr, nullptr),
         httpReply({"HTTP/1.1 403 Forbidden\r\nVia: HTTP/1.1 200\r\n\r\n"}), false, ""},
        {"closed before the blank line", http(nullptr, nullptr), httpReply({"HTTP/1.1 200 OK\r\n"}),
         false, ""},
        {"silent proxy", http(nullptr, nullptr),
         [](int fd, std::string& seen) {
             seen = readHead(fd);
             // Keeps the connection open past the client's timeout, so the failure comes from
             // waiting and not from a close.
             pauseMs(600);
         },
         false, "CONNECT front.test:8080 HTTP/1.1\r\nHost: front.test:8080\r\nConnection: close\r\n\r\n"},
    };
    for (const auto& c : cases) run(c);
}

TEST_F(ProxyHandshakeTest, Socks4a) {
    const HandshakeCase cases[] = {
        {"host name with user id; reply in three pieces", socks4("front.test", "bob"),
         [](int fd, std::string& seen) {
             // 8 fixed bytes, "bob" with its zero byte (4) and "front.test" with its zero byte
             // (11).
             seen = readN(fd, 8 + 4 + 11);
             sendStr(fd, "\x00"s);
             pauseMs(30);
             // The pieces hold 1, 3 and 4 bytes, which together make the 8-byte reply; the tunnel
             // bytes ride on the last one.
             sendStr(fd, "\x5a\x1f\x90"s);
             pauseMs(30);
             sendStr(fd, "\x00\x00\x00\x00"s + kTunnel);
         },
         true, "\x04\x01\x1f\x90\x00\x00\x00\x01"s + "bob\0"s + "front.test\0"s, true},
        {"numeric host goes in the address field", socks4("127.0.0.1", nullptr),
         [](int fd, std::string& seen) {
             // 8 fixed bytes and the zero byte of an empty user id. A null user is sent the same
             // way.
             seen = readN(fd, 9);
             sendStr(fd, "\x00\x5a\x00\x00\x00\x00\x00\x00"s);
         },
         true, "\x04\x01\x1f\x90\x7f\x00\x00\x01\x00"s},
        {"request rejected", socks4("front.test", ""),
         [](int fd, std::string& seen) {
             seen = readN(fd, 8 + 1 + 11);
             sendStr(fd, "\x00\x5b\x00\x00\x00\x00\x00\x00"s);
         },
         false, ""},
        {"short reply, then closed", socks4("front.test", ""),
         [](int fd, std::string& seen) {
             seen = readN(fd, 8 + 1 + 11);
             // The success code is already there, but 3 of 8 bytes are not a complete reply, so
             // the handshake must still fail.
             sendStr(fd, "\x00\x5a\x00"s);
         },
         false, ""},
        {"silent proxy", socks4("front.test", ""),
         [](int fd, std::string& seen) {
             seen = readN(fd, 8 + 1 + 11);
             pauseMs(600);
         },
         false, ""},
    };
    for (const auto& c : cases) run(c);
}

// The request would take 8 + 1001 + 33 = 1042 bytes, over the 1024 limit. The user id alone would
// still fit with 1009, so the host name is what tips it over.
TEST_F(ProxyHandshakeTest, Socks4aRequestOverOneKilobyteIsNotSent) {
    const std::string user(1000, 'u');
    // Starts with a value other than the expected empty string, so the test cannot pass unless the
    // handler ran.
    std::string seen = "unset";
    {
        ScriptedServer proxy([&](int fd) { seen = readN(fd, 1, 300); });
        const int fd = connectLoopback(proxy.port());
        ASSERT_GE(fd, 0);
        EXPECT_FALSE(socks4aConnect(fd, "a-rather-long-front-name.example", kPort, user.c_str()));
        ::close(fd);
        // Gives the server up to 2 seconds to accept the connection before it is destroyed;
        // otherwise the handler might not run and seen would stay "unset".
        for (int i = 0; i < 400 && proxy.accepted() == 0; ++i) pauseMs(5);
    }
    EXPECT_EQ(seen, "");
}

TEST_F(ProxyHandshakeTest, Socks5) {
    // Version 5 offering two methods: 0 for no authentication and 2 for user and password.
    const std::string greetAuth = "\x05\x02\x00\x02"s;
    // Version 1 of the password exchange, then each field behind its length: 1 for "u", 2 for
    // "pw".
    const std::string authUPw = "\x01\x01u\x02pw"s;
    // Version 5, connect, a reserved byte, address type 3 for a name, its length 10, the name and
    // the port. The name is a separate literal because its leading f would otherwise be read as
    // part of the hex escape.
    const std::string connectReq = "\x05\x01\x00\x03\x0a"s + "front.test" + "\x1f\x90"s;
    // Reads greeting, credentials and connect request; answers with `reply`
    // (the connect reply) in pieces.
    auto withAuth = [&](std::string authReply, std::vector<std::string> reply) {
        // Takes copies of the strings and of both parameters, since the script runs after withAuth
        // has returned.
        return [=](int fd, std::string& seen) {
            seen = readN(fd, greetAuth.size());
            sendStr(fd, "\x05"s);
            pauseMs(30);
            sendStr(fd, "\x02"s);
            seen += readN(fd, authUPw.size());
            sendStr(fd, authReply);
            // A nonzero status means the credentials were refused, so the dialogue ends without a
            // connect request.
            if (authReply[1] != 0) return;
            seen += readN(fd, connectReq.size());
            for (size_t i = 0; i < reply.size(); ++i) {
                if (i) pauseMs(30);
                sendStr(fd, reply[i]);
            }
        };
    };
    // The connect reply's length depends on its address type: 10 bytes for IPv4, 22 for IPv6, and
    // for the name "bound" 4 + 1 + 5 + 2 = 12. A client that assumed one fixed length would lose
    // tunnel bytes or leave reply bytes behind.
    const HandshakeCase cases[] = {
        {"user/password, bound address as a name, pieces", socks5("u", "pw"),
         withAuth("\x01\x00"s, {"\x05\x00"s, "\x00\x03\x05"s + "bou", "nd\x04\x38"s + kTunnel}), true,
         greetAuth + authUPw + connectReq, true},
        {"bound IPv6 address", socks5("u", "pw"),
         withAuth("\x01\x00"s, {"\x05\x00\x00\x04"s + std::string(16, '\x01') + "\x00\x50"s + kTunnel}),
         true, "", true},
        {"bound IPv4 address", socks5("u", "pw"),
         withAuth("\x01\x00"s, {"\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50"s + kTunnel}), true, "", true},
        {"credentials refused", socks5("u", "pw"), withAuth("\x01\x01"s, {}), false,
         greetAuth + authUPw},
        {"connect refused", socks5("u", "pw"),
         withAuth("\x01\x00"s, {"\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00"s}), false, ""},
        {"unknown bound address type", socks5("u", "pw"),
         withAuth("\x01\x00"s, {"\x05\x00\x00\x09\x00\x00\x00\x00\x00\x00"s}), false, ""},
        {"reply cut short", socks5("u", "pw"), withAuth("\x01\x00"s, {"\x05\x00\x00\x01\x7f"s}),
         false, ""},
        {"no user offers no authentication; proxy insists on it", socks5("", "pw"),
         [](int fd, std::string& seen) {
             seen = readN(fd, 3);
             // Picks method 2 although the client offered just method 0; an empty user means the
             // password is not offered either.
             sendStr(fd, "\x05\x02"s);
             pauseMs(50);
         },
         false, "\x05\x01\x00"s},
        {"method reply of another version", socks5(nullptr, nullptr),
         [](int fd, std::string& seen) {
             seen = readN(fd, 3);
             // Method 0 would be acceptable here, so the wrong version byte is what must cause the
             // failure.
             sendStr(fd, "\x04\x00"s);
         },
         false, ""},
        {"silent proxy", socks5(nullptr, nullptr),
         [](int fd, std::string& seen) {
             seen = readN(fd, 3);
             pauseMs(600);
         },
         false, ""},
    };
    for (const auto& c : cases) run(c);
}

// Covers two, one and no padding characters, and the ":pw" pair that the expected HTTP request
// relies on.
TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {":pw", "OnB3"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(base64Encode(in), out) << in;
}
