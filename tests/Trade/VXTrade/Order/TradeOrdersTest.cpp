// Order entry completing a request: the cancel-pending flag, the watch-list
// entry, the automatic split and the price, with the one error record of a
// price that cannot be resolved.

#include <algorithm>

#include "Halvane/Blocks/BlockCustom.h"
#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Configure/Configs.h"
#include "Order/OrderFixture.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "VXQuotation/QuoteData.h"

namespace orders {
namespace {

// An SHFE and a DCE instrument, both quoted, because a market order is priced differently on the
// two: in the cases below the SHFE one ends as a limit order at 550, the DCE one stays a market
// order at price 0.
class EntryTest : public OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        au = contract("au2412", "SHFE");
        c01 = contract("c2501", "DCE");
        quote(au);
        quote(c01);
    }
    void TearDown() override {
        // The settings sit in the Configs singleton and would carry over into the next test. The
        // reset writes a file under dir, so it comes before the base class tears down.
        setTradeSettings("{}");
        OrderTest::TearDown();
    }
    // Order limits of 10 lots a limit order and 5 a market order.
    CodeKey contract(const char* code, const char* exchange) {
        return addInstrument(code, exchange, 10, CT_FUTURE, 1, [&](CodeInfo& info) {
            info.exchangeType = exchangeTypeOf(exchange);
            info.priceTick = 0.2;
            info.maxLimitOrderVolume = 10;
            info.maxMarketOrderVolume = 5;
        });
    }
    // Replaces the map entry with a fresh object, so a second call also restores a quote that a
    // case erased or altered.
    void quote(const CodeKey& key) {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key;
        q->lastPrice = 500;
        q->volume = 1;
        q->upperLimitPrice = 550;
        q->lowerLimitPrice = 450;
        q->askBid[0] = {5, 5, 499, 501};
        quotes[key] = q;
    }
    // The argument is a JSON object as text, pasted in as the value of "Trade". A failed
    // ASSERT_TRUE leaves only this helper; the calling test runs on.
    void setTradeSettings(const std::string& trade) {
        const std::string path = (dir / "global-test.json").string();
        vxtest::writeFile(path, R"({"Trade":)" + trade + "}");
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
    }
    // The 12 lots exceed both order limits, 10 and 5, so a request without a split of its own is
    // due an automatic one. A price left at INVALID_VALUE is for order entry to resolve.
    InsertOrderInfoEx entry(const CodeKey& code, PriceType type, double price = INVALID_VALUE) {
        InsertOrderInfoEx r = request(12);
        r.code = code;
        r.priceType = type;
        r.price = price;
        return r;
    }
    // The part size of the automatic split the request carries; 0 for none.
    static uint32_t systemSplitOf(const InsertOrderInfoEx& r) {
        // A split the request brought itself also reads as 0: the kFixed split of 3 lots below is
        // no system split.
        auto split = r.rules.getFirstRule<OrderRuleSplit>();
        return split && split->isSystemSplit() ? split->a : 0;
    }

    CodeKey au, c01;
};

TEST_F(EntryTest, InitInfoCompletesTheRequestOrFailsWithOneRecord) {
    const auto withSplit = [] {
        RulePackage p;
        p.addRule(std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, 3));
        return p;
    };
    // The part size follows the price type asked for, not typeAfter: the SHFE market order ends as
    // a limit order and is still split by 5, the market maximum. With "{}" the cancel-pending flag
    // is expected on, so a missing "t11" counts as true; log type 3358 turns the flag off even
    // where "t11" is true.
    struct Case {
        const char* name;
        bool shfe;
        PriceType type;
        uint32_t logType;
        const char* settings;
        bool ownSplit;
        bool ok;
        double price;
        PriceType typeAfter;
        bool cancelPending;
        uint32_t systemSplit;
    } cases[] = {
        {"SHFE market becomes limit at the limit price", true, PriceType::Market, 3306, "{}", false, true, 550,
         PriceType::Limit, true, 5},
        {"DCE market keeps price 0", false, PriceType::Market, 3306, "{}", false, true, 0, PriceType::Market, true, 5},
        {"limit order split by the limit maximum", true, PriceType::Limit, 3306, "{}", false, true, 520,
         PriceType::Limit, true, 10},
        {"own split: no automatic one", true, PriceType::Limit, 3306, "{}", true, true, 520, PriceType::Limit, true, 0},
        {"month roll: cancel-pending off", true, PriceType::Limit, 3358, R"({"t11":true})", false, true, 520,
         PriceType::Limit, false, 10},
        {"t11 off", true, PriceType::Limit, 3306, R"({"t11":false})", false, true, 520, PriceType::Limit, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded for each case, since the settings of the case before would otherwise still apply.
        setTradeSettings(c.settings);
        InsertOrderInfoEx r = entry(c.shfe ? au : c01, c.type, c.type == PriceType::Limit ? 520 : INVALID_VALUE);
        // A buy, which is why the SHFE market order is expected at the upper limit price, 550.
        r.direction = '0';
        if (c.ownSplit) r.rules = withSplit();
        // Created after the settings and the request are ready, so that only asserts raised from
        // initInfo on are counted.
        vxtest::AssertCounter asserts;
        EXPECT_EQ(TradeOrders::initInfo(r, c.logType), c.ok);
        EXPECT_EQ(asserts.delta(), 0u);
        EXPECT_EQ(r.price, c.price);
        EXPECT_EQ(r.priceType, c.typeAfter);
        EXPECT_EQ(r.rules.isCancelBeforeClose(), c.cancelPending);
        EXPECT_EQ(systemSplitOf(r), c.systemSplit);
        // One split at most, own or automatic. The cancel-pending flag adds no entry to the list:
        // the size stays 1 whether it is on or off.
        EXPECT_EQ(r.rules.rules().size(), c.ownSplit || c.systemSplit ? 1u : 0u);
    }
}

// A price that cannot be resolved is one error record with the order's
// words, and no root; a request without price type gets no split either.
TEST_F(EntryTest, AnUnresolvedPriceIsOneRecordAndNoRoot) {
    // kWhole keeps the quote from SetUp, kNone removes it, and kPricesAbsent keeps a quote object
    // whose prices are INVALID_VALUE. The counter price tells the last two apart: only a missing
    // quote adds the second failure text.
    enum Quote { kNone, kWhole, kPricesAbsent };
    // The record reads "{code} {direction}{offset} {volume}手 {price type}：{failure}".
    struct Case {
        const char* name;
        PriceType type;
        Quote quote;
        const wchar_t* record;
    } cases[] = {
        {"five levels", PriceType::FiveLevel, kWhole, L"au2412 买开仓 12手 五档价：价格不合法"},
        {"counter without quote", PriceType::Counter, kNone, L"au2412 买开仓 12手 对手价：获取价格失败：获取行情数据失败"},
        {"counter with absent prices", PriceType::Counter, kPricesAbsent, L"au2412 买开仓 12手 对手价：获取价格失败"},
        {"SHFE market with absent limit prices", PriceType::Market, kPricesAbsent,
         L"au2412 买开仓 12手 市价：获取价格失败"},
        {"no price type", PriceType::None, kWhole, L"au2412 买开仓 12手 ：价格不合法"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.quote == kNone) quotes.erase(au);
        if (c.quote == kPricesAbsent) {
            // Changes a copy, so that a holder of the earlier quote object does not see its prices
            // vanish.
            auto q = std::make_shared<QuoteData>(*quotes[au]);
            q->lastPrice = q->upperLimitPrice = q->lowerLimitPrice = INVALID_VALUE;
            q->askBid[0] = {0, 0, INVALID_VALUE, INVALID_VALUE};
            quotes[au] = q;
        }
        InsertOrderInfoEx r = entry(au, c.type);
        r.direction = '0';
        r.offsetFlag = '0';
        // Records of earlier cases may still be there, so the checks compare differences and not
        // totals.
        const size_t before = errorRecordsWith(c.record);
        const size_t all = errorRecordsWith(L"");
        EXPECT_FALSE(TradeOrders::startOrder(r, 3306));
        EXPECT_EQ(errorRecordsWith(c.record) - before, 1u);
        EXPECT_EQ(errorRecordsWith(L"") - all, 1u);
        EXPECT_TRUE(listIds(0).empty());
        if (c.type == PriceType::None) EXPECT_EQ(systemSplitOf(r), 0u);
        // Without this the case after "counter without quote" would dereference a null pointer
        // when it copies the erased quote.
        quote(au);
    }
}

// With "t1" on, each order puts its instrument on the default watch list,
// once however many orders follow, and an order that did not start too;
// with it off, nothing is added.
TEST_F(EntryTest, AnOrderPutsItsInstrumentOnTheDefaultWatchListOnce) {
    Blocks& blocks = Blocks::getInstance();
    // Blocks is a singleton, so another test may have made the user block already; it is added
    // only when there is none.
    if (!blocks.getUserBlock()) blocks._addCustomBlock(blocks._newCustomBlock(1, BT_USER, L"自选", "{}", 2));
    ASSERT_TRUE(blocks.getUserBlock());
    const auto count = [&](const CodeKey& key) {
        BlockCodesPtr codes = blocks.getUserBlock()->getCodes();
        // A block without a code list counts as 0.
        return codes ? std::count(codes->begin(), codes->end(), key) : 0;
    };
    // Each part of this test uses an instrument of its own, so an entry left on the shared watch
    // list by another order cannot change its count.
    const CodeKey off = contract("ag2412", "SHFE");
    setTradeSettings(R"({"t1":false})");
    InsertOrderInfoEx r = entry(off, PriceType::Limit, 500);
    // The result is not checked, as the listing does not depend on whether the order starts.
    TradeOrders::startOrder(r, 3306);
    EXPECT_EQ(count(off), 0);

    const CodeKey on = contract("cu2412", "SHFE");
    setTradeSettings(R"({"t1":true})");
    for (int i = 0; i < 2; ++i) {
        // A new request each time, because startOrder completes the one it is given in place.
        InsertOrderInfoEx again = entry(on, PriceType::Limit, 500);
        TradeOrders::startOrder(again, 3306);
    }
    EXPECT_EQ(count(on), 1);
    // Not even priced: the instrument is listed all the same.
    const CodeKey unpriced = contract("zn2412", "SHFE");
    InsertOrderInfoEx failed = entry(unpriced, PriceType::FiveLevel);
    EXPECT_FALSE(TradeOrders::startOrder(failed, 3306));
    EXPECT_EQ(count(unpriced), 1);
}

}  // namespace
}  // namespace orders
