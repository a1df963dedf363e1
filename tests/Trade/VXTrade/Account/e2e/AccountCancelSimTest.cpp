// Cancels and changes of working orders against the simulated broker: by
// key, all at once with the row check marks, synchronously with every outcome
// reaching the callback, a new volume by cancel and re-send within the
// time-out, a new price of an order typed at another terminal.

#include <future>

#include "Account/e2e/OrdersSimFixture.h"

namespace vxtest {
namespace {

class CancelSimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        auto& t = TimingProfile::getInstance();
        t.changeVolumeTimeout = ms(300);
        t.syncCancelTimeout = ms(300);
    }
    // A resting buy (below the offer), in the exchange's book: a cancel names
    // the order by its exchange id, which the accepting report brings.
    std::shared_ptr<AccSmartOrder> resting(const std::shared_ptr<Account>& a, int volume = 2, double price = 3490) {
        auto order = start(a, '0', volume, price);
        if (!order || !eventually([&] { return (finalOf(*order)->getFlags() & SmartOrderBase::kPlaced) != 0; }))
            return nullptr;
        return order;
    }
    static int32_t keyOf(const AccSmartOrder& order) { return finalOf(order)->getOrderKey(); }

    // A synchronous cancel whose callback result is kept.
    struct SyncOutcome {
        bool hadAction = false;
        int errorId = 0;
        bool hadOrder = false;
    };
    bool syncCancel(AccountBase& a, int32_t key, std::future<SyncOutcome>& outcome) {
        auto promise = std::make_shared<std::promise<SyncOutcome>>();
        outcome = promise->get_future();
        return a.cancelOrderSync(key, 104, [promise](void* p) -> void* {
            const auto* r = static_cast<const AccountBase::SyncCancelResult*>(p);
            promise->set_value({r->action != nullptr, r->info ? r->info->ErrorID : 0, r->order != nullptr});
            return nullptr;
        });
    }
    static bool ready(std::future<SyncOutcome>& f) { return f.wait_for(std::chrono::seconds(5)) == std::future_status::ready; }
    using OrdersSimTest::ready;
};

TEST_F(CancelSimTest, ALiveOrderIsCancelledAndTheLogHoldsEveryStepInOrder) {
    auto a = ready(2, "u1");
    auto order = resting(a);
    ASSERT_TRUE(order);
    EXPECT_TRUE(a->cancelOrderByOrderKey(keyOf(*order), 104).empty());
    auto final = finalOf(*order);
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }));
    EXPECT_TRUE(final->getFlags() & SmartOrderBase::kCancelled);
    EXPECT_TRUE(listIds(*a, 6).empty());
    const std::vector<int> kinds = orderLogKinds(*a);
    ASSERT_GE(kinds.size(), 4u);
    EXPECT_EQ(kinds[0], 0);
    EXPECT_EQ(kinds[1], 2);
    // The cancel is recorded after the library call returns, so the first
    // report of the cancel may precede it; it follows the order's own reports.
    const auto cancel = std::find(kinds.begin(), kinds.end(), 4);
    ASSERT_NE(cancel, kinds.end());
    EXPECT_GT(cancel - kinds.begin(), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 4), 1);
    EXPECT_GE(std::count(cancel, kinds.end(), 2) + std::count(kinds.begin() + 2, cancel, 2), 2);
}

// A buy of 2 takes the one lot offered and rests with the other; its cancel
// completes the order log's story in order: the insert (0), the exchange's
// reports (2), the fill (3), the cancel (4).
TEST_F(CancelSimTest, APartFilledOrderCancelledLogsInsertReportsFillAndCancelInOrder) {
    auto a = ready(2, "u1");
    auto order = start(a, '0', 2);
    ASSERT_TRUE(order);
    ASSERT_TRUE(eventually([&] { return order->recorder().getTradedVolume() == 1; }));
    auto final = finalOf(*order);
    ASSERT_TRUE(eventually([&] { return (final->getFlags() & SmartOrderBase::kPlaced) != 0; }));
    EXPECT_TRUE(a->cancelOrderByOrderKey(keyOf(*order), 104).empty());
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }));
    EXPECT_EQ(order->recorder().getTradedVolume(), 1);
    const std::vector<int> kinds = orderLogKinds(*a);
    const auto at = [&](int kind) { return std::find(kinds.begin(), kinds.end(), kind) - kinds.begin(); };
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 0), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 3), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 4), 1);
    EXPECT_LT(at(2), at(3)) << "the exchange took it before it filled";
    EXPECT_LT(at(3), at(4)) << "the fill before the cancel";
}

TEST_F(CancelSimTest, FinishedAndUnknownOrdersAreNotSent) {
    auto a = ready(2, "u1");
    auto order = start(a, '0', 1);  // takes the one lot offered
    ASSERT_TRUE(order);
    ASSERT_TRUE(eventually([&] { return finalOf(*order)->isEnd_s(); }));
    const size_t sent = countOf("ReqOrderAction");
    EXPECT_EQ(a->cancelOrderByOrderKey(keyOf(*order), 104), AccountBase::kCannotCancelText);
    EXPECT_EQ(a->cancelOrderByOrderKey(987654, 104), AccountBase::kOrderNotFoundText);
    EXPECT_FALSE(a->cancelAllOrders(104, true)) << "nothing revocable";
    EXPECT_EQ(countOf("ReqOrderAction"), sent);
}

TEST_F(CancelSimTest, CancelAllWithTheRowFlagSkipsCheckedRows) {
    auto a = ready(2, "u1");
    auto kept = resting(a, 1, 3490);
    auto gone = resting(a, 1, 3491);
    ASSERT_TRUE(kept && gone);
    a->getOrderInfoByKey({AccountBase::OrderListKey::kExchange, keyOf(*kept), 0})->setChecked(true);
    EXPECT_TRUE(a->cancelAllOrders(104, true));
    ASSERT_TRUE(eventually([&] { return finalOf(*gone)->isEnd_s(); }));
    EXPECT_FALSE(finalOf(*kept)->isEnd_s());
    EXPECT_EQ(listIds(*a, 6), std::vector<int32_t>({keyOf(*kept)}));
    // Without the flag every revocable order goes.
    EXPECT_TRUE(a->cancelAllOrders(104, false));
    ASSERT_TRUE(eventually([&] { return finalOf(*kept)->isEnd_s(); }));
}

// The instrument's revocable orders go, newest first; another instrument's
// order and finished orders stay as they are.
TEST_F(CancelSimTest, CancelOfAnInstrumentSendsOnlyItsLiveOrders) {
    front.broker().setBook("m2409", {{3000, 4}}, {{3002, 4}}, 3300, 2700);
    auto a = ready(2, "u1");
    ASSERT_TRUE(eventually([&] { return key("m2409").getCodeInfo() != nullptr; }));
    EXPECT_FALSE(a->cancelCodeOrders(key("rb2410"), 104)) << "nothing revocable";
    auto older = resting(a, 1, 3490);
    auto newer = resting(a, 1, 3491);
    auto traded = start(a, '0', 1);  // takes the one lot offered
    auto other = start(a, '0', 1, 2990, "m2409");
    ASSERT_TRUE(older && newer && traded && other);
    ASSERT_TRUE(eventually([&] {
        return finalOf(*traded)->isEnd_s() && (finalOf(*other)->getFlags() & SmartOrderBase::kPlaced) != 0;
    }));
    const size_t sent = countOf("ReqOrderAction");
    EXPECT_TRUE(a->cancelCodeOrders(key("rb2410"), 104));
    ASSERT_TRUE(eventually([&] { return finalOf(*older)->isEnd_s() && finalOf(*newer)->isEnd_s(); }));
    EXPECT_TRUE(finalOf(*older)->getFlags() & SmartOrderBase::kCancelled);
    ASSERT_EQ(countOf("ReqOrderAction"), sent + 2);
    const auto actions = receivedOf("ReqOrderAction");
    const auto first = actions[sent].as<CTP_677::CThostFtdcInputOrderActionField>();
    const auto second = actions[sent + 1].as<CTP_677::CThostFtdcInputOrderActionField>();
    const auto sysId = [&](const AccSmartOrder& o) {
        return a->positionSuit().orders().getOrderInfo(keyOf(o))->orderSysID;
    };
    EXPECT_EQ(std::string(first.OrderSysID), std::string(sysId(*newer).c_str())) << "newest first";
    EXPECT_EQ(std::string(second.OrderSysID), std::string(sysId(*older).c_str()));
    EXPECT_EQ(listIds(*a, 6), std::vector<int32_t>({keyOf(*other)}));
    EXPECT_FALSE(finalOf(*other)->isEnd_s());
    EXPECT_FALSE(a->cancelCodeOrders(key("rb2410"), 104)) << "nothing revocable left";
}

TEST_F(CancelSimTest, EveryOutcomeOfASynchronousCancelReachesItsCallback) {
    auto a = ready(2, "u1");
    std::future<SyncOutcome> outcome;

    // The order's next report: the cancellation.
    auto order = resting(a, 1, 3490);
    ASSERT_TRUE(order);
    TimingProfile::getInstance().syncCancelTimeout = ms(5000);
    front.delay("ReqOrderAction", 200);  // the first still waits when the second comes
    ASSERT_TRUE(syncCancel(*a, keyOf(*order), outcome));
    std::future<SyncOutcome> second;
    EXPECT_FALSE(syncCancel(*a, keyOf(*order), second)) << "one waiting cancel per order";
    ASSERT_TRUE(ready(outcome));
    EXPECT_TRUE(outcome.get().hadOrder);
    ASSERT_TRUE(eventually([&] { return finalOf(*order)->isEnd_s(); }));

    // The front's refusal: the order has ended.
    ASSERT_TRUE(syncCancel(*a, keyOf(*order), outcome));
    ASSERT_TRUE(ready(outcome));
    auto refused = outcome.get();
    EXPECT_TRUE(refused.hadAction);
    EXPECT_NE(refused.errorId, 0);

    // The exchange's refusal, which only the error return carries.
    auto other = resting(a, 1, 3489);
    ASSERT_TRUE(other);
    front.broker().refuseCancels(26, "已撤单报单被拒绝", 1);
    ASSERT_TRUE(syncCancel(*a, keyOf(*other), outcome));
    ASSERT_TRUE(ready(outcome));
    EXPECT_EQ(outcome.get().errorId, 26);

    // Silence: the time-out fails it.
    TimingProfile::getInstance().syncCancelTimeout = ms(300);
    front.ignore("ReqOrderAction");
    ASSERT_TRUE(syncCancel(*a, keyOf(*other), outcome));
    ASSERT_TRUE(ready(outcome));
    EXPECT_EQ(outcome.get().errorId, AccountBase::kSyncCancelFailed);

    // A logout fails whatever still waits.
    front.ignore("ReqOrderAction");
    TimingProfile::getInstance().syncCancelTimeout = ms(60000);
    ASSERT_TRUE(syncCancel(*a, keyOf(*other), outcome));
    a->stop();
    ASSERT_TRUE(ready(outcome));
    EXPECT_EQ(outcome.get().errorId, AccountBase::kSyncCancelFailed);
    EXPECT_EQ(a->waitingSyncCancels(), 0u);
}

TEST_F(CancelSimTest, ANewTradingDayFailsAWaitingSynchronousCancel) {
    auto a = ready(2, "u1");
    auto order = resting(a, 1, 3490);
    ASSERT_TRUE(order);
    front.ignore("ReqOrderAction");
    TimingProfile::getInstance().syncCancelTimeout = ms(60000);
    std::future<SyncOutcome> outcome;
    ASSERT_TRUE(syncCancel(*a, keyOf(*order), outcome));
    // Yesterday's session will answer nothing.
    a->onNewTradingDay();
    ASSERT_TRUE(ready(outcome));
    EXPECT_EQ(outcome.get().errorId, AccountBase::kSyncCancelFailed);
    EXPECT_EQ(a->orderingCount(), 0u) << "the registry goes with the day";
    EXPECT_EQ(a->plainOrderCount(), 0u);
    EXPECT_TRUE(order->isReleased());
}

TEST_F(CancelSimTest, ANewVolumeIsSentAgainWithTheSameParameters) {
    auto a = ready(2, "u1");
    auto order = resting(a, 2, 3490);
    ASSERT_TRUE(order);
    const size_t inserts = countOf("ReqOrderInsert");
    EXPECT_TRUE(a->changeOrderVolume(OrderKey(keyOf(*order)), 5));
    ASSERT_TRUE(eventually([&] { return countOf("ReqOrderInsert") == inserts + 1; }));
    const auto in = receivedOf("ReqOrderInsert").back().as<CTP_677::CThostFtdcInputOrderField>();
    EXPECT_EQ(in.VolumeTotalOriginal, 5);
    EXPECT_EQ(in.LimitPrice, 3490);
    EXPECT_EQ(in.Direction, '0');
    EXPECT_EQ(in.CombOffsetFlag[0], '0');
    EXPECT_EQ(in.CombHedgeFlag[0], '1');
    EXPECT_EQ(in.OrderPriceType, '2');
    EXPECT_EQ(a->pendingVolumeChanges(), 0u);
    // The new order is a root of its own.
    EXPECT_TRUE(eventually([&] { return a->plainOrderCount() == 2; }));
}

TEST_F(CancelSimTest, AVolumeChangeWithoutCancellationIsDroppedAfterTheTimeOut) {
    auto a = ready(2, "u1");
    auto order = resting(a, 2, 3490);
    ASSERT_TRUE(order);
    front.ignore("ReqOrderAction");
    const size_t inserts = countOf("ReqOrderInsert");
    EXPECT_TRUE(a->changeOrderVolume(OrderKey(keyOf(*order)), 5));
    ASSERT_TRUE(eventually([&] {
        auto logged = records(*a);
        return !logged.empty() && logged.back()->text == L"撤单超时，将取消改量操作";
    }));
    EXPECT_EQ(a->pendingVolumeChanges(), 0u);
    // A cancellation reported later sends nothing.
    EXPECT_TRUE(a->cancelOrderByOrderKey(keyOf(*order), 104).empty());
    ASSERT_TRUE(eventually([&] { return finalOf(*order)->isEnd_s(); }));
    EXPECT_EQ(countOf("ReqOrderInsert"), inserts);
}

TEST_F(CancelSimTest, AForeignOrderIsAdoptedAndRePricedByCancelAndReOrder) {
    auto a = ready(2, "u1");
    const auto foreign = foreignOrder("u1", '0', 3480, 2);
    front.insertForeignOrder("9999", "u1", 77, foreign);
    ASSERT_TRUE(eventually([&] {
        const auto ids = listIds(*a, 6);
        const auto record = ids.size() == 1 ? a->positionSuit().orders().getOrderInfo(ids[0]) : nullptr;
        return record && record->status == OrderStatus::Queued;
    }));
    const int32_t seq = listIds(*a, 6)[0];
    EXPECT_EQ(a->getFinalOrder(seq), nullptr) << "not ours yet";

    EXPECT_TRUE(a->changeOrderPrice(OrderKey(seq), 3485, 3306));
    EXPECT_EQ(a->plainOrderCount(), 1u) << "adopted as a root of its own";
    ASSERT_TRUE(eventually([&] { return countOf("ReqOrderInsert") == 1; }));
    const auto in = receivedOf("ReqOrderInsert").back().as<CTP_677::CThostFtdcInputOrderField>();
    EXPECT_EQ(in.LimitPrice, 3485);
    EXPECT_EQ(in.VolumeTotalOriginal, 2);
    // The new order's record can be listed before its final order is keyed by it (the
    // report reaches the book first): wait for both.
    ASSERT_TRUE(eventually([&] {
        const auto ids = listIds(*a, 6);
        return ids.size() == 1 && ids[0] != seq && a->getFinalOrder(ids[0]);
    }));
    const int32_t repriced = listIds(*a, 6)[0];
    const auto final = a->getFinalOrder(repriced);
    ASSERT_TRUE(final);
    EXPECT_EQ(final->getEarlierOrderIDs(), std::vector<int32_t>({seq}));
    std::unique_lock lock(final->getRootRef()->rootLock());
    final->getRootRef()->getOrder()->release();
}

}  // namespace
}  // namespace vxtest
