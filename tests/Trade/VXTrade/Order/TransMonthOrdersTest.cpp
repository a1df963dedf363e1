// The month-roll rule and the roll orders without a broker: the rule's saved
// form and the order it builds for each order mode, the spread condition of a
// spread roll at the edges of its tolerance, the closing leg a roll builds
// and refuses to build, and the opened-orders map read back from a bad row.

#include <cfloat>
#include <cmath>
#include <limits>

#include "Order/OrderFixture.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"
#include "Trade/VXTrade/Order/TransMonthOrders.h"
#include "Trade/VXTrade/Strategy/OrderRuleStrategyBase.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace orders {
namespace {

std::shared_ptr<TransMonthRule> rollRule(uint8_t move, uint8_t order, uint8_t priceType = 3) {
    auto rule = std::make_shared<TransMonthRule>();
    rule->moveMode = move;
    rule->orderMode = order;
    rule->priceType = priceType;
    return rule;
}

OrderRuleRef ruleFrom(const std::string& json) {
    JDoc doc(json.data(), json.size());
    return OrderRuleStrategyBase::createOrderRule(doc.root());
}

TEST(TransMonthRuleTest, ItsSavedFormComesBackAndMissingElementsKeepTheirDefaults) {
    auto rule = rollRule(TransMonthRule::kSpread, TransMonthRule::kCloseFirst, 4);
    rule->account = 4000000000u;
    rule->conditionType = 3;
    rule->hedgeFlag = '3';
    const std::string text = textOf([&](JObjMut& o) { rule->save(o); });
    EXPECT_NE(text.find("\"tmr0\":[1,1,4,4000000000,3,51]"), std::string::npos) << text;
    auto back = std::dynamic_pointer_cast<TransMonthRule>(ruleFrom(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getID(), rule->getID());
    EXPECT_EQ(back->account, 4000000000u);
    EXPECT_EQ(back->hedgeFlag, '3');

    auto partial = std::dynamic_pointer_cast<TransMonthRule>(ruleFrom(R"({"or0":"r","or1":7,"j":52,"tmr0":[2]})"));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->moveMode, TransMonthRule::kExchange);
    EXPECT_EQ(partial->orderMode, TransMonthRule::kSameTime);
    EXPECT_EQ(partial->priceType, 2);
    EXPECT_EQ(partial->conditionType, 1);

    auto copy = std::dynamic_pointer_cast<TransMonthRule>(rule->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getID(), 0);
    EXPECT_EQ(copy->orderMode, TransMonthRule::kCloseFirst);
}

TEST(TransMonthRuleTest, AnExchangeRollHasNoDescription) {
    std::wstring text;
    rollRule(TransMonthRule::kExchange, 0)->getDescribe(text);
    EXPECT_TRUE(text.empty());
    rollRule(TransMonthRule::kSpread, TransMonthRule::kCloseFirst)->getDescribe(text);
    EXPECT_EQ(text.rfind(L"移仓换月:", 0), 0u) << "starts the line";
    EXPECT_NE(text.find(L"价差移仓 先平后开"), std::wstring::npos);
}

// Fires at the limit and within 1e-6 of it on the right side only; a side of
// the book that is empty (absent price) never fires.
TEST(TransMonthSpreadTest, TheSpreadFiresAtItsLimitWithinTheTolerance) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        char direction;
        double close, open, limit;
        bool fires;
    };
    const Case cases[] = {
        {"sell at 50", '1', 3550, 3500, 50, true},
        {"sell 5e-7 below 50", '1', 3549.9999995, 3500, 50, true},
        {"sell at 49.99", '1', 3549.99, 3500, 50, false},
        {"sell above 50", '1', 3560, 3500, 50, true},
        {"buy 5e-7 above 30", '0', 3530.0000005, 3500, 30, true},
        {"buy at 30.01", '0', 3530.01, 3500, 30, false},
        {"buy below 30", '0', 3510, 3500, 30, true},
        {"an empty side: the largest double", '1', DBL_MAX, 3500, 50, false},
        {"an empty side: the smallest normal", '0', 3510, DBL_MIN, 30, false},
        {"an empty side: not a number", '1', nan, 3500, 50, false},
        {"a buy without a limit fires on any spread", '0', 3600, 3500, DBL_MAX, true},
        {"a sell without a limit never fires", '1', 3600, 3500, DBL_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TransMonthAccSmartOrder::isSpreadReached(c.direction, c.close, c.open, c.limit), c.fires);
    }
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(TransMonthAccSmartOrder::isSpreadReached('x', 3600, 3500, 50));
    EXPECT_EQ(asserts.delta(), 1u);
}

class TransMonthOrdersTest : public OrderTest {
protected:
    // A closing roll of the old and new rb months with a rule in its package.
    InsertOrderInfoEx rollRequest(const OrderRuleRef& rule, const char* code = "SP rb2410&rb2501") {
        InsertOrderInfoEx r = request(10, '1', '1');
        r.code = CodeInfos::getInstance().getOrNewTradeCodeKey(code);
        if (rule) r.rules.addRule(rule);
        return r;
    }
    static std::shared_ptr<TransMonthOrderBase> rollOf(const AccSmartOrder& r) {
        return std::dynamic_pointer_cast<TransMonthOrderBase>(r.getChild());
    }
};

// Each order mode builds its kind with the closing chain on the old month;
// the exchange roll leaves the ordinary chain to send the swap order.
TEST_F(TransMonthOrdersTest, TheRuleBuildsTheRollOfItsOrderMode) {
    struct Case {
        uint8_t move, order;
        uint16_t childType;
    };
    for (const Case& c : {Case{0, 0, TransMonthOrderSameTime::kType}, Case{1, 1, TransMonthOrderCloseFirst::kType}}) {
        SCOPED_TRACE(testing::Message() << "move " << int(c.move) << " order " << int(c.order));
        auto r = root(rollRequest(rollRule(c.move, c.order)));
        ASSERT_TRUE(r->getChild());
        EXPECT_EQ(r->getChild()->getType(), c.childType);
        if (auto roll = rollOf(*r)) {
            ASSERT_EQ(roll->getOrderCount(), 1u);
            auto close = std::dynamic_pointer_cast<OneChildSmartOrderFull>(roll->getOrders().at(0));
            ASSERT_TRUE(close);
            EXPECT_EQ(close->getTradeCodeKey().asTradeCodeKey()->text(), "rb2410");
            EXPECT_EQ(close->getInsertOrderInfo().offsetFlag, '1');
            EXPECT_EQ(close->getInsertOrderInfo().volume, 10);
            EXPECT_EQ(close->getAccountID(), static_cast<int32_t>(account->getID()));
        }
    }
    auto r = root(rollRequest(nullptr));
    InsertOrderInfo info = r->getInsertOrderInfo();
    bool error = false;
    auto exchange = rollRule(TransMonthRule::kExchange, 0);
    EXPECT_FALSE(exchange->newOrder(r, info, error, exchange));
    EXPECT_FALSE(error) << "the next rule, or the final order, sends the swap order";
}

// The opening leg: the other direction, an open, the rule's price type and
// hedge flag (the order's when the rule has none), never a swap.
TEST_F(TransMonthOrdersTest, TheOpeningLegTurnsTheClosesParameters) {
    auto r = root(rollRequest(nullptr));
    auto roll = std::make_shared<TransMonthOrderSameTime>(r);
    for (const char hedge : {'\0', '3'}) {
        SCOPED_TRACE(int(hedge));
        auto rule = rollRule(0, 0, 3);
        rule->hedgeFlag = hedge;
        InsertOrderInfo info = r->getInsertOrderInfo();
        info.swapOrder = true;
        EXPECT_EQ(roll->makeOpenInfo(*rule, info), nullptr);
        EXPECT_EQ(info.direction, '0');
        EXPECT_EQ(info.offsetFlag, '0');
        EXPECT_EQ(info.priceType, PriceType::Limit);
        EXPECT_EQ(info.hedgeFlag, hedge ? hedge : '1');
        EXPECT_FALSE(info.swapOrder);
    }
    roll->release();
}

// A roll's row in the order grids: its status column reads the root's
// flags (waiting shows as waiting, an error wins over the rest), it is a
// swap order, its price type is its rule's, and the order columns a roll
// has no value in stay empty instead of showing the close's.
TEST_F(TransMonthOrdersTest, ARollsRowShowsItsOwnStateAndNoOrderColumns) {
    const std::pair<uint16_t, const wchar_t*> states[] = {
        {0, L"进行中"},
        {SmartOrderBase::kWaitTrigger, L"等待触发"},
        {SmartOrderBase::kFinished | SmartOrderBase::kCancelled, L"已撤单"},
        {SmartOrderBase::kFinished, L"已完成"},
        {SmartOrderBase::kFinished | SmartOrderBase::kError | SmartOrderBase::kWaitTrigger, L"错误"},
    };
    for (const auto& [flags, text] : states) {
        SCOPED_TRACE(flags);
        auto r = root<TransMonthAccSmartOrder>(rollRequest(rollRule(TransMonthRule::kSpread, 0, 4)));
        r->setFlags(flags);
        const FieldValue status = r->getValue(157);
        ASSERT_EQ(status.getType(), FVT_WTEXT);
        EXPECT_STREQ(status.getWText(), text);
    }
    auto r = root<TransMonthAccSmartOrder>(rollRequest(rollRule(TransMonthRule::kSpread, 0, 4)));
    EXPECT_EQ(r->getValue(8157).getType(), FVT_BOOL);
    EXPECT_EQ(r->getValue(8157).getByte(), 1);
    EXPECT_EQ(r->getValue(3021).getByte(), 4);
    for (const int field : {5, 20, 21, 113, 137, 163, 684, 8058, 8059, 8307}) {
        SCOPED_TRACE(field);
        EXPECT_TRUE(r->getValue(field).isEmpty());
    }
    EXPECT_EQ(r->getValue(24).getInt(), r->getID()) << "the rest reads as an order's";
    EXPECT_TRUE(root<TransMonthAccSmartOrder>(rollRequest(nullptr))->getValue(3021).isEmpty())
        << "no rule, no price type";
}

// A roll of the user's own months ("!B") read back before its old month is
// in any list (after a restart, before the front lists its instruments): the
// order keeps its instrument text instead of losing it, and its row shows the
// instrument once the old month is known.
TEST_F(TransMonthOrdersTest, ARollReadBackBeforeItsOldMonthShowsItsInstrumentOnceTheMonthIsKnown) {
    const std::string code = "!B zz2410&zz2501";  // named nowhere before the reload
    std::string json = saved(root<TransMonthAccSmartOrder>(rollRequest(rollRule(TransMonthRule::kSpread, 0, 4))));
    const std::string made = R"("a":"SP rb2410&rb2501")";
    ASSERT_NE(json.find(made), std::string::npos) << json;
    for (size_t at = json.find(made); at != std::string::npos; at = json.find(made, at))
        json.replace(at, made.size(), R"("a":")" + code + '"');

    auto back = std::dynamic_pointer_cast<TransMonthAccSmartOrder>(reload(json));
    ASSERT_TRUE(back);
    const TransMonthAccSmartOrder::Row& row = back->row();
    ASSERT_TRUE(row.getCodeKey().asTradeCodeKey());
    EXPECT_EQ(row.getCodeKey().asTradeCodeKey()->text(), code);
    EXPECT_FALSE(row.getCodeInfo());
    EXPECT_NE(saved(back).find(R"("a":")" + code + '"'), std::string::npos) << "saved again as it was read";

    addInstrument("zz2410", "DCE", 10, CT_FUTURE, 0);
    const CodeInfoPtr info = row.getCodeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->tradeCodeKey, row.getCodeKey());
    EXPECT_EQ(info->name, L"!B zz2410&zz2501");
    EXPECT_STREQ(info->exchangeId, "DCE");
}

// Rows that cannot roll: each builds nothing, with its record.
TEST_F(TransMonthOrdersTest, ARollThatCannotBeBuiltBuildsNothing) {
    {
        SCOPED_TRACE("order mode 2");
        vxtest::AssertCounter asserts;
        auto r = root(rollRequest(rollRule(0, 2)));
        EXPECT_FALSE(r->getChild());
        EXPECT_GE(asserts.delta(), 1u);
    }
    {
        SCOPED_TRACE("no combination code: no close code");
        auto r = root(rollRequest(rollRule(0, 0), "rb2410"));
        EXPECT_FALSE(r->getChild());
        EXPECT_EQ(errorRecordsWith(L"没有找到持仓代码"), 1u);
    }
    {
        SCOPED_TRACE("an opening order is a slip, recorded");
        vxtest::AssertCounter asserts;
        InsertOrderInfoEx r = rollRequest(rollRule(0, 0));
        r.offsetFlag = '0';
        auto made = root(r);
        EXPECT_TRUE(made->getChild());
        EXPECT_GE(asserts.delta(), 1u);
    }
    {
        SCOPED_TRACE("no open code: the opening leg has no instrument");
        auto r = root(rollRequest(nullptr, "rb2410"));
        auto roll = std::make_shared<TransMonthOrderSameTime>(r);
        InsertOrderInfo info = r->getInsertOrderInfo();
        EXPECT_STREQ(roll->makeOpenInfo(*rollRule(0, 0), info), L"没有找到移仓代码");
        roll->release();
    }
    {
        SCOPED_TRACE("no rule in the package");
        auto r = root(rollRequest(nullptr));
        auto roll = std::make_shared<TransMonthOrderSameTime>(r);
        std::unique_lock lock(r->rootLock());
        EXPECT_FALSE(roll->genOrderEx_rw(*r, r->getRulePackage(), 0));
        EXPECT_EQ(errorRecordsWith(L"没有找到移仓规则"), 1u);
        roll->release();
    }
}

// [[11, 5], 7]: one entry 11 → 5, the bad element skipped with its record; a
// key seen twice keeps its first value.
TEST_F(TransMonthOrdersTest, ASavedOpenedMapSkipsMalformedElements) {
    auto r = root(rollRequest(rollRule(0, 0)));
    vxtest::LogCapture log;
    const std::string json = R"({"o1":9,"o2":1718150400,"o0":83,"o5":[0],"tst0":[[11,5],7,[11,6],[12]]})";
    JDoc doc(json.data(), json.size());
    auto roll = std::make_shared<TransMonthOrderSameTime>(r, doc.root());
    EXPECT_EQ(roll->openedUnsafe(), (std::map<int32_t, int32_t>{{11, 5}}));
    EXPECT_TRUE(log.has("arrID size = 0"));
    EXPECT_TRUE(log.has("arrID size = 1"));
    const std::string text = textOf([&](JObjMut& o) { roll->save_rr(o); });
    EXPECT_NE(text.find("\"tst0\":[[11,5]]"), std::string::npos) << text;
    roll->release();
}

}  // namespace
}  // namespace orders
