// The broker's day across its own restarts: the state it writes brings back
// its orders (live ones go on matching), trades, the accounts' money and
// positions and its counters; a damaged state changes nothing; a state file
// is read at the start and written on every change; a broker started again
// hands out session ids of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/SimOrderSupport.h"
#include "support/TestSupport.h"

using vxtest::funded;
using vxtest::inputOrder;
using vxtest::OrderSpec;
using namespace CTP_677;

// Named: unity builds join this file with the other broker tests.
namespace brokerstate {

std::string bytesOf(const auto& record) { return std::string(reinterpret_cast<const char*>(&record), sizeof record); }

// A broker of the day with the two funded investors and a book on rb2410.
struct Day {
    explicit Day(const std::string& day = "20240612") {
        broker.setTradingDay(day);
        broker.addAccount(funded("u1"));
        broker.addAccount(funded("u2"));
        broker.setBook("rb2410", {{3480, 5}}, {{3500, 1}}, 3800, 3200);
    }
    simctp::SimSession session(const char* user) {
        simctp::SimSession s;
        s.loggedIn = true;
        s.brokerId = "9999";
        s.userId = user;
        s.sessionId = broker.newSessionId();
        return s;
    }
    CThostFtdcOrderField insert(simctp::SimSession& s, OrderSpec spec) {
        broker.answer(s, "ReqOrderInsert", ++requestId, bytesOf(inputOrder(spec)), false);
        return broker.orders().back();
    }
    simctp::SimBroker broker;
    int requestId = 0;
};

std::vector<std::string> orderBytes(const simctp::SimBroker& b) {
    std::vector<std::string> out;
    for (const auto& o : b.orders()) out.push_back(bytesOf(o));
    return out;
}

std::vector<std::string> tradeBytes(const simctp::SimBroker& b) {
    std::vector<std::string> out;
    for (const auto& t : b.trades()) out.push_back(bytesOf(t));
    return out;
}

// A state of u1 with one order resting at 3490 and one filled at 3500.
std::string dayWithTwoOrders(Day& d, int* session = nullptr) {
    auto s = d.session("u1");
    if (session) *session = s.sessionId;
    EXPECT_EQ(d.insert(s, {.price = 3490}).OrderStatus, THOST_FTDC_OST_NoTradeQueueing);
    EXPECT_EQ(d.insert(s, {.price = 3500}).OrderStatus, THOST_FTDC_OST_AllTraded);
    return d.broker.stateText();
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SimBrokerState, TheDaysBookGoesOnAfterARestart) {
    Day first;
    int firstSession = 0;
    const std::string state = dayWithTwoOrders(first, &firstSession);

    Day second;
    ASSERT_TRUE(second.broker.loadState(state).isOk());
    EXPECT_EQ(orderBytes(second.broker), orderBytes(first.broker));
    EXPECT_EQ(tradeBytes(second.broker), tradeBytes(first.broker));
    const auto held = *second.broker.account("9999", "u1");
    const auto was = *first.broker.account("9999", "u1");
    EXPECT_EQ(held.money.balance(), was.money.balance());
    EXPECT_EQ(held.money.available(), was.money.available());
    EXPECT_EQ(held.money.frozenMargin, was.money.frozenMargin);
    ASSERT_EQ(held.positions.size(), 1u);
    EXPECT_EQ(held.positions[0].today, 1);
    EXPECT_EQ(held.details.size(), was.details.size());

    // A new session of the broker started again is none of the earlier run's.
    auto seller = second.session("u2");
    EXPECT_GT(seller.sessionId, firstSession);
    // The resting buy still matches, and the order keys go on.
    const auto sale = second.insert(seller, {.direction = THOST_FTDC_D_Sell, .price = 3490});
    EXPECT_EQ(sale.OrderStatus, THOST_FTDC_OST_AllTraded);
    EXPECT_EQ(sale.BrokerOrderSeq, 3);
    EXPECT_EQ(second.broker.orders()[0].OrderStatus, THOST_FTDC_OST_AllTraded);
    EXPECT_EQ(second.broker.trades().size(), 3u);
    EXPECT_EQ(second.broker.account("9999", "u1")->positions[0].today, 2);
}

// Every damage refuses the whole state: no order, no trade and no account
// figure of it is taken.
TEST(SimBrokerState, ADamagedStateIsRefusedAndChangesNothing) {
    Day first;
    const std::string state = dayWithTwoOrders(first);
    // Replaces the first `from` after the first `after` (searched from the start).
    auto edit = [&](const std::string& after, const std::string& from, const std::string& to) {
        std::string s = state;
        const size_t at = s.find(from, s.find(after));
        EXPECT_NE(at, std::string::npos) << after << " " << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    const size_t record = state.find("\"r\":\"") + 5;
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut short", state.substr(0, state.size() / 2)},
        {"empty", ""},
        {"another version", edit("", "\"v\":1", "\"v\":2")},
        {"no day", edit("", "\"day\":\"20240612\"", "\"day\":\"2024061\"")},
        {"a record a byte short", std::string(state).erase(record, 2)},
        {"a record with a non-hex digit", std::string(state).replace(record, 1, "g")},
        {"an order key past the counter", edit("", "\"seq\":2", "\"seq\":1")},
        {"money of eleven figures", edit("\"m\":[", "[", "[1,")},
        {"a negative volume", edit("\"pos\":[", "\"td\":1", "\"td\":-1")},
        {"a flag that is no character", edit("\"pos\":[", "\"d\":", "\"d\":1000,\"_\":")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Day d;
        const auto before = *d.broker.account("9999", "u1");
        EXPECT_FALSE(d.broker.loadState(c.text).isOk());
        EXPECT_TRUE(d.broker.orders().empty());
        EXPECT_TRUE(d.broker.trades().empty());
        const auto after = *d.broker.account("9999", "u1");
        EXPECT_EQ(after.money.balance(), before.money.balance());
        EXPECT_EQ(after.positions.size(), before.positions.size());
        // The broker goes on from the start of its day.
        auto s = d.session("u1");
        EXPECT_EQ(d.insert(s, {.price = 3490}).BrokerOrderSeq, 1);
    }
}

// Yesterday's book is not today's; an account the broker no longer has is
// passed over.
TEST(SimBrokerState, AnOlderDayOrAnotherAccountIsPassedOver) {
    Day yesterday("20240611");
    const std::string old = dayWithTwoOrders(yesterday);
    Day today;
    EXPECT_TRUE(today.broker.loadState(old).isOk());
    EXPECT_TRUE(today.broker.orders().empty());
    EXPECT_EQ(today.broker.tradingDay(), "20240612");

    Day first;
    const std::string state = dayWithTwoOrders(first);
    simctp::SimBroker other;
    other.setTradingDay("20240612");
    other.addAccount(funded("u2"));
    EXPECT_TRUE(other.loadState(state).isOk());
    EXPECT_TRUE(other.orders().empty());
    EXPECT_TRUE(other.trades().empty());
}

// The file: absent at the first start, written on every change and only then,
// read back at the next start; one that cannot be read starts the day afresh
// and is written over.
TEST(SimBrokerState, AStateFileIsReadAtTheStartAndWrittenOnEveryChange) {
    vxtest::TempDir dir;
    const auto path = dir / "Accounts.state.json";
    {
        Day d;
        ASSERT_TRUE(d.broker.useStateFile(path.string()).isOk());
        auto s = d.session("u1");
        d.insert(s, {.price = 3490});
        ASSERT_TRUE(d.broker.persist());
        EXPECT_EQ(readAll(path), d.broker.stateText());
        const auto written = std::filesystem::last_write_time(path);
        std::filesystem::last_write_time(path, written - std::chrono::hours(1));
        ASSERT_TRUE(d.broker.persist());
        EXPECT_EQ(std::filesystem::last_write_time(path), written - std::chrono::hours(1)) << "nothing changed";
    }
    {
        Day d;
        ASSERT_TRUE(d.broker.useStateFile(path.string()).isOk());
        ASSERT_EQ(d.broker.orders().size(), 1u);
        EXPECT_EQ(d.broker.orders()[0].LimitPrice, 3490);
    }
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "{\"v\":1,\"day\":";
        Day d;
        EXPECT_FALSE(d.broker.useStateFile(path.string()).isOk());
        EXPECT_TRUE(d.broker.orders().empty());
        ASSERT_TRUE(d.broker.persist());
        Day next;
        EXPECT_TRUE(next.broker.loadState(readAll(path)).isOk());
    }
}

}  // namespace brokerstate
