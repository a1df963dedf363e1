#include <gtest/gtest.h>

#include <cstring>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Proxy/LoopbackPeers.h"
#include "TradeServerInfo/ProbeTestSupport.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

using namespace probetest;
using namespace nettest;
using namespace std::string_literals;

namespace {

TradeServerInfoPtr makeServer(const std::string& json) {
    JDoc doc(json.data(), json.size());
    return std::make_shared<TradeServerInfo>(JObj(doc.root()));
}

std::string ipsJson(const std::vector<uint16_t>& ports) {
    std::string s = "[";
    for (size_t i = 0; i < ports.size(); ++i) s += (i ? ",\"" : "\"") + front(ports[i]) + "\"";
    return s + "]";
}

// A SOCKS5 proxy on loopback that answers each connect request after the
// delay given for its destination port, and then, for a port with a gate,
// once the gate opens (it gets the milliseconds since the request came): a
// probe's latency is at least that wait, so the order of the fronts is
// known in advance.
class DelayingSocks5 {
public:
    using Gate = std::function<bool(int64_t elapsedMs)>;
    explicit DelayingSocks5(std::map<uint16_t, int> delays, std::map<uint16_t, Gate> gates = {})
        : delays_(std::move(delays)), gates_(std::move(gates)), server_([this](int fd) { serve(fd); }) {
        // Every probe goes through this proxy for the test.
        ProxyConfigure& p = ProxyConfigure::getInstance();
        p.setEnabled(true);
        p.setType(ProxyConfigure::TypeSocks5);
        p.setHost(L"127.0.0.1");
        p.setPort(server_.port());
        p.setUser(nullptr);
        p.setPassword(nullptr);
        p.save((dir_ / "Proxy.json").c_str());  // resolves the address
    }
    ~DelayingSocks5() { ProxyConfigure::getInstance().setEnabled(false); }

private:
    void serve(int fd) {
        if (readN(fd, 3).size() != 3) return;
        sendStr(fd, "\x05\x00"s);
        const std::string req = readN(fd, 5 + 9 + 2);  // "127.0.0.1" as a name
        if (req.size() != 16) return;
        const uint16_t port = static_cast<uint16_t>((uint8_t(req[14]) << 8) | uint8_t(req[15]));
        const auto start = std::chrono::steady_clock::now();
        auto it = delays_.find(port);
        pauseMs(it == delays_.end() ? 0 : it->second);
        if (auto gate = gates_.find(port); gate != gates_.end()) {
            const bool opened = waitFor(
                [&] {
                    const auto elapsed = std::chrono::steady_clock::now() - start;
                    return gate->second(std::chrono::duration_cast<ms>(elapsed).count());
                },
                ms(60000));
            if (!opened) ADD_FAILURE() << "the gate of port " << port << " never opened";
        }
        sendStr(fd, "\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50"s);
        readN(fd, 1, 500);  // until the probe closes
    }

    vxtest::TempDir dir_;
    std::map<uint16_t, int> delays_;
    std::map<uint16_t, Gate> gates_;
    ScriptedServer server_;
};

}  // namespace

TEST(TradeServerInfo, ReadsTheRecord) {
    const auto s = makeServer(
        R"({"Name":"期货一","Dll":"libthosttraderapi.so","AppID":"app","AuthCode":"code",)"
        R"("BrokerID":"9999","BrokerName":"中文经纪","ProductInfo":"pi","isAsset":true,)"
        R"("IPs":["tcp://10.0.0.1:41205","tcp://10.0.0.2:41205"]})");
    EXPECT_EQ(s->getName(), L"期货一");
    EXPECT_EQ(s->getDll(), L"libthosttraderapi.so");
    EXPECT_EQ(s->getAppId(), "app");
    EXPECT_EQ(s->getAuthCode(), "code");
    EXPECT_EQ(s->getBrokerId(), "9999");
    EXPECT_EQ(s->getBrokerName(), "中文经纪");  // the system code page is UTF-8
    EXPECT_EQ(s->getProductInfo(), "pi");
    EXPECT_TRUE(s->isAsset());
    ASSERT_EQ(s->getAddrs().size(), 2u);

    s->setSelectedAddr("tcp://10.0.0.2:41205");
    EXPECT_EQ(s->getSelectedAddr(), s->getAddrs()[1]);
    s->setSelectedAddr("tcp://10.0.0.2:4120");  // exact text only
    EXPECT_EQ(s->getSelectedAddr(), nullptr);
}

TEST(TradeServerInfo, ServerWithoutFrontsGivesNoAddress) {
    const auto s = makeServer(R"({"Name":"n"})");
    EXPECT_TRUE(s->getAddrs().empty());
    vxtest::AssertCounter asserts;
    const auto [ticket, addr] = s->getLiveAddr([](const TradeServerInfoPtr&) { return true; });
    EXPECT_EQ(ticket, 0u);
    EXPECT_EQ(addr, nullptr);
    EXPECT_EQ(asserts.delta(), 1u);

    TradeServerAddr none;
    EXPECT_FALSE(none.request([](const TradeServerInfoPtr&) { return true; }));
}

TEST(TradeServerInfo, LiveAddressesComeFastestFirstAndDropInTurn) {
    // The proxy's answers wait for events, however long a loaded machine takes.
    ShortTimings t(ms(60000), ms(60000));
    TimingProfile::getInstance().proxyReplyTimeout = ms(60000);
    const uint16_t slow = 41001, fast = 41002, mid = 41003;  // never connected: the proxy answers
    const auto s = makeServer(R"({"Name":"n","IPs":)" + ipsJson({slow, fast, mid}) + "}");
    const auto latencyOf = [&](uint16_t port) {
        for (const CTPAddrPtr& a : s->getAddrs())
            if (a->port() == port) return a->latency();
        return -1;
    };
    // fast answers at once; mid once the waiter took the first answer and
    // later than fast's latency; slow later than mid's.
    std::atomic<int> calls{0};
    const auto slowerThan = [&](uint16_t port) {
        return [&, port](int64_t elapsedMs) {
            const int other = latencyOf(port);
            return other >= 0 && elapsedMs > other + 10;
        };
    };
    const auto afterFast = slowerThan(fast), afterMid = slowerThan(mid);
    DelayingSocks5 proxy({}, {{mid, [&](int64_t e) { return calls.load() == 1 && afterFast(e); }},
                              {slow, afterMid}});
    std::vector<CTPAddrPtr> seenAtFirstAnswer;
    TradeServerAddr handle(s);
    ASSERT_TRUE(handle.request([&](const TradeServerInfoPtr& server) {
        seenAtFirstAnswer = server->getLiveAddrs();
        ++calls;
        return true;
    }));
    EXPECT_EQ(handle.getTicket(), 1u);
    EXPECT_EQ(handle.getAddr(), nullptr);

    ASSERT_TRUE(waitFor([&] { return s->getLiveAddrs().size() == 3; }));
    EXPECT_EQ(calls.load(), 1);
    // The first answer served the waiter with what was measured by then.
    ASSERT_EQ(seenAtFirstAnswer.size(), 1u);
    EXPECT_EQ(seenAtFirstAnswer[0]->port(), fast);

    const auto live = s->getLiveAddrs();
    EXPECT_EQ(live[0]->port(), slow);
    EXPECT_EQ(live[1]->port(), mid);
    EXPECT_EQ(live[2]->port(), fast);

    ASSERT_TRUE(handle.request([](const TradeServerInfoPtr&) { return true; }));
    ASSERT_NE(handle.getAddr(), nullptr);
    EXPECT_EQ(handle.getAddr()->port(), fast);
    EXPECT_EQ(handle.getTicket(), 0u);
    handle.dropAddr();
    EXPECT_EQ(handle.getAddr(), nullptr);
    ASSERT_TRUE(handle.request([](const TradeServerInfoPtr&) { return true; }));
    EXPECT_EQ(handle.getAddr()->port(), mid);
    EXPECT_EQ(s->getLiveAddrs().size(), 2u);
}

TEST(TradeServerInfo, WaitersAreCalledAtTheAnswerAndAgainAtThePassEnd) {
    ShortTimings t(ms(5000), ms(60000));
    const uint16_t live = 41011;
    DelayingSocks5 proxy({{live, 20}});
    // One answering front and one that fails: the answer comes before the end.
    const auto s = makeServer(R"({"Name":"n","IPs":["tcp://127.0.0.1:41011","tcp://bad"]})");

    std::atomic<int> callsA{0}, callsB{0};
    TradeServerAddr a(s), b(s);
    ASSERT_TRUE(a.request([&](const TradeServerInfoPtr&) { return ++callsA, true; }));
    ASSERT_TRUE(b.request([&](const TradeServerInfoPtr&) { return ++callsB > 1; }));  // not yet, once
    EXPECT_EQ(a.getTicket(), 1u);
    EXPECT_EQ(b.getTicket(), 2u);

    ASSERT_TRUE(waitFor([&] { return callsB.load() == 2; }));
    EXPECT_EQ(callsA.load(), 1);
    EXPECT_FALSE(s->isPinging());  // the second call came with the end of the pass
    ASSERT_EQ(s->getLiveAddrs().size(), 1u);
    EXPECT_EQ(s->getLiveAddrs()[0]->port(), live);
}

TEST(TradeServerInfo, UnsatisfiedWaitersAreRetriedAfterThePauseWithANewPass) {
    ShortTimings t(ms(2000), ms(60000), ms(50));
    const auto s = makeServer(R"({"Name":"n","IPs":)" + ipsJson({freePort()}) + "}");
    std::atomic<int> calls{0};
    TradeServerAddr handle(s);
    ASSERT_TRUE(handle.request([&](const TradeServerInfoPtr&) { return ++calls, false; }));
    // Nothing answers: each pass end calls the waiter, the timer brings it back.
    ASSERT_TRUE(waitFor([&] { return calls.load() >= 3; }));
    handle.release();
    const int now = calls.load();
    ASSERT_TRUE(waitFor([&] { return !s->isPinging(); }));
    pauseMs(200);
    EXPECT_LE(calls.load(), now + 1);  // at most a call already under way
}

TEST(TradeServerInfo, ReleasedHandleIsNotCalledBack) {
    ShortTimings t(ms(2000), ms(60000));
    const auto s = makeServer(R"({"Name":"n","IPs":)" + ipsJson({freePort()}) + "}");
    std::atomic<int> calls{0};
    int atRelease = 0;
    {
        TradeServerAddr handle(s);
        ASSERT_TRUE(handle.request([&](const TradeServerInfoPtr&) { return ++calls, true; }));
        // A refused port ends the pass at once: on a loaded machine it may answer
        // before the handle goes, which is no call after the release.
        atRelease = calls.load();
    }
    ASSERT_TRUE(waitFor([&] { return !s->isPinging(); }));
    pauseMs(50);
    EXPECT_LE(calls.load(), atRelease + 1);  // at most a call already under way
    EXPECT_LE(calls.load(), 1);
}

TEST(TradeServers, ListLookupAndOnlineAnswers) {
    TradeServers list;
    const char* json = R"([{"Name":"A","IPs":["tcp://10.0.0.1:1"]},{"Name":"B"},7])";
    JDoc doc(json, std::strlen(json));
    JDoc empty("[]", 2);
    JDoc noObject("[7]", 3);
    EXPECT_FALSE(list.loadServers(empty.root().toArr()));
    {
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(list.loadServers(noObject.root().toArr()));
        EXPECT_EQ(asserts.delta(), 1u);
    }
    ASSERT_TRUE(list.loadServers(doc.root().toArr()));
    ASSERT_EQ(list.size(), 2u);  // the element that is no object gives no server
    EXPECT_FALSE(list.loadServers(empty.root().toArr()));  // keeps the list
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(2), nullptr);

    EXPECT_EQ(list.findByName(L"B"), list.at(1));
    EXPECT_EQ(list.findByName(L"b"), nullptr);
    {
        vxtest::AssertCounter asserts;
        EXPECT_EQ(list.getTradeServerInfo(L"unknown"), list.at(0));  // no current server: the first
        EXPECT_EQ(asserts.delta(), 1u);
    }
    list.setDefServerSource([&] { return list.at(1); });
    {
        vxtest::AssertCounter asserts;
        EXPECT_EQ(list.getTradeServerInfo(L"unknown"), list.at(1));
        EXPECT_EQ(asserts.delta(), 0u);
    }

    // Answers are kept only after startPing.
    const auto server = list.at(0);
    const auto addr = server->getAddrs()[0];
    list.addOnlineAddr(server, addr);
    EXPECT_EQ(list.getOnlineAddrCount(), 0u);
    list.startPing();
    list.addOnlineAddr(server, addr);
    list.addOnlineAddr(server, addr);
    EXPECT_EQ(list.getOnlineAddrCount(), 2u);
    EXPECT_EQ(list.getOnlineAddr(1).second, addr);
    EXPECT_EQ(list.getOnlineAddr(2).first, nullptr);
    vxtest::AssertCounter asserts;
    list.addOnlineAddr(nullptr, addr);
    EXPECT_EQ(asserts.delta(), 1u);
    for (const auto& s : list.getServers()) s->stopPings();
}
