// The main quote connection through each proxy kind the settings offer, with
// the real Debian proxies between it and the simulated quote server.

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "QuoteServerFixture.h"
#include "tests/Halvane/Configure/Proxy/ProxyServers.h"

using namespace quotetest;
using namespace nettest;

// Each round starts a proxy, stores its settings and logs a new QuoteServer in through it. All
// rounds share one simulated server, so its counts are compared with those from before the round.
TEST_F(QuoteServerTest, LoginWorksThroughEachProxyKind) {
    struct Case {
        const char* what;
        const char* binary;
        uint8_t type;
        const wchar_t* user;
        const wchar_t* password;
        // Configuration text for tinyproxy alone; the other proxies ignore it.
        const char* tinyproxyExtra = "";
    };
    const Case cases[] = {
        {"HTTP CONNECT (tinyproxy)", kTinyproxy, ProxyConfigure::TypeHttp, L"", L""},
        {"HTTP CONNECT with a password (tinyproxy)", kTinyproxy, ProxyConfigure::TypeHttp, L"alice", L"s3cret",
         "BasicAuth alice s3cret\n"},
        {"SOCKS5 (dante)", kDante, ProxyConfigure::TypeSocks5, L"", L""},
        {"SOCKS4 (dante)", kDante, ProxyConfigure::TypeSocks4a, L"bob", L""},
        {"SOCKS5 with a password (microsocks)", kMicrosocks, ProxyConfigure::TypeSocks5, L"alice", L"s3cret"},
    };
    vxsim::SimQuoteServer& sim = addServer();
    ProxyLauncher launcher(dir.path());
    ProxyConfigure& settings = ProxyConfigure::getInstance();
    size_t tried = 0;
    for (const Case& c : cases) {
        // A proxy that is not installed is passed over; the test counts as skipped if none could
        // be tried.
        if (::access(c.binary, X_OK) != 0) continue;
        // Compares pointers, not text, so a case must name the constant itself.
        std::unique_ptr<ProxyProcess> proxy = c.binary == kTinyproxy ? launcher.startTinyproxy(c.tinyproxyExtra)
                                              : c.binary == kDante   ? launcher.startDante()
                                                                     : launcher.startMicrosocks("alice", "s3cret");
        ASSERT_TRUE(proxy) << c.what << " did not start";
        settings.setEnabled(true);
        settings.setType(c.type);
        settings.setHost(L"127.0.0.1");
        settings.setPort(proxy->port());
        // The settings object is shared by all rounds, so empty values are set too, or the login
        // of an earlier round would remain.
        settings.setUser(c.user);
        settings.setPassword(c.password);
        ASSERT_TRUE(settings.save((dir / "Proxy.json").c_str()));

        const size_t logins = sim.loginCount();
        server = std::make_unique<QuoteServer>();
        ASSERT_TRUE(startAndLogIn()) << c.what;
        EXPECT_EQ(sim.loginCount(), logins + 1) << c.what;
        // Through a proxy no socket address of the server is known.
        EXPECT_FALSE(server->getAddrSock()) << c.what;
        EXPECT_EQ(server->getPushPort(), sim.pushPort()) << c.what;
        // The proxy ends with this round, so the connection is stopped while the proxy still runs.
        server->stopAndWait();
        ++tried;
    }
    // The settings are a singleton that outlives the test, so the proxy is switched off for later
    // ones.
    settings.setEnabled(false);
    if (tried == 0) GTEST_SKIP() << "no proxy server installed (tinyproxy, dante-server, microsocks)";
}
