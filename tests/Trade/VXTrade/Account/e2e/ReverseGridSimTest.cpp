// Reverse orders and grid strategies against the simulated broker: the
// close and open legs of a reverse in both orders, the second leg priced
// from the quote of its turn and never sent after a stop; a grid on part
// fills through its loop, under a paused root, after a user's cancel, and
// reloaded between a fill and its follow-up's report; a grid on full fills
// laying its closing layer.

#include <memory>
#include <string>
#include <vector>

#include "Account/e2e/OrdersSimFixture.h"
#include "Account/e2e/SimHoldings.h"
#include "Strategy/RuleTestSupport.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "Trade/VXTrade/OrderType.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/Strategy/GridStrategyOrder.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleReverse.h"
#include "Trade/VXTrade/Order/PursueFinalOrder.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "VXQuotation/QuoteData.h"
#include "VXUtility/Json/Json.h"

namespace vxtest {
namespace {

struct Sent {
    char direction;
    char offset;
    int volume;
    double price;
    bool operator==(const Sent& o) const {
        return direction == o.direction && offset == o.offset && volume == o.volume && price == o.price;
    }
};
std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << s.direction << "/" << s.offset << " " << s.volume << "@" << s.price;
}

class ReverseGridSimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        TradeQuotes::setLookup([this](const CodeKey&) {
            std::lock_guard lock(m_quoteLock);
            return m_quote;
        });
        setBid(3470);
    }
    void TearDown() override {
        TradeQuotes::setLookup(nullptr);
        OrdersSimTest::TearDown();
    }
    // The quote a counter-priced sell takes its price from.
    void setBid(double bid) {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key("rb2410");
        q->volume = 1;
        q->lastPrice = 3480;
        q->askBid[0] = {5, 5, bid, 3520};
        std::lock_guard lock(m_quoteLock);
        m_quote = q;
    }
    // u1 logged in, holding 2 lots of rb2410 long from yesterday and 1 bought today.
    std::shared_ptr<Account> longThree() {
        auto u1 = *front.broker().account("9999", "u1");
        hold(u1, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 2, 3500, "      11"});
        front.broker().addAccount(u1);
        front.broker().setBook("rb2410", {{3495, 20}}, {{3500, 1}}, 3800, 3200);
        auto a = ready(2, "u1");
        EXPECT_TRUE(eventually([&] { return a->positionSuit().isGenerated(); }));
        EXPECT_TRUE(start(a, '0', 1, 3500));
        EXPECT_TRUE(eventually([&] {
            const LocalPosInfoPtr p = a->getPosInfo(PosKey(key("rb2410"), DirectionType::Buy, HedgeType::Speculation));
            return p && p->getTdAvailable() == 1 && p->getYdAvailable() == 2;
        }));
        return a;
    }
    // u1's orders at the broker from the `from`-th on.
    std::vector<Sent> sent(size_t from = 0, const char* code = nullptr) {
        std::vector<Sent> out;
        size_t seen = 0;
        for (const auto& o : front.broker().orders()) {
            if (std::string(o.InvestorID) != "u1") continue;
            if (code && std::string(o.InstrumentID) != code) continue;
            if (seen++ < from) continue;
            out.push_back({o.Direction, o.CombOffsetFlag[0], o.VolumeTotalOriginal, o.LimitPrice});
        }
        return out;
    }
    InsertOrderInfoEx reverseRequest(const std::shared_ptr<Account>& a, uint8_t type) {
        InsertOrderInfoEx r(key("rb2410"), SelAccGroup(a));
        r.direction = '1';
        r.offsetFlag = '0';
        r.volume = 3;
        // Resolved at entry; the second leg takes the quote of its own turn.
        r.priceType = PriceType::Counter;
        r.price = 3490;
        r.rules.addRule(std::make_shared<OrderRuleReverse>(type));
        return r;
    }
    static std::wstring progress(const AccSmartOrder& r) {
        std::shared_lock lock(r.rootLock());
        ItemTextColor cell;
        const wchar_t* text = r.getText(8115, cell);
        return text ? text : L"";
    }

    std::mutex m_quoteLock;
    QuoteDataPtr m_quote;
};

// Close first on long 3 (today 1, yesterday 2): the close leg goes as
// close-today 1 and close-yesterday 2 at the entry price; only once both
// traded the open of 3 follows, at the bid of that moment.
TEST_F(ReverseGridSimTest, ReverseClosesFirstThenOpensAtAFreshPrice) {
    auto a = longThree();
    const size_t before = sent().size();
    InsertOrderInfoEx r = reverseRequest(a, OrderRuleReverse::kCloseFirst);
    auto root = startKept(r);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return sent(before).size() >= 3; }));
    EXPECT_EQ(sent(before), (std::vector<Sent>{{'1', '3', 1, 3490}, {'1', '4', 2, 3490}, {'1', '0', 3, 3470}}));
    ASSERT_TRUE(eventually([&] { return root->isEnd_s(); }));
    EXPECT_EQ(root->getFlags() & 0xA1, 0xA0);
}

// Open first: the open leg goes first; with a split rule of 2 lots each leg
// is cut, the close leg along its dated lots.
TEST_F(ReverseGridSimTest, ReverseOpensFirstAndEachLegIsSplit) {
    auto a = longThree();
    const size_t before = sent().size();
    InsertOrderInfoEx r = reverseRequest(a, OrderRuleReverse::kOpenFirst);
    auto split = std::make_shared<OrderRuleSplit>(L"S2", OrderRuleSplit::kFixed, 2);
    split->interval = 0;
    r.rules.addRule(split);
    auto root = startKept(r);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return root->isEnd_s(); }));
    EXPECT_EQ(sent(before),
              (std::vector<Sent>{{'1', '0', 2, 3490}, {'1', '0', 1, 3490}, {'1', '3', 1, 3470}, {'1', '4', 2, 3470}}));
}

// The bottom order of every node below `node` that has no children, by type code.
void bottomTypes(const SmartOrderBase& node, std::vector<uint16_t>& out) {
    if (node.isFinalOrder()) {
        out.push_back(node.getType());
    } else if (const auto* one = dynamic_cast<const OneChildSmartOrderBaseT<SmartOrderExBase>*>(&node)) {
        if (one->getChild()) bottomTypes(*one->getChild(), out);
    } else if (const auto* many = dynamic_cast<const SmartOrdersBase*>(&node)) {
        for (const SmartOrderRef& child : many->getOrders().orders())
            if (child) bottomTypes(*child, out);
    }
}

// With a pursue rule every leg chases: the close leg's two dated parts and
// the open leg each end in a chasing final order.
TEST_F(ReverseGridSimTest, ReverseWithAPursueRuleChasesEachLeg) {
    auto a = longThree();
    front.broker().setBook("rb2410", {{3480, 20}}, {{3500, 1}}, 3800, 3200);
    InsertOrderInfoEx r = reverseRequest(a, OrderRuleReverse::kCloseFirst);
    r.rules.addRule(std::make_shared<OrderRulePursue>(L"追", 1, 3, 500, PriceType::Counter, 0));
    auto root = startKept(r);
    ASSERT_TRUE(root);
    root->stop();
    std::shared_lock lock(root->rootLock());
    auto container = std::dynamic_pointer_cast<ReverseOrderBase>(root->getChild());
    ASSERT_TRUE(container);
    ASSERT_EQ(container->getOrderCount(), 2u);
    std::vector<uint16_t> closeLeg, openLeg;
    bottomTypes(*container->getOrders().at(0), closeLeg);
    bottomTypes(*container->getOrders().at(1), openLeg);
    EXPECT_EQ(closeLeg, (std::vector<uint16_t>{PursueFinalOrder::kType, PursueFinalOrder::kType}));
    EXPECT_EQ(openLeg, (std::vector<uint16_t>{PursueFinalOrder::kType}));
}

// A second leg whose price cannot be had (the quote's bid side is empty,
// as at a limit-locked market) is not sent: the reverse ends in error and
// the user is told, instead of running on with nothing to send.
TEST_F(ReverseGridSimTest, ReverseWhoseSecondLegCannotBePricedEndsInError) {
    auto a = longThree();
    setBid(INVALID_VALUE);
    const size_t before = sent().size();
    InsertOrderInfoEx r = reverseRequest(a, OrderRuleReverse::kCloseFirst);
    auto root = startKept(r);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return root->isEnd_s(); }));
    EXPECT_TRUE(root->getFlags() & SmartOrderBase::kError);
    EXPECT_EQ(sent(before).size(), 2u);
    EXPECT_EQ(root->getRootAction(), RootSmartOrderBase::kCompleted);
}

// The closes rest; the user stops the root; the closes' late fills bring
// no open leg.
TEST_F(ReverseGridSimTest, NoOpenLegAfterAStop) {
    auto a = longThree();
    front.broker().setBook("rb2410", {{3480, 20}}, {{3500, 1}}, 3800, 3200);
    const size_t before = sent().size();
    InsertOrderInfoEx r = reverseRequest(a, OrderRuleReverse::kCloseFirst);
    auto root = startKept(r);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return sent(before).size() == 2; }));
    ASSERT_TRUE(front.quiesce());
    front.broker().refuseCancels(26, "CTP:已全部成交", 2);
    root->stop();
    front.broker().setBook("rb2410", {{3495, 20}}, {{3500, 1}}, 3800, 3200);
    front.pushInstrumentStatus("SHFE", "rb2410", THOST_FTDC_IS_Continous);
    ASSERT_TRUE(eventually([&] {
        const auto pos = a->getPosInfo(PosKey(key("rb2410"), DirectionType::Buy, HedgeType::Speculation));
        return !pos || pos->getTdAvailable() == 0;  // a position closed whole is gone from the books
    }));
    EXPECT_TRUE(front.quiesce());
    EXPECT_EQ(sent(before).size(), 2u);
}

class GridSimTest : public ReverseGridSimTest {
protected:
    std::shared_ptr<AccSmartOrder> startGrid(const std::shared_ptr<Account>& a,
                                             const std::shared_ptr<GridStrategyRule>& rule, int volume, double price) {
        InsertOrderInfoEx r(key("m2501"), SelAccGroup(a));
        r.direction = '0';
        r.offsetFlag = '0';
        r.volume = volume;
        r.price = price;
        r.priceType = PriceType::Limit;
        r.rules.addRule(rule);
        return startKept(r);
    }
    static std::shared_ptr<GridStrategyOrderBase> gridOf(const AccSmartOrder& r) {
        std::shared_lock lock(r.rootLock());
        return std::dynamic_pointer_cast<GridStrategyOrderBase>(r.getChild());
    }
    // Whether the grid holds `count` closing grid orders and the account
    // learnt that each rests in the book. Liquidity comes only then: the
    // broker's trades must not overtake the reports of the insert.
    static bool closesPlaced(const AccSmartOrder& r, size_t count) {
        auto grid = gridOf(r);
        std::shared_lock lock(r.rootLock());
        const SmartOrderBasesReader children = grid ? grid->getOrders() : SmartOrderBasesReader();
        if (children.size() != count) return false;
        for (const SmartOrderRef& child : children.orders())
            if (!child || child->getInsertOrderInfo().offsetFlag != '1' || !(child->getFlags() & SmartOrderBase::kPlaced))
                return false;
        return true;
    }
    // Liquidity for m2501, then resting orders take what crosses them.
    void book(std::vector<simctp::SimLevel> bids, std::vector<simctp::SimLevel> asks) {
        front.broker().setBook("m2501", std::move(bids), std::move(asks), 3800, 3200);
        front.pushInstrumentStatus("DCE", "m2501", THOST_FTDC_IS_Continous);
    }
};

// One way, loops 1, trade price: the buy of 2 fills at 3498, the sell close
// of 2 goes at 3503, fills, and the grid ends all traded at "1/1".
TEST_F(GridSimTest, PartGridRunsItsLoopAgainstTheBroker) {
    auto a = ready(2, "u1");
    book({}, {{3498, 2}});
    auto root = startGrid(a, std::make_shared<GridStrategyRule>(L"G", true, 1, 5, 3, 1, true), 2, 3500);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return closesPlaced(*root, 1); }));
    EXPECT_EQ(progress(*root), L"0/1");
    EXPECT_EQ(a->getStrategyOrders(101), std::vector<int32_t>{root->getID()});
    book({{3503, 2}}, {});
    ASSERT_TRUE(eventually([&] { return root->isEnd_s(); }));
    EXPECT_EQ(sent(0, "m2501"), (std::vector<Sent>{{'0', '0', 2, 3500}, {'1', '1', 2, 3503}}));
    EXPECT_EQ(root->getFlags() & 0xA1, 0xA0);
    EXPECT_EQ(progress(*root), L"1/1");
}

// A fill under a paused root files its follow-up without sending it; the
// resume sends it, once.
TEST_F(GridSimTest, FillUnderAPausedRootIsSentOnResume) {
    auto a = ready(2, "u1");
    book({}, {});
    auto root = startGrid(a, std::make_shared<GridStrategyRule>(L"G", true, 1, 5, 3, 1, true), 2, 3500);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return root->getFlags() & SmartOrderBase::kPlaced; }));
    root->pause();
    book({}, {{3497, 2}});
    auto grid = gridOf(*root);
    ASSERT_TRUE(eventually([&] { return grid->getOrderCount() == 1 && grid->getFlags() & SmartOrderBase::kTraded; }));
    EXPECT_TRUE(front.quiesce());
    EXPECT_EQ(sent(0, "m2501").size(), 1u);
    ASSERT_TRUE(root->resume(3306));
    ASSERT_TRUE(eventually([&] { return sent(0, "m2501").size() == 2; }));
    EXPECT_EQ(sent(0, "m2501")[1], (Sent{'1', '1', 2, 3502}));
    EXPECT_TRUE(front.quiesce());
    EXPECT_EQ(sent(0, "m2501").size(), 2u);
}

// The user cancels the resting follow-up: the grid stops its root, ends
// with error, cancelled and finished, and the status reads "错误".
TEST_F(GridSimTest, UserCancelOfAGridOrderStopsTheRoot) {
    auto a = ready(2, "u1");
    book({}, {{3498, 2}});
    auto root = startGrid(a, std::make_shared<GridStrategyRule>(L"G", true, 1, 5, 3, 2, true), 2, 3500);
    ASSERT_TRUE(root);
    auto grid = gridOf(*root);
    ASSERT_TRUE(eventually([&] { return sent(0, "m2501").size() == 2; }));
    std::shared_ptr<FinalOrderBase> followUp;
    ASSERT_TRUE(eventually([&] {
        std::shared_lock lock(root->rootLock());
        auto order = std::dynamic_pointer_cast<SubGridStrategyOrderBase>(grid->getOrders().at(0));
        followUp = order ? std::dynamic_pointer_cast<FinalOrderBase>(order->getChild()) : nullptr;
        return followUp && followUp->getOrderKey() != 0 && grid->getOrderCount() == 1;
    }));
    EXPECT_TRUE(a->cancelOrderByOrderKey(followUp->getOrderKey(), 104).empty());
    ASSERT_TRUE(eventually([&] { return root->isEnd_s(); }));
    EXPECT_EQ(grid->getFlags() & 0x89, 0x89);
    EXPECT_TRUE(grid->hasStoppedRoot());
    EXPECT_STREQ(toText(static_cast<uint8_t>(root->getFlags()), root->getRootAction()), L"错误");
    ASSERT_EQ(grid->getCancelledIds(), std::vector<int32_t>{followUp->getOrderKey()});

    // Reloaded, the grid keeps the cancelled id, and with it its decision:
    // no follow-up comes after it stopped its root.
    std::string json;
    {
        std::shared_lock lock(root->rootLock());
        json = ruletest::jsonOf([&](JObjMut& o) { root->save(o); });
    }
    JDoc doc(json.data(), json.size());
    const std::shared_ptr<RootSmartOrderBase> part = loadOrder(doc.root());
    ASSERT_TRUE(part);
    auto back = std::static_pointer_cast<AccSmartOrder>(part->getOrder()->shared_from_this());
    roots.push_back(back);
    auto reloaded = gridOf(*back);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->getCancelledIds(), grid->getCancelledIds());
    EXPECT_TRUE(reloaded->hasStoppedRoot());
}

// Part mode against the broker, one case a row: each step gives the
// liquidity that fills the newest grid order, then the orders the broker
// holds of the grid so far and its progress. Liquidity comes only once the
// account knows the newest order rests, so that trades never overtake it.
TEST_F(GridSimTest, PartModeCasesAgainstTheBroker) {
    struct Step {
        std::vector<simctp::SimLevel> bids, asks;
        std::vector<Sent> sent;  // the grid's orders at the broker after the step
        const wchar_t* progress;
    };
    struct Case {
        const char* name;
        std::shared_ptr<GridStrategyRule> rule;
        int volume;
        std::vector<Step> steps;
        bool ends;  // all traded and finished after the last step; else stopped by the test
        simctp::SimReportScript script = {};
    };
    const auto G = [](uint8_t base, uint32_t longStep, uint32_t shortStep, uint32_t loops, bool oneWay) {
        return std::make_shared<GridStrategyRule>(L"G", true, base, longStep, shortStep, loops, oneWay);
    };
    const Case cases[] = {
        {"one way, loops 1, trade price",
         G(1, 5, 3, 1, true),
         2,
         {{{}, {{3498, 2}}, {{'0', '0', 2, 3500}, {'1', '1', 2, 3503}}, L"0/1"},
          {{{3503, 2}}, {}, {{'0', '0', 2, 3500}, {'1', '1', 2, 3503}}, L"1/1"}},
         true},
        {"one way, loops 2, trade price",
         G(1, 5, 3, 2, true),
         2,
         {{{}, {{3498, 2}}, {{'0', '0', 2, 3500}, {'1', '1', 2, 3503}}, L"0/2"},
          {{{3503, 2}}, {}, {{'0', '0', 2, 3500}, {'1', '1', 2, 3503}, {'0', '0', 2, 3500}}, L"1/2"},
          {{},
           {{3500, 2}},
           {{'0', '0', 2, 3500}, {'1', '1', 2, 3503}, {'0', '0', 2, 3500}, {'1', '1', 2, 3505}},
           L"1/2"},
          {{{3505, 2}},
           {},
           {{'0', '0', 2, 3500}, {'1', '1', 2, 3503}, {'0', '0', 2, 3500}, {'1', '1', 2, 3505}},
           L"2/2"}},
         true},
        {"two way from a buy, order price, a short step of its own",
         G(0, 2, 3, 1, false),
         1,
         {{{}, {{3500, 1}}, {{'0', '0', 1, 3500}, {'1', '1', 1, 3502}}, L"0/1"},
          {{{3502, 1}}, {}, {{'0', '0', 1, 3500}, {'1', '1', 1, 3502}, {'1', '0', 1, 3502}}, L"1/1"},
          {{{3502, 1}},
           {},
           {{'0', '0', 1, 3500}, {'1', '1', 1, 3502}, {'1', '0', 1, 3502}, {'0', '1', 1, 3499}},
           L"1/1"},
          {{},
           {{3499, 1}},
           {{'0', '0', 1, 3500}, {'1', '1', 1, 3502}, {'1', '0', 1, 3502}, {'0', '1', 1, 3499}},
           L"1/1"}},
         true},
        {"fills of 2 and 3 give two follow-ups, each from its own trade",
         G(1, 5, 3, 1, true),
         5,
         {{{}, {{3498, 2}}, {{'0', '0', 5, 3500}, {'1', '1', 2, 3503}}, L"0/1"},
          {{}, {{3497, 3}}, {{'0', '0', 5, 3500}, {'1', '1', 2, 3503}, {'1', '1', 3, 3502}}, L"0/1"}},
         false},
        {"every trade delivered twice: one follow-up a trade",
         G(1, 5, 3, 1, true),
         2,
         {{{}, {{3498, 2}}, {{'0', '0', 2, 3500}, {'1', '1', 2, 3503}}, L"0/1"},
          {{{3503, 2}}, {}, {{'0', '0', 2, 3500}, {'1', '1', 2, 3503}}, L"1/1"}},
         true,
         {.tradeTwice = true}},
        {"loops 0 runs without end",
         G(1, 5, 3, 0, true),
         2,
         {{{}, {{3498, 2}}, {{'0', '0', 2, 3500}, {'1', '1', 2, 3503}}, L"0/连续"},
          {{{3503, 2}}, {}, {{'0', '0', 2, 3500}, {'1', '1', 2, 3503}, {'0', '0', 2, 3500}}, L"0/连续"}},
         false},
    };
    auto a = ready(2, "u1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        front.broker().setReportScript(c.script);
        book({}, {});
        const size_t from = sent(0, "m2501").size();
        auto root = startGrid(a, c.rule, c.volume, 3500);
        ASSERT_TRUE(root);
        auto grid = gridOf(*root);
        ASSERT_TRUE(grid);
        // The newest grid order rests and the account knows it.
        const auto newestPlaced = [&] {
            std::shared_lock lock(root->rootLock());
            const SmartOrderBasesReader children = grid->getOrders();
            return children.size() > 0 && children.orders().back() &&
                   (children.orders().back()->getFlags() & SmartOrderBase::kPlaced);
        };
        ASSERT_TRUE(eventually(newestPlaced));
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE(i);
            book(s.bids, s.asks);
            const bool last = i + 1 == c.steps.size();
            ASSERT_TRUE(eventually([&] {
                return sent(from, "m2501").size() == s.sent.size() &&
                       (last && c.ends ? root->isEnd_s() : newestPlaced());
            })) << sent(from, "m2501").size();
            EXPECT_EQ(sent(from, "m2501"), s.sent);
            EXPECT_EQ(progress(*root), s.progress);
        }
        if (c.ends) {
            EXPECT_EQ(grid->getOrderCount(), 0u);
            EXPECT_EQ(root->getFlags() & 0xA1, 0xA0) << std::hex << root->getFlags();
        } else {
            // What still rests must not meet the next case's liquidity.
            root->stop();
            ASSERT_TRUE(eventually([&] {
                for (const auto& o : front.broker().orders())
                    if (o.OrderStatus == THOST_FTDC_OST_NoTradeQueueing ||
                        o.OrderStatus == THOST_FTDC_OST_PartTradedQueueing)
                        return false;
                return true;
            }));
        }
        EXPECT_TRUE(front.quiesce());
        EXPECT_EQ(sent(from, "m2501"), c.steps.back().sent) << "nothing more after the last step";
    }
    front.broker().setReportScript({});
}

// A kill in the exact gap between a fill and its follow-up: the store holds
// the tree as it was before the trade, and the trade reaches the account
// while no tree lives (the start-up queries of the next process). The
// reloaded grid makes the follow-up from that trade on resume, once.
TEST_F(GridSimTest, AKillBetweenAFillAndItsFollowUpMakesTheFollowUpOnceAfterTheReload) {
    auto a = ready(2, "u1");
    book({}, {});
    auto root = startGrid(a, std::make_shared<GridStrategyRule>(L"G", true, 1, 5, 3, 2, true), 2, 3500);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return (root->getFlags() & SmartOrderBase::kPlaced) != 0; }));
    std::string json;
    {
        std::shared_lock lock(root->rootLock());
        json = ruletest::jsonOf([&](JObjMut& o) { root->save(o); });
    }
    // The process dies with the buy resting: its tree goes, the account's books stay.
    {
        std::unique_lock lock(root->rootLock());
        root->release();
    }
    a->clearOrders();
    book({}, {{3498, 2}});
    const PosKey held(key("m2501"), DirectionType::Buy, HedgeType::Speculation);
    ASSERT_TRUE(eventually([&] {
        const LocalPosInfoPtr p = a->getPosInfo(held);
        return p && p->getAvailable() == 2;
    }));
    EXPECT_EQ(sent(0, "m2501").size(), 1u) << "no tree, no follow-up";

    JDoc doc(json.data(), json.size());
    const std::shared_ptr<RootSmartOrderBase> part = loadOrder(doc.root());
    ASSERT_TRUE(part);
    auto back = std::static_pointer_cast<AccSmartOrder>(part->getOrder()->shared_from_this());
    roots.push_back(back);
    a->addOrder(part);
    a->catchUpRestored();
    EXPECT_EQ(back->getRootAction(), RootSmartOrderBase::kPaused);
    EXPECT_TRUE(front.quiesce());
    EXPECT_EQ(sent(0, "m2501").size(), 1u) << "paused: nothing sent before the resume";
    ASSERT_TRUE(back->resume(3306));
    ASSERT_TRUE(eventually([&] { return sent(0, "m2501").size() == 2; }));
    EXPECT_TRUE(front.quiesce());
    EXPECT_EQ(sent(0, "m2501"), (std::vector<Sent>{{'0', '0', 2, 3500}, {'1', '1', 2, 3503}}));
}

// Kill between a fill and its follow-up's report: the stored tree reloads
// paused with the follow-up filed and sent; the resume neither sends it
// again nor makes a second one.
TEST_F(GridSimTest, ReloadBetweenAFillAndItsFollowUpsReport) {
    auto a = ready(2, "u1");
    book({}, {{3498, 2}});
    auto root = startGrid(a, std::make_shared<GridStrategyRule>(L"G", true, 1, 5, 3, 2, true), 2, 3500);
    ASSERT_TRUE(root);
    auto grid = gridOf(*root);
    ASSERT_TRUE(eventually([&] { return sent(0, "m2501").size() == 2; }));
    std::string json;
    {
        std::shared_lock lock(root->rootLock());
        json = ruletest::jsonOf([&](JObjMut& o) { root->save(o); });
    }
    JDoc doc(json.data(), json.size());
    const std::shared_ptr<RootSmartOrderBase> part = loadOrder(doc.root());
    ASSERT_TRUE(part);
    auto back = std::static_pointer_cast<AccSmartOrder>(part->getOrder()->shared_from_this());
    roots.push_back(back);
    EXPECT_EQ(back->getRootAction(), RootSmartOrderBase::kPaused);
    auto reloaded = std::dynamic_pointer_cast<GridStrategyOrder_Part>(gridOf(*back));
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->getRemainingLoops(), 2u);
    EXPECT_DOUBLE_EQ(reloaded->getPriceTick(), 1);
    const size_t count = reloaded->getOrderCount();
    EXPECT_GE(count, 1u);
    {
        std::shared_lock lock(back->rootLock());
        auto order = std::dynamic_pointer_cast<SubGridStrategyOrder_Part>(reloaded->getOrders().at(count - 1));
        ASSERT_TRUE(order);
        EXPECT_EQ(order->getLoop(), 1u);
        EXPECT_TRUE(order->hasSentOrder_s());
    }
    // The first tree stands for the process that died: let it go quietly.
    {
        std::unique_lock lock(root->rootLock());
        root->release();
    }
    ASSERT_TRUE(back->resume(3306));
    EXPECT_TRUE(front.quiesce());
    EXPECT_EQ(sent(0, "m2501").size(), 2u);
}

// Full fills: 2 at 3500 and 3 at 3499 complete the layer; the closing
// layer is 3 at 3504 and 2 at 3505; their fills end the only loop.
TEST_F(GridSimTest, FullGridLaysItsClosingLayer) {
    auto a = ready(2, "u1");
    book({}, {{3499, 3}, {3500, 2}});
    auto root = startGrid(a, std::make_shared<GridStrategyRule>(L"G", false, 1, 5, 3, 1, true), 5, 3500);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return closesPlaced(*root, 2); }));
    EXPECT_EQ(sent(0, "m2501"),
              (std::vector<Sent>{{'0', '0', 5, 3500}, {'1', '1', 3, 3504}, {'1', '1', 2, 3505}}));
    book({{3505, 5}}, {});
    ASSERT_TRUE(eventually([&] { return root->isEnd_s(); }));
    EXPECT_EQ(progress(*root), L"1/1");
    EXPECT_EQ(root->getFlags() & 0x81, 0x80);
}

}  // namespace
}  // namespace vxtest
