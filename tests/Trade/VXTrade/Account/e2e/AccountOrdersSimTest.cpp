// Orders of logged-in accounts through the smart-order entry against the
// simulated broker: the final order waits by request id until the first
// report names its order key, the order lists follow every report, fills
// reach the final order once, and the library's and the front's refusals end
// the order with its records.

#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "Account/e2e/OrdersSimFixture.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Position/OrderInfo.h"

namespace vxtest {
namespace {

TEST_F(OrdersSimTest, APlainOrderWaitsByRequestIdThenByOrderKeyAndFillsInTwoParts) {
    auto buyer = ready(2, "u1");
    auto seller = ready(3, "u2");
    deliveries();
    front.delay("ReqOrderInsert", 300);
    EXPECT_EQ(buyer->getRegKeys().count(key("rb2410")), 0u);
    auto order = start(buyer, '0', 2);
    ASSERT_TRUE(order);
    auto final = finalOf(*order);
    EXPECT_NE(final->getRequestID(), 0);
    EXPECT_EQ(buyer->getRegKeys().count(key("rb2410")), 1u) << "the account watches what it sent";
    EXPECT_EQ(buyer->requestingCount(), 1u);
    EXPECT_EQ(buyer->orderingCount(), 0u);

    // The first report names the order: one of the two lots trades at once.
    ASSERT_TRUE(eventually([&] { return buyer->orderingCount() == 1; }));
    EXPECT_EQ(buyer->requestingCount(), 0u);
    const int32_t seq = final->getOrderKey();
    ASSERT_NE(seq, 0);
    EXPECT_EQ(buyer->getFinalOrder(seq), final);
    EXPECT_EQ(buyer->getRootOrderID(seq), order->getID());
    ASSERT_TRUE(eventually([&] { return order->recorder().getTradedVolume() == 1; }));
    for (int list : {0, 1, 6, 7}) EXPECT_EQ(listIds(*buyer, list), std::vector<int32_t>({seq})) << list;
    EXPECT_TRUE(listIds(*buyer, 2).empty());
    EXPECT_TRUE(waitEvent(*buyer, kMsgOrdersChanged));
    EXPECT_FALSE(final->isEnd_s());

    // The second part: the other account sells the rest to it.
    auto sale = start(seller, '1', 1);
    ASSERT_TRUE(sale);
    // The trades come before the all-traded report here: the report finishes it.
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }));
    EXPECT_TRUE(final->getFlags() & SmartOrderBase::kAllTraded);
    EXPECT_EQ(order->recorder().getTradedVolume(), 2);
    ASSERT_TRUE(eventually([&] { return order->getRootAction() == RootSmartOrderBase::kCompleted; }));
    EXPECT_TRUE(order->isEnd_s());
    EXPECT_EQ(listIds(*buyer, 0), std::vector<int32_t>({seq}));
    EXPECT_TRUE(listIds(*buyer, 6).empty());
    EXPECT_TRUE(listIds(*buyer, 7).empty());
    ASSERT_TRUE(eventually([&] { return finalOf(*sale)->isEnd_s(); }));

    // The request first, then every report; the fills come as trades.
    const std::vector<int> kinds = orderLogKinds(*buyer);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 0), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 3), 2);
    EXPECT_EQ(kinds[1], 2) << "the first report comes before any trade";
}

TEST_F(OrdersSimTest, TheLibrarysRefusalEndsTheSendWithoutATableEntry) {
    auto a = ready(2, "u1");
    for (int code : {-1, -2, -3}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(front.refuse("ReqOrderInsert", code));
        const size_t before = recordsOfType(*a, 3306).size();
        EXPECT_FALSE(start(a, '0', 1));
        EXPECT_EQ(a->requestingCount(), 0u);
        EXPECT_EQ(a->plainOrderCount(), 0u);
        const auto after = recordsOfType(*a, 3306);
        ASSERT_GT(after.size(), before);
        EXPECT_TRUE(after.back()->isError);
        EXPECT_NE(after.back()->text.find(L"执行下单命令失败"), std::wstring::npos);
    }
    // The library took the next one.
    auto ok = start(a, '0', 1, 3498);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(eventually([&] { return a->orderingCount() == 1; }));
}

TEST_F(OrdersSimTest, AFrontRefusalFinishesTheFinalOrderWithItsError) {
    auto a = ready(2, "u1");
    // Off the price tick: the front refuses the insert itself.
    auto order = start(a, '0', 1, 3499.5);
    ASSERT_TRUE(order);
    auto final = finalOf(*order);
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }));
    EXPECT_TRUE(final->getFlags() & SmartOrderBase::kError);
    EXPECT_EQ(a->requestingCount(), 0u);
    EXPECT_EQ(a->orderingCount(), 0u);
    EXPECT_TRUE(eventually([&] { return order->getRootAction() == RootSmartOrderBase::kCompleted; }));
}

// A front answering the insert with its general error instead of the
// insert's own answer: the order ends refused all the same, with the front's
// text, and nothing takes it for a broken query.
TEST_F(OrdersSimTest, AGeneralErrorAnsweringTheInsertFinishesTheFinalOrder) {
    auto a = ready(2, "u1");
    const struct {
        int id;
        const char* text;
    } cases[] = {{31, "CTP:资金不足"}, {90, "CTP:查询未就绪，请稍后重试"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        front.failWith("ReqOrderInsert", c.id, c.text);
        AssertCounter asserts;
        auto order = start(a, '0', 1);
        ASSERT_TRUE(order);
        auto final = finalOf(*order);
        ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }));
        EXPECT_EQ(final->getFlags() & (SmartOrderBase::kError | SmartOrderBase::kFinished),
                  SmartOrderBase::kError | SmartOrderBase::kFinished);
        EXPECT_TRUE(eventually([&] { return order->getRootAction() == RootSmartOrderBase::kCompleted; }));
        EXPECT_EQ(a->requestingCount(), 0u);
        EXPECT_EQ(a->orderingCount(), 0u);
        EXPECT_EQ(asserts.delta(), 0u);
        const auto refusals = recordsOfType(*a, kLogTradeOrder);
        ASSERT_FALSE(refusals.empty());
        EXPECT_TRUE(refusals.back()->isError);
        EXPECT_NE(refusals.back()->text.find(fmt::format(L"[错误号{}]{}", c.id, to_wideFromUtf8(c.text))),
                  std::wstring::npos)
            << to_utf8String(refusals.back()->text);
    }
    // The account goes on: the next insert is placed.
    auto ok = start(a, '0', 1, 3498);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(eventually([&] { return finalOf(*ok)->getOrderKey() != 0; }));
}

TEST_F(OrdersSimTest, AnExchangeRejectionFinishesTheFinalOrderByItsReport) {
    auto a = ready(2, "u1");
    auto order = start(a, '0', 1, 3900);  // above the upper limit
    ASSERT_TRUE(order);
    auto final = finalOf(*order);
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }));
    EXPECT_TRUE(final->getFlags() & SmartOrderBase::kError);
    EXPECT_NE(final->getOrderKey(), 0);
    EXPECT_TRUE(listIds(*a, 6).empty());
    EXPECT_EQ(listIds(*a, 0), std::vector<int32_t>({final->getOrderKey()}));
}

// The order-insert record: over-price ticks move the price by the tick away
// from the book, the price types go out as limit, market or five-level, and
// the ids are those of the server the session was opened with.
TEST_F(OrdersSimTest, TheInsertRecordCarriesTheMovedPriceAndTheMappedPriceType) {
    auto a = ready(2, "u1");
    struct Case {
        char direction;
        double price;
        int ticks;
        PriceType type;
        double sentPrice;
        char sentType;
    };
    const Case cases[] = {
        {'0', 3480, 2, PriceType::Limit, 3482, '2'},      {'1', 3520, 2, PriceType::Limit, 3518, '2'},
        {'0', 3480, 0, PriceType::LimitBoard, 3480, '2'}, {'0', 3480, 0, PriceType::QueueBoard, 3480, '2'},
        {'0', 3480, 0, PriceType::FiveLevel, 3480, 'G'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        InsertOrderInfoEx r;
        r.code = key("rb2410");
        r.target = SelAccGroup(a);
        r.direction = c.direction;
        r.offsetFlag = '0';
        r.price = c.price;
        r.volume = 1;
        r.overPriceTicks = c.ticks;
        r.priceType = c.type;
        const size_t sent = countOf("ReqOrderInsert");
        auto root = TradeOrders::startOrder(r, 3306);
        if (root) roots.push_back(std::static_pointer_cast<AccSmartOrder>(root->getOrder()->shared_from_this()));
        ASSERT_TRUE(eventually([&] { return countOf("ReqOrderInsert") == sent + 1; }));
        const auto in = receivedOf("ReqOrderInsert").back().as<CTP_677::CThostFtdcInputOrderField>();
        EXPECT_EQ(in.LimitPrice, c.sentPrice);
        EXPECT_EQ(in.OrderPriceType, c.sentType);
        EXPECT_NE(in.RequestID, 0);
        EXPECT_EQ(in.ContingentCondition, '1');
        EXPECT_EQ(in.ForceCloseReason, '0');
        EXPECT_STREQ(in.BrokerID, "9999");
        EXPECT_STREQ(in.InvestorID, "u1");
        EXPECT_STREQ(in.UserID, "u1");
        EXPECT_STREQ(in.OrderRef, "");
    }
}

// Another terminal of the same investor numbers its requests too: its order
// reaches this account with the request id of our order still waiting, and
// must be listed without being taken for ours.
TEST_F(OrdersSimTest, AForeignOrderWithOurRequestIdIsListedButNotRouted) {
    auto a = ready(2, "u1");
    front.delay("ReqOrderInsert", 400);
    auto order = start(a, '0', 1, 3490);
    ASSERT_TRUE(order);
    auto final = finalOf(*order);
    const auto foreign = foreignOrder("u1", '1', 3700, 1, final->getRequestID());
    front.insertForeignOrder("9999", "u1", 77, foreign);
    ASSERT_TRUE(eventually([&] { return listIds(*a, 0).size() == 2; }));
    // Ours still waits; its own report links it afterwards.
    ASSERT_TRUE(eventually([&] { return final->getOrderKey() != 0; }));
    const auto ids = listIds(*a, 0);
    EXPECT_EQ(a->orderingCount(), 1u);
    EXPECT_EQ(a->getFinalOrder(final->getOrderKey()), final);
    for (int32_t id : ids)
        if (id != final->getOrderKey()) EXPECT_EQ(a->getFinalOrder(id), nullptr);
}

// A listener of one order hears each of its later reports, after the order's
// final order has; one of an order typed at another terminal hears it too. A
// new trading day's clearing drops every listener.
TEST_F(OrdersSimTest, TheListenersOfAnOrderHearItsReportsAfterItsFinalOrder) {
    auto a = ready(2, "u1");
    auto order = start(a, '0', 1, 3490);
    ASSERT_TRUE(order);
    auto final = finalOf(*order);
    ASSERT_TRUE(eventually([&] { return (final->getFlags() & SmartOrderBase::kPlaced) != 0; }));
    front.insertForeignOrder("9999", "u1", 77, foreignOrder("u1", '0', 3480, 1));
    ASSERT_TRUE(eventually([&] { return listIds(*a, 6).size() == 2; }));
    const int32_t ours = final->getOrderKey();
    const auto ids = listIds(*a, 6);
    const int32_t foreign = ids[0] == ours ? ids[1] : ids[0];

    struct Heard {
        int32_t key;
        OrderStatus status;
        bool finalEnded;
    };
    std::mutex lock;
    std::vector<Heard> heard;
    for (int32_t key : {ours, foreign})
        a->orderNotifys().regOrderNotify(key, [&, key](const std::shared_ptr<OrderInfo>& o) {
            std::lock_guard g(lock);
            heard.push_back({key, o->status, final->isEnd_s()});
        });
    for (int32_t key : {ours, foreign}) EXPECT_TRUE(a->cancelOrderByOrderKey(key, 104).empty());
    const auto cancelled = [&](int32_t key) {
        std::lock_guard g(lock);
        return std::any_of(heard.begin(), heard.end(),
                           [&](const Heard& h) { return h.key == key && h.status == OrderStatus::Canceled; });
    };
    ASSERT_TRUE(eventually([&] { return cancelled(ours) && cancelled(foreign); })) << [&] {
        std::lock_guard g(lock);
        std::string text = "heard:";
        for (const Heard& h : heard) text += fmt::format(" {}/{}", h.key == ours ? "ours" : "foreign", int(h.status));
        return text;
    }();
    {
        std::lock_guard g(lock);
        for (const Heard& h : heard)
            if (h.key == ours && h.status == OrderStatus::Canceled) EXPECT_TRUE(h.finalEnded);
    }
    a->clearOrders();
    EXPECT_EQ(a->orderNotifys().size(), 0u);
}

// Orders whose insert meets a link drop.
// The query worker's sends and the answers' bookkeeping hold the API lock: an
// order and its cancel go out while another thread holds it, and neither is
// refused for it.
TEST_F(OrdersSimTest, AnOrderAndItsCancelGoOutWhileTheApiLockIsHeld) {
    auto a = ready(2, "u1");
    // Runs `send` while another thread holds the API lock; true when it
    // returned before the lock was let go.
    auto underHeldLock = [&](const std::function<void()>& send) {
        std::promise<void> held, letGo;
        std::thread holder([&] {
            std::lock_guard lock(a->apiLock());
            held.set_value();
            letGo.get_future().wait();
        });
        held.get_future().wait();
        auto sent = std::async(std::launch::async, send);
        const bool inTime = sent.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        letGo.set_value();
        holder.join();
        sent.wait();
        return inTime;
    };
    std::shared_ptr<AccSmartOrder> order;
    ASSERT_TRUE(underHeldLock([&] { order = start(a, '0', 1, 3490); })) << "the order waited for the API lock";
    ASSERT_TRUE(order);
    ASSERT_TRUE(eventually([&] { return (finalOf(*order)->getFlags() & SmartOrderBase::kPlaced) != 0; }));
    const int32_t seq = finalOf(*order)->getOrderKey();
    std::wstring refused = L"not asked";
    ASSERT_TRUE(underHeldLock([&] { refused = a->cancelOrderByOrderKey(seq, 104); }))
        << "the cancel waited for the API lock";
    EXPECT_TRUE(refused.empty()) << to_utf8String(refused);
    EXPECT_TRUE(eventually([&] { return finalOf(*order)->isEnd_s(); }));
}

class OrderAcrossADropTest : public OrdersSimTest {
protected:
    void TearDown() override {
        order.reset();
        OrdersSimTest::TearDown();
    }

    // A buy resting on the book, sent while the front drops the link on its
    // receipt, before or after the broker took it; its final order once the
    // account has logged in again.
    std::shared_ptr<FinalOrderBase> orderAcrossADrop(const std::shared_ptr<Account>& a, bool brokerTakes) {
        const int session = a->getSessionId();
        if (brokerTakes) front.disconnectAfter("ReqOrderInsert");
        else front.disconnectOn("ReqOrderInsert");
        order = start(a, '0', 1, 3498);
        if (!order) return nullptr;
        EXPECT_TRUE(eventually([&] { return a->isLogined() && a->getSessionId() != session; }));
        return finalOf(*order);
    }

    std::shared_ptr<AccSmartOrder> order;
};

// The broker never saw the order and no report will name it. Once an order
// answer asked after the broker could have acted (the order time-out after
// the send) does not name it, the final order ends failed instead of waiting
// for ever.
TEST_F(OrderAcrossADropTest, AnInsertLostWithTheLinkEndsFailedOnceAnOrderAnswerAskedLateEnoughIsIn) {
    auto a = ready(2, "u1");
    const size_t queries = countOf("ReqQryOrder");
    auto final = orderAcrossADrop(a, false);
    ASSERT_TRUE(final);
    // The new login's answer came too early to prove anything: one more query
    // after the order time-out decides.
    const auto bound = TimingProfile::getInstance().finalOrderTimeout + ms(10000);
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }, bound));
    EXPECT_EQ(countOf("ReqQryOrder"), queries + 2) << "the login's query and one asked late enough";
    EXPECT_TRUE(final->getFlags() & SmartOrderBase::kError);
    EXPECT_EQ(final->getRequestID(), 0);
    EXPECT_EQ(a->requestingCount(), 0u);
    EXPECT_TRUE(eventually([&] { return order->getRootAction() == RootSmartOrderBase::kCompleted; }));
    const auto errors = recordsOfType(*a, kLogTradeOrder);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const Logs::LogMsgPtr& r) {
        return r->isError && r->text.find(FinalOrderBase::kOrderLostText) != std::wstring::npos;
    }));
    EXPECT_TRUE(a->positionSuit().orders().getOrderInfos().empty()) << "the broker never had it";
}

// The broker acts on the insert 2.5 s after receiving it; the link dropped
// 300 ms after the insert and the account logged in again at once, so the new
// login's order answer does not name it yet. The final order waits: the
// broker's late reports link it and book the fill, and no second order goes out.
TEST_F(OrderAcrossADropTest, AnInsertTheBrokerTakesAfterTheNewLoginsAnswersBooksItsFill) {
    TimingProfile::getInstance().tradeReconnectPause = ms(30);
    auto a = ready(2, "u1");
    const int session = a->getSessionId();
    const size_t queries = countOf("ReqQryOrder");
    front.delay("ReqOrderInsert", 2500);
    order = start(a, '0', 1, 3500);  // the broker's offer of 1 at 3500 fills it
    ASSERT_TRUE(order);
    auto final = finalOf(*order);
    ASSERT_TRUE(eventually([&] { return countOf("ReqOrderInsert") == 1; }));
    // The scenario's timing, not a wait for an event: the link goes 300 ms
    // after the insert, while the broker still holds it.
    std::this_thread::sleep_until(receivedOf("ReqOrderInsert").back().entered + ms(300));
    front.disconnectAll();
    ASSERT_TRUE(eventually([&] { return a->isLogined() && a->getSessionId() != session; }));
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryOrder") > queries; }));

    ASSERT_TRUE(eventually([&] { return order->getRootAction() == RootSmartOrderBase::kCompleted; }, ms(20000)));
    EXPECT_EQ(order->recorder().getTradedVolume(), 1);
    EXPECT_TRUE(final->getFlags() & SmartOrderBase::kAllTraded);
    EXPECT_FALSE(final->getFlags() & SmartOrderBase::kError);
    // The query asked once the broker could have acted is answered too: nothing
    // is left to send another order.
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryOrder") >= queries + 2; }, ms(20000)));
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(countOf("ReqOrderInsert"), 1u);
    const auto errors = recordsOfType(*a, kLogTradeOrder);
    EXPECT_FALSE(std::any_of(errors.begin(), errors.end(), [](const Logs::LogMsgPtr& r) {
        return r->text.find(FinalOrderBase::kOrderLostText) != std::wstring::npos;
    }));
}

// The broker took the insert before the link went: the new login's order
// answers name it, and the final order follows it as before.
TEST_F(OrderAcrossADropTest, AnInsertTheBrokerTookBeforeTheLinkWentIsRecoveredFromTheLoginsAnswers) {
    auto a = ready(2, "u1");
    auto final = orderAcrossADrop(a, true);
    ASSERT_TRUE(final);
    ASSERT_TRUE(eventually([&] { return final->getOrderKey() != 0; }));
    EXPECT_EQ(a->requestingCount(), 0u);
    EXPECT_EQ(a->getFinalOrder(final->getOrderKey()), final);
    // Every start-up answer is in: the order is still live, resting on the book.
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }));
    EXPECT_FALSE(final->isEnd_s());
    EXPECT_FALSE(final->getFlags() & SmartOrderBase::kError);
    EXPECT_TRUE(final->getFlags() & SmartOrderBase::kAccepted);
}

// Another investor's insert fills our resting buy while its own link goes
// with its answer: our session hears the fill as ever, and the tree, the
// books and the broker agree without a login of ours.
TEST_F(OrderAcrossADropTest, AFillByAnotherInvestorWhoseLinkDropsWithTheAnswerReachesUs) {
    addInvestor("u3");
    auto a = ready(2, "u1");
    auto other = ready(3, "u3");
    const int session = a->getSessionId();
    order = start(a, '0', 2, 3499);  // the best bid, below the broker's offer
    ASSERT_TRUE(order);
    ASSERT_TRUE(eventually([&] { return (finalOf(*order)->getFlags() & SmartOrderBase::kPlaced) != 0; }));
    const int otherSession = other->getSessionId();
    front.disconnectAfter("ReqOrderInsert");
    ASSERT_TRUE(start(other, '1', 2, 3499));
    ASSERT_TRUE(eventually([&] { return other->isLogined() && other->getSessionId() != otherSession; }));
    ASSERT_TRUE(eventually([&] { return order->getRootAction() == RootSmartOrderBase::kCompleted; }, ms(20000)))
        << [&] {
               std::string t;
               for (const auto& o : front.broker().orders())
                   t += fmt::format("{} {} {}@{} status {} traded {}; ", o.InvestorID, o.Direction,
                                    o.VolumeTotalOriginal, o.LimitPrice, o.OrderStatus, o.VolumeTraded);
               return t;
           }();
    EXPECT_EQ(order->recorder().getTradedVolume(), 2);
    const auto rec = a->positionSuit().orders().getOrderInfo(finalOf(*order)->getOrderKey());
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->status, OrderStatus::AllTraded);
    EXPECT_EQ(rec->tradedVolume, 2);
    EXPECT_EQ(a->getSessionId(), session) << "our link stayed";
}

}  // namespace
}  // namespace vxtest
