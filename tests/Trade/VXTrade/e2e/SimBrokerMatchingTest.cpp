// The broker's order engine alone, called in the test's thread: which resting
// orders an insert meets, and in what order.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "e2e/SimOrderSupport.h"

using vxtest::funded;
using vxtest::inputOrder;
using vxtest::OrderSpec;
using vxtest::put;
using namespace CTP_677;

namespace {

std::string bytesOf(const auto& record) { return std::string(reinterpret_cast<const char*>(&record), sizeof record); }

}  // namespace

// Orders resting on one side of rb2410 at several prices, one of them cancelled,
// one partly filled, one far out of reach, and the outside book at one of their
// prices. A fill-or-kill counts only what is live and crosses; an insert from the
// other side takes the better price first, then the older order (the partly
// filled one keeps its place), the outside level before a resting order at its
// price, and never the cancelled one. Written for an incoming buy and mirrored
// (every price reflected about 3500) for an incoming sell.
TEST(SimBrokerMatching, PriceTimePriorityAcrossLevels) {
    for (bool buy : {true, false}) {
        SCOPED_TRACE(buy ? "incoming buy" : "incoming sell");
        auto at = [buy](double price) { return buy ? price : 7000 - price; };
        const char take = buy ? THOST_FTDC_D_Buy : THOST_FTDC_D_Sell;
        const char rest = buy ? THOST_FTDC_D_Sell : THOST_FTDC_D_Buy;
        simctp::SimBroker broker;
        broker.addAccount(funded("u1"));
        const std::vector<simctp::SimLevel> outside{{at(3502), 1}};
        broker.setBook("rb2410", buy ? std::vector<simctp::SimLevel>{} : outside,
                       buy ? outside : std::vector<simctp::SimLevel>{});
        simctp::SimSession session;
        session.loggedIn = true;
        session.brokerId = "9999";
        session.userId = "u1";
        int requestId = 0;
        auto insert = [&](OrderSpec spec) {
            broker.answer(session, "ReqOrderInsert", ++requestId, bytesOf(inputOrder(spec)), false);
            return broker.orders().back();
        };
        auto resting = [&](double price, int volume, const char* ref) {
            auto o = insert({.direction = rest, .price = at(price), .volume = volume, .ref = ref});
            EXPECT_EQ(o.OrderStatus, THOST_FTDC_OST_NoTradeQueueing) << ref;
            return o.BrokerOrderSeq;
        };

        const int far = resting(3503, 2, "1");
        const int older = resting(3501, 2, "2");
        const int level = resting(3502, 1, "3");
        const int younger = resting(3501, 1, "4");
        resting(3500, 1, "5");
        resting(3600, 1, "6");
        CThostFtdcInputOrderActionField cancel{};
        put(cancel.BrokerID, "9999");
        put(cancel.OrderRef, "5");
        cancel.FrontID = session.frontId;
        cancel.SessionID = session.sessionId;
        cancel.ActionFlag = THOST_FTDC_AF_Delete;
        broker.answer(session, "ReqOrderAction", ++requestId, bytesOf(cancel), false);
        ASSERT_EQ(broker.orders()[4].OrderStatus, THOST_FTDC_OST_Canceled);

        // One lot of the older order at 3501 trades, then a younger one joins it.
        EXPECT_EQ(insert({.direction = take, .price = at(3501), .ref = "7"}).OrderStatus, THOST_FTDC_OST_AllTraded);
        const int latest = resting(3501, 1, "8");

        // Five lots cross 3502 (the cancelled order's would make six).
        const size_t tradesBefore = broker.trades().size();
        auto fok = insert({.direction = take, .price = at(3502), .volume = 6, .time = THOST_FTDC_TC_IOC,
                           .volumeCondition = THOST_FTDC_VC_CV, .ref = "9"});
        EXPECT_EQ(fok.OrderStatus, THOST_FTDC_OST_Canceled);
        EXPECT_EQ(broker.trades().size(), tradesBefore);

        const int taker = insert({.direction = take, .price = at(3503), .volume = 6, .ref = "10"}).BrokerOrderSeq;
        // A resting order's trade comes just before the taker's; the outside
        // book's (0 here) has none.
        std::vector<std::tuple<int, double, int>> fills;  // counterpart, price, volume
        int counterpart = 0;
        const auto trades = broker.trades();
        for (size_t i = tradesBefore; i < trades.size(); ++i) {
            if (trades[i].BrokerOrderSeq != taker) {
                counterpart = trades[i].BrokerOrderSeq;
                continue;
            }
            fills.emplace_back(counterpart, trades[i].Price, trades[i].Volume);
            counterpart = 0;
        }
        const std::vector<std::tuple<int, double, int>> expected = {
            {older, at(3501), 1}, {younger, at(3501), 1}, {latest, at(3501), 1},
            {0, at(3502), 1},     {level, at(3502), 1},   {far, at(3503), 1}};
        EXPECT_EQ(fills, expected);
        EXPECT_EQ(broker.orders().back().OrderStatus, THOST_FTDC_OST_AllTraded);
    }
}
