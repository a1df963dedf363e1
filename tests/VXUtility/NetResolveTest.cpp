#include "VXUtility/OS/NetResolve.h"

#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

// Numeric hosts need no lookup service, so the table runs anywhere.
TEST(NetResolve, NumericHostsCarryFamilyAndPort) {
    const struct {
        const char* host;
        int family;
        socklen_t len;
    } cases[] = {{"127.0.0.1", AF_INET, sizeof(sockaddr_in)}, {"::1", AF_INET6, sizeof(sockaddr_in6)}};
    for (const auto& c : cases) {
        std::string error;
        auto found = resolveTcpAddrs(c.host, 41205, &error);
        ASSERT_EQ(found.size(), 1u) << c.host << " " << error;
        EXPECT_EQ(found[0].addr.ss_family, c.family);
        EXPECT_EQ(found[0].len, c.len);
        const uint16_t port = c.family == AF_INET
                                  ? reinterpret_cast<const sockaddr_in*>(&found[0].addr)->sin_port
                                  : reinterpret_cast<const sockaddr_in6*>(&found[0].addr)->sin6_port;
        EXPECT_EQ(ntohs(port), 41205);
    }
}

// An empty name fails inside the resolver, with no query leaving the machine.
TEST(NetResolve, UnresolvableHostGivesNothingAndTheResolversText) {
    std::string error;
    EXPECT_TRUE(resolveTcpAddrs("", 80, &error).empty());
    EXPECT_FALSE(error.empty());
}
