// Handshakes against real proxy servers from Debian, started on free loopback
// ports with their own configuration in a temporary folder; each connection
// then carries bytes to an echo server behind the proxy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Halvane/Configure/Proxy/ProxyHandshake.h"
#include "Halvane/Configure/TradeServerInfo/CTPAddrs.h"
#include "Include/Thread/ThreadPool.h"
#include "Proxy/ProxyServers.h"
#include "support/TestSupport.h"

using namespace nettest;

namespace {

// Needs a finished handshake on fd. Reply bytes left unread by the handshake would come ahead of
// the echo and break the comparison, so this also checks that the tunnel starts at the right byte.
bool carriesBytes(int fd) {
    const std::string ping = "ping through the proxy";
    sendStr(fd, ping);
    return readN(fd, ping.size()) == ping;
}

// dir_ must be declared before launcher_, which takes its path. A proxy held in a test body is
// destroyed before these members, so the folder and the echo server outlast it.
class RealProxyTest : public ::testing::Test {
protected:
    vxtest::TempDir dir_;
    ProxyLauncher launcher_{dir_.path()};
    EchoServer echo_;
};

}  // namespace

TEST_F(RealProxyTest, HttpConnectThroughTinyproxy) {
    REQUIRE_PROXY_BINARY(kTinyproxy, "tinyproxy");
    auto proxy = launcher_.startTinyproxy("");
    ASSERT_TRUE(proxy) << "tinyproxy did not start";
    const int fd = connectLoopback(proxy->port());
    ASSERT_GE(fd, 0);
    // Fatal on failure, because sending test bytes over a connection without a tunnel would tell
    // nothing more.
    ASSERT_TRUE(httpConnectProxy(fd, "127.0.0.1", echo_.port(), "", ""));
    EXPECT_TRUE(carriesBytes(fd));
    ::close(fd);
}

TEST_F(RealProxyTest, HttpConnectWithBasicAuthThroughTinyproxy) {
    REQUIRE_PROXY_BINARY(kTinyproxy, "tinyproxy");
    // With this line tinyproxy demands credentials, which the two refused attempts below depend
    // on.
    auto proxy = launcher_.startTinyproxy("BasicAuth alice s3cret\n");
    ASSERT_TRUE(proxy) << "tinyproxy did not start";
    {
        const int fd = connectLoopback(proxy->port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(httpConnectProxy(fd, "127.0.0.1", echo_.port(), "alice", "s3cret"));
        EXPECT_TRUE(carriesBytes(fd));
        ::close(fd);
    }
    for (auto [user, pw] : {std::pair{"alice", "wrong"}, std::pair{"", ""}}) {
        // Each attempt takes a fresh connection, so one refused handshake cannot influence the
        // next.
        const int fd = connectLoopback(proxy->port());
        ASSERT_GE(fd, 0);
        EXPECT_FALSE(httpConnectProxy(fd, "127.0.0.1", echo_.port(), user, pw)) << user << ":" << pw;
        ::close(fd);
    }
}

TEST_F(RealProxyTest, Socks5ThroughDante) {
    REQUIRE_PROXY_BINARY(kDante, "dante-server");
    auto proxy = launcher_.startDante();
    ASSERT_TRUE(proxy) << "danted did not start";
    const int fd = connectLoopback(proxy->port());
    ASSERT_GE(fd, 0);
    // Without a user the client offers no authentication, which matches the "socksmethod: none" in
    // dante's configuration.
    ASSERT_TRUE(socks5Connect(fd, "127.0.0.1", echo_.port(), nullptr, nullptr));
    EXPECT_TRUE(carriesBytes(fd));
    ::close(fd);
}

TEST_F(RealProxyTest, Socks5WithUserAndPasswordThroughMicrosocks) {
    REQUIRE_PROXY_BINARY(kMicrosocks, "microsocks");
    auto proxy = launcher_.startMicrosocks("alice", "s3cret");
    ASSERT_TRUE(proxy) << "microsocks did not start";
    {
        const int fd = connectLoopback(proxy->port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(socks5Connect(fd, "127.0.0.1", echo_.port(), "alice", "s3cret"));
        EXPECT_TRUE(carriesBytes(fd));
        ::close(fd);
    }
    // A wrong password and a missing one are both refused, never a hang.
    for (const char* pw : {"wrong", static_cast<const char*>(nullptr)}) {
        const int fd = connectLoopback(proxy->port());
        ASSERT_GE(fd, 0);
        // For the null password the user is null too, so that round offers no credentials at all
        // instead of a user with an empty password.
        EXPECT_FALSE(socks5Connect(fd, "127.0.0.1", echo_.port(), pw ? "alice" : nullptr, pw))
            << (pw ? pw : "(none)");
        ::close(fd);
    }
}

TEST_F(RealProxyTest, Socks4ThroughDante) {
    REQUIRE_PROXY_BINARY(kDante, "dante-server");
    auto proxy = launcher_.startDante();
    ASSERT_TRUE(proxy) << "danted did not start";
    {
        // A numeric destination travels as plain SOCKS4, which dante serves.
        const int fd = connectLoopback(proxy->port());
        ASSERT_GE(fd, 0);
        // The user id is sent along, but dante is configured to ask for no authentication.
        ASSERT_TRUE(socks4aConnect(fd, "127.0.0.1", echo_.port(), "bob"));
        EXPECT_TRUE(carriesBytes(fd));
        ::close(fd);
    }
    {
        // dante does not serve the 4a name extension: a clean refusal.
        const int fd = connectLoopback(proxy->port());
        ASSERT_GE(fd, 0);
        EXPECT_FALSE(socks4aConnect(fd, "localhost", echo_.port(), "bob"));
        ::close(fd);
    }
}

// Probes two fronts through the proxy taken from the shared settings: one leads to the echo
// server, the other to a closed port. The proxy itself is reachable both times, so the latencies
// must reflect the front behind it.
TEST_F(RealProxyTest, FrontProbeThroughDante) {
    REQUIRE_PROXY_BINARY(kDante, "dante-server");
    auto proxy = launcher_.startDante();
    ASSERT_TRUE(proxy) << "danted did not start";
    ProxyConfigure& settings = ProxyConfigure::getInstance();
    settings.setEnabled(true);
    settings.setType(ProxyConfigure::TypeSocks5);
    settings.setHost(L"127.0.0.1");
    settings.setPort(proxy->port());
    ASSERT_TRUE(settings.save((dir_ / "Proxy.json").c_str()));

    CTPAddrs list;
    // A named object that lives until the end of the test, so it still stands while the probes
    // run.
    const ClosedPort closed;
    list.addAddr(("tcp://127.0.0.1:" + std::to_string(echo_.port())).c_str());
    list.addAddr(("tcp://127.0.0.1:" + std::to_string(closed.port())).c_str());  // proxy cannot reach it
    {
        // startPings is called with the list's mutex held; the block releases it before the
        // polling starts.
        std::lock_guard g(list.mutex());
        ASSERT_TRUE(list.startPings(false));
    }
    // Waits at most 1000 × 10 ms, about 10 seconds, and ends early once the probes are done. The
    // check on isPinging below tells the two apart.
    for (int i = 0; i < 1000 && list.isPinging(); ++i) pauseMs(10);
    // The settings are process-wide, so the proxy is switched off again for whatever runs next.
    settings.setEnabled(false);
    EXPECT_FALSE(list.isPinging());
    // The entries are checked in the order they were added: a reached front has a latency of 0 or
    // more, an unreachable one has -1.
    EXPECT_GE(list.getAddrs()[0]->latency(), 0);
    EXPECT_EQ(list.getAddrs()[1]->latency(), -1);
    // Stopped while list is still alive, since list is destroyed at the end of the test body.
    VXThreadPool::getInstance().stop();
}
