/*
 * Tests how host text and a port become socket addresses, how an address list rotates over its
 * entries, and the form of the MAC address text. The hosts are numeric or cannot resolve, so the
 * results do not depend on real DNS entries.
 */
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "VXQuotation/Vexo/MacAddress.h"
#include "VXQuotation/Vexo/NetAddr.h"
#include "support/TestSupport.h"

TEST(NetAddr, ResolvesNumericHostsWithTheirPort) {
    NetAddr v4("127.0.0.1", 7001);
    ASSERT_EQ(v4.getAddrs().size(), 1u);
    EXPECT_EQ(v4.getAddrs()[0]->toString(), "127.0.0.1");
    EXPECT_EQ(v4.getAddrs()[0]->port(), 7001);
    // The size of sockaddr_in; the IPv6 address below has the 28 bytes of sockaddr_in6.
    EXPECT_EQ(v4.getAddrs()[0]->length(), 16u);

    NetAddr v6("::1", 7002);
    ASSERT_EQ(v6.getAddrs().size(), 1u);
    EXPECT_EQ(v6.getAddrs()[0]->toString(), "::1");
    EXPECT_EQ(v6.getAddrs()[0]->length(), 28u);

    std::string longHost(400, 'a');
    // The overlong host is cut, not refused, and the cut name resolves to nothing.
    NetAddr cut(longHost.c_str(), 1);
    EXPECT_EQ(cut.getHost().size(), NetAddr::kMaxHostChars);
    EXPECT_TRUE(cut.getAddrs().empty());
}

TEST(NetAddr, SockAddrCopiesCarryTheRequestedPort) {
    SockAddr a;
    a.setAddr("127.0.0.1", 80);
    auto copy = a.getSockAddr(9000);
    ASSERT_TRUE(copy);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(copy.get())->sin_port), 9000);
    EXPECT_EQ(a.port(), 80);

    vxtest::AssertCounter asserts;
    SockAddr empty;
    EXPECT_FALSE(empty.getSockAddr(1));
    EXPECT_EQ(empty.toString(), "");
    empty.setAddr("", 1);
    // The calls on an address without a host raise two asserts in total.
    EXPECT_EQ(asserts.delta(), 2u);
}

TEST(NetAddrList, RotatesOverEntriesAndTheirAddresses) {
    NetAddrList list;
    EXPECT_FALSE(list.next());
    EXPECT_FALSE(list.nextSockAddr());

    list.add("127.0.0.1", 1);
    list.add("127.0.0.2", 2);
    // Two hosts with one address each, asked four times, must each appear twice. The multiset
    // leaves the starting entry open.
    std::multiset<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        auto a = list.nextSockAddr();
        ASSERT_TRUE(a);
        seen.insert(a->toString());
    }
    EXPECT_EQ(seen.count("127.0.0.1"), 2u);
    EXPECT_EQ(seen.count("127.0.0.2"), 2u);

    NetAddrList rotation;
    rotation.add("127.0.0.1", 1);
    rotation.add("127.0.0.2", 2);
    EXPECT_EQ(rotation.next()->getPort(), 1);
    EXPECT_EQ(rotation.next()->getPort(), 2);
    EXPECT_EQ(rotation.next()->getPort(), 1);
    // getCurrent does not advance: it is still the entry the last next() returned.
    EXPECT_EQ(rotation.getCurrent()->getPort(), 1);
}

TEST(NetAddrList, HostsThatDoNotResolveGiveNothingAfterTwoPasses) {
    NetAddrList list;
    // The .invalid domain is reserved and never resolves.
    list.add("host-a.invalid", 1);
    list.add("host-b.invalid", 2);
    EXPECT_FALSE(list.nextSockAddr());
    EXPECT_FALSE(list.nextSockAddr());
}

TEST(MacAddress, TextIsTwelveHexDigitsOrEmpty) {
    char text[kMacTextSize];
    // Filled with a character that is no hex digit, so a place left unwritten would show.
    memset(text, 'z', sizeof(text));
    formatMacText(text);
    EXPECT_EQ(text[kMacTextSize - 1], '\0');
    size_t len = strlen(text);
    EXPECT_TRUE(len == 0 || len == 12) << text;
    // Letters must be upper case; decimal digits pass because they are not lower case.
    for (size_t i = 0; i < len; ++i) EXPECT_TRUE(isxdigit(text[i]) && !islower(text[i])) << text;
    EXPECT_STREQ(getMacText(), text);
}
