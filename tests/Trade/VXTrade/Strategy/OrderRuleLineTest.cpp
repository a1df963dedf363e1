// The line rule: the ladder of queued orders it lays at stepped prices, where
// a limit price cuts it short, when it declines, what it tells the root, and
// its stored form; and the ping-pong rule, which an order carries without
// effect.

#include <cmath>

#include "Order/OrderFixture.h"
#include "Strategy/RuleTestSupport.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/QueueSmartOrders.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleLine.h"
#include "Trade/VXTrade/Strategy/OrderRuleStrategyBase.h"
#include "VXQuotation/QuoteData.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

// An account root that remembers what the rules told it about added lots.
class CountingRoot : public AccSmartOrder {
public:
    using AccSmartOrder::AccSmartOrder;
    void addTotalVolume(int32_t volume) override { added += volume; }
    int32_t added = 0;
};

struct Level {
    double price;
    int32_t volume;
    bool operator==(const Level& o) const { return std::abs(price - o.price) < 1e-9 && volume == o.volume; }
};

std::ostream& operator<<(std::ostream& out, const Level& l) { return out << l.price << " x " << l.volume; }

class LineTest : public OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        half = addInstrument("ln2410", "SHFE", 10, CT_FUTURE, 1, [](CodeInfo& info) { info.priceTick = 0.5; });
    }
    // The day's limits of the instrument as its quote gives them.
    void limits(double upper, double lower) {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = half;
        q->lastPrice = 100;
        q->volume = 1;
        q->upperLimitPrice = upper;
        q->lowerLimitPrice = lower;
        quotes[half] = q;
    }
    struct Laid {
        SmartOrderRef top;
        bool error = false;  // as the package's walk hands it over
        std::vector<Level> levels;
        int32_t added = 0;
    };
    Laid lay(const std::shared_ptr<OrderRuleLine>& rule, char direction, char offset) {
        InsertOrderInfoEx r = request(5, direction, offset);
        r.code = half;
        r.price = 100.0;
        auto parent = std::make_shared<CountingRoot>(r, 3306);
        roots.push_back(parent);
        Laid out;
        std::unique_lock lock(parent->rootLock());
        out.top = rule->newOrder(parent, parent->insertOrderInfo(), out.error, rule);
        if (auto q = std::dynamic_pointer_cast<OrderedQueueSmartOrders>(out.top)) {
            for (const SmartOrderRef& level : q->getOrders().orders()) {
                EXPECT_EQ(level->getType(), OneChildSmartOrderEx::kType);
                out.levels.push_back({level->getInsertOrderInfo().price, level->getInsertOrderInfo().volume});
            }
            parent->setOrder(out.top);
        }
        out.added = parent->added;
        return out;
    }
    CodeKey half;
};

// The ladder steps away from the market by whole ticks, one lot more each
// time; a limit price ends it before the first level beyond it, with one
// record naming both prices.
TEST_F(LineTest, TheLadderStepsAwayFromTheMarketUntilALimitPrice) {
    struct Case {
        const char* name;
        char direction;
        uint32_t tickStep;
        double upper, lower;
        std::vector<Level> levels;
        int32_t added;
        const wchar_t* record;
    } cases[] = {
        {"buy steps down", '0', 2, 110, 90, {{100, 5}, {99, 6}, {98, 7}, {97, 8}}, 21, nullptr},
        {"sell steps up", '1', 2, 110, 90, {{100, 5}, {101, 6}, {102, 7}, {103, 8}}, 21, nullptr},
        {"sell at the upper limit", '1', 2, 100.5, 90, {{100, 5}}, 0,
         L"排队价格:101.000000 大于 涨停价:100.500000"},
        {"buy cut at the lower limit", '0', 2, 110, 98.5, {{100, 5}, {99, 6}}, 6,
         L"排队价格:98.000000 小于 跌停价:98.500000"},
        {"exactly at the limit stays", '0', 2, 110, 97, {{100, 5}, {99, 6}, {98, 7}, {97, 8}}, 21, nullptr},
        {"tick step 0 checks no limit", '1', 0, 99.5, 90, {{100, 5}, {100, 6}, {100, 7}, {100, 8}}, 21, nullptr},
        {"absent limits check nothing", '0', 2, INVALID_VALUE, INVALID_VALUE, {{100, 5}, {99, 6}, {98, 7}, {97, 8}}, 21,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        limits(c.upper, c.lower);
        const size_t before = c.record ? errorRecordsWith(c.record) : 0;
        vxtest::AssertCounter asserts;
        const Laid out = lay(std::make_shared<OrderRuleLine>(L"线", 3, c.tickStep, 1), c.direction, '0');
        EXPECT_FALSE(out.error);
        EXPECT_EQ(out.levels, c.levels);
        EXPECT_EQ(out.added, c.added);
        if (c.record) EXPECT_EQ(errorRecordsWith(c.record) - before, 1u);
        EXPECT_EQ(asserts.delta(), 0u);
    }
}

// A closing order and a count of 0 leave the order whole to the next rule;
// no parent fails the chain.
TEST_F(LineTest, TheRuleDeclinesClosingOrdersAndFailsWithoutAParent) {
    limits(110, 90);
    for (const char offset : {'1', '3'}) {
        const Laid out = lay(std::make_shared<OrderRuleLine>(L"线", 3, 2, 1), '0', offset);
        EXPECT_FALSE(out.top);
        EXPECT_FALSE(out.error);
    }
    const Laid none = lay(std::make_shared<OrderRuleLine>(L"线", 0, 2, 1), '0', '0');
    EXPECT_FALSE(none.top);
    EXPECT_FALSE(none.error);

    auto rule = std::make_shared<OrderRuleLine>(L"线", 3, 2, 1);
    InsertOrderInfo info;
    bool error = false;
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(rule->newOrder(nullptr, info, error, rule));
    EXPECT_TRUE(error);
    EXPECT_EQ(asserts.delta(), 1u);
}

// "rl0" holds the three numbers; the factory rebuilds the rule by its "j";
// a clone has id 0; the description names the numbers.
TEST_F(LineTest, TheRuleIsStoredDescribedAndRebuilt) {
    OrderRuleLine rule(L"阶梯", 3, 2, 1);
    const std::string json = ruletest::jsonOf([&](JObjMut& o) { rule.save(o); });
    JDoc doc(json.data(), json.size());
    EXPECT_EQ(doc.root().get("j").toInt(), 4);
    auto back = std::dynamic_pointer_cast<OrderRuleLine>(OrderRuleStrategyBase::createOrderRule(doc.root()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getName(), L"阶梯");
    EXPECT_EQ(back->getID(), rule.getID());
    EXPECT_EQ(std::tuple(back->count, back->tickStep, back->volumeStep), std::tuple(3u, 2u, 1u));
    EXPECT_EQ(back->clone()->getID(), 0);
    std::wstring text;
    rule.getDescribe(text);
    EXPECT_EQ(text, L"阶梯 下单3笔 间隔2价位 增加1手");
}

// A ping-pong rule rides on an order without building anything: the chain
// is the one the order has without it, after one record; closing orders are
// refused when asked.
TEST_F(LineTest, APingPongRuleLeavesTheChainAsItWasAndRefusesClosingOrders) {
    auto pingpong = std::make_shared<OrderRulePingPong>(L"乒乓", true, OrderRulePingPong::BasePriceType::OrderPrice, 3,
                                                        4, 2);
    InsertOrderInfoEx r = request(5, '0', '0');
    r.rules.addRule(pingpong);
    vxtest::AssertCounter asserts;
    auto made = root(r);
    EXPECT_EQ(asserts.delta(), 1u);
    ASSERT_TRUE(made->getChild());
    EXPECT_EQ(made->getChild()->getType(), PlainFinalOrder::kType);

    std::wstring reason;
    EXPECT_TRUE(pingpong->checkInfo(request(1, '0', '0'), reason));
    EXPECT_FALSE(pingpong->checkInfo(request(1, '1', '1'), reason));
    EXPECT_EQ(reason, L"不支持平仓");
}

}  // namespace
}  // namespace orders
