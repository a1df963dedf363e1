// Orders of the smart-order entry against the simulated broker, with the
// account's books held against the broker's own answers: a plain order keeps
// positions, detail positions and money equal to the broker's after each of
// its reports; a closing report asks once for positions and once for money;
// close-all starts one closing order per position; an asset-management server
// takes its own order record.

#include <map>
#include <thread>

#include "Account/e2e/BrokerBooksFixture.h"
#include "Account/e2e/OrdersSimFixture.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeRequest.h"
#include "VXQuotation/VXQuotation.h"

namespace vxtest {
namespace {

class OrderBooksSim : public BrokerBooksSim {
protected:
    void SetUp() override {
        BrokerBooksSim::SetUp();
        front.broker().setBook("rb2410", {{3498, 20}}, {{3500, 20}}, 3800, 3200);
        front.broker().setBook("m2409", {{3000, 20}}, {{3002, 20}}, 3300, 2700);
        auto u1 = *front.broker().account("9999", "u1");
        hold(u1, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 3, 3450, "      11"});
        hold(u1, {"m2409", "DCE", THOST_FTDC_D_Sell, 2, 3010, "      12"});
        hold(u1, {"m2409-C-3000", "DCE", THOST_FTDC_D_Buy, 4, 55, "      14"});
        front.broker().addAccount(u1);
        auto u2 = *front.broker().account("9999", "u2");
        hold(u2, {"rb2410", "SHFE", THOST_FTDC_D_Sell, 5, 3460, "      21"});
        front.broker().addAccount(u2);
    }
    void TearDown() override {
        for (auto& r : roots) {
            std::unique_lock lock(r->rootLock());
            if (!r->isReleased()) r->release();
        }
        roots.clear();
        TradeQuotes::setLookup(nullptr);
        BrokerBooksSim::TearDown();
    }

    static CodeKey key(const char* code) { return CodeInfos::getInstance().getTradeCodeKey(std::string_view(code)); }
    // Logged in and generated from the start-up answers, all of them in.
    std::shared_ptr<Account> generatedAccount(uint32_t id, const char* user) {
        auto a = logIn(id, user);
        EXPECT_TRUE(waitEvent(*a, kMsgAccLoggedIn));
        EXPECT_TRUE(waitEvent(*a, kMsgPositionsQueried));
        EXPECT_TRUE(idle(*a));
        return a;
    }
    static bool idle(AccountBase& a) {
        return eventually([&] { return a.waitingCount() == 0 && !a.getCurrentRequest(0); });
    }
    std::shared_ptr<AccSmartOrder> start(const std::shared_ptr<Account>& a, char direction, char offset, int volume,
                                         double price) {
        auto node = startLimitOrder(SelAccGroup(a), "rb2410", direction, offset, volume, price);
        if (node) roots.push_back(node);
        return node;
    }
    static std::shared_ptr<FinalOrderBase> finalOf(const AccSmartOrder& r) {
        return std::static_pointer_cast<FinalOrderBase>(r.getChild());
    }
    // Positions, details and money all equal the broker's answers.
    void expectBooksEqualToBroker(AccountBase& a, const std::string& when) {
        expectEqualToBroker(a, when);
        expectMoneyEqualToBroker(a, when);
    }

    std::vector<std::shared_ptr<AccSmartOrder>> roots;
};

// The order rests first (its first reports), then another investor's sells
// fill it in two parts; every report moves what the broker holds for the
// account, and the account follows through the queries the reports trigger.
TEST_F(OrderBooksSim, APlainOrderKeepsTheBooksEqualToTheBrokersAfterEachReport) {
    auto buyer = generatedAccount(2, "u1");
    auto seller = generatedAccount(3, "u2");
    expectBooksEqualToBroker(*buyer, "generated");

    auto order = start(buyer, '0', '0', 2, 3499);
    ASSERT_TRUE(order);
    auto final = finalOf(*order);
    ASSERT_TRUE(eventually([&] { return (final->getFlags() & SmartOrderBase::kPlaced) != 0; }));
    const int32_t seq = final->getOrderKey();
    ASSERT_TRUE(ordersSettled(*buyer, seq, OrderStatus::Queued));
    expectBooksEqualToBroker(*buyer, "first reports");
    EXPECT_GT(buyer->getMoneyInfo().get(MoneyInfo::kFrozenMargin), 0) << "the resting open holds margin";

    const char* parts[] = {"first part", "second part"};
    for (int i = 0; i < 2; ++i) {
        auto sale = start(seller, '1', '0', 1, 3499);
        ASSERT_TRUE(sale);
        ASSERT_TRUE(ordersSettled(*buyer, seq, i == 0 ? OrderStatus::PartTraded : OrderStatus::AllTraded)) << parts[i];
        ASSERT_TRUE(tradesArrived(*buyer)) << parts[i];
        ASSERT_TRUE(eventually([&] { return order->recorder().getTradedVolume() == i + 1; })) << parts[i];
        expectBooksEqualToBroker(*buyer, parts[i]);
        expectBooksEqualToBroker(*seller, parts[i]);
    }
    EXPECT_TRUE(eventually([&] { return final->isEnd_s(); }));
    auto rb = buyer->getPosInfo(PosKey(key("rb2410"), DirectionType::Buy, HedgeType::Speculation));
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->tdVolume, 2);
    EXPECT_EQ(rb->ydVolume, 3);
}

// A report makes the account ask for money; a report that may change the
// positions (a close, a swap) also for positions; each exactly once.
TEST_F(OrderBooksSim, AClosingReportAsksOnceForPositionsAndOnceForMoney) {
    auto a = generatedAccount(2, "u1");
    struct Case {
        const char* name;
        char offset;
        bool swap;
        size_t positionQueries;
    };
    const Case cases[] = {
        {"open", '0', false, 0},
        {"close", '1', false, 1},
        {"close today", '3', false, 1},
        {"swap open", '0', true, 1},
    };
    int32_t seq = 90000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(idle(*a));
        const size_t positions = countOf("ReqQryInvestorPosition");
        const size_t money = countOf("ReqQryTradingAccount");
        // An order of another terminal, as the front reports it.
        CThostFtdcOrderField rec{};
        put(rec.BrokerID, "9999");
        put(rec.InvestorID, "u1");
        put(rec.InstrumentID, "rb2410");
        put(rec.ExchangeID, "SHFE");
        rec.Direction = '1';
        rec.CombOffsetFlag[0] = c.offset;
        rec.CombHedgeFlag[0] = '1';
        rec.OrderPriceType = '2';
        rec.LimitPrice = 3700;
        rec.VolumeTotalOriginal = 1;
        rec.VolumeTotal = 1;
        rec.TimeCondition = '3';
        rec.VolumeCondition = '1';
        rec.IsSwapOrder = c.swap ? 1 : 0;
        rec.OrderSubmitStatus = '3';
        rec.OrderStatus = '3';
        put(rec.InsertDate, "20240612");
        put(rec.InsertTime, "10:00:00");
        put(rec.OrderSysID, "      990001");
        rec.FrontID = 99;
        rec.SessionID = 99;
        rec.BrokerOrderSeq = ++seq;
        a->OnRtnOrder(&rec);
        ASSERT_TRUE(eventually([&] { return countOf("ReqQryTradingAccount") == money + 1; }));
        ASSERT_TRUE(eventually([&] { return countOf("ReqQryInvestorPosition") == positions + c.positionQueries; }));
        ASSERT_TRUE(idle(*a));
        std::this_thread::sleep_for(ms(100));
        EXPECT_EQ(countOf("ReqQryTradingAccount"), money + 1);
        EXPECT_EQ(countOf("ReqQryInvestorPosition"), positions + c.positionQueries);
    }
}

// Close-all of the futures list: one closing order per position at the
// counter price, fitted to the position, under the close-all log type; the
// option keeps its lots.
TEST_F(OrderBooksSim, CloseAllStartsOneClosingOrderPerPositionOfTheList) {
    using QryDepth = TradeRequestTradeCode<238, &CTP_677::CThostFtdcTraderApi::ReqQryDepthMarketData>;
    TradeQuotes::setLookup([](const CodeKey& k) { return VXQuotation::getInstance().getQuoteData(k); });
    front.broker().setPrice("rb2410", 3499);
    front.broker().setPrice("m2409", 3001);
    auto a = generatedAccount(2, "u1");
    for (const char* code : {"rb2410", "m2409"}) {
        ASSERT_TRUE(a->addRequest<QryDepth>(std::string(code)));
        ASSERT_TRUE(eventually([&] { return VXQuotation::getInstance().findQuoteData(key(code)) != nullptr; }));
    }
    ASSERT_TRUE(idle(*a));
    const size_t sent = countOf("ReqOrderInsert");

    a->closeAllPosition(1, PriceType::Counter);
    ASSERT_TRUE(eventually([&] { return countOf("ReqOrderInsert") == sent + 2; }));
    std::map<std::string, CThostFtdcInputOrderField> orders;
    for (const auto& r : receivedOf("ReqOrderInsert")) {
        const auto in = r.as<CThostFtdcInputOrderField>();
        orders[in.InstrumentID] = in;
    }
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders["rb2410"].Direction, '1');
    // The exchange dates rb2410's positions: its three lots of yesterday close as such.
    EXPECT_EQ(orders["rb2410"].CombOffsetFlag[0], '4');
    EXPECT_EQ(orders["rb2410"].VolumeTotalOriginal, 3);
    EXPECT_EQ(orders["rb2410"].LimitPrice, 3498) << "the bid";
    EXPECT_EQ(orders["m2409"].Direction, '0');
    EXPECT_EQ(orders["m2409"].CombOffsetFlag[0], '1');
    EXPECT_EQ(orders["m2409"].VolumeTotalOriginal, 2);
    EXPECT_EQ(orders["m2409"].LimitPrice, 3002) << "the offer";
    EXPECT_GE(recordsOfType(*a, 3308).size(), 2u) << "under the close-all log type";

    ASSERT_TRUE(tradesArrived(*a));
    const auto volumeOf = [&](const char* code, DirectionType side) {
        auto p = a->getPosInfo(PosKey(key(code), side, HedgeType::Speculation));
        return p ? p->getVolume() : 0;
    };
    ASSERT_TRUE(eventually(
        [&] { return volumeOf("rb2410", DirectionType::Buy) == 0 && volumeOf("m2409", DirectionType::Sell) == 0; }));
    EXPECT_TRUE(eventually([&] { return equalsBroker(*a); }));
    auto option = a->getPosInfo(PosKey(key("m2409-C-3000"), DirectionType::Buy, HedgeType::Speculation));
    ASSERT_TRUE(option);
    EXPECT_EQ(option->getVolume(), 4);
}

// A trade server marked "isAsset" takes the asset record through the
// library's extension: no broker, investor or user id, the remark as its
// text, an asset insert record in the order log; its reports route as any.
TEST_F(OrderBooksSim, AnAssetServerTakesTheAssetRecordWithTheRemark) {
    const std::string json = R"({"Name":"资管","BrokerName":"模拟资管","BrokerID":"9999",)"
                             R"("AuthCode":"0000000000000000","AppID":"client_halvane_1.0","ProductInfo":"halvane",)"
                             R"("isAsset":true,"Dll":")" +
                             dllValue(SIMCTPTRADER_677) + R"(","IPs":[")" + front.address() + R"("]})";
    JDoc doc(json.data(), json.size());
    auto asset = std::make_shared<TradeServerInfo>(JObj(doc.root()));
    TradeServers::getInstance().setServers({server, asset});
    auto a = std::make_shared<Account>(2, "u1", "secret", "", "资管", false, 1.0, 1.0);
    accounts.push_back(a);
    AccountMgr::getInstance().addAcc(a, nullptr);
    a->login();
    ASSERT_TRUE(waitLogined(*a));
    ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn));
    ASSERT_EQ(a->getAccountServer(), asset);

    InsertOrderInfoEx r;
    r.code = key("rb2410");
    r.target = SelAccGroup(a);
    r.direction = '0';
    r.offsetFlag = '0';
    r.price = 3490;
    r.volume = 1;
    r.priceType = PriceType::Limit;
    std::strcpy(r.remark, "note 1");
    auto root = TradeOrders::startOrder(r, 3306);
    ASSERT_TRUE(root);
    roots.push_back(std::static_pointer_cast<AccSmartOrder>(root->getOrder()->shared_from_this()));
    ASSERT_TRUE(eventually([&] { return countOf("ReqOrderInsertEx") == 1; }));
    EXPECT_EQ(countOf("ReqOrderInsert"), 0u);
    const auto received = receivedOf("ReqOrderInsertEx").back();
    ASSERT_EQ(received.record.size(), 336u);
    const auto in = received.as<TradeAsset::CThostFtdcInputOrderFieldEx>();
    EXPECT_STREQ(in.Order.BrokerID, "");
    EXPECT_STREQ(in.Order.InvestorID, "");
    EXPECT_STREQ(in.Order.UserID, "");
    EXPECT_STREQ(in.Order.InstrumentID, "rb2410");
    EXPECT_EQ(in.Order.Direction, '0');
    EXPECT_EQ(in.Order.LimitPrice, 3490);
    EXPECT_EQ(in.Order.ContingentCondition, '1');
    EXPECT_NE(in.Order.RequestID, 0);
    EXPECT_STREQ(in.Text, "note 1");

    auto final = finalOf(*roots.back());
    ASSERT_TRUE(eventually([&] { return (final->getFlags() & SmartOrderBase::kPlaced) != 0; }));
    EXPECT_EQ(a->getFinalOrder(final->getOrderKey()), final);
    auto records = OrderLogDecoder::records(a->orderLog().pendingBytes());
    ASSERT_TRUE(records);
    EXPECT_TRUE(std::any_of(records->begin(), records->end(), [](const auto& rec) { return rec.kind == 1; }));
    EXPECT_TRUE(std::none_of(records->begin(), records->end(), [](const auto& rec) { return rec.kind == 0; }));
}

}  // namespace
}  // namespace vxtest
