// The split rule: the parts it cuts an order into within the instrument's
// order-volume limits, the complaints it writes about sizes outside them,
// when it declines or fails, its description and its stored form.

#include <numeric>

#include "Order/OrderFixture.h"
#include "Strategy/RuleTestSupport.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/OrderRuleExe.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/OrderRuleStrategyBase.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

struct Limits {
    int32_t minLimit = 1;
    int32_t maxLimit = 100;
    int32_t minMarket = 1;
    int32_t maxMarket = 100;
};

class SplitTest : public OrderTest {
protected:
    // An instrument of its own for each case, with the case's limits.
    CodeKey instrument(const Limits& l) {
        const std::string code = "sp" + std::to_string(++m_codes);
        return addInstrument(code.c_str(), "SHFE", 10, CT_FUTURE, 0, [&](CodeInfo& info) {
            info.minLimitOrderVolume = l.minLimit;
            info.maxLimitOrderVolume = l.maxLimit;
            info.minMarketOrderVolume = l.minMarket;
            info.maxMarketOrderVolume = l.maxMarket;
        });
    }
    struct Cut {
        SmartOrderRef container;
        bool error = false;
        std::vector<int32_t> parts;
    };
    // The rule asked for an order of `volume` on an instrument with `limits`.
    Cut cut(const std::shared_ptr<OrderRuleSplit>& rule, int32_t volume, const Limits& limits,
            PriceType priceType = PriceType::Limit) {
        InsertOrderInfoEx r = request(volume);
        r.code = instrument(limits);
        r.priceType = priceType;
        auto parent = std::make_shared<AccSmartOrder>(r, 3306);
        roots.push_back(parent);
        Cut out;
        std::unique_lock lock(parent->rootLock());
        out.container = rule->newOrder(parent, parent->insertOrderInfo(), out.error, rule);
        if (auto q = std::dynamic_pointer_cast<SmartOrdersBase>(out.container)) {
            for (const SmartOrderRef& part : q->getOrders().orders()) {
                EXPECT_EQ(part->getType(), OneChildSmartOrderEx::kType);
                EXPECT_EQ(part->getParent(), q);
                out.parts.push_back(part->getInsertOrderInfo().volume);
            }
            parent->setOrder(out.container);
        }
        return out;
    }
    static std::shared_ptr<OrderRuleSplit> fixed(uint32_t size) {
        return std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, size);
    }
    static std::shared_ptr<OrderRuleSplit> ratio(uint32_t percent) {
        return std::make_shared<OrderRuleSplit>(L"比例", OrderRuleSplit::kRatio, percent);
    }
    size_t splitRecords() const { return errorRecordsWith(L"不合法"); }

    int m_codes = 0;
};

// The parts of the worked cases: each size bounded by the limits and rounded
// down to a multiple of the minimum; a rest below the minimum still goes out
// as a last part, after one complaint.
TEST_F(SplitTest, TheRuleCutsTheOrderIntoPartsWithinTheLimits) {
    struct Case {
        const char* name;
        std::shared_ptr<OrderRuleSplit> rule;
        int32_t volume;
        Limits limits;
        std::vector<int32_t> parts;
        size_t records;
    } cases[] = {
        {"fixed 10 of 25", fixed(10), 25, {}, {10, 10, 5}, 0},
        {"fixed 7 rounded to minimum 5", fixed(7), 20, {5, 100}, {5, 5, 5, 5}, 0},
        {"fixed 5 minimum 2, rest 1", fixed(5), 11, {2, 100}, {4, 4, 2, 1}, 1},
        {"fixed 10 above maximum 8", fixed(10), 25, {1, 8}, {8, 8, 8, 1}, 1},
        {"fixed 3 below minimum 4", fixed(3), 10, {4, 100}, {4, 4, 2}, 2},
        {"ratio 25 %", ratio(25), 10, {}, {3, 3, 3, 1}, 0},
        {"ratio 1 % gives the minimum", ratio(1), 10, {}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {"ratio 60 % of the whole order", ratio(60), 10, {}, {6, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = splitRecords();
        vxtest::AssertCounter asserts;
        const Cut out = cut(c.rule, c.volume, c.limits);
        EXPECT_FALSE(out.error);
        EXPECT_EQ(out.parts, c.parts);
        EXPECT_EQ(splitRecords() - before, c.records);
        EXPECT_EQ(asserts.delta(), 0u);
    }
    EXPECT_EQ(errorRecordsWith(L"剩余拆单数量 1 不合法（最小可交易数量为 2）"), 1u);
    EXPECT_EQ(errorRecordsWith(L"拆单数量 10 不合法（最大可交易数量为 8）"), 1u);
}

// Nothing to split: an order that fits one part, or one below the minimum,
// is left whole for the next rule (no error); an unknown mode or an
// instrument without record fails the chain.
TEST_F(SplitTest, TheRuleDeclinesAWholeOrderAndFailsWithoutModeOrRecord) {
    struct Case {
        const char* name;
        std::shared_ptr<OrderRuleSplit> rule;
        int32_t volume;
        Limits limits;
        bool error;
    } cases[] = {
        {"fits one part", fixed(10), 8, {}, false},
        {"below the minimum", fixed(10), 3, {5, 100}, false},
        {"unknown mode", std::make_shared<OrderRuleSplit>(L"怪", 9, 3), 8, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cut out = cut(c.rule, c.volume, c.limits);
        EXPECT_FALSE(out.container);
        EXPECT_EQ(out.error, c.error);
    }
    EXPECT_EQ(errorRecordsWith(L"未知的拆单类型 9"), 1u);

    // A parent whose instrument has no record.
    InsertOrderInfoEx r = request(5);
    r.code = CodeInfos::getInstance().getTradeCodeKey(std::string_view("nosuch1"));
    auto parent = std::make_shared<AccSmartOrder>(r, 3306);
    roots.push_back(parent);
    bool error = false;
    vxtest::AssertCounter asserts;
    auto rule = fixed(2);
    EXPECT_FALSE(rule->newOrder(parent, parent->insertOrderInfo(), error, rule));
    EXPECT_TRUE(error);
    EXPECT_GE(asserts.delta(), 1u);
}

// Limits that are no limits: a maximum of 0 takes the order volume (so a
// part size above it is reported against it), a minimum of 0 counts as one
// lot after one record instead of dividing by zero.
TEST_F(SplitTest, AMaximumOfZeroTakesTheOrderVolumeAndAMinimumOfZeroCountsAsOne) {
    {
        const Cut out = cut(fixed(40), 25, {1, 100, 1, 0}, PriceType::Market);
        EXPECT_FALSE(out.container);  // one part of 25 is the whole order
        EXPECT_FALSE(out.error);
        EXPECT_EQ(errorRecordsWith(L"拆单数量 40 不合法（最大可交易数量为 25）"), 1u);
    }
    {
        const Cut out = cut(fixed(10), 25, {1, 100, 1, 0}, PriceType::Limit);
        EXPECT_EQ(out.parts, (std::vector<int32_t>{10, 10, 5}));  // the limit-order maximum applies
    }
    vxtest::AssertCounter asserts;
    const Cut out = cut(fixed(3), 7, {0, 100});
    EXPECT_EQ(out.parts, (std::vector<int32_t>{3, 3, 1}));
    EXPECT_EQ(asserts.delta(), 1u);
}

// A spread part sends ratio lots of each leg a spread unit: its bounds are
// the tightest of the legs' bounds in units, and a leg without an instrument
// record leaves none.
TEST_F(SplitTest, SpreadLimitsAreTheTightestLegLimitsInSpreadUnits) {
    struct Case {
        Limits b;
        uint32_t ratioB;
        uint32_t minimum, maximum;
    } cases[] = {
        {{1, 20}, 3, 1, 6},     // 20 lots of B make 6 whole units
        {{4, 100}, 2, 2, 50},   // 4 lots of B at least: 2 units
        {{5, 100}, 2, 3, 50},   // 5 lots: 3 units, never fewer
        {{1, 2}, 3, 1, 1},      // a ratio above B's maximum still sends one unit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratioB);
        ArbCodeInfo spread;
        spread.legCount = 2;
        spread.setLegInfo(0, instrument({1, 100}), 0, '1', 1);
        spread.setLegInfo(1, instrument(c.b), 0, '1', c.ratioB);
        const auto limits = OrderRuleSplit::getSpreadLimits(spread, static_cast<uint8_t>(PriceType::Limit), 10);
        ASSERT_TRUE(limits);
        EXPECT_EQ(limits->minimum, c.minimum);
        EXPECT_EQ(limits->maximum, c.maximum);
    }
    ArbCodeInfo unknown;
    unknown.legCount = 2;
    unknown.setLegInfo(0, instrument({1, 100}), 0, '1', 1);
    unknown.setLegInfo(1, CodeInfos::getInstance().getOrNewTradeCodeKey("nosuch1"), 0, '1', 1);
    EXPECT_FALSE(OrderRuleSplit::getSpreadLimits(unknown, static_cast<uint8_t>(PriceType::Limit), 10));
}

// Random sizes lie between the bounds (the last part may be smaller), add up
// to the order, and repeat for the same seed; bounds entered the wrong way
// round are kept in order.
TEST_F(SplitTest, RandomPartsLieBetweenTheBoundsAndRepeatForTheSameSeed) {
    auto rule = std::make_shared<OrderRuleSplit>(L"随机", OrderRuleSplit::kRandom, 5, 3);
    EXPECT_EQ(rule->a, 3u);
    EXPECT_EQ(rule->b, 5u);
    rule->setInfo(OrderRuleSplit::kRandom, 8, 3);
    EXPECT_EQ(rule->a, 3u);
    EXPECT_EQ(rule->b, 8u);
    rule->setInfo(OrderRuleSplit::kRandom, 3, 5);

    std::vector<std::vector<int32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        OrderRuleSplit::seedRandom(77);
        const Cut out = cut(rule, 40, {});
        ASSERT_GE(out.parts.size(), 8u);
        EXPECT_EQ(std::accumulate(out.parts.begin(), out.parts.end(), 0), 40);
        for (size_t i = 0; i + 1 < out.parts.size(); ++i) {
            EXPECT_GE(out.parts[i], 3);
            EXPECT_LE(out.parts[i], 5);
        }
        runs.push_back(out.parts);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// The iceberg choice picks the container: all traded (29) or in sequence (20).
TEST_F(SplitTest, TheIcebergChoicePicksTheContainer) {
    auto rule = fixed(2);
    EXPECT_EQ(cut(rule, 5, {}).container->getType(), SplitOrderedOrders::kType);
    rule->iceberg = true;
    EXPECT_EQ(cut(rule, 5, {}).container->getType(), SplitAllTradedOrders::kType);
}

TEST_F(SplitTest, TheDescriptionNamesSizesAndPauseAndTheSystemSplitHasNone) {
    auto describe = [](const OrderRuleSplit& rule) {
        std::wstring text;
        rule.getDescribe(text);
        return text;
    };
    auto random = std::make_shared<OrderRuleSplit>(L"乙", OrderRuleSplit::kRandom, 3, 8);
    random->iceberg = true;
    auto byRatio = std::make_shared<OrderRuleSplit>(L"丙", OrderRuleSplit::kRatio, 25);
    byRatio->interval = 1500;
    auto zero = std::make_shared<OrderRuleSplit>(L"丁", OrderRuleSplit::kFixed, 4);
    zero->interval = 0;
    EXPECT_EQ(describe(*fixed(10)), L"定量 10手/次 间隔0.5秒");
    EXPECT_EQ(describe(*random), L"乙 3 ~ 8手/次 冰山单");
    EXPECT_EQ(describe(*byRatio), L"丙 25 %/次 间隔1.5秒");
    EXPECT_EQ(describe(*zero), L"丁 4手/次 间隔0.0秒");
    EXPECT_EQ(describe(OrderRuleSplit(10)), L"");
    EXPECT_EQ(describe(OrderRuleSplit(L"怪", 7, 1)), L"");
}

// "rs0" = [mode, A, B, interval, iceberg]; a stored template comes back
// through the rule factory, and a rule missing elements keeps its defaults.
TEST_F(SplitTest, TheRuleIsStoredAsItsArrayAndRebuiltByTheFactory) {
    auto rule = std::make_shared<OrderRuleSplit>(L"乙", OrderRuleSplit::kRandom, 3, 8);
    rule->interval = 1500;
    rule->iceberg = true;
    const std::string json = ruletest::jsonOf([&](JObjMut& o) { rule->save(o); });
    EXPECT_NE(json.find(R"("j":1,"rs0":[2,3,8,1500,true])"), std::string::npos) << json;
    JDoc doc(json.data(), json.size());
    auto back = std::dynamic_pointer_cast<OrderRuleSplit>(OrderRuleStrategyBase::createOrderRule(doc.root()));
    ASSERT_TRUE(back);
    EXPECT_EQ(ruletest::jsonOf([&](JObjMut& o) { back->save(o); }), json);
    auto copy = std::dynamic_pointer_cast<OrderRuleSplit>(back->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getID(), 0);
    EXPECT_EQ(copy->interval, 1500u);

    const std::string partial = R"({"or0":"甲","or1":5,"j":1,"rs0":[1,4]})";
    JDoc partialDoc(partial.data(), partial.size());
    vxtest::AssertCounter asserts;
    OrderRuleSplit few(partialDoc.root());
    EXPECT_EQ(asserts.delta(), 1u);  // the missing iceberg element
    EXPECT_EQ(few.mode, OrderRuleSplit::kFixed);
    EXPECT_EQ(few.a, 4u);
    EXPECT_EQ(few.interval, OrderRuleSplit::kDefaultInterval);
    EXPECT_FALSE(few.iceberg);
}

}  // namespace
}  // namespace orders
