#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>

#include <set>

#include "Proxy/LoopbackPeers.h"
#include "TradeServerInfo/ProbeTestSupport.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

using namespace probetest;
using namespace nettest;

namespace {

// A listener whose accept queue is full: further connects get no answer
// (their SYN is dropped), which is how an unreachable front looks on loopback.
class DeafListener {
public:
    DeafListener() : listener_(0) {
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in a = loopback(listener_.port());
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(fd);
        }
        pauseMs(50);
    }
    ~DeafListener() {
        for (int fd : fillers_) ::close(fd);
    }
    uint16_t port() const { return listener_.port(); }

private:
    Listener listener_;
    std::vector<int> fillers_;
};

}  // namespace

TEST(CTPAddr, ParsesFrontTexts) {
    struct Case {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        {"tcp://180.168.146.187:10201", "180.168.146.187", 10201},
        {"tcp://123456789012345:1", "123456789012345", 1},  // 15 characters: the most
        {"tcp://1234567890123456:1", "", 0},                // 16: refused
        {"180.168.146.187:10201", "", 0},                   // no "//"
        {"tcp://10.0.0.1", "", 0},                          // no port separator
        {"tcp://10.0.0.1:", "10.0.0.1", 0},
        {"tcp://10.0.0.1:80x", "10.0.0.1", 80},
        {"tcp://10.0.0.1:99999", "", 0},
        {"tcp:/", "", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        CTPAddr a(c.text);
        EXPECT_STREQ(a.text(), c.text);
        EXPECT_STREQ(a.host(), c.host) << c.text;
        EXPECT_EQ(a.port(), c.port) << c.text;
        EXPECT_EQ(a.latency(), -1);
    }
    const std::string longText(400, 'x');
    EXPECT_EQ(std::strlen(CTPAddr(longText.c_str()).text()), CTPAddr::kMaxText);
}

TEST(CTPAddrs, FromJsonKeepsEveryElement) {
    const char* json = R"(["tcp://10.0.0.1:1", 5, "bad"])";
    JDoc doc(json, std::strlen(json));
    CTPAddrs list;
    vxtest::AssertCounter asserts;
    list.fromJson(doc.root().toArr());
    ASSERT_EQ(list.getAddrs().size(), 3u);
    EXPECT_TRUE(list.getAddrs()[0]->isValid());
    EXPECT_STREQ(list.getAddrs()[1]->text(), "");
    EXPECT_FALSE(list.getAddrs()[2]->isValid());
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST(CTPAddrs, SortedAddrsPutTheFastestLastAndLeaveOutFailures) {
    CTPAddrs list;
    for (int i = 0; i < 4; ++i) list.addAddr(front(1000 + i).c_str());
    const int latencies[] = {20, 5, 20, -1};
    for (int i = 0; i < 4; ++i) list.getAddrs()[i]->setLatency(latencies[i]);
    std::set<std::string> firsts;
    for (int i = 0; i < 200; ++i) {
        const auto sorted = list.getSortedAddrs();
        ASSERT_EQ(sorted.size(), 3u);
        EXPECT_EQ(sorted.back()->latency(), 5);
        firsts.insert(sorted.front()->text());
    }
    EXPECT_EQ(firsts.size(), 2u);  // equal latencies come in either order
}

TEST(CTPAddrs, PassProbesEveryFrontAndEndsOnce) {
    ShortTimings t(ms(2000), ms(60000));
    Listener a, b;
    const ClosedPort refusing;
    const uint16_t closed = refusing.port();
    RecordingAddrs list;
    EXPECT_FALSE(list.startPings(false));  // nothing to probe
    list.addAddr(front(a.port()).c_str());
    list.addAddr(front(b.port()).c_str());
    list.addAddr(front(closed).c_str());
    list.addAddr("tcp://localhost:1");  // not numeric: never answers
    {
        std::lock_guard g(list.mutex());
        ASSERT_TRUE(list.startPings(false));
        EXPECT_TRUE(list.startPings(false));  // running: nothing more
    }
    ASSERT_TRUE(waitFor([&] { return list.finished() == 1; }));
    EXPECT_FALSE(list.isPinging());
    const auto ok = list.successes();
    EXPECT_EQ(std::set<std::string>(ok.begin(), ok.end()),
              (std::set<std::string>{front(a.port()), front(b.port())}));
    EXPECT_GE(list.getAddrs()[0]->latency(), 0);
    EXPECT_GE(list.getAddrs()[1]->latency(), 0);
    EXPECT_EQ(list.getAddrs()[2]->latency(), -1);
    EXPECT_EQ(list.getAddrs()[3]->latency(), -1);
    // Some front answered: no pass when only all-failed lists are retried.
    std::lock_guard g(list.mutex());
    EXPECT_FALSE(list.startPings(true));
}

TEST(CTPAddrs, UnansweredFrontFailsWithinTheConnectTimeout) {
    // The pass time-out is far away: only the bounded connect ends this pass.
    ShortTimings t(ms(300), ms(60000));
    DeafListener deaf;
    RecordingAddrs list;
    list.addAddr(front(deaf.port()).c_str());
    {
        std::lock_guard g(list.mutex());
        ASSERT_TRUE(list.startPings(false));
    }
    ASSERT_TRUE(waitFor([&] { return list.finished() == 1; }, ms(20000)));
    EXPECT_EQ(list.getAddrs()[0]->latency(), -1);
    EXPECT_TRUE(list.successes().empty());
}

TEST(CTPAddrs, PassTimeoutAndStopEachEndThePassOnce) {
    DeafListener deaf;
    Listener live;
    {
        // Pass time-out first: the hanging probe is abandoned, the end
        // reported once. The time-out leaves a loaded machine time for the
        // loopback probe's answer; the end is waited for, not timed.
        ShortTimings t(ms(60000), ms(3000));
        RecordingAddrs list;
        list.addAddr(front(deaf.port()).c_str());
        list.addAddr(front(live.port()).c_str());
        {
            std::lock_guard g(list.mutex());
            ASSERT_TRUE(list.startPings(false));
        }
        ASSERT_TRUE(waitFor([&] { return list.finished() == 1; }, ms(60000)));
        EXPECT_EQ(list.successes(), std::vector<std::string>{front(live.port())});
        // Closing the abandoned probe and joining it ends no pass again.
        list.stopPings();
        EXPECT_EQ(list.finished(), 1);
    }
    {
        ShortTimings t(ms(60000), ms(60000));
        RecordingAddrs list;
        list.addAddr(front(deaf.port()).c_str());
        {
            std::lock_guard g(list.mutex());
            ASSERT_TRUE(list.startPings(false));
        }
        pauseMs(50);
        list.stopPings();  // closes the hanging probe and joins it
        EXPECT_EQ(list.finished(), 1);
        EXPECT_FALSE(list.isPinging());
        list.stopPings();
        EXPECT_EQ(list.finished(), 1);
    }
}
