// Account roots built from the rules they carry, against the simulated
// broker: the chain the rules build and what a failing rule leaves behind;
// the stop watcher that opening fills of an order with stop parameters
// feed; and a strategy's rule filing its root among the strategy orders.

#include <memory>
#include <string>
#include <vector>

#include "Account/e2e/OrdersSimFixture.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Strategy/RuleTestSupport.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"

namespace vxtest {
namespace {

class RuleChainSimTest : public OrdersSimTest {
protected:
    void TearDown() override {
        AccountMgr::getInstance().attachStore(nullptr);
        OrdersSimTest::TearDown();
        store.reset();
    }
    // The local store the accounts queue their watchers with.
    LocalData& attachStore() {
        store = std::make_unique<LocalData>(to_wideFromUtf8(storeFolder.str()));
        AccountMgr::getInstance().attachStore(store.get());
        return *store;
    }

    static InsertOrderInfoEx request(const std::shared_ptr<Account>& a, char direction, char offset, int volume,
                                     double price) {
        InsertOrderInfoEx r;
        r.code = key("rb2410");
        r.target = SelAccGroup(a);
        r.direction = direction;
        r.offsetFlag = offset;
        r.price = price;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        return r;
    }
    // Started as order entry starts a root; a root that did not start is
    // kept (and not filed) so that the test can look at it.
    std::shared_ptr<AccSmartOrder> place(const std::shared_ptr<Account>& a, const InsertOrderInfoEx& r,
                                         bool& started) {
        auto root = std::make_shared<AccSmartOrder>(r, 3306);
        roots.push_back(root);
        std::shared_ptr<RootSmartOrderBase> part(root, static_cast<RootSmartOrderBase*>(root.get()));
        started = part->start({});
        if (started) a->addOrder(part);
        return root;
    }
    std::shared_ptr<AccSmartOrder> placeStarted(const std::shared_ptr<Account>& a, const InsertOrderInfoEx& r) {
        bool started = false;
        auto root = place(a, r, started);
        EXPECT_TRUE(started);
        return root;
    }

    // The nodes below the root, top down, following each one child.
    static std::vector<SmartOrderRef> chainOf(const AccSmartOrder& root) {
        std::vector<SmartOrderRef> nodes;
        for (SmartOrderRef node = root.getChild(); node;) {
            nodes.push_back(node);
            auto* carrier = dynamic_cast<OneChildSmartOrderEx*>(node.get());
            node = carrier ? carrier->getChild() : nullptr;
        }
        return nodes;
    }
    static std::vector<uint16_t> typesOf(const std::vector<SmartOrderRef>& nodes) {
        std::vector<uint16_t> types;
        for (const SmartOrderRef& n : nodes) types.push_back(n->getType());
        return types;
    }
    static std::shared_ptr<FinalOrderBase> bottomOf(const AccSmartOrder& root) {
        const auto nodes = chainOf(root);
        return nodes.empty() ? nullptr : std::dynamic_pointer_cast<FinalOrderBase>(nodes.back());
    }
    static PosKey longRb() { return PosKey(key("rb2410"), DirectionType::Buy, HedgeType::Speculation); }

    TempDir storeFolder;
    std::unique_ptr<LocalData> store;

    // Waits until everything the broker sent before now reached the account:
    // its reports come in order, so a new resting order's answer comes last.
    void drain(const std::shared_ptr<Account>& a) {
        auto marker = placeStarted(a, request(a, '0', '0', 1, 3300));
        ASSERT_TRUE(eventually([&] { return marker->recorder().getOrderIds().size() == 1; }));
    }
};

// 'd' declines, 'b' builds a carrier, 'o' builds a carrier whose slot is
// taken already, 'f' fails. A decline moves on; no rule gives one final
// order; each carrier's child is built from the rules after its own; a
// failing rule leaves no child and the root running without a start.
TEST_F(RuleChainSimTest, TheRulesBuildTheChainAndAFailureLeavesNoChild) {
    auto a = ready(2, "u1");
    auto ruleOf = [](char kind) {
        return ruletest::rule<ruletest::kLine>(
            std::wstring(1, static_cast<wchar_t>(kind)), 0,
            [kind](const SmartOrderRef& parent, InsertOrderInfo& info, bool& error) -> SmartOrderRef {
                if (kind == 'f') error = true;
                if (kind != 'b' && kind != 'o') return nullptr;
                auto carrier = std::make_shared<OneChildSmartOrderEx>(info, parent);
                if (kind == 'o') carrier->setOrder(std::make_shared<OneChildSmartOrderEx>(info, carrier));
                return carrier;
            });
    };
    struct Case {
        const char* rules;
        bool started;
        std::vector<uint16_t> chain;
        uint64_t asserts;
    } cases[] = {
        {"", true, {16}, 0},
        {"d", true, {16}, 0},
        {"db", true, {19, 16}, 0},
        {"bdb", true, {19, 19, 16}, 0},
        {"o", true, {19, 16}, 1},  // the taken slot: one record, the new child
        {"df", false, {}, 1},
        {"bf", false, {}, 2},  // below the carrier, then the carrier's build
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        InsertOrderInfoEx r = request(a, '0', '0', 1, 3400);
        for (const char* k = c.rules; *k; ++k) r.rules.addRule(ruleOf(*k));
        AssertCounter asserts;
        bool started = false;
        auto root = place(a, r, started);
        EXPECT_EQ(asserts.delta(), c.asserts);
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(typesOf(chainOf(*root)), c.chain);
        EXPECT_EQ(root->getRootAction(), RootSmartOrderBase::kRunning);
        if (!started) continue;
        // The bottom order reached the broker for the root's account.
        auto final = bottomOf(*root);
        ASSERT_TRUE(final);
        EXPECT_TRUE(eventually([&] { return final->getOrderKey() != 0; }));
        EXPECT_EQ(a->getRootOrderID(final->getOrderKey()), root->getID());
    }
}

// Stop parameters of 20/20 ticks on a buy of 5 filled 2 + 3 at 3600: one
// watcher of the long position with an entry per fill at 3620/3580, written
// by the store; a closing fill adds nothing, and a trade delivered twice
// adds one entry.
TEST_F(RuleChainSimTest, OpeningFillsFeedOneWatcherOnceEach) {
    LocalData& saved = attachStore();
    front.broker().setBook("rb2410", {{3498, 4}}, {{3600, 2}, {3600, 3}}, 3800, 3200);
    auto a = ready(2, "u1");
    makeTradable();
    InsertOrderInfoEx r = request(a, '0', '0', 5, 3600);
    r.setSPLInfo(20, PriceType::Counter, 20, 0, PriceType::Counter);
    auto opening = placeStarted(a, r);
    // Each fill is counted, then fed to the watchers, then told in the log.
    const std::wstring added = L"[" + std::to_wstring(opening->getID()) + L"]添加止损止盈";
    const auto told = [&] {
        size_t n = 0;
        for (const auto& rec : recordsOfType(*a, 3306)) n += rec->text == added;
        return n;
    };
    ASSERT_TRUE(eventually([&] { return told() == 2; }));
    EXPECT_EQ(opening->recorder().getTradedVolume(), 5);

    const StopProfitLossRef spl = a->stopProfitLosses().getSPL(longRb());
    ASSERT_TRUE(spl);
    EXPECT_EQ(a->stopProfitLosses().size(), 1u);
    EXPECT_TRUE(spl->isRunning());
    EXPECT_FALSE(spl->isDeleted());
    auto entries = spl->getEntries();
    ASSERT_EQ(entries.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(entries[i]->volume, i == 0 ? 2u : 3u);
        EXPECT_EQ(entries[i]->fillPrice, 3600);
        EXPECT_EQ(entries[i]->profit.price, 3620);
        EXPECT_EQ(entries[i]->loss.price, 3580);
    }
    saved.saveAll();
    EXPECT_EQ(saved.getMaxID("SELECT COUNT(*) FROM STOP_PROFIT_LOSS WHERE DELETED=0;", -1), 1);

    // Closing today's 2 lots with stop parameters: no entry, and the
    // watcher is cut to the 3 lots left (the 2-lot entry goes).
    InsertOrderInfoEx close = request(a, '1', '3', 2, 3498);
    close.setSPLInfo(20, PriceType::Counter, 20, 0, PriceType::Counter);
    auto closing = placeStarted(a, close);
    ASSERT_TRUE(eventually([&] { return closing->recorder().getTradedVolume() == 2; }));
    drain(a);
    ASSERT_EQ(spl->getEntries().size(), 1u);
    EXPECT_EQ(spl->getEntries()[0]->volume, 3u);

    // Every trade return twice: the second counts for nothing.
    simctp::SimReportScript twice;
    twice.tradeTwice = true;
    front.broker().setReportScript(twice);
    front.broker().setBook("rb2410", {{3498, 2}}, {{3600, 1}}, 3800, 3200);
    InsertOrderInfoEx more = request(a, '0', '0', 1, 3600);
    more.setSPLInfo(20, PriceType::Counter, 20, 0, PriceType::Counter);
    auto again = placeStarted(a, more);
    ASSERT_TRUE(eventually([&] { return again->recorder().getTradedVolume() == 1; }));
    drain(a);
    front.broker().setReportScript({});
    EXPECT_EQ(again->recorder().getTradedVolume(), 1);
    EXPECT_EQ(spl->getEntries().size(), 2u);
    EXPECT_EQ(a->stopProfitLosses().size(), 1u);
}

// Order entry files a root whose rules hold a strategy's rule (type above
// 100) among the account's strategy orders and posts 1053 once; its chain is
// still the final order when the rule builds nothing.
TEST_F(RuleChainSimTest, AStrategysRuleFilesTheRootAsAStrategyRoot) {
    auto a = ready(2, "u1");
    InsertOrderInfoEx r = request(a, '0', '0', 1, 3400);
    r.rules.addRule(ruletest::rule<150>(L"策略"));
    auto part = TradeOrders::startOrder(r, 3306);
    ASSERT_TRUE(part);
    auto root = std::static_pointer_cast<AccSmartOrder>(part->getOrder()->shared_from_this());
    roots.push_back(root);
    EXPECT_EQ(part->getStrategyType(), 150);
    ASSERT_TRUE(waitEvent(*a, kMsgSmartOrderAdded));
    EXPECT_EQ(a->getStrategyOrders(150), std::vector<int32_t>({root->getID()}));
    drain(a);
    const auto ids = accountEvents(*a);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kMsgSmartOrderAdded), 1);
    EXPECT_EQ(typesOf(chainOf(*root)), std::vector<uint16_t>({16}));
}

}  // namespace
}  // namespace vxtest
