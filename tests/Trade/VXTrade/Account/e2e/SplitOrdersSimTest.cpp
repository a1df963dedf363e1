// Split orders against the simulated broker: order entry's automatic split
// sends its parts one after another, each once the previous one is in the
// book and the pause is over; an iceberg sends each part once the previous
// one traded fully. Also the quick actions' confirmed start, and a root whose
// start failed after an exchange order went out, which stays in view.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Account/e2e/OrdersSimFixture.h"
#include "Account/e2e/SavedRoots.h"
#include "Halvane/LocalData/LocalData.h"
#include "Strategy/RuleTestSupport.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/OrderRuleExe.h"
#include "Trade/VXTrade/Order/TradeOrderHooks.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "VXUtility/Json/Json.h"

namespace vxtest {
namespace {

// A container whose children start together (what a failed start can leave
// half sent).
class Together : public SmartOrdersBase {
public:
    using SmartOrdersBase::SmartOrdersBase;
    uint16_t getType() const override { return 0xFFFE; }
};

class SplitSimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        m_pause = TimingProfile::getInstance().splitPause;
        TimingProfile::getInstance().splitPause = ms(20);
        front.broker().setBook("rb2410", {{3480, 4}}, {{3500, 1}}, 3800, 3200);
    }
    void TearDown() override {
        TradeOrderHooks::set({});
        if (m_record) relink(m_record);
        TimingProfile::getInstance().splitPause = m_pause;
        AccountMgr::getInstance().attachStore(nullptr);
        OrdersSimTest::TearDown();
        store.reset();
    }
    // rb2410 takes at most `volume` lots in one limit order.
    void limitTo(int32_t volume) {
        const CodeKey rb = key("rb2410");
        m_record = rb.getCodeInfo();
        ASSERT_TRUE(m_record);
        auto limited = std::make_shared<CodeInfo>(*m_record);
        limited->maxLimitOrderVolume = volume;
        relink(limited);
    }
    static void relink(const std::shared_ptr<const CodeInfo>& record) {
        const CodeKey rb = key("rb2410");  // before the key lock, which the look-up takes
        CodeInfos& infos = CodeInfos::getInstance();
        std::unique_lock lock(infos.keyLock());
        infos.linkCodeInfoUnsafe(rb, record);
    }
    static InsertOrderInfoEx buy(const std::shared_ptr<Account>& a, int volume, double price) {
        InsertOrderInfoEx r;
        r.code = key("rb2410");
        r.target = SelAccGroup(a);
        r.direction = '0';
        r.offsetFlag = '0';
        r.price = price;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        return r;
    }
    std::shared_ptr<AccSmartOrder> keep(const std::shared_ptr<RootSmartOrderBase>& part) {
        if (!part) return nullptr;
        auto root = std::static_pointer_cast<AccSmartOrder>(part->getOrder()->shared_from_this());
        roots.push_back(root);
        return root;
    }
    static std::shared_ptr<FinalOrderBase> partFinal(const SmartOrdersBase& split, size_t index) {
        auto carrier = std::dynamic_pointer_cast<OneChildSmartOrderEx>(split.getOrders().at(index));
        return carrier ? std::dynamic_pointer_cast<FinalOrderBase>(carrier->getChild()) : nullptr;
    }
    // The volumes of u1's orders at the broker, in the order they came.
    std::vector<int> brokerVolumes() {
        std::vector<int> out;
        for (const auto& o : front.broker().orders())
            if (std::string(o.InvestorID) == "u1") out.push_back(o.VolumeTotalOriginal);
        return out;
    }
    LocalData& attachStore() {
        store = std::make_unique<LocalData>(to_wideFromUtf8(storeFolder.str()));
        AccountMgr::getInstance().attachStore(store.get());
        return *store;
    }

    TempDir storeFolder;
    std::unique_ptr<LocalData> store;

private:
    ms m_pause{0};
    std::shared_ptr<const CodeInfo> m_record;
};

// 25 lots against a limit of 10 a limit order: 10, 10 and 5 reach the
// broker, each only once the part before it rests in the book; the saved
// tree nests root (1), split (20), part (19), final order (16).
TEST_F(SplitSimTest, OrderEntrysSplitSendsEachPartAfterThePreviousOneIsPlaced) {
    auto a = ready(2, "u1");
    limitTo(10);
    InsertOrderInfoEx r = buy(a, 25, 3490);
    auto root = keep(TradeOrders::startOrder(r, 3306));
    ASSERT_TRUE(root);
    auto split = std::dynamic_pointer_cast<SplitOrderedOrders>(root->getChild());
    ASSERT_TRUE(split);
    ASSERT_TRUE(split->getRule());
    EXPECT_TRUE(split->getRule()->isSystemSplit());
    for (size_t sent = 2; sent <= 3; ++sent) {
        ASSERT_TRUE(eventually([&] { return brokerVolumes().size() >= sent; })) << sent;
        // Sent only after its predecessor was placed.
        EXPECT_TRUE(partFinal(*split, sent - 2)->getFlags() & SmartOrderBase::kPlaced) << sent;
    }
    ASSERT_TRUE(eventually([&] { return partFinal(*split, 2)->getFlags() & SmartOrderBase::kPlaced; }));
    EXPECT_EQ(brokerVolumes(), (std::vector<int>{10, 10, 5}));
    // The container is placed once its last part is (in the same report's route).
    EXPECT_TRUE(eventually([&] { return (split->getFlags() & SmartOrderBase::kPlaced) != 0; }));

    std::string json;
    {
        std::shared_lock lock(root->rootLock());
        json = ruletest::jsonOf([&](JObjMut& o) { root->save(o); });
    }
    JDoc doc(json.data(), json.size());
    const JValue top = doc.root();
    EXPECT_EQ(top.get("o0").toInt(), 1);
    const JValue container = top.get("pso0");
    EXPECT_EQ(container.get("o0").toInt(), 20);
    const JArr parts(container.get("obs0"));
    ASSERT_EQ(parts.size(), 3u);
    for (const JValue part : parts) {
        EXPECT_EQ(part.get("o0").toInt(), 19);
        EXPECT_EQ(part.get("pso0").get("o0").toInt(), 16);
    }
}

// A pause of 0, the user's rule's or the system split's: each part goes out
// from the route of the report that placed the one before, on the library's
// thread, with no timer between; every part reaches the broker once and in
// order, and the last one placed completes the container.
TEST_F(SplitSimTest, APauseOfZeroSendsEachPartOnceThePreviousOneIsPlaced) {
    auto a = ready(2, "u1");
    limitTo(10);
    struct Case {
        const char* name;
        bool systemSplit;
    } cases[] = {{"the rule's interval 0", false}, {"the system split's pause 0", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const size_t before = brokerVolumes().size();
        InsertOrderInfoEx r = buy(a, 25, 3490);
        if (k.systemSplit) {
            TimingProfile::getInstance().splitPause = ms(0);
        } else {
            auto rule = std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, 10);
            rule->interval = 0;
            r.rules.addRule(rule);
        }
        auto root = keep(TradeOrders::startOrder(r, 3306));
        ASSERT_TRUE(root);
        auto split = std::dynamic_pointer_cast<SplitOrderedOrders>(root->getChild());
        ASSERT_TRUE(split);
        EXPECT_EQ(split->getInterval(), 0u);
        EXPECT_EQ(split->getRule()->isSystemSplit(), k.systemSplit);
        for (size_t sent = 2; sent <= 3; ++sent) {
            ASSERT_TRUE(eventually([&] { return brokerVolumes().size() >= before + sent; })) << sent;
            EXPECT_TRUE(partFinal(*split, sent - 2)->getFlags() & SmartOrderBase::kPlaced) << sent;
        }
        ASSERT_TRUE(eventually([&] { return (split->getFlags() & SmartOrderBase::kPlaced) != 0; }));
        ASSERT_TRUE(front.quiesce());
        const std::vector<int> all = brokerVolumes();
        EXPECT_EQ(std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  (std::vector<int>{10, 10, 5}));
        EXPECT_EQ(split->getCurrentIndex(), 3);
        TimingProfile::getInstance().splitPause = ms(20);
    }
}

// A paused split sends nothing on a report, with a pause of 0 as with one
// of a minute: the part whose turn came waits. Restored from the row the
// send's early save writes (its first part sent, not yet placed), it comes
// back paused: the start-up's catch-up replays the part's reports into it
// and sends nothing; the start-up page's "运行" lists it and sends the due
// part, and the split goes on from there.
TEST_F(SplitSimTest, APausedOrRestoredSplitSendsNothingUntilItsResumeSendsTheDuePart) {
    auto a = ready(2, "u1");
    struct Case {
        const char* name;
        uint32_t interval;
        std::vector<int> afterResume;
    } cases[] = {{"a pause of 0", 0, {2, 2, 2}}, {"a pause of a minute", 60000, {2, 2}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const size_t before = brokerVolumes().size();
        auto sentHere = [&] {
            const std::vector<int> all = brokerVolumes();
            return std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        };
        InsertOrderInfoEx r = buy(a, 6, 3490);
        auto rule = std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, 2);
        rule->interval = k.interval;
        r.rules.addRule(rule);
        front.delay("ReqOrderInsert", 300);
        auto root = keep(TradeOrders::startOrder(r, 3306));
        ASSERT_TRUE(root);
        auto split = std::dynamic_pointer_cast<SplitOrderedOrders>(root->getChild());
        ASSERT_TRUE(split);
        ASSERT_EQ(partFinal(*split, 0)->getOrderKey(), 0) << "the report is still on its way";
        const std::string row = savedRow(*root);
        root->pause();
        ASSERT_TRUE(eventually([&] { return (partFinal(*split, 0)->getFlags() & SmartOrderBase::kPlaced) != 0; }));
        ASSERT_TRUE(front.quiesce());
        EXPECT_EQ(sentHere(), (std::vector<int>{2})) << "paused: nothing on the report";
        EXPECT_EQ(split->getCurrentIndex(), 1) << "the second part's turn came";

        loseTrees(*a, roots);
        auto restored = reloadRow(*a, row);
        ASSERT_TRUE(restored);
        roots.push_back(restored);
        EXPECT_EQ(restored->getRootAction(), RootSmartOrderBase::kPaused);
        auto again = std::dynamic_pointer_cast<SplitOrderedOrders>(restored->getChild());
        ASSERT_TRUE(again);
        ASSERT_TRUE(front.quiesce());
        EXPECT_NE(partFinal(*again, 0)->getOrderKey(), 0) << "the part's reports were replayed";
        EXPECT_TRUE(partFinal(*again, 0)->getFlags() & SmartOrderBase::kPlaced);
        EXPECT_EQ(again->getCurrentIndex(), 1);
        EXPECT_EQ(sentHere(), (std::vector<int>{2})) << "the catch-up sent nothing";

        const auto listed = AccountMgr::getInstance().getRootsToResume();
        EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const auto& one) { return one->getID() == restored->getID(); }), 1);
        AccountMgr::getInstance().resumeRoots();
        EXPECT_EQ(restored->getRootAction(), RootSmartOrderBase::kRunning);
        ASSERT_TRUE(eventually([&] { return sentHere().size() == k.afterResume.size(); }));
        ASSERT_TRUE(front.quiesce());
        EXPECT_EQ(sentHere(), k.afterResume);
    }
}

// As an iceberg each part waits for the full fill of the one before: part 2
// rests unfilled and part 3 stays unsent until part 2 trades.
TEST_F(SplitSimTest, AnIcebergSendsEachPartAfterThePreviousOneTradedFully) {
    front.broker().setBook("rb2410", {{3480, 4}}, {{3500, 10}}, 3800, 3200);
    auto a = ready(2, "u1");
    InsertOrderInfoEx r = buy(a, 25, 3500);
    auto rule = std::make_shared<OrderRuleSplit>(L"冰山", OrderRuleSplit::kFixed, 10);
    rule->iceberg = true;
    r.rules.addRule(rule);
    auto root = keep(TradeOrders::startOrder(r, 3306));
    ASSERT_TRUE(root);
    auto split = std::dynamic_pointer_cast<SplitAllTradedOrders>(root->getChild());
    ASSERT_TRUE(split);
    ASSERT_TRUE(eventually([&] {
        auto second = partFinal(*split, 1);
        return second && (second->getFlags() & SmartOrderBase::kPlaced);
    }));
    EXPECT_TRUE(partFinal(*split, 0)->getFlags() & SmartOrderBase::kAllTraded);
    // Whatever the terminal sent on part 2's report has reached the broker by now.
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(brokerVolumes(), (std::vector<int>{10, 10}));
    EXPECT_FALSE(partFinal(*split, 2)->hasSentOrder_s());

    // Offers enough for parts 2 and 3; the resting part 2 takes them.
    front.broker().setBook("rb2410", {{3480, 4}}, {{3500, 15}}, 3800, 3200);
    front.pushInstrumentStatus("SHFE", "rb2410", THOST_FTDC_IS_Continous);
    ASSERT_TRUE(eventually([&] { return root->isEnd_s(); }));
    EXPECT_EQ(brokerVolumes(), (std::vector<int>{10, 10, 5}));
    EXPECT_TRUE(root->getFlags() & SmartOrderBase::kAllTraded);
    EXPECT_EQ(root->recorder().getTradedVolume(), 25);
}

// The quick actions' start: a close by percentage asks with its title and
// "t9", a refusal sends nothing, a type that is no quick action goes without
// asking (after a record), a start that fails shows "下单失败" and a price
// that cannot be found shows its reason.
TEST_F(SplitSimTest, AQuickActionAsksWithItsTitleAndShowsWhyItDidNotStart) {
    auto a = ready(2, "u1");
    std::vector<std::wstring> asked, errors;
    bool answer = true;
    TradeOrderHooks hooks;
    hooks.confirmInsertOrder = [&](const wchar_t* title, VXUIBase*, const InsertOrderInfoEx&, bool ask) {
        asked.push_back(std::wstring(title) + (ask ? L"?" : L""));
        return answer;
    };
    hooks.showError = [&](VXUIBase*, const std::wstring& text) { errors.push_back(L"E:" + text); };
    hooks.showErrorEx = [&](VXUIBase*, const std::wstring& text) { errors.push_back(L"X:" + text); };
    TradeOrderHooks::set(hooks);
    const auto failing = ruletest::rule<ruletest::kLine>(L"f", 0, [](const SmartOrderRef&, InsertOrderInfo&,
                                                                    bool& error) -> SmartOrderRef {
        error = true;
        return nullptr;
    });
    struct Case {
        const char* name;
        uint32_t logType;
        bool answer;
        bool fails;
        PriceType type;
        bool started;
        std::vector<std::wstring> asked;
        std::vector<std::wstring> errors;
        uint64_t asserts;
    } cases[] = {
        {"close 30 % asks", 3309, true, false, PriceType::Limit, true, {L"下单确认：快捷平仓30%?"}, {}, 0},
        {"a refusal sends nothing", 3313, false, false, PriceType::Limit, false, {L"下单确认：快捷锁仓?"}, {}, 0},
        {"close all does not ask", 3308, true, false, PriceType::Limit, true, {}, {}, 1},
        {"a failed start", 3310, true, true, PriceType::Limit, false, {L"下单确认：快捷平仓50%?"}, {L"E:下单失败"}, 1},
        {"no price", 3311, true, false, PriceType::FiveLevel, false, {}, {L"X:价格不合法"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        errors.clear();
        answer = c.answer;
        InsertOrderInfoEx r = buy(a, 1, 3470);
        r.priceType = c.type;
        if (c.type != PriceType::Limit) r.price = INVALID_VALUE;
        if (c.fails) r.rules.addRule(failing);
        const size_t before = brokerVolumes().size();
        AssertCounter asserts;
        EXPECT_EQ(TradeOrders::startOrderConfirm(nullptr, r, c.logType), c.started);
        EXPECT_EQ(asserts.delta(), c.asserts);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(errors, c.errors);
        ASSERT_TRUE(front.quiesce());
        EXPECT_EQ(brokerVolumes().size() - before, c.started ? 1u : 0u);
    }
}

// A start that fails after one of its exchange orders went out leaves the
// root filed with the account and saved, its error bit set, so that the
// working order can be seen and stopped; a start that sent nothing leaves
// nothing behind.
TEST_F(SplitSimTest, ARootThatFailedAfterSendingIsKeptAndOneThatSentNothingIsDropped) {
    LocalData& saved = attachStore();
    auto a = ready(2, "u1");
    // One part for this account, one for an account that does not exist.
    const auto halfSent = ruletest::rule<ruletest::kLine>(L"t", 0, [](const SmartOrderRef& parent, InsertOrderInfo& info,
                                                                      bool&) -> SmartOrderRef {
        auto together = std::make_shared<Together>(parent);
        together->addOrder(std::make_shared<OneChildSmartOrderEx>(info, together));
        together->addOrder(std::make_shared<OneChildSmartOrderFull>(AccKey(9999), key("rb2410"), info, together));
        return together;
    });
    InsertOrderInfoEx r = buy(a, 1, 3470);
    r.rules.addRule(halfSent);
    AssertCounter asserts;
    EXPECT_FALSE(TradeOrders::startOrder(r, 3306));
    EXPECT_EQ(asserts.delta(), 1u);  // the part without account
    ASSERT_TRUE(eventually([&] { return brokerVolumes().size() == 1; }));

    // The working order leads to its root: kept, running, marked failed.
    std::shared_ptr<FinalOrderBase> sent;
    ASSERT_TRUE(eventually([&] {
        const auto ids = listIds(*a, 0);
        sent = ids.empty() ? nullptr : a->getFinalOrder(ids.front());
        return sent != nullptr;
    }));
    auto root = keep(sent->getRootRef());
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->getFlags() & SmartOrderBase::kError);
    EXPECT_EQ(root->getRootAction(), RootSmartOrderBase::kRunning);
    saved.saveAll();
    EXPECT_EQ(saved.getMaxID("SELECT COUNT(*) FROM ORDERS WHERE DELETED=0;", -1), 1);

    // Stopping it cancels the order that went out.
    root->stop();
    ASSERT_TRUE(eventually([&] { return sent->isEnd_s(); }));
    EXPECT_TRUE(sent->getFlags() & SmartOrderBase::kCancelled);

    // A rule that fails before anything is sent: nothing filed, nothing saved.
    InsertOrderInfoEx nothing = buy(a, 1, 3470);
    nothing.rules.addRule(ruletest::rule<ruletest::kLine>(L"f", 0, [](const SmartOrderRef&, InsertOrderInfo&,
                                                                      bool& error) -> SmartOrderRef {
        error = true;
        return nullptr;
    }));
    EXPECT_FALSE(TradeOrders::startOrder(nothing, 3306));
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(brokerVolumes().size(), 1u);
    saved.saveAll();
    EXPECT_EQ(saved.getMaxID("SELECT COUNT(*) FROM ORDERS WHERE DELETED=0;", -1), 1);
}

}  // namespace
}  // namespace vxtest
