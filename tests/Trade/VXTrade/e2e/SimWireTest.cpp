// Front addresses the simulated trader library takes: plain, and the proxy forms
// the proxy settings produce.

#include <gtest/gtest.h>

#include "tools/sim/ctp_trader/SimWire.h"

// Checks the front address parser against a table of texts, each paired with whether it should
// parse and the parts expected from it. One loop hands every row to simctp::parseFrontAddress,
// checks first whether a result came back and then compares its fields. The accepted rows are
// plain tcp fronts and socks4 or socks5 fronts followed by /user:password@host:port of the proxy.
// The refused ones lack a part, have a port outside 1 to 65535 or not a number, use another
// scheme, or put the parts in the wrong order.
TEST(SimWire, FrontAddressForms) {
    struct Case {
        const char* text;
        bool ok;
        // The defaults let a refused row stop after its text and false.
        int socks = 0;
        const char* host = "";
        uint16_t port = 0;
        const char* user = "";
        const char* password = "";
        const char* proxyHost = "";
        uint16_t proxyPort = 0;
    };
    const Case cases[] = {
        {"tcp://127.0.0.1:10201", true, 0, "127.0.0.1", 10201, "", "", "", 0},
        {"tcp://front.example:41205", true, 0, "front.example", 41205, "", "", "", 0},
        {"socks5://180.168.146.187:10201/u:pw@10.1.1.1:1080", true, 5, "180.168.146.187", 10201, "u", "pw",
         "10.1.1.1", 1080},
        {"socks5://180.168.146.187:10201/:@127.0.0.1:3080", true, 5, "180.168.146.187", 10201, "", "", "127.0.0.1",
         3080},
        {"socks4://h:1/id:@p:2", true, 4, "h", 1, "id", "", "p", 2},
        // A password may hold the separators themselves.
        {"socks5://h:1/u:p:w@x@p:2", true, 5, "h", 1, "u", "p:w@x", "p", 2},
        {"tcp://127.0.0.1", false},
        {"tcp://:80", false},
        {"tcp://h:0", false},
        {"tcp://h:65536", false},
        {"tcp://h:12a", false},
        {"udp://h:1", false},
        {"127.0.0.1:80", false},
        {"socks5://h:1", false},
        {"socks5://h:1/u:pw@p", false},
        {"socks5://h:1/upw@p:2", false},
        {"socks5://h:1@p:2/u:pw", false},
        {"", false},
    };
    for (const auto& c : cases) {
        auto a = simctp::parseFrontAddress(c.text);
        ASSERT_EQ(a.has_value(), c.ok) << c.text;
        // A refused row has no fields to compare, and reading the empty optional would be
        // undefined.
        if (!a) continue;
        EXPECT_EQ(a->socks, c.socks) << c.text;
        EXPECT_EQ(a->host, c.host) << c.text;
        EXPECT_EQ(a->port, c.port) << c.text;
        EXPECT_EQ(a->user, c.user) << c.text;
        EXPECT_EQ(a->password, c.password) << c.text;
        EXPECT_EQ(a->proxyHost, c.proxyHost) << c.text;
        EXPECT_EQ(a->proxyPort, c.proxyPort) << c.text;
    }
}
