// The walk over the configured quote servers: each reload is a shuffled copy
// of the whole list, taken from the back until it is used up.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "VXQuotation/Vexo/QuoteAddresses.h"
#include "support/TestSupport.h"

namespace {

void configure(const vxtest::TempDir& dir, int servers) {
    std::string xml = "<Root><Service type=\"RTData\"><CustomServers><ServerGroup><Servers>";
    for (int i = 0; i < servers; ++i)
        xml += "<Server><Name>s</Name><Address port=\"" + std::to_string(7000 + i) + "\">10.0.0." +
               std::to_string(i + 1) + "</Address></Server>";
    xml += "</Servers></ServerGroup></CustomServers></Service></Root>";
    const std::string path = (dir / "PublicZEZAV.xml").string();
    vxtest::writeFile(path, xml);
    ASSERT_TRUE(QuoteServerAddrs::getInstance().loadFiles(path.c_str(), path.c_str()));
}

std::string popHost(QuoteAddresses& list) {
    auto addr = list.pop1();
    return addr ? addr->getAddress() : "";
}

}  // namespace

TEST(QuoteAddresses, AReloadHandsOutEveryServerOnceInRandomOrder) {
    vxtest::TempDir dir;
    configure(dir, 5);
    QuoteAddresses list;
    for (int round = 0; round < 40; ++round) {
        {
            std::unique_lock lock(list.lock());
            list.reloadUnsafe();
        }
        std::set<std::string> seen;
        for (int i = 0; i < 5; ++i) seen.insert(popHost(list));
        EXPECT_EQ(seen.size(), 5u);
        EXPECT_EQ(popHost(list), "");  // used up until the next reload
        std::unique_lock lock(list.lock());
        EXPECT_TRUE(list.emptyUnsafe());
    }
    // 40 shuffles of 5 servers that always started alike would not be shuffles.
    std::set<std::string> order;
    for (int round = 0; round < 40; ++round) {
        std::unique_lock lock(list.lock());
        list.reloadUnsafe();
        lock.unlock();
        order.insert(popHost(list));
        list.clear();
    }
    EXPECT_GT(order.size(), 1u);
}

TEST(QuoteAddresses, AnEmptyConfigurationIsReported) {
    vxtest::TempDir dir;
    configure(dir, 0);
    QuoteAddresses list;
    vxtest::AssertCounter asserts;
    std::unique_lock lock(list.lock());
    list.reloadUnsafe();
    EXPECT_TRUE(list.emptyUnsafe());
    EXPECT_EQ(asserts.delta(), 1u);
}
