// The rule package: its JSON form, the pursue slot, its own clones of the
// rules, the typed look-ups, and the rule walk that asks each rule in turn.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Halvane/LocalData/LocalIds.h"
#include "Strategy/RuleTestSupport.h"
#include "support/TestSupport.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"

namespace ruletest {
namespace {


std::shared_ptr<OrderRulePursue> pursue(const wchar_t* name, uint32_t ticks) {
    return std::make_shared<OrderRulePursue>(name, ticks, 3, 500, PriceType::Counter, 0);
}


RulePackage read(const std::string& json) {
    JDoc doc(json.data(), json.size());
    return RulePackage(doc.root());
}

std::string written(const RulePackage& package) {
    return jsonOf([&](JObjMut& o) { package.save(o); });
}

TEST(RulePackageJson, ReadsAndWritesItsThreeKeys) {
    const std::string pp = R"({"or0":"pp","or1":0,"j":3,"rpp0":[true,0,1,2,3]})";
    const std::string ru = R"({"or0":"ru","or1":0,"j":2,"ru0":[1,2,500,2,0]})";
    const std::string ru2 = R"({"or0":"ru2","or1":0,"j":2,"ru0":[5,2,500,2,0]})";
    struct Case {
        std::string in;
        std::string out;  // empty: the same text
        uint64_t asserts;
        uint8_t closeType;
        bool cancel;
    } cases[] = {
        {R"({"rp0":[],"rp2":[0,false]})", "", 0, 0, false},
        {R"({"rp0":[)" + pp + R"(],"rp1":)" + ru + R"(,"rp2":[1,true]})", "", 0, 1, true},
        // No "rp1": no pursue rule.
        {R"({"rp0":[)" + pp + R"(],"rp2":[0,true]})", "", 0, 0, true},
        // "rp2" without its boolean, or missing: false after one record.
        {R"({"rp0":[],"rp2":[1]})", R"({"rp0":[],"rp2":[1,false]})", 1, 1, false},
        {R"({})", R"({"rp0":[],"rp2":[0,false]})", 1, 0, false},
        // A rule that does not rebuild is left out; the others stay.
        {R"({"rp0":[{"j":7},)" + pp + R"(],"rp2":[0,false]})", R"({"rp0":[)" + pp + R"(],"rp2":[0,false]})", 1, 0,
         false},
        // Two pursue rules: the second is kept.
        {R"({"rp0":[)" + ru + R"(],"rp1":)" + ru2 + R"(,"rp2":[0,false]})", R"({"rp0":[],"rp1":)" + ru2 + R"(,"rp2":[0,false]})",
         1, 0, false},
        // "rp1" is a pursue rule whatever its "j" says.
        {R"({"rp0":[],"rp1":{"or0":"ru","or1":0,"j":3,"ru0":[1,2,500,2,0]},"rp2":[0,false]})",
         R"({"rp0":[],"rp1":)" + ru + R"(,"rp2":[0,false]})", 0, 0, false},
    };
    for (const Case& c : cases) {
        vxtest::AssertCounter asserts;
        const RulePackage package = read(c.in);
        EXPECT_EQ(asserts.delta(), c.asserts) << c.in;
        EXPECT_EQ(package.getCloseType(), c.closeType) << c.in;
        EXPECT_EQ(package.isCancelBeforeClose(), c.cancel) << c.in;
        EXPECT_EQ(written(package), c.out.empty() ? c.in : c.out) << c.in;
    }
}

TEST(RulePackageRules, AddedRulesAreTheirOwnClonesWithTheChaseLast) {
    LocalIds::RuleID.store(0);
    auto split = rule<kSplit>(L"拆", 5);
    auto first = pursue(L"追1", 1);
    auto second = pursue(L"追2", 2);
    RulePackage package;
    vxtest::AssertCounter asserts;
    package.addRule(first);
    package.addRule(split);
    package.addRule(nullptr);  // ignored
    EXPECT_EQ(asserts.delta(), 0u);
    package.addRule(second);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(names(package.getRules()), (std::vector<std::wstring>{L"1:拆", L"2:追2"}));
    for (const OrderRuleRef& r : package.getRules()) EXPECT_EQ(r->getID(), 0);
    EXPECT_NE(package.getRules()[0], split);
    // Later edits of the template stay out of the package.
    split->setName(L"renamed");
    EXPECT_EQ(package.rules()[0]->getName(), L"拆");

    // setRules starts afresh; an empty entry is recorded and left out.
    package.setRules({rule<kLine>(L"线"), nullptr, first});
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_EQ(names(package.getRules()), (std::vector<std::wstring>{L"4:线", L"2:追1"}));
}

TEST(RulePackageRules, SplitRuleLookUpsAndTheStrategyType) {
    RulePackage package;
    package.setRules({rule<kLine>(L"L"), rule<kSplit>(L"A"), rule<kTransMonth>(L"M1", 1), rule<150>(L"T"),
                      rule<kGrid>(L"G"), rule<kSplit>(L"B"), rule<kTransMonth>(L"M2", 2)});
    EXPECT_EQ(package.getFirstRule<TestRule<kTransMonth>>()->getName(), L"M1");
    EXPECT_EQ(package.getRuleIndex(kGrid), 4);
    EXPECT_EQ(package.getRuleIndex(77), -1);
    EXPECT_EQ(package.getStrategyType(), 150u);

    EXPECT_EQ(package.removeSplitRule()->getName(), L"A");
    EXPECT_EQ(package.removeSplitRule()->getName(), L"B");
    EXPECT_EQ(package.removeSplitRule(), nullptr);
    EXPECT_EQ(package.getRuleIndex(kGrid), 3);
    EXPECT_EQ(RulePackage().getStrategyType(), 0u);
}

class RuleWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        InsertOrderInfoEx request;
        request.direction = '0';
        request.offsetFlag = '0';
        request.price = 3500;
        request.volume = 2;
        request.priceType = PriceType::Limit;
        root = std::make_shared<AccSmartOrder>(request, 3306);
    }
    void TearDown() override {
        std::unique_lock lock(root->rootLock());
        root->release();
    }

    // 'd' declines, 'b' builds a one-child node, 'f' fails, 'p' is a ping-pong
    // rule; each rule of the test adds its position to the trace when asked.
    RulePackage package(const std::string& kinds) {
        RulePackage out;
        for (size_t k = 0; k < kinds.size(); ++k) {
            const char kind = kinds[k];
            if (kind == 'p') {
                out.addRule(std::make_shared<OrderRulePingPong>(L"p", true, OrderRulePingPong::BasePriceType::OrderPrice,
                                                                1, 1, 1));
                continue;
            }
            out.addRule(rule<kLine>(L"r", 0, [this, kind, k](const SmartOrderRef& parent, InsertOrderInfo& info,
                                                             bool& error) -> SmartOrderRef {
                trace += std::to_string(k);
                if (kind == 'b') return std::make_shared<OneChildSmartOrderEx>(info, parent);
                if (kind == 'f') error = true;
                return nullptr;
            }));
        }
        return out;
    }

    std::shared_ptr<AccSmartOrder> root;
    std::string trace;
};

TEST_F(RuleWalkTest, TheFirstRuleThatAppliesBuildsAndADeclineMovesOn) {
    struct Case {
        const char* rules;
        size_t start;
        const char* asked;
        bool built;
        bool error;
        size_t next;
        uint64_t asserts;
    } cases[] = {
        {"", 0, "", false, false, 0, 0},      // no rule: the caller's final order
        {"dd", 0, "01", false, false, 2, 0},  // every rule declines
        {"db", 0, "01", true, false, 2, 0},   // a decline moves to the next rule
        {"bb", 0, "0", true, false, 1, 0},    // the first that builds ends the walk
        {"dfb", 0, "01", false, true, 2, 0},  // a failure ends it with no order
        {"pb", 0, "1", true, false, 2, 1},    // ping-pong: a record, then the next rule
        {"bdb", 1, "12", true, false, 3, 0},  // the walk starts at its index
        {"b", 1, "", false, false, 1, 0},     // past the last rule: nothing
    };
    for (const Case& c : cases) {
        trace.clear();
        RulePackage rules = package(c.rules);
        InsertOrderInfo info = root->getInsertOrderInfo();
        vxtest::AssertCounter asserts;
        std::unique_lock lock(root->rootLock());
        const RulePackage::WalkResult result = rules.walkRules(root, info, c.start);
        EXPECT_EQ(trace, c.asked) << c.rules << " from " << c.start;
        EXPECT_EQ(result.order != nullptr, c.built) << c.rules;
        EXPECT_EQ(result.error, c.error) << c.rules;
        EXPECT_EQ(result.next, c.next) << c.rules;
        EXPECT_EQ(asserts.delta(), c.asserts) << c.rules;
        if (result.order) {
            EXPECT_EQ(result.order->getParent(), root);
            EXPECT_EQ(result.order->getInsertOrderInfo().volume, 2);
            result.order->release();
        }
    }
}

TEST_F(RuleWalkTest, AWalkWithoutANodeFailsAndTheBottomOrderHangsBelowTheNode) {
    RulePackage rules = package("b");
    InsertOrderInfo info;
    vxtest::AssertCounter asserts;
    std::unique_lock lock(root->rootLock());
    const RulePackage::WalkResult none = rules.walkRules(nullptr, info, 0);
    EXPECT_TRUE(none.error);
    EXPECT_EQ(none.order, nullptr);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(asserts.delta(), 1u);

    const SmartOrderRef bottom = rules.newFinalOrder(*root, root);
    ASSERT_TRUE(bottom);
    EXPECT_EQ(bottom->getType(), 16);
    EXPECT_EQ(bottom->getParent(), root);
    bottom->release();
}

}  // namespace
}  // namespace ruletest
