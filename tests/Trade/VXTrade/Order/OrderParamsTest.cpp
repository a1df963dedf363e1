// The order parameters beyond "e": the stop parameters an order carries
// ("ao0"/"osi0") and how they are set, a spread request's legs, the price
// resolved from the quote, the margin price, the price texts and the report
// cells a node takes from its parameters.

#include <cmath>
#include <limits>

#include "Account/TradableCodes.h"
#include "Order/OrderFixture.h"
#include "Position/ArbTestSpreads.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleStrategyBase.h"
#include "VXQuotation/QuoteData.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

constexpr double kAbsent = INVALID_VALUE;

// A stored "ao0" object: each element must have its own JSON type; a wrong
// or missing one keeps its default (relative false, offsets absent, price
// types 2, step 0) after one record.
TEST(StopParamsJson, StoredRowsReadBackOrKeepTheirDefaults) {
    struct Case {
        const char* json;
        bool relative;
        double profit, loss;
        uint32_t step;
        uint8_t profitType, lossType;
        size_t asserts;
    };
    const Case cases[] = {
        {R"({"osi0":[true,5.0,3.0,2,3,5]})", true, 5, 3, 2, 3, 5, 0},
        {R"({"osi0":[false,3512.5,3480.0,0,2,2]})", false, 3512.5, 3480, 0, 2, 2, 0},
        {R"({"osi0":[1,5.0,3.0,2,3,5]})", false, 5, 3, 2, 3, 5, 1},           // the flag as a number
        {R"({"osi0":[true,5,3,2,3,5]})", true, kAbsent, kAbsent, 2, 3, 5, 2},   // integer offsets
        {R"({"osi0":[true,5.0,3.0,-2,3,5]})", true, 5, 3, 0, 3, 5, 1},         // a negative step
        {R"({"osi0":[true,5.0,3.0,2.0,"3",5]})", true, 5, 3, 0, 2, 5, 2},      // a real step, a text type
        {R"({"osi0":[true,5.0]})", true, 5, kAbsent, 0, 2, 2, 4},              // elements missing
        {R"({"osi0":{}})", false, kAbsent, kAbsent, 0, 2, 2, 1},
        {R"({})", false, kAbsent, kAbsent, 0, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        JDoc doc(c.json, strlen(c.json));
        vxtest::AssertCounter asserts;
        const OrderSPLInfo spl(doc.root());
        EXPECT_EQ(asserts.delta(), c.asserts);
        EXPECT_EQ(spl.relative, c.relative);
        EXPECT_EQ(spl.stopProfit, c.profit);
        EXPECT_EQ(spl.stopLoss, c.loss);
        EXPECT_EQ(spl.floatStep, c.step);
        EXPECT_EQ(static_cast<uint8_t>(spl.stopProfitPriceType), c.profitType);
        EXPECT_EQ(static_cast<uint8_t>(spl.stopLossPriceType), c.lossType);
        // The well-formed rows are written back as they were read.
        if (&c - cases < 2)
            EXPECT_EQ(textOf([&](JObjMut& o) { spl.save(o); }), c.json);
    }
}

// Both offsets (near) zero mean nothing to watch: the order keeps no stop
// parameters; otherwise relative ones replace whatever it had.
TEST(StopParams, SetOnlyWhenAnOffsetIsNotZero) {
    struct Case {
        double profit, loss;
        bool kept;
        size_t asserts;
    };
    const Case cases[] = {
        {0, 0, false, 1},     {1e-7, -1e-7, false, 1}, {0, 4, true, 0},
        {6, 0, true, 0},      {-1e-6, 0, true, 0},     {5, 3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profit << " " << c.loss);
        InsertOrderInfoEx request;
        request.setSPLInfo(9, PriceType::Counter, 9, 1, PriceType::Counter);
        vxtest::AssertCounter asserts;
        request.setSPLInfo(c.profit, PriceType::Last, c.loss, 4, PriceType::Queue);
        EXPECT_EQ(asserts.delta(), c.asserts);
        ASSERT_EQ(static_cast<bool>(request.splInfo), c.kept);
        if (!c.kept) continue;
        EXPECT_TRUE(request.splInfo->relative);
        EXPECT_EQ(request.splInfo->stopProfit, c.profit);
        EXPECT_EQ(request.splInfo->stopLoss, c.loss);
        EXPECT_EQ(request.splInfo->floatStep, 4u);
        EXPECT_EQ(request.splInfo->stopProfitPriceType, PriceType::Last);
        EXPECT_EQ(request.splInfo->stopLossPriceType, PriceType::Queue);
    }
}

using ParamsTest = OrderTest;

// The account root keeps the request's stop parameters across a restart and
// writes "ao0" only when it has them.
TEST_F(ParamsTest, TheRootsStopParametersSurviveASaveAndReload) {
    InsertOrderInfoEx with = request();
    with.setSPLInfo(5, PriceType::Counter, 3, 2, PriceType::Last);
    for (const InsertOrderInfoEx& r : {with, request()}) {
        auto made = root(r);
        std::string json;
        {
            std::shared_lock lock(made->rootLock());
            json = textOf([&](JObjMut& o) { made->save(o); });
        }
        SCOPED_TRACE(json);
        if (!r.splInfo) {
            EXPECT_EQ(json.find("ao0"), std::string::npos);
            continue;
        }
        EXPECT_NE(json.find(R"("ao0":{"osi0":[true,5.0,3.0,2,2,5]})"), std::string::npos);
        JDoc doc(json.data(), json.size());
        vxtest::AssertCounter asserts;
        auto back = std::make_shared<AccSmartOrder>(doc.root());
        roots.push_back(back);
        EXPECT_EQ(asserts.delta(), 0u);
        ASSERT_TRUE(back->getSPLInfo());
        EXPECT_EQ(back->getSPLInfo()->stopProfit, 5);
        EXPECT_EQ(back->getSPLInfo()->stopLoss, 3);
        EXPECT_EQ(back->getSPLInfo()->floatStep, 2u);
        EXPECT_EQ(back->getSPLInfo()->stopLossPriceType, PriceType::Last);
    }
}

// Without stop parameters of its own, the root takes those of the first stop
// rule of its rules, in ticks; the request's own win over a rule. The rule is
// stored as "rspl0" and comes back through the rule factory.
TEST_F(ParamsTest, AStopRuleGivesTheRootItsStopParameters) {
    auto stop = std::make_shared<OrderRuleSPL>(L"止", 20, PriceType::Last, 15, PriceType::Queue, 4);
    InsertOrderInfoEx byRule = request();
    byRule.rules.setRules({stop, std::make_shared<OrderRuleSPL>(L"后", 1, PriceType::Counter, 1, PriceType::Counter, 0)});
    auto made = root(byRule);
    const auto spl = made->getSPLInfo();
    ASSERT_TRUE(spl);
    EXPECT_TRUE(spl->relative);
    EXPECT_EQ(spl->stopProfit, 20);
    EXPECT_EQ(spl->stopLoss, 15);
    EXPECT_EQ(spl->floatStep, 4u);
    EXPECT_EQ(spl->stopProfitPriceType, PriceType::Last);
    EXPECT_EQ(spl->stopLossPriceType, PriceType::Queue);

    InsertOrderInfoEx own = byRule;
    own.setSPLInfo(5, PriceType::Counter, 3, 2, PriceType::Last);
    EXPECT_EQ(root(own)->getSPLInfo()->stopProfit, 5);
    EXPECT_FALSE(root(request())->getSPLInfo());

    const std::string json = textOf([&](JObjMut& o) { stop->save(o); });
    EXPECT_NE(json.find(R"("j":5,"rspl0":[20,5,15,4,4])"), std::string::npos) << json;
    JDoc doc(json.data(), json.size());
    auto back = std::dynamic_pointer_cast<OrderRuleSPL>(OrderRuleStrategyBase::createOrderRule(doc.root()));
    ASSERT_TRUE(back);
    EXPECT_EQ(textOf([&](JObjMut& o) { back->save(o); }), json);
    std::wstring text;
    back->getDescribe(text);
    EXPECT_EQ(text, L"止损：15价位(4) 挂单价；止盈：20价位 最新价；");
}

// The stop step of a root whose account was deleted while it ran: one error
// record with the root's id and no watcher; a trade counted once only.
TEST_F(ParamsTest, AnAccountDeletedMidOrderGetsNoWatcher) {
    InsertOrderInfoEx r = request();
    r.setSPLInfo(20, PriceType::Counter, 20, 0, PriceType::Counter);
    auto made = root(r);
    ASSERT_EQ(AccountMgr::getInstance().delAcc(account), L"");
    books::Trade fill;
    fill.volume = 2;
    fill.price = 3600;
    const TradedInfo trade(static_cast<int32_t>(account->getID()), nullptr, books::tradeReport(fill));
    const std::wstring text = L"[" + std::to_wstring(made->getID()) + L"]该订单的账号已被删除，无法添加止损止盈";
    std::unique_lock lock(made->rootLock());
    EXPECT_TRUE(made->onFinalTraded(trade));
    EXPECT_FALSE(made->onFinalTraded(trade));
    EXPECT_EQ(errorRecordsWith(text), 1u);
    EXPECT_EQ(account->stopProfitLosses().size(), 0u);
    EXPECT_EQ(made->recorder().getTradedVolume(), 2);
}

// An order report that still arrives for an account deleted while its order
// worked: the final order follows it, but the root lists and counts nothing
// for the gone account, after one record.
TEST_F(ParamsTest, AReportForADeletedAccountIsCountedNowhere) {
    account->positionSuit().setGenerated(true);
    auto made = root();
    auto f = finalOf(*made);
    f->setRequestID(41);
    f->setSession(1, 100);
    account->addFinalRequesting(f);
    ASSERT_EQ(AccountMgr::getInstance().delAcc(account), L"");
    Order queued;
    queued.seq = 12;
    queued.volume = 2;
    auto report = books::orderReport(queued);
    report.RequestID = 41;
    report.FrontID = 1;
    report.SessionID = 100;
    vxtest::AssertCounter asserts;
    account->onRtnOrder(report);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(f->getOrderKey(), 12) << "the report still linked the order";
    EXPECT_TRUE(f->getFlags() & SmartOrderBase::kPlaced);
    EXPECT_TRUE(made->recorder().getOrderIds().empty());
    EXPECT_TRUE(made->recorder().getRevocableOrderIds().empty());
    EXPECT_EQ(made->recorder().getOrderedVolume(), 0);
}

// A fill feeds a watcher only at a price, for an instrument with a record
// that passes the tradability check; the entry takes the trading day the
// check answers. A new watcher that fails the check writes why; every
// refusal writes the root's record and adds nothing. A listed watcher whose
// instrument stops passing refuses quietly and keeps its entries.
TEST_F(ParamsTest, AFillFeedsAWatcherOnlyWhenTheChecksPass) {
    vxtest::TradableCodes codes;
    codes.setUpMarket();
    codes.status("08:30:00");  // before the sessions: the day is today
    struct Case {
        const char* code;
        bool group, market;
        const char* product;
        double price;
        const wchar_t* reason;  // the new watcher's refusal, null for none
        bool added;
    };
    const Case cases[] = {
        {"rb2501", true, true, "rb", 3600, nullptr, true},
        {"rb2502", false, true, "rb", 3600, L"没有找到合约组信息", false},
        {"rb2503", true, false, "rb", 3600, L"没有找到市场信息", false},
        {"cu2501", true, true, "cu", 3600, L"没有找到品种状态信息", false},
        {"rb2504", true, true, "rb", INVALID_VALUE, nullptr, false},  // no price: no entry at all
        {"zz2509", false, false, nullptr, 3600, nullptr, false},      // no record: no entry at all
    };
    const std::wstring refused = L"添加止损止盈失败，";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const CodeKey code = c.product ? codes.instrument(c.code, c.group, c.market, 1, c.product)
                                       : infos().getTradeCodeKey(std::string_view(c.code));
        InsertOrderInfoEx r = request();
        r.code = code;
        r.setSPLInfo(20, PriceType::Counter, 20, 0, PriceType::Counter);
        auto made = root(r);
        books::Trade fill;
        fill.code = c.code;
        fill.volume = 2;
        fill.price = c.price;
        const TradedInfo trade(static_cast<int32_t>(account->getID()), nullptr, books::tradeReport(fill));
        const size_t before = errorRecordsWith(refused);
        {
            std::unique_lock lock(made->rootLock());
            EXPECT_TRUE(made->onFinalTraded(trade));
        }
        const std::wstring rootFailed = L"[" + std::to_wstring(made->getID()) + L"]添加止损止盈失败";
        EXPECT_EQ(errorRecordsWith(rootFailed), c.added ? 0u : 1u);
        EXPECT_EQ(errorRecordsWith(refused) - before, c.reason ? 1u : 0u);
        if (c.reason) EXPECT_EQ(errorRecordsWith(refused + c.reason), 1u);
        const StopProfitLossRef spl =
            account->stopProfitLosses().getSPL(PosKey(code, DirectionType::Buy, HedgeType::Speculation));
        ASSERT_EQ(static_cast<bool>(spl), c.added);
        if (!spl) continue;
        const auto entries = spl->getEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]->tradingDay, static_cast<uint32_t>(books::kDay));
        EXPECT_EQ(entries[0]->profit.price, 3620);
    }

    // The product leaves the status table: the listed watcher refuses the
    // next fill with the root's record only.
    codes.tearDown();
    InsertOrderInfoEx r = request();
    r.code = infos().getTradeCodeKey(std::string_view("rb2501"));
    r.setSPLInfo(20, PriceType::Counter, 20, 0, PriceType::Counter);
    auto made = root(r);
    books::Trade fill;
    fill.id = "       2";
    fill.code = "rb2501";
    fill.price = 3610;
    const TradedInfo trade(static_cast<int32_t>(account->getID()), nullptr, books::tradeReport(fill));
    const size_t before = errorRecordsWith(refused);
    {
        std::unique_lock lock(made->rootLock());
        EXPECT_TRUE(made->onFinalTraded(trade));
    }
    EXPECT_EQ(errorRecordsWith(L"[" + std::to_wstring(made->getID()) + L"]添加止损止盈失败"), 1u);
    EXPECT_EQ(errorRecordsWith(refused), before);
    const StopProfitLossRef spl =
        account->stopProfitLosses().getSPL(PosKey(r.code, DirectionType::Buy, HedgeType::Speculation));
    ASSERT_TRUE(spl);
    EXPECT_EQ(spl->getEntries().size(), 1u);
}

// The lines of a fill sit on the side of profit and of loss of the
// position: above and below a long fill, the other way for a short one;
// absolute values stay as they are; an offset of 0 draws no line; a fill
// price that is not a price or another direction draws none after a record.
TEST(StopLines, EachLineSitsOnItsSideOfTheFill) {
    struct Case {
        bool relative;
        double profit, loss;
        char direction;
        double fill;
        double profitPrice, lossPrice;
        size_t asserts;
    } cases[] = {
        {true, 20, 20, '0', 3600, 3620, 3580, 0},
        {true, 20, 20, '1', 3600, 3580, 3620, 0},
        {true, 3, 0, '0', 3600, 3603, kAbsent, 0},
        {true, 1e-7, 5, '1', 3600, kAbsent, 3605, 0},
        {false, 3700, 3500, '0', 3600, 3700, 3500, 0},
        {true, 20, 20, '2', 3600, kAbsent, kAbsent, 2},
        {true, 20, 20, '0', kAbsent, kAbsent, kAbsent, 2},
        {true, 20, 20, '0', std::numeric_limits<double>::quiet_NaN(), kAbsent, kAbsent, 2},
        {true, 20, 20, '0', std::numeric_limits<double>::min(), kAbsent, kAbsent, 2},
        {true, 20, 20, '0', 0, 20, -20, 0},  // 0 is a price
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.fill << " " << c.profit);
        OrderSPLInfo spl;
        spl.relative = c.relative;
        spl.stopProfit = c.profit;
        spl.stopLoss = c.loss;
        vxtest::AssertCounter asserts;
        EXPECT_EQ(spl.getStopProfit(c.direction, c.fill, 1), c.profitPrice);
        EXPECT_EQ(spl.getStopLoss(c.direction, c.fill, 1), c.lossPrice);
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
}

// The legs follow the spread's record: kept entries stay, new ones start
// empty, extra ones go; a key that is no known spread changes nothing.
TEST_F(ParamsTest, ASpreadRequestsLegsFollowTheSpreadRecord) {
    auto two = arbtest::registerSpread(L"rb-m", {{rb, 1}, {m09, 1}}, L"A-B");
    auto three = arbtest::registerSpread(L"rb-m-m", {{rb, 1}, {m09, 1}, {m01, 1}}, L"A-B-C");
    ArbInsertOrderInfoEx r;
    r.setTradeCodeKey(three->getCodeKey());
    ASSERT_EQ(r.legs.size(), 3u);
    EXPECT_EQ(r.arbCode, three);
    r.legs[0] = {AccKey(7), '2', OrderConditionType::FAK};
    r.setTradeCodeKey(two->getCodeKey());
    ASSERT_EQ(r.legs.size(), 2u);
    EXPECT_EQ(r.legs[0].account.getAccountID(), 7);
    EXPECT_EQ(r.legs[0].hedgeFlag, '2');
    EXPECT_EQ(r.legs[1].account.getAccountID(), 0);
    EXPECT_EQ(r.legs[1].orderCondition, OrderConditionType::None);

    for (const CodeKey& unknown : {rb, CodeKey()}) {
        vxtest::AssertCounter asserts;
        r.setTradeCodeKey(unknown);
        EXPECT_EQ(asserts.delta(), 1u);
        EXPECT_EQ(r.legs.size(), 2u);
        EXPECT_EQ(r.legs[0].account.getAccountID(), 7);
    }
    // A tree on a spread finds its record from any node; an exchange contract has none.
    InsertOrderInfoEx onSpread = request();
    onSpread.code = two->getCodeKey();
    EXPECT_EQ(finalOf(*root(onSpread))->getArbCode(), two);
    auto plain = finalOf(*root());
    EXPECT_EQ(plain->getArbCode(), nullptr);
    EXPECT_EQ(plain->getCodeInfo(), rb.getCodeInfo());
    EXPECT_EQ(plain->getCodeInfoBase(), rb->getCodeInfoBase());
}

// A record of an instrument the tests price: an exchange, a tick and a quote
// with limit prices and one level of the book.
class PricedTest : public OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        au = exchangeContract("au2412", "SHFE");
        c01 = exchangeContract("c2501", "DCE");
    }
    CodeKey exchangeContract(const char* code, const char* exchange) {
        const CodeKey key = addInstrument(code, exchange, 10, CT_FUTURE, 1);
        auto info = std::make_shared<CodeInfo>(*key.getCodeInfo());
        info->exchangeType = exchangeTypeOf(exchange);
        info->priceTick = 0.2;
        std::unique_lock lock(infos().keyLock());
        infos().linkCodeInfoUnsafe(key, info);
        return key;
    }
    void quote(const CodeKey& key, double bid, double ask) {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key;
        q->lastPrice = 500;
        q->volume = 1;
        q->upperLimitPrice = 550;
        q->lowerLimitPrice = 450;
        q->askBid[0] = {5, 5, bid, ask};
        quotes[key] = q;
    }

    CodeKey au, c01;
};

// Resolving the price: what each price type takes from the quote, when the
// price is left alone, and the failure texts (those of faults with a record).
TEST_F(PricedTest, ThePriceIsResolvedFromTheQuoteByItsType) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        PriceType type;
        char direction;
        double price;
        bool force;
        bool withQuote;
        bool onShfe;
        const wchar_t* failure;  // null: resolved
        double after;
        PriceType typeAfter;
        size_t asserts;
    };
    const Case cases[] = {
        {"valid limit kept", PriceType::Limit, '0', 501, false, true, true, nullptr, 501, PriceType::Limit, 0},
        {"forced limit only re-checked", PriceType::Limit, '0', 501, true, true, true, nullptr, 501, PriceType::Limit, 0},
        {"absent limit", PriceType::Limit, '0', kAbsent, false, true, true, L"价格不合法", kAbsent, PriceType::Limit, 0},
        {"NaN limit", PriceType::Limit, '0', nan, false, true, true, L"价格不合法", nan, PriceType::Limit, 0},
        {"market buy on SHFE", PriceType::Market, '0', kAbsent, false, true, true, nullptr, 550, PriceType::Limit, 0},
        {"market sell on SHFE", PriceType::Market, '1', kAbsent, false, true, true, nullptr, 450, PriceType::Limit, 0},
        {"market on DCE", PriceType::Market, '0', kAbsent, false, true, false, nullptr, 0, PriceType::Market, 0},
        {"market on SHFE, no quote", PriceType::Market, '0', kAbsent, false, false, true,
         L"获取价格失败：获取行情数据失败", kAbsent, PriceType::Market, 0},
        {"market without direction", PriceType::Market, 0, kAbsent, false, true, true, L"获取价格失败：方向错误",
         kAbsent, PriceType::Market, 1},
        {"counter buy takes the ask", PriceType::Counter, '0', kAbsent, false, true, true, nullptr, 501,
         PriceType::Counter, 0},
        {"forced counter sell re-prices", PriceType::Counter, '1', 480, true, true, true, nullptr, 499,
         PriceType::Counter, 0},
        {"counter, NaN ask", PriceType::Counter, '0', kAbsent, false, true, false, L"获取价格失败", nan,
         PriceType::Counter, 0},
        {"counter, no quote", PriceType::Counter, '0', kAbsent, false, false, true, L"获取价格失败：获取行情数据失败",
         kAbsent, PriceType::Counter, 0},
        {"upper limit", PriceType::UpperLimit, '1', kAbsent, false, true, true, nullptr, 550, PriceType::UpperLimit, 0},
        {"five levels has no price here", PriceType::FiveLevel, '0', kAbsent, false, true, true, L"价格不合法",
         kAbsent, PriceType::FiveLevel, 1},
        {"no type", PriceType::None, '0', kAbsent, false, true, true, L"价格不合法", kAbsent, PriceType::None, 1},
        {"type 11 accepted unchanged", PriceType::PriceTypeEnd, '0', kAbsent, false, true, true, nullptr, kAbsent,
         PriceType::PriceTypeEnd, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quotes.clear();
        const CodeKey key = c.onShfe ? au : c01;
        // The NaN case's book has a NaN ask where a price should be.
        if (c.withQuote) quote(key, 499, std::string_view(c.name) == "counter, NaN ask" ? nan : 501);
        InsertOrderInfo info;
        info.priceType = c.type;
        info.direction = c.direction;
        info.price = c.price;
        vxtest::AssertCounter asserts;
        const wchar_t* failure = info.updatePrice(key, c.force);
        EXPECT_EQ(asserts.delta(), c.asserts);
        EXPECT_EQ(std::wstring(failure ? failure : L"(none)"), std::wstring(c.failure ? c.failure : L"(none)"));
        if (std::isnan(c.after)) EXPECT_TRUE(std::isnan(info.price));
        else EXPECT_EQ(info.price, c.after);
        EXPECT_EQ(info.priceType, c.typeAfter);
    }
    // No instrument at all is a fault of the caller.
    InsertOrderInfo info;
    vxtest::AssertCounter asserts;
    EXPECT_EQ(std::wstring(info.updatePrice(CodeKey(), true)), L"获取价格失败：交易代码为空");
    EXPECT_EQ(asserts.delta(), 1u);
}

// A node's failure goes to the user's log under its root's log type.
TEST_F(PricedTest, ANodesPriceFailureIsLoggedOnce) {
    InsertOrderInfoEx r = request();
    r.code = au;
    r.price = kAbsent;
    r.priceType = PriceType::Counter;
    auto f = finalOf(*root(r));
    const size_t before = errorRecordsWith(L"获取价格失败：获取行情数据失败");
    std::unique_lock lock(roots.back()->rootLock());
    EXPECT_STREQ(f->updatePrice(false), L"获取价格失败：获取行情数据失败");
    EXPECT_EQ(errorRecordsWith(L"获取价格失败：获取行情数据失败"), before + 1);
    quote(au, 499, 501);
    EXPECT_EQ(f->updatePrice(false), nullptr);
    EXPECT_EQ(roots.back()->getInsertOrderInfo().price, 501) << "the root's parameters took the price";
}

TEST_F(PricedTest, TheMarginPriceOfAMarketOrderIsTheLatestPrice) {
    struct Case {
        const char* name;
        PriceType type;
        double price;
        bool withQuote;
        bool withKey;
        double margin;
        size_t asserts;
    };
    const Case cases[] = {
        {"market", PriceType::Market, kAbsent, true, true, 500, 0},
        {"market, no quote", PriceType::Market, kAbsent, false, true, kAbsent, 0},
        {"market, no instrument", PriceType::Market, kAbsent, true, false, kAbsent, 0},
        {"limit", PriceType::Limit, 512, true, true, 512, 0},
        {"counter, price 0", PriceType::Counter, 0, true, true, 0, 0},
        {"limit, absent price", PriceType::Limit, kAbsent, true, true, kAbsent, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quotes.clear();
        if (c.withQuote) quote(au, 499, 501);
        InsertOrderInfo info;
        info.priceType = c.type;
        info.price = c.price;
        vxtest::AssertCounter asserts;
        EXPECT_EQ(info.getMarginPrice(c.withKey ? au : CodeKey()), c.margin);
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
}

// The price text moves the price by the over-price ticks away from the book
// and keeps the instrument's decimals; five levels and unknown kinds are
// faults but still show a number.
TEST_F(PricedTest, ThePriceTextShowsTheMovedPrice) {
    struct Case {
        PriceType type;
        char direction;
        int32_t ticks;
        const wchar_t* text;
        const wchar_t* plain;  // the free form: no ticks
        size_t asserts;
    };
    const Case cases[] = {
        {PriceType::Market, '0', 2, L"市价", L"市价", 0},
        {PriceType::Limit, '0', 2, L"500.4", L"500.0", 0},
        {PriceType::Limit, '1', 2, L"499.6", L"500.0", 0},
        {PriceType::Counter, '1', -1, L"500.2", L"500.0", 0},
        {PriceType::Limit, 0, 3, L"500.0", L"500.0", 0},
        {PriceType::FiveLevel, '0', 0, L"500.0", L"500.0", 2},
        {PriceType::None, '0', 0, L"500.0", L"500.0", 2},
        {PriceType::PriceTypeEnd, '0', 0, L"500.0", L"500.0", 2},
    };
    const CodeInfo& record = *au.getCodeInfo();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " " << c.direction << " " << c.ticks);
        InsertOrderInfo info;
        info.priceType = c.type;
        info.direction = c.direction;
        info.overPriceTicks = c.ticks;
        info.price = 500;
        vxtest::AssertCounter asserts;
        EXPECT_EQ(info.getPriceStr(record), c.text);
        EXPECT_EQ(getPriceStr(record, c.type, 500), c.plain);
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
}

// The cells a node shows from its parameters, and through a root that has
// no value of its own for them.
TEST_F(ParamsTest, TheParametersCellsAndTheirTexts) {
    InsertOrderInfoEx r = request(7, '1', '3');
    r.hedgeFlag = '3';
    r.priceType = PriceType::Counter;
    r.price = 3512.5;
    const auto made = root(r);
    struct Case {
        int field;
        int32_t type;
        const wchar_t* text;
    };
    const Case cases[] = {
        {118, FVT_OFFSET, L"平今"},    {129, FVT_DOUBLE, L"3512.5"}, {130, FVT_UINT, L"7"},
        {270, FVT_DIRECTION, L"卖"},   {348, FVT_HEDGE, L"保值"},    {3021, FVT_PRICE_TYPE, L"对手价"},
        {8157, FVT_BOOL, L"是"},       {24, FVT_INT3, nullptr},       {12345, FVT_EMPTY, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(r.getValue(c.field).getType(), c.field == 24 ? FVT_EMPTY : c.type);
        ItemTextColor own;
        const wchar_t* text = r.getText(c.field, own);
        if (c.text) {
            ASSERT_TRUE(text);
            EXPECT_EQ(std::wstring(text), c.text);
            EXPECT_EQ(own.valueClass, FieldValue::getValueType(c.type));
        } else {
            EXPECT_EQ(text, nullptr);
        }
        // The root answers its own fields first (24 is its id), then the parameters'.
        EXPECT_EQ(made->getValue(c.field).getType(), c.type);
        ItemTextColor cell;
        const wchar_t* shown = made->getText(c.field, cell);
        if (c.type == FVT_EMPTY) {
            EXPECT_EQ(shown, nullptr);
            continue;
        }
        ASSERT_TRUE(shown);
        EXPECT_EQ(std::wstring(shown), c.text ? c.text : std::to_wstring(made->getID()));
    }
}

}  // namespace
}  // namespace orders
