// What a final order does with its exchange order against the simulated
// broker: a change of price and a stored part cancel re-send the untraded rest
// after the cancellation, a close-out re-sends the rest of a closing order at
// market price, a stop right after a send still cancels once the order is
// linked, a stopped root sends nothing more, and the order and cancel
// time-outs leave the order to its late reports.

#include "Account/e2e/OrdersSimFixture.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "VXUtility/Json/Json.h"

namespace vxtest {
namespace {

class FinalOrderSimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        auto& t = TimingProfile::getInstance();
        t.syncCancelTimeout = ms(5000);
    }
    // Linked, in the book, with `traded` lots already traded.
    static bool placed(const AccSmartOrder& order, int traded = 0) {
        return eventually([&] {
            return (finalOf(order)->getFlags() & SmartOrderBase::kPlaced) != 0 &&
                   order.recorder().getTradedVolume() == traded;
        });
    }
    static int32_t keyOf(const AccSmartOrder& order) { return finalOf(order)->getOrderKey(); }
    CTP_677::CThostFtdcInputOrderField lastInsert() const {
        return receivedOf("ReqOrderInsert").back().as<CTP_677::CThostFtdcInputOrderField>();
    }
    size_t errorsWith(const AccountBase& a, const std::wstring& text) const {
        size_t n = 0;
        for (const auto& r : records(a))
            if (r->isError && r->text.find(text) != std::wstring::npos) ++n;
        return n;
    }
    // The root saved and released as a killed process loses it, then loaded
    // again with `extra` members put before the final order's "fo1".
    std::shared_ptr<AccSmartOrder> reloadWith(std::shared_ptr<AccSmartOrder>& order, const std::string& extra) {
        JDocMut doc;
        doc.create();
        {
            std::shared_lock lock(order->rootLock());
            order->save(doc);
        }
        {
            std::unique_lock lock(order->rootLock());
            order->release();
        }
        std::string json = JsonText(doc).text();
        const size_t at = json.find("\"fo1\":");
        if (at == std::string::npos) return nullptr;
        json.insert(at, extra);
        JDoc back(json.data(), json.size());
        auto root = loadOrder(back.root());
        if (!root) return nullptr;
        auto node = std::static_pointer_cast<AccSmartOrder>(root->getOrder()->shared_from_this());
        roots.push_back(node);
        return node;
    }
};

TEST_F(FinalOrderSimTest, ANewPriceReSendsTheUntradedRestAfterTheCancellation) {
    front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 4}}, 3800, 3200);
    auto a = ready(2, "u1");
    auto order = start(a, '0', 10, 3500);
    ASSERT_TRUE(order && placed(*order, 4));
    const int32_t first = keyOf(*order);
    const size_t inserts = countOf("ReqOrderInsert");
    ASSERT_TRUE(a->changeOrderPrice(OrderKey(first), 3501, 3306));
    ASSERT_TRUE(eventually([&] { return countOf("ReqOrderInsert") == inserts + 1; }));
    EXPECT_EQ(countOf("ReqOrderAction"), 1u);
    const auto in = lastInsert();
    EXPECT_EQ(in.VolumeTotalOriginal, 6);
    EXPECT_EQ(in.LimitPrice, 3501);
    EXPECT_EQ(in.Direction, '0');
    EXPECT_EQ(in.OrderPriceType, '2');
    auto final = finalOf(*order);
    ASSERT_TRUE(eventually([&] { return keyOf(*order) != 0 && keyOf(*order) != first; }));
    EXPECT_EQ(final->getEarlierOrderIDs(), std::vector<int32_t>({first}));
    EXPECT_EQ(final->getOriginOrderID(), first);
    EXPECT_EQ(final->getOriginOrderVolume(), 10);
    EXPECT_FALSE(final->isEnd_s());
    EXPECT_FALSE(recordsOfType(*a, kLogChangePrice).empty());
}

// The second request replaces the first before its cancellation is reported:
// the one re-send carries the second price.
TEST_F(FinalOrderSimTest, TwoChangesBeforeTheCancellationSendTheSecondPrice) {
    auto a = ready(2, "u1");
    auto order = start(a, '0', 2, 3490);
    ASSERT_TRUE(order && placed(*order));
    const size_t inserts = countOf("ReqOrderInsert");
    front.delay("ReqOrderAction", 300);
    ASSERT_TRUE(a->changeOrderPrice(OrderKey(keyOf(*order)), 3491, 3306));
    ASSERT_TRUE(a->changeOrderPrice(OrderKey(keyOf(*order)), 3492, 3306));
    EXPECT_EQ(errorsWith(*a, L"上次改单将被取消"), 1u);
    ASSERT_TRUE(eventually([&] { return countOf("ReqOrderInsert") == inserts + 1; }));
    EXPECT_EQ(lastInsert().LimitPrice, 3492);
    EXPECT_EQ(lastInsert().VolumeTotalOriginal, 2);
    // The second cancel named the replaced order: the new one keeps working.
    ASSERT_TRUE(eventually([&] { return countOf("ReqOrderAction") == 2 && listIds(*a, 6).size() == 1; }));
    ASSERT_TRUE(eventually([&] { return keyOf(*order) == listIds(*a, 6)[0]; }));
    EXPECT_FALSE(finalOf(*order)->isEnd_s());
    EXPECT_EQ(countOf("ReqOrderInsert"), inserts + 1);
}

// A part cancel comes back only from a stored order: 5 of 8 untraded lots
// cancelled re-sends 3 (log type 5008); 5 of 5 ends the order cancelled.
TEST_F(FinalOrderSimTest, AStoredPartCancelReSendsTheRestOrEndsTheOrder) {
    struct Case {
        int volume;
        int resent;  // 0: none, the order ends
    };
    auto a = ready(2, "u1");
    for (const Case c : {Case{8, 3}, Case{5, 0}}) {
        SCOPED_TRACE(c.volume);
        auto order = start(a, '0', c.volume, 3490);
        ASSERT_TRUE(order && placed(*order));
        const int32_t key = keyOf(*order);
        auto restored = reloadWith(order, R"("act1":[5],"act0":3,"act2":false,)");
        ASSERT_TRUE(restored);
        auto final = finalOf(*restored);
        ASSERT_EQ(a->getFinalOrder(key), final);
        ASSERT_TRUE(final->hasPendingAction());
        const size_t inserts = countOf("ReqOrderInsert");
        EXPECT_TRUE(a->cancelOrderByOrderKey(key, 104).empty());
        if (c.resent) {
            ASSERT_TRUE(eventually([&] { return countOf("ReqOrderInsert") == inserts + 1; }));
            EXPECT_EQ(lastInsert().VolumeTotalOriginal, c.resent);
            EXPECT_EQ(lastInsert().LimitPrice, 3490);
            // The record follows the request, which the front may read first.
            EXPECT_TRUE(eventually([&] { return !recordsOfType(*a, kLogCancelPart).empty(); }));
            ASSERT_TRUE(eventually([&] { return keyOf(*restored) != key && keyOf(*restored) != 0; }));
            EXPECT_FALSE(final->isEnd_s());
            EXPECT_FALSE(final->hasPendingAction());
            EXPECT_TRUE(a->cancelOrderByOrderKey(keyOf(*restored), 104).empty());
            ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }));
        } else {
            ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }));
            EXPECT_TRUE(final->getFlags() & SmartOrderBase::kCancelled);
            EXPECT_EQ(countOf("ReqOrderInsert"), inserts);
        }
    }
}

// A closing sell of 5 with 2 traded: the cancel's answer hands over 3
// untraded lots, which go out again at market price.
TEST_F(FinalOrderSimTest, ACloseOutReSendsTheRestOfAClosingOrderAtMarket) {
    front.broker().setBook("rb2410", {{3498, 2}}, {{3500, 5}}, 3800, 3200);
    auto a = ready(2, "u1");
    auto bought = start(a, '0', 5, 3500);
    ASSERT_TRUE(bought && eventually([&] { return finalOf(*bought)->isEnd_s(); }));
    // Today's lots on this exchange close with the close-today offset.
    auto closing = startLimitOrder(SelAccGroup(a), "rb2410", '1', '3', 5, 3498);
    ASSERT_TRUE(closing);
    roots.push_back(closing);
    ASSERT_TRUE(placed(*closing, 2));
    const int32_t first = keyOf(*closing);
    // Every report of the fill handed over: the cancel's answer is the next report.
    ASSERT_TRUE(front.quiesce());
    const size_t inserts = countOf("ReqOrderInsert");
    auto final = finalOf(*closing);
    bool closed = false;
    {
        std::unique_lock lock(closing->rootLock());
        closed = final->changeOrderToClose_rw(false, 5003);
        // The call returned without the answer: the answer comes while the
        // test holds the root lock, and the rest waits for that lock on the
        // answer's thread instead of the caller holding it across the wait.
        ASSERT_TRUE(eventually([&] { return a->waitingSyncCancels() == 0; }));
        EXPECT_EQ(countOf("ReqOrderInsert"), inserts);
    }
    EXPECT_TRUE(closed);
    ASSERT_TRUE(eventually([&] { return countOf("ReqOrderInsert") == inserts + 1; }));
    const auto in = lastInsert();
    EXPECT_EQ(in.VolumeTotalOriginal, 3);
    EXPECT_EQ(in.OrderPriceType, '1');
    EXPECT_EQ(in.CombOffsetFlag[0], '3');
    EXPECT_EQ(in.Direction, '1');
    EXPECT_EQ(final->getEarlierOrderIDs(), std::vector<int32_t>({first}));
}

// The cancel of a stop that comes before the first report is kept and sent
// when that report links the order.
TEST_F(FinalOrderSimTest, AStopRightAfterASendCancelsOnceTheOrderIsLinked) {
    auto a = ready(2, "u1");
    front.delay("ReqOrderInsert", 300);
    auto order = start(a, '0', 2, 3490);
    ASSERT_TRUE(order);
    auto final = finalOf(*order);
    ASSERT_EQ(final->getOrderKey(), 0) << "the report is still on its way";
    order->stop();
    EXPECT_TRUE(final->hasDeferredCancel());
    EXPECT_EQ(countOf("ReqOrderAction"), 0u);
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }));
    EXPECT_TRUE(final->getFlags() & SmartOrderBase::kCancelled);
    EXPECT_EQ(countOf("ReqOrderAction"), 1u);
    EXPECT_TRUE(listIds(*a, 6).empty());
    EXPECT_FALSE(final->hasDeferredCancel());
}

// Under a stopped root a cancellation carrying a new price ends the order;
// nothing is sent for the root any more.
TEST_F(FinalOrderSimTest, AStoppedRootSendsNothingAndItsRePriceEndsCancelled) {
    auto a = ready(2, "u1");
    auto order = start(a, '0', 2, 3490);
    ASSERT_TRUE(order && placed(*order));
    const size_t inserts = countOf("ReqOrderInsert");
    front.delay("ReqOrderAction", 300);
    ASSERT_TRUE(a->changeOrderPrice(OrderKey(keyOf(*order)), 3491, 3306));
    order->stop();
    auto final = finalOf(*order);
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }));
    EXPECT_TRUE(final->getFlags() & SmartOrderBase::kCancelled);
    EXPECT_GE(errorsWith(*a, FinalOrderBase::kStoppedText), 1u);
    {
        std::unique_lock lock(order->rootLock());
        EXPECT_FALSE(final->doOrder_rw(3306));
    }
    EXPECT_EQ(countOf("ReqOrderInsert"), inserts);
    EXPECT_TRUE(listIds(*a, 6).empty());
}

// No first report within the time-out: one "下单超时", and the late report
// still links the order and clears the time-out flag.
TEST_F(FinalOrderSimTest, ALateFirstReportLinksTheTimedOutOrder) {
    TimingProfile::getInstance().finalOrderTimeout = ms(100);
    auto a = ready(2, "u1");
    front.delay("ReqOrderInsert", 600);
    auto order = start(a, '0', 2, 3490);
    ASSERT_TRUE(order);
    auto final = finalOf(*order);
    ASSERT_TRUE(eventually([&] { return (final->getFlags() & SmartOrderBase::kOrderTimeOut) != 0; }));
    ASSERT_TRUE(placed(*order));
    EXPECT_FALSE(final->getFlags() & SmartOrderBase::kOrderTimeOut);
    EXPECT_EQ(errorsWith(*a, L"下单超时"), 1u);
    EXPECT_FALSE(final->isEnd_s());
}

// No cancellation within the time-out: "撤单超时" and the change of price is
// dropped by name; the late cancellation ends the order cancelled.
TEST_F(FinalOrderSimTest, ALateCancellationAfterTheCancelTimeOutEndsTheOrder) {
    TimingProfile::getInstance().finalCancelTimeout = ms(100);
    auto a = ready(2, "u1");
    auto order = start(a, '0', 2, 3490);
    ASSERT_TRUE(order && placed(*order));
    const size_t inserts = countOf("ReqOrderInsert");
    front.delay("ReqOrderAction", 600);
    ASSERT_TRUE(a->changeOrderPrice(OrderKey(keyOf(*order)), 3491, 3306));
    auto final = finalOf(*order);
    ASSERT_TRUE(eventually([&] { return errorsWith(*a, L"改价：将被取消") == 1; }));
    EXPECT_EQ(errorsWith(*a, L"撤单超时"), 1u);
    EXPECT_TRUE(final->getFlags() & SmartOrderBase::kCancelTimeOut);
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }));
    EXPECT_TRUE(final->getFlags() & SmartOrderBase::kCancelled);
    EXPECT_FALSE(final->getFlags() & SmartOrderBase::kCancelTimeOut);
    EXPECT_EQ(countOf("ReqOrderInsert"), inserts);
}

}  // namespace
}  // namespace vxtest
