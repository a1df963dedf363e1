// The market-data client and its probes through the SOCKS proxies the
// settings offer, with real Debian proxies between them and the simulated
// front; the capture file names the proxy but not its user and password.

#include <unistd.h>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "VXQuotation/CatalogueServices.h"
#include "support/SavedCatalogueServices.h"
#include "tests/Halvane/Configure/Proxy/ProxyServers.h"
#include "tests/VXQuotation/CTP/e2e/CTPFixture.h"

using namespace ctptest;
using namespace nettest;

// Logs the client in through one SOCKS proxy after another at the same front, then searches the
// captures of all runs together for credentials. In each turn the proxy is started and the
// settings are saved before the probe and the client connect. The proxy process lives for one turn
// of the loop, so the client is stopped before it goes. Servers not installed are passed over.
TEST_F(CTPClientTest, LogsInThroughEachSocksProxyAndTheCaptureHidesTheCredentials) {
    struct Case {
        const char* what;
        const char* binary;
        uint8_t type;
        const wchar_t* user;
        const wchar_t* password;
    };
    const Case cases[] = {
        {"SOCKS4 (dante)", kDante, ProxyConfigure::TypeSocks4a, L"bob", L""},
        {"SOCKS5 with a password (microsocks)", kMicrosocks, ProxyConfigure::TypeSocks5, L"alice", L"s3cret"},
    };
    const vxtest::SavedCatalogueServices services(&CatalogueServices::diagnosticsMode);
    CatalogueServices::update([](CatalogueServices& s) { s.diagnosticsMode = [] { return true; }; });
    addFronts({5});
    ProxyLauncher launcher(dir.path());
    ProxyConfigure& settings = ProxyConfigure::getInstance();
    size_t tried = 0;
    for (const Case& c : cases) {
        if (::access(c.binary, X_OK) != 0) continue;
        // Compares pointers, not text, which works because the table stores kDante itself. The
        // user and password given to microsocks must match that table's second row.
        std::unique_ptr<ProxyProcess> proxy =
            c.binary == kDante ? launcher.startDante() : launcher.startMicrosocks("alice", "s3cret");
        ASSERT_TRUE(proxy) << c.what << " did not start";
        settings.setEnabled(true);
        settings.setType(c.type);
        settings.setHost(L"127.0.0.1");
        settings.setPort(proxy->port());
        settings.setUser(c.user);
        settings.setPassword(c.password);
        ASSERT_TRUE(settings.save((dir.path() / "Proxy.json").c_str()));

        // The front is shared by all turns and its count keeps growing, so each turn measures from
        // its own start: from 2, the next must reach at least 4.
        const int accepted = fronts[0]->acceptedCount();
        startClient();
        ASSERT_TRUE(eventually([&] { return loggedInAt(0); })) << c.what;
        EXPECT_GE(fronts[0]->acceptedCount(), accepted + 2) << c.what;  // the probe and the client
        VXQuotaCTP::getInstance().stop();
        ++tried;
    }
    settings.setEnabled(false);
    services.restore();
    // Leaves the test here, as without a run through a proxy the wait below would only time out.
    if (tried == 0) GTEST_SKIP() << "no SOCKS proxy server installed (dante-server, microsocks)";

    std::string captures;
    // Finding the masked proxy address first shows that a proxied connection was captured, so the
    // two searches below cannot pass on empty text. The text is rebuilt on each poll because the
    // files may still be growing.
    ASSERT_TRUE(eventually([&] {
        captures.clear();
        for (const auto& day : std::filesystem::directory_iterator(PathConfig::getInstance().dirLogA()))
            if (day.path().filename().string().starts_with("MD_"))
                for (const auto& f : std::filesystem::directory_iterator(day.path()))
                    captures += vxtest::readFile(f.path());
        return captures.find("/***@127.0.0.1:") != std::string::npos;
    }));
    EXPECT_EQ(captures.find("s3cret"), std::string::npos);
    EXPECT_EQ(captures.find("bob"), std::string::npos);
}
