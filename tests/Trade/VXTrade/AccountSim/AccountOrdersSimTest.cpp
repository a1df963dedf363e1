// Orders of logged-in accounts through the smart-order entry against the
// simulated broker: the final order waits by request id until the first
// report names its order key, the order lists follow every report, fills
// reach the final order once, and the library's and the front's refusals end
// the order with its records.

#include <algorithm>

#include "AccountSim/AccountSimFixture.h"
#include "Log/OrderLogDecoder.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "VXQuotation/CodeInfos.h"

namespace vxtest {
namespace {

class OrdersSimTest : public AccountSimFixture {
protected:
    void SetUp() override {
        AccountSimFixture::SetUp();
        // The order log stays in memory for the whole test.
        TimingProfile::getInstance().orderLogWriteDelay = ms(600000);
        front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 1}}, 3800, 3200);
    }
    void TearDown() override {
        for (auto& r : roots) {
            std::unique_lock lock(r->rootLock());
            if (!r->isReleased()) r->release();
        }
        roots.clear();
        // The recent-order history holds the accounts it names.
        LastOrderInfos::getInstance().clear();
        AccountSimFixture::TearDown();
    }

    // Logged in, the start-up answers in, the instrument list in the
    // catalogue, known to the manager, and ready: the positions' generation
    // belongs to the position suit, so the test declares it.
    std::shared_ptr<Account> ready(uint32_t id, const char* user) {
        auto a = makeAccount(id, user);
        AccountMgr::getInstance().addAcc(a, nullptr);
        a->login();
        EXPECT_TRUE(waitLogined(*a));
        EXPECT_TRUE(eventually([&] { return key("rb2410").getCodeInfo() != nullptr; }));
        EXPECT_TRUE(eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }));
        a->positionSuit().setGenerated(true);
        return a;
    }
    static CodeKey key(const char* code) { return CodeInfos::getInstance().getOrNewTradeCodeKey(code); }

    std::shared_ptr<AccSmartOrder> start(const std::shared_ptr<Account>& a, char direction, int volume,
                                         double price = 3500) {
        InsertOrderInfoEx r;
        r.code = key("rb2410");
        r.target = SelAccGroup(a);
        r.direction = direction;
        r.offsetFlag = '0';
        r.price = price;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        auto root = TradeOrders::startOrder(r, 3306);
        if (!root) return nullptr;
        auto node = std::static_pointer_cast<AccSmartOrder>(root->getOrder()->shared_from_this());
        roots.push_back(node);
        return node;
    }
    static std::shared_ptr<FinalOrderBase> finalOf(const AccSmartOrder& r) {
        return std::static_pointer_cast<FinalOrderBase>(r.getChild());
    }
    static std::vector<int32_t> listIds(const AccountBase& a, int type) {
        std::vector<int32_t> ids;
        const auto view = a.getOrderKeys(type);
        if (!view.list) return ids;
        std::shared_lock lock(*view.lock);
        for (const auto& k : *view.list) ids.push_back(k.id);
        return ids;
    }
    // The kinds of the order log's records from the first order insert on.
    static std::vector<int> orderLogKinds(AccountBase& a) {
        std::vector<int> kinds;
        auto records = OrderLogDecoder::records(a.orderLog().pendingBytes());
        if (!records) return {-1};
        bool started = false;
        for (const auto& r : *records) {
            started = started || r.kind == 0;
            // Position answers follow the fills; only the order's own records count here.
            if (started && (r.kind == 0 || r.kind == 2 || r.kind == 3)) kinds.push_back(r.kind);
        }
        return kinds;
    }

    std::vector<std::shared_ptr<AccSmartOrder>> roots;
};

TEST_F(OrdersSimTest, APlainOrderWaitsByRequestIdThenByOrderKeyAndFillsInTwoParts) {
    auto buyer = ready(2, "u1");
    auto seller = ready(3, "u2");
    deliveries();
    front.delay("ReqOrderInsert", 300);
    auto order = start(buyer, '0', 2);
    ASSERT_TRUE(order);
    auto final = finalOf(*order);
    EXPECT_NE(final->getRequestID(), 0);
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
    EXPECT_TRUE(waitEvent(*buyer, AccountBase::kEventOrders));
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

// Another terminal of the same investor numbers its requests too: its order
// reaches this account with the request id of our order still waiting, and
// must be listed without being taken for ours.
TEST_F(OrdersSimTest, AForeignOrderWithOurRequestIdIsListedButNotRouted) {
    auto a = ready(2, "u1");
    front.delay("ReqOrderInsert", 400);
    auto order = start(a, '0', 1, 3490);
    ASSERT_TRUE(order);
    auto final = finalOf(*order);
    CTP_677::CThostFtdcInputOrderField foreign{};
    std::strcpy(foreign.BrokerID, "9999");
    std::strcpy(foreign.InvestorID, "u1");
    std::strcpy(foreign.InstrumentID, "rb2410");
    foreign.Direction = '1';
    foreign.CombOffsetFlag[0] = '0';
    foreign.CombHedgeFlag[0] = '1';
    foreign.OrderPriceType = '2';
    foreign.LimitPrice = 3700;
    foreign.VolumeTotalOriginal = 1;
    foreign.TimeCondition = '3';
    foreign.VolumeCondition = '1';
    foreign.RequestID = final->getRequestID();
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

}  // namespace
}  // namespace vxtest
