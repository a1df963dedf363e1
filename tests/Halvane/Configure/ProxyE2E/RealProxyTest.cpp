// Handshakes against real proxy servers from Debian, started on free loopback
// ports with their own configuration in a temporary folder; each connection
// then carries bytes to an echo server behind the proxy.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Halvane/Configure/Proxy/ProxyHandshake.h"
#include "Halvane/Configure/TradeServerInfo/CTPAddrs.h"
#include "Include/Thread/ThreadPool.h"
#include "Proxy/LoopbackPeers.h"
#include "Proxy/ProxyProcess.h"
#include "support/TestSupport.h"

extern char** environ;

using namespace nettest;

namespace {

// The absolute paths serve both the installed check and the spawn, which does not search PATH.
constexpr const char* kTinyproxy = "/usr/bin/tinyproxy";
constexpr const char* kDante = "/usr/sbin/danted";
constexpr const char* kMicrosocks = "/usr/bin/microsocks";

// Sends a fixed text and expects the same number of bytes back from the echo server. A short read
// or a stray byte from the proxy's reply makes the comparison fail, so call it after a successful
// handshake.
bool carriesBytes(int fd) {
    const std::string ping = "ping through the proxy";
    sendStr(fd, ping);
    return readN(fd, ping.size()) == ping;
}

// Gives each test its own folder and echo server, and starts proxies on request. The tests keep
// the returned process in a local variable, so it is stopped before the folder and the echo server
// go away.
class RealProxyTest : public ::testing::Test {
protected:
    // Writes the configuration, then starts the server and waits for it. extra is appended last
    // and needs its own line ends; an empty string leaves a proxy that asks for no credentials.
    std::unique_ptr<ProxyProcess> startTinyproxy(const std::string& extra) {
        const uint16_t port = freePort();
        const auto conf = dir_ / "tinyproxy.conf";
        vxtest::writeFile(conf, "Port " + std::to_string(port) +
                                    "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                                    "LogLevel Info\nLogFile \"" + (dir_ / "tinyproxy.log").string() +
                                    "\"\n" + extra);
        // The -d option keeps tinyproxy in the foreground, so the spawned process remains the
        // server that ProxyProcess watches and stops.
        auto p = std::make_unique<ProxyProcess>(
            std::vector<std::string>{kTinyproxy, "-d", "-c", conf.string()}, port);
        // Ownership moves to the caller on success. Otherwise null is returned and the destructor
        // of p ends the process, so a test has to check the pointer before using it.
        return p->ready() ? std::move(p) : nullptr;
    }

    // Serves both SOCKS versions without authentication. Listening and outgoing addresses are both
    // loopback, so destinations have to be on this machine too.
    std::unique_ptr<ProxyProcess> startDante() {
        const uint16_t port = freePort();
        const auto conf = dir_ / "sockd.conf";
        std::string text = "logoutput: " + (dir_ / "sockd.log").string() +
                           "\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                           "\nexternal: 127.0.0.1\nsocksmethod: none\nclientmethod: none\n";
        // Started as root, dante is told to do its ordinary work as nobody. Without root there is
        // no account to switch to and the lines are left out.
        if (::geteuid() == 0) text += "user.privileged: root\nuser.unprivileged: nobody\n";
        // The first rule admits clients and the second admits their requests; both are needed.
        // Just TCP connect requests from loopback are passed.
        text +=
            "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
            "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect\n  protocol: tcp\n}\n";
        vxtest::writeFile(conf, text);
        auto p = std::make_unique<ProxyProcess>(
            std::vector<std::string>{kDante, "-f", conf.string(), "-p", (dir_ / "sockd.pid").string(),
                                     "-N", "1"},
            port);
        return p->ready() ? std::move(p) : nullptr;
    }

    // microsocks checks user and password itself, with no system user behind them.
    std::unique_ptr<ProxyProcess> startMicrosocks(const std::string& user, const std::string& pw) {
        const uint16_t port = freePort();
        // Settings go on the command line, so this server needs no configuration file and nothing
        // from dir_.
        auto p = std::make_unique<ProxyProcess>(
            std::vector<std::string>{kMicrosocks, "-i", "127.0.0.1", "-p", std::to_string(port), "-u", user,
                                     "-P", pw},
            port);
        return p->ready() ? std::move(p) : nullptr;
    }

    vxtest::TempDir dir_;
    EchoServer echo_;
};

// Expands to a skip that leaves the current function, so a helper called from a test could not use
// it to skip that test. package has to be a string literal for the message to be joined.
#define REQUIRE_BINARY(path, package)                                                     \
    if (::access(path, X_OK) != 0) GTEST_SKIP() << path << " is not installed (apt-get " \
                                                       "install " package ")"

}  // namespace

// The plain case: an unrestricted proxy, empty credentials, and a tunnel that must carry bytes
// both ways.
TEST_F(RealProxyTest, HttpConnectThroughTinyproxy) {
    REQUIRE_BINARY(kTinyproxy, "tinyproxy");
    auto proxy = startTinyproxy("");
    ASSERT_TRUE(proxy) << "tinyproxy did not start";
    const int fd = connectLoopback(proxy->port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(httpConnectProxy(fd, "127.0.0.1", echo_.port(), "", ""));
    EXPECT_TRUE(carriesBytes(fd));
    ::close(fd);
}

TEST_F(RealProxyTest, HttpConnectWithBasicAuthThroughTinyproxy) {
    REQUIRE_BINARY(kTinyproxy, "tinyproxy");
    // This line turns on the credential check; the same user and password are used in the
    // successful attempt.
    auto proxy = startTinyproxy("BasicAuth alice s3cret\n");
    ASSERT_TRUE(proxy) << "tinyproxy did not start";
    {
        const int fd = connectLoopback(proxy->port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(httpConnectProxy(fd, "127.0.0.1", echo_.port(), "alice", "s3cret"));
        EXPECT_TRUE(carriesBytes(fd));
        ::close(fd);
    }
    // A wrong password and empty credentials must both be refused by the same running server that
    // has just accepted the right pair.
    for (auto [user, pw] : {std::pair{"alice", "wrong"}, std::pair{"", ""}}) {
        const int fd = connectLoopback(proxy->port());
        ASSERT_GE(fd, 0);
        EXPECT_FALSE(httpConnectProxy(fd, "127.0.0.1", echo_.port(), user, pw)) << user << ":" << pw;
        ::close(fd);
    }
}

TEST_F(RealProxyTest, Socks5ThroughDante) {
    REQUIRE_BINARY(kDante, "dante-server");
    auto proxy = startDante();
    ASSERT_TRUE(proxy) << "danted did not start";
    const int fd = connectLoopback(proxy->port());
    ASSERT_GE(fd, 0);
    // Null credentials make the client offer no authentication, the one method that this dante
    // configuration accepts.
    ASSERT_TRUE(socks5Connect(fd, "127.0.0.1", echo_.port(), nullptr, nullptr));
    EXPECT_TRUE(carriesBytes(fd));
    ::close(fd);
}

TEST_F(RealProxyTest, Socks5WithUserAndPasswordThroughMicrosocks) {
    REQUIRE_BINARY(kMicrosocks, "microsocks");
    // The server gets the same pair that the first handshake uses, so the later refusals come from
    // the credentials and not from the setup.
    auto proxy = startMicrosocks("alice", "s3cret");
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
        // A null password also drops the user, so the second round tests a client that offers no
        // password method to a server that demands it.
        EXPECT_FALSE(socks5Connect(fd, "127.0.0.1", echo_.port(), pw ? "alice" : nullptr, pw))
            << (pw ? pw : "(none)");
        ::close(fd);
    }
}

TEST_F(RealProxyTest, Socks4ThroughDante) {
    REQUIRE_BINARY(kDante, "dante-server");
    auto proxy = startDante();
    ASSERT_TRUE(proxy) << "danted did not start";
    {
        // A numeric destination travels as plain SOCKS4, which dante serves.
        const int fd = connectLoopback(proxy->port());
        ASSERT_GE(fd, 0);
        // The numeric address fits the request's four-byte field, so no name has to be resolved by
        // the proxy.
        ASSERT_TRUE(socks4aConnect(fd, "127.0.0.1", echo_.port(), "bob"));
        EXPECT_TRUE(carriesBytes(fd));
        ::close(fd);
    }
    {
        // dante does not serve the 4a name extension: a clean refusal.
        const int fd = connectLoopback(proxy->port());
        ASSERT_GE(fd, 0);
        // The name goes to the proxy unresolved, even though localhost would lead to the same
        // machine as the address above.
        EXPECT_FALSE(socks4aConnect(fd, "localhost", echo_.port(), "bob"));
        ::close(fd);
    }
}

// Runs the front list's probes through a real proxy. The settings are filled in first, because the
// probes run with the shared ProxyConfigure instance and receive no proxy details from this test.
TEST_F(RealProxyTest, FrontProbeThroughDante) {
    REQUIRE_BINARY(kDante, "dante-server");
    auto proxy = startDante();
    ASSERT_TRUE(proxy) << "danted did not start";
    ProxyConfigure& settings = ProxyConfigure::getInstance();
    settings.setEnabled(true);
    settings.setType(ProxyConfigure::TypeSocks5);
    settings.setHost(L"127.0.0.1");
    settings.setPort(proxy->port());
    ASSERT_TRUE(settings.save((dir_ / "Proxy.json").c_str()));

    CTPAddrs list;
    list.addAddr(("tcp://127.0.0.1:" + std::to_string(echo_.port())).c_str());
    // Expects nothing to listen on this port, so the proxy accepts the connection but cannot
    // complete the request.
    list.addAddr(("tcp://127.0.0.1:" + std::to_string(freePort())).c_str());  // proxy cannot reach it
    {
        // The lock covers the call to startPings and is released at the end of the block, before
        // the waiting begins.
        std::lock_guard g(list.mutex());
        ASSERT_TRUE(list.startPings(false));
    }
    // Polls every 10 ms for up to about 10 seconds. Probes still running after that are reported
    // by the isPinging check.
    for (int i = 0; i < 1000 && list.isPinging(); ++i) pauseMs(10);
    // Switches the shared settings back, so that code run later in this process does not go
    // through a proxy that is about to stop.
    settings.setEnabled(false);
    EXPECT_FALSE(list.isPinging());
    EXPECT_GE(list.getAddrs()[0]->latency(), 0);
    // -1 marks the front that could not be reached, which keeps it apart from a measured latency
    // of 0.
    EXPECT_EQ(list.getAddrs()[1]->latency(), -1);
    // Comes last but before list is destroyed, so the pool is stopped while the list its probes
    // worked on still exists.
    VXThreadPool::getInstance().stop();
}
