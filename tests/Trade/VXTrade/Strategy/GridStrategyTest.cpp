// The grid strategy driven by hand-made trades: the follow-up each fill
// brings in part mode (prices, sides, offsets, loop numbers, progress), the
// layers of full mode, the refusals that end in a record, a root that does
// not run, and the stored form reloaded. The broker's side is in the
// simulated-broker tests.

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Order/OrderFixture.h"
#include "Strategy/RuleTestSupport.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/Strategy/GridStrategyOrder.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleStrategyBase.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

constexpr uint32_t kEndless = 4294967295u;

// A trade of a combination leg whose price is not known yet.
class UnpricedTrade : public TradedInfo {
public:
    using TradedInfo::TradedInfo;
    bool isPriceReady() const override { return false; }
};

struct Params {
    char direction;
    char offset;
    double price;
    int volume;
    bool operator==(const Params& o) const {
        return direction == o.direction && offset == o.offset && std::abs(price - o.price) < 1e-9 && volume == o.volume;
    }
};
std::ostream& operator<<(std::ostream& out, const Params& p) {
    return out << p.direction << "/" << p.offset << " " << p.volume << "@" << p.price;
}

class GridTest : public OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        one = addInstrument("m2505", "DCE", 10, CT_FUTURE, 0, [](CodeInfo& i) { i.priceTick = 1; });
        fifth = addInstrument("i2505", "DCE", 100, CT_FUTURE, 1, [](CodeInfo& i) { i.priceTick = 0.2; });
        none = addInstrument("j2505", "DCE", 100, CT_FUTURE, 1, [](CodeInfo& i) { i.priceTick = 0; });
    }

    static std::shared_ptr<GridStrategyRule> rule(bool partFills, uint8_t base, uint32_t longStep, uint32_t shortStep,
                                                  uint32_t loops, bool oneWay) {
        return std::make_shared<GridStrategyRule>(L"G1", partFills, base, longStep, shortStep, loops, oneWay);
    }
    // A root for a buy open with the grid rule, built and then running or
    // paused: nothing goes out while paused, and the tests here send nothing.
    std::shared_ptr<AccSmartOrder> gridRoot(const std::shared_ptr<GridStrategyRule>& r, int volume, double price,
                                            const CodeKey& code, PriceType priceType = PriceType::Limit) {
        InsertOrderInfoEx req = request(volume, '0', '0');
        req.code = code;
        req.price = price;
        req.priceType = priceType;
        req.rules.addRule(r);
        auto made = root<AccSmartOrder>(req);
        std::unique_lock lock(made->rootLock());
        made->setRootAction_rw(RootSmartOrderBase::kRunning);
        made->setRootAction_rw(RootSmartOrderBase::kPaused);
        return made;
    }
    static std::shared_ptr<GridStrategyOrderBase> gridOf(const AccSmartOrder& r) {
        return std::dynamic_pointer_cast<GridStrategyOrderBase>(r.getChild());
    }
    static std::shared_ptr<FinalOrderBase> finalAt(const GridStrategyOrderBase& g, size_t index) {
        auto order = std::dynamic_pointer_cast<SubGridStrategyOrderBase>(g.getOrders().at(index));
        return order ? std::dynamic_pointer_cast<FinalOrderBase>(order->getChild()) : nullptr;
    }
    static Params paramsAt(const GridStrategyOrderBase& g, size_t index) {
        const InsertOrderInfo& i = g.getOrders().at(index)->getInsertOrderInfo();
        return {i.direction, i.offsetFlag, i.price, i.volume};
    }
    static uint32_t loopAt(const GridStrategyOrderBase& g, size_t index) {
        auto order = std::dynamic_pointer_cast<SubGridStrategyOrder_Part>(g.getOrders().at(index));
        return order ? order->getLoop() : 0xDEAD;
    }
    static std::wstring progress(const AccSmartOrder& r) {
        ItemTextColor cell;
        const wchar_t* text = r.getText(8115, cell);
        return text ? text : L"";
    }

    // A trade of `volume` at `price` of the final order, as the account
    // routes it; `last` marks the order all traded first, so the grid order
    // ends in the same climb. The order record is kept with the test.
    void fill(const std::shared_ptr<AccSmartOrder>& r, const std::shared_ptr<FinalOrderBase>& final, int volume,
              double price, bool last, char priceType = '2', bool priced = true, bool recorded = true) {
        ASSERT_TRUE(final);
        const InsertOrderInfo& info = final->getInsertOrderInfo();
        books::Order o;
        o.code = final->getTradeCodeKey().asTradeCodeKey() ? codeText(final->getTradeCodeKey()) : "m2505";
        o.exchange = "DCE";
        o.direction = info.direction;
        o.offset = info.offsetFlag;
        o.price = priceType == '1' ? 0 : info.price;
        o.volume = info.volume;
        o.priceType = priceType;
        auto record = std::make_shared<OrderInfo>(books::orderReport(o));
        if (recorded) records.push_back(record);
        books::Trade t;
        ids.push_back(std::to_string(ids.size() + 1));
        t.id = ids.back().c_str();
        t.code = o.code;
        t.exchange = "DCE";
        t.direction = info.direction;
        t.offset = info.offsetFlag;
        t.volume = volume;
        t.price = price;
        const auto rec = books::tradeReport(t);
        std::shared_ptr<TradedInfo> trade =
            priced ? std::make_shared<TradedInfo>(account->getID(), record, rec)
                   : std::make_shared<UnpricedTrade>(account->getID(), record, rec);
        record.reset();
        std::unique_lock lock(r->rootLock());
        if (last) final->setFlags(SmartOrderBase::kFinished | SmartOrderBase::kAllTraded);
        final->getParent()->onRtnTradeRoute_rw(*final, *final, *trade);
    }
    static const char* codeText(const CodeKey& key) {
        static thread_local std::string text;
        text = std::string(key.asTradeCodeKey()->text());
        return text.c_str();
    }

    CodeKey one, fifth, none;
    std::vector<std::shared_ptr<OrderInfo>> records;
    std::deque<std::string> ids;
};

// ---- the rule ----

TEST_F(GridTest, RuleDescribesItselfAndAnswersTheStrategyColumns) {
    std::wstring text;
    rule(true, 1, 5, 3, 0, false)->getDescribe(text);
    EXPECT_EQ(text, L"G1 成交价 多参5 空参3 循环0 双向 部成");
    text.clear();
    rule(false, 0, 2, 4, 3, true)->getDescribe(text);
    EXPECT_EQ(text, L"G1 委托价 多参2 空参4 循环3 单向 全成");

    const auto r = rule(false, 1, 7, 9, 2, true);
    const struct {
        int field;
        const wchar_t* text;
    } columns[] = {{8111, L"全部成交"}, {8112, L"成交价"}, {8113, L"7"}, {8114, L"9"}, {8116, L"单向开仓"}};
    for (const auto& c : columns) {
        std::wstring cell;
        EXPECT_TRUE(r->getText(c.field, cell)) << c.field;
        EXPECT_EQ(cell, c.text) << c.field;
    }
    std::wstring cell;
    // The progress column is the grid's own, not the rule's.
    EXPECT_FALSE(r->getText(8115, cell));

    std::wstring reason;
    InsertOrderInfo closing;
    closing.offsetFlag = '1';
    EXPECT_FALSE(r->checkInfo(closing, reason));
    EXPECT_EQ(reason, L"不支持平仓");
}

// Stored rules read back through the rule factory, with each key missing or
// of the wrong kind falling to its default.
TEST_F(GridTest, StoredRuleReadsEachKeyOrItsDefault) {
    const struct {
        const char* json;
        bool partFills;
        uint8_t base;
        uint32_t longStep, shortStep, loops;
        bool twoWay;
    } cases[] = {
        {R"({"or0":"G","or1":7,"j":101,"sob0":false,"m":1,"sob1":5,"sob2":3,"c":2,"sob3":1})", false, 1, 5, 3, 2, true},
        {R"({"or0":"G","or1":7,"j":101})", true, 0, 0, 0, 0, false},
        {R"({"or0":"G","or1":7,"j":101,"sob0":0,"m":-1,"sob1":"5","sob2":1.5,"c":-1,"sob3":-2})", true, 0, 0, 0,
         kEndless, false},
        // Only the low 32 bits of a wider step count.
        {R"({"or0":"G","or1":7,"j":101,"sob1":4294967301,"m":7})", true, 7, 5, 0, 0, false},
    };
    for (const auto& c : cases) {
        JDoc doc(c.json, std::strlen(c.json));
        auto r = std::dynamic_pointer_cast<GridStrategyRule>(OrderRuleStrategyBase::createOrderRule(doc.root()));
        ASSERT_TRUE(r) << c.json;
        EXPECT_EQ(r->onPartFills, c.partFills) << c.json;
        EXPECT_EQ(r->basePriceType, c.base) << c.json;
        EXPECT_EQ(r->longStep, c.longStep) << c.json;
        EXPECT_EQ(r->shortStep, c.shortStep) << c.json;
        EXPECT_EQ(r->loops, c.loops) << c.json;
        EXPECT_EQ(r->twoWay, c.twoWay) << c.json;
        // What it writes reads back the same.
        const std::string again = ruletest::jsonOf([&](JObjMut& o) { r->save(o); });
        JDoc doc2(again.data(), again.size());
        auto back = std::dynamic_pointer_cast<GridStrategyRule>(OrderRuleStrategyBase::createOrderRule(doc2.root()));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->loops, r->loops);
        EXPECT_EQ(back->twoWay, r->twoWay);
        EXPECT_EQ(back->onPartFills, r->onPartFills);
    }
}

// ---- part mode ----

// One fill of the scenario and what the grid holds afterwards: the newest
// grid order's parameters and loop number, the progress column.
struct PartStep {
    size_t order;  // which grid order in the list fills
    int volume;
    double price;
    bool last;  // the grid order is all traded with it
    Params next;
    uint32_t loop;
    const wchar_t* progress;
};

struct PartCase {
    const char* name;
    std::shared_ptr<GridStrategyRule> rule;
    bool fifthTick;
    int volume;
    double price;
    std::vector<PartStep> steps;
    const wchar_t* end;  // progress once the last order filled; empty: still running
};

TEST_F(GridTest, PartModeFollowUpsTableOfCases) {
    const PartCase cases[] = {
        {"one way, loops 1, trade price",
         rule(true, 1, 5, 3, 1, true),
         false,
         2,
         3500,
         {{0, 2, 3498, true, {'1', '1', 3503, 2}, 0, L"0/1"}, {0, 2, 3503, true, {}, 0, nullptr}},
         L"1/1"},
        {"one way, loops 2, trade price",
         rule(true, 1, 5, 3, 2, true),
         false,
         2,
         3500,
         {{0, 2, 3498, true, {'1', '1', 3503, 2}, 1, L"0/2"},
          {0, 2, 3503, true, {'0', '0', 3500, 2}, 1, L"1/2"},
          {0, 2, 3500, true, {'1', '1', 3505, 2}, 0, L"1/2"},
          {0, 2, 3505, true, {}, 0, nullptr}},
         L"2/2"},
        {"two way from a buy, order price, tick 0.2",
         rule(true, 0, 2, 2, 1, false),
         true,
         1,
         100.0,
         {{0, 1, 100.0, true, {'1', '1', 100.4, 1}, 0, L"0/1"},
          {0, 1, 100.4, true, {'1', '0', 100.4, 1}, 0, L"1/1"},
          {0, 1, 100.4, true, {'0', '1', 100.0, 1}, 0, L"1/1"},
          {0, 1, 100.0, true, {}, 0, nullptr}},
         L"1/1"},
        {"fills of 2 and 3 give two follow-ups, each from its own trade",
         rule(true, 1, 5, 3, 1, true),
         false,
         5,
         3500,
         {{0, 2, 3498, false, {'1', '1', 3503, 2}, 0, L"0/1"}, {0, 3, 3497, true, {'1', '1', 3502, 3}, 0, L"0/1"}},
         nullptr},
        {"loops 0 runs without end",
         rule(true, 1, 5, 3, 0, true),
         false,
         2,
         3500,
         {{0, 2, 3498, true, {'1', '1', 3503, 2}, kEndless, L"0/连续"},
          {0, 2, 3503, true, {'0', '0', 3500, 2}, kEndless, L"0/连续"}},
         nullptr},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = gridRoot(c.rule, c.volume, c.price, c.fifthTick ? fifth : one);
        auto grid = std::dynamic_pointer_cast<GridStrategyOrder_Part>(gridOf(*r));
        ASSERT_TRUE(grid);
        EXPECT_EQ(r->getStrategyType(), 101);
        for (const PartStep& s : c.steps) {
            auto final = finalAt(*grid, s.order);
            fill(r, final, s.volume, s.price, s.last);
            const size_t count = grid->getOrderCount();
            if (!s.progress) continue;
            ASSERT_GE(count, 1u);
            EXPECT_EQ(paramsAt(*grid, count - 1), s.next);
            EXPECT_EQ(grid->getOrders().at(count - 1)->getInsertOrderInfo().priceType, PriceType::Limit);
            EXPECT_EQ(loopAt(*grid, count - 1), s.loop);
            EXPECT_EQ(progress(*r), s.progress);
            // Filed under the paused root, not sent.
            EXPECT_FALSE(grid->getOrders().at(count - 1)->hasSentOrder_s());
        }
        if (c.end) {
            EXPECT_EQ(grid->getOrderCount(), 0u);
            EXPECT_EQ(grid->getFlags() & 0xA1, 0xA0) << std::hex << grid->getFlags();
            EXPECT_EQ(progress(*r), c.end);
        } else {
            EXPECT_FALSE(grid->isEnd_s());
        }
    }
}

// A fill whose follow-up cannot be priced sets the error bit and makes
// none; the root runs on. A trade without its order record, or without a
// price yet, makes none either.
TEST_F(GridTest, PartModeFillsThatBringNoFollowUp) {
    const struct {
        const char* name;
        uint8_t base;
        char priceType;
        bool priced;
        bool recorded;
        const wchar_t* record;  // the user's error record; null: none
        bool errorBit;
    } cases[] = {
        {"market order priced by its order", 0, '1', true, true, L"获取触发价格失败：市价单", true},
        {"unknown base price type", 7, '2', true, true, L"未知的触发价格：7", true},
        {"order record missing", 1, '2', true, false, L"没有找到委托信息：", false},
        {"trade price not known yet", 1, '2', false, true, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = c.record ? errorRecordsWith(c.record) : 0;
        auto r = gridRoot(rule(true, c.base, 5, 3, 1, true), 2, 3500, one);
        auto grid = gridOf(*r);
        ASSERT_TRUE(grid);
        fill(r, finalAt(*grid, 0), 1, 3499, false, c.priceType, c.priced, c.recorded);
        EXPECT_EQ(grid->getOrderCount(), 1u);
        if (c.record) EXPECT_EQ(errorRecordsWith(c.record), before + 1);
        EXPECT_EQ((grid->getFlags() & SmartOrderBase::kError) != 0, c.errorBit);
        EXPECT_EQ(r->getRootAction(), RootSmartOrderBase::kPaused);
    }
}

// Under a stopped root no follow-up is made; nor after the grid stopped its
// root because a grid order was cancelled, even while the root action still
// says running and a fill of another grid order races the cancels.
TEST_F(GridTest, NoFollowUpUnderAStoppedRootOrAfterTheGridStoppedIt) {
    auto r = gridRoot(rule(true, 1, 5, 3, 2, true), 4, 3500, one);
    auto grid = gridOf(*r);
    fill(r, finalAt(*grid, 0), 2, 3498, false);
    ASSERT_EQ(grid->getOrderCount(), 2u);
    {
        std::unique_lock lock(r->rootLock());
        r->setRootAction_rw(RootSmartOrderBase::kRunning);
        // The user cancelled the follow-up at the broker: it ends cancelled.
        auto followUp = grid->getOrders().at(1);
        auto final = finalAt(*grid, 1);
        final->setFlags(SmartOrderBase::kFinished | SmartOrderBase::kCancelled);
        followUp->onSubOrderFinishedRoute_rw(*final, 0, {});
    }
    EXPECT_TRUE(grid->hasStoppedRoot());
    EXPECT_TRUE(grid->getFlags() & SmartOrderBase::kCancelled);
    EXPECT_EQ(r->getRootAction(), RootSmartOrderBase::kRunning);
    const size_t count = grid->getOrderCount();
    fill(r, finalAt(*grid, 0), 2, 3497, true);
    EXPECT_EQ(grid->getOrderCount(), count - 1);

    auto stopped = gridRoot(rule(true, 1, 5, 3, 2, true), 2, 3500, one);
    {
        std::unique_lock lock(stopped->rootLock());
        stopped->setRootAction_rw(RootSmartOrderBase::kStopped);
    }
    auto g2 = gridOf(*stopped);
    fill(stopped, finalAt(*g2, 0), 2, 3498, false);
    EXPECT_EQ(g2->getOrderCount(), 1u);
}

// A grid order of an instrument without a usable tick builds nothing: the
// rule walk gives the root no order.
TEST_F(GridTest, NoGridOnAnInstrumentWithoutTick) {
    InsertOrderInfoEx req = request(2, '0', '0');
    req.code = none;
    req.rules.addRule(rule(true, 1, 5, 3, 1, true));
    auto made = root<AccSmartOrder>(req);
    EXPECT_FALSE(made->getChild());
}

// ---- full mode ----

TEST_F(GridTest, FullModeLaysOneOrderPerBasePriceOnceTheLayerTraded) {
    const struct {
        const char* name;
        uint8_t base;
        std::vector<std::pair<int, double>> trades;
        std::vector<Params> layer;
    } cases[] = {
        {"trade price: two levels, ascending", 1, {{2, 3500}, {3, 3499}}, {{'1', '1', 3504, 3}, {'1', '1', 3505, 2}}},
        {"order price: one level", 0, {{2, 3500}, {3, 3499}}, {{'1', '1', 3505, 5}}},
        {"four of five lots lay nothing", 1, {{4, 3500}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = gridRoot(rule(false, c.base, 5, 3, 1, true), 5, 3500, one);
        auto grid = std::dynamic_pointer_cast<GridStrategyOrder_All>(gridOf(*r));
        ASSERT_TRUE(grid);
        auto first = finalAt(*grid, 0);
        for (size_t i = 0; i < c.trades.size(); ++i)
            fill(r, first, c.trades[i].first, c.trades[i].second, i + 1 == c.trades.size() && c.layer.size());
        if (c.layer.empty()) {
            EXPECT_EQ(grid->getOrderCount(), 1u);
            EXPECT_EQ(grid->getLayerTraded(), 4u);
            continue;
        }
        ASSERT_EQ(grid->getOrderCount(), c.layer.size());
        for (size_t i = 0; i < c.layer.size(); ++i) {
            EXPECT_EQ(paramsAt(*grid, i), c.layer[i]) << i;
            EXPECT_FALSE(grid->getOrders().at(i)->hasSentOrder_s()) << "paused: laid, not sent";
        }
        EXPECT_EQ(grid->getLayerTraded(), 0u);
        EXPECT_TRUE(grid->getLevels().empty());
        EXPECT_EQ(progress(*r), L"0/1");
        // The closing layer ends the only loop: nothing follows, the grid finishes.
        for (size_t i = 0; i < c.layer.size(); ++i)
            fill(r, finalAt(*grid, i), c.layer[i].volume, c.layer[i].price, true);
        EXPECT_EQ(grid->getOrderCount(), c.layer.size());
        EXPECT_EQ(progress(*r), L"1/1");
        EXPECT_EQ(grid->getFlags() & 0xA1, 0xA0) << std::hex << grid->getFlags();
    }
}

// Two-way: the closing sell layer lays a sell open at its own level prices,
// and only the closing buy layer counts a loop.
TEST_F(GridTest, FullModeTwoWayOpensTheOtherSideWhereItClosed) {
    auto r = gridRoot(rule(false, 1, 5, 3, 2, false), 2, 3500, one);
    auto grid = std::dynamic_pointer_cast<GridStrategyOrder_All>(gridOf(*r));
    ASSERT_TRUE(grid);
    fill(r, finalAt(*grid, 0), 2, 3500, true);
    ASSERT_EQ(grid->getOrderCount(), 1u);
    EXPECT_EQ(paramsAt(*grid, 0), (Params{'1', '1', 3505, 2}));
    fill(r, finalAt(*grid, 0), 2, 3506, true);
    ASSERT_EQ(grid->getOrderCount(), 1u);
    EXPECT_EQ(paramsAt(*grid, 0), (Params{'1', '0', 3506, 2}));
    EXPECT_EQ(grid->getRemainingLoops(), 2u);
    fill(r, finalAt(*grid, 0), 2, 3506, true);
    EXPECT_EQ(paramsAt(*grid, 0), (Params{'0', '1', 3503, 2}));
    fill(r, finalAt(*grid, 0), 2, 3503, true);
    EXPECT_EQ(grid->getRemainingLoops(), 1u);
    EXPECT_EQ(paramsAt(*grid, 0), (Params{'0', '0', 3503, 2}));
    EXPECT_EQ(progress(*r), L"1/2");
}

// A trade without a price counts neither in the layer's volume nor in a
// level: the layer completes on priced trades only.
TEST_F(GridTest, FullModeTradeWithoutPriceCountsNowhere) {
    auto r = gridRoot(rule(false, 1, 5, 3, 1, true), 5, 3500, one);
    auto grid = std::dynamic_pointer_cast<GridStrategyOrder_All>(gridOf(*r));
    auto first = finalAt(*grid, 0);
    fill(r, first, 2, 3500, false, '2', false);
    EXPECT_EQ(grid->getLayerTraded(), 0u);
    EXPECT_TRUE(grid->getLevels().empty());
    fill(r, first, 5, 3499, true);
    ASSERT_EQ(grid->getOrderCount(), 1u);
    EXPECT_EQ(paramsAt(*grid, 0), (Params{'1', '1', 3504, 5}));
}

// A market-priced order under base price type 0 ends the grid at once in
// error: the root finishes with it.
TEST_F(GridTest, FullModeMarketOrderEndsTheGridInError) {
    auto r = gridRoot(rule(false, 0, 5, 3, 1, true), 5, 3500, one);
    auto grid = gridOf(*r);
    fill(r, finalAt(*grid, 0), 5, 3500, false, '1');
    EXPECT_EQ(grid->getFlags() & 0x81, 0x81);
    EXPECT_EQ(r->getRootAction(), RootSmartOrderBase::kCompleted);
}

// ---- stored form ----

// The tree written between a fill and its follow-up's report comes back
// with its loop numbers, levels and cancelled ids.
TEST_F(GridTest, GridsReloadFromTheirStoredForm) {
    auto part = gridRoot(rule(true, 1, 5, 3, 2, true), 4, 3500, one);
    auto partGrid = gridOf(*part);
    fill(part, finalAt(*partGrid, 0), 2, 3498, false);
    const std::string partJson = saved(part);
    auto partBack = reload(partJson);
    ASSERT_TRUE(partBack);
    auto g = std::dynamic_pointer_cast<GridStrategyOrder_Part>(partBack->getChild());
    ASSERT_TRUE(g);
    EXPECT_EQ(partBack->getRootAction(), RootSmartOrderBase::kPaused);
    ASSERT_EQ(g->getOrderCount(), 2u);
    EXPECT_EQ(loopAt(*g, 0), 2u);
    EXPECT_EQ(loopAt(*g, 1), 1u);
    EXPECT_EQ(paramsAt(*g, 1), (Params{'1', '1', 3503, 2}));
    EXPECT_EQ(g->getRemainingLoops(), 2u);
    EXPECT_DOUBLE_EQ(g->getPriceTick(), 1);
    EXPECT_EQ(saved(partBack), partJson);

    auto all = gridRoot(rule(false, 1, 5, 3, 1, true), 5, 3500, one);
    auto allGrid = gridOf(*all);
    fill(all, finalAt(*allGrid, 0), 2, 3500, false);
    fill(all, finalAt(*allGrid, 0), 1, 3499, false);
    const std::string allJson = saved(all);
    auto allBack = reload(allJson);
    ASSERT_TRUE(allBack);
    auto a = std::dynamic_pointer_cast<GridStrategyOrder_All>(allBack->getChild());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getLayerTraded(), 3u);
    ASSERT_EQ(a->getLevels().size(), 2u);
    EXPECT_EQ(a->getLevels()[0].price, 3499);
    EXPECT_EQ(a->getLevels()[1].volume, 2u);
    EXPECT_EQ(saved(allBack), allJson);
}

// Stored data a grid never writes: repeated level prices keep the first,
// "gsp0" missing reads as no loops left to count, a grid without its rule
// in the root's package is refused.
TEST_F(GridTest, StoredGridsWithBadKeys) {
    auto r = gridRoot(rule(false, 1, 5, 3, 1, true), 5, 3500, one);
    std::string json = saved(r);
    const std::string levels = R"("goa0":[])";
    const size_t at = json.find(levels);
    ASSERT_NE(at, std::string::npos) << json;
    json.replace(at, levels.size(), R"("goa0":[{"v":2,"p":3500.0},{"v":9,"p":3500.0},{"v":1,"p":3499.0}])");
    auto back = reload(json);
    ASSERT_TRUE(back);
    auto a = std::dynamic_pointer_cast<GridStrategyOrder_All>(back->getChild());
    ASSERT_TRUE(a);
    ASSERT_EQ(a->getLevels().size(), 2u);
    EXPECT_EQ(a->getLevels()[1].volume, 2u);

    auto p = gridRoot(rule(true, 1, 5, 3, 1, true), 2, 3500, one);
    std::string partJson = saved(p);
    const size_t gsp = partJson.find(R"(,"gsp0":[1])");
    ASSERT_NE(gsp, std::string::npos) << partJson;
    partJson.erase(gsp, std::strlen(R"(,"gsp0":[1])"));
    auto pBack = reload(partJson);
    ASSERT_TRUE(pBack);
    auto pg = std::dynamic_pointer_cast<GridStrategyOrder_Part>(pBack->getChild());
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->getRemainingLoops(), kEndless);

    std::string noRule = saved(p);
    const size_t j = noRule.find(R"("j":101)");
    ASSERT_NE(j, std::string::npos);
    noRule.replace(j, 7, R"("j":1)");
    auto without = reload(noRule);
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->getChild());
}

}  // namespace
}  // namespace orders
