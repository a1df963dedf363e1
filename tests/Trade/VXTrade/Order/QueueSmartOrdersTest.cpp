// Containers and queues: what runs over all children, when a queue starts
// its next child, the status a queue takes from its children, and what a
// resume wakes. The children are probes whose answers and flags the test
// sets, below an account root on rb2410.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "Order/OrderFixture.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/OrderRuleExe.h"
#include "Trade/VXTrade/Order/QueueSmartOrders.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"

namespace orders {
namespace {

// A leaf whose answers the test sets and whose calls it counts.
class Probe : public SmartOrderBase {
public:
    using SmartOrderBase::SmartOrderBase;
    uint16_t getType() const override { return 0xFFFF; }
    bool doOrder_rw(uint32_t) override {
        ++started;
        sent = true;
        return true;
    }
    bool cancelOrder_rw(uint32_t) override {
        ++cancelAsked;
        return cancelAnswer;
    }
    bool resume_rw(uint32_t) override {
        ++resumed;
        return resumeAnswer;
    }
    std::optional<int32_t> getFrozenVolume_rs() const override { return frozen; }
    bool hasSentOrder_s() const override { return sent; }

    std::atomic<int> started{0};
    int cancelAsked = 0;
    int resumed = 0;
    bool cancelAnswer = true;
    bool resumeAnswer = true;
    std::optional<int32_t> frozen = 0;
    std::atomic<bool> sent{false};
};

// A container whose children run together.
class Together : public SmartOrdersBase {
public:
    using SmartOrdersBase::SmartOrdersBase;
    uint16_t getType() const override { return 0xFFFE; }
};

template <class F>
bool eventually(F&& cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class QueueTest : public OrderTest {
protected:
    void TearDown() override {
        if (m_final) m_final->release();
        OrderTest::TearDown();
    }
    // An account root without child.
    std::shared_ptr<AccSmartOrder> bareRoot() {
        auto made = std::make_shared<AccSmartOrder>(request(), 3306);
        roots.push_back(made);
        return made;
    }
    // A container of `count` probes installed as the root's child.
    template <class C, class... Args>
    std::shared_ptr<C> container(size_t count, Args&&... args) {
        m_root = bareRoot();
        auto c = std::make_shared<C>(m_root, std::forward<Args>(args)...);
        for (size_t i = 0; i < count; ++i) {
            auto p = std::make_shared<Probe>(c);
            probes.push_back(p);
            c->addOrder(p);
        }
        m_root->setOrder(c);
        return c;
    }
    // What the queues' report steps are handed beside the child; they do not read it.
    FinalOrderBase& anyFinal() {
        if (!m_final) m_final = std::make_shared<PlainFinalOrder>(m_root.get(), m_root);
        return *m_final;
    }
    const OrderInfo& anyReport() {
        if (!m_report) m_report = std::make_shared<OrderInfo>(books::orderReport(Order{}));
        return *m_report;
    }
    const TradedInfo& anyTrade() {
        if (!m_trade) m_trade = std::make_shared<TradedInfo>(1, nullptr, books::tradeReport(books::Trade{}));
        return *m_trade;
    }
    std::vector<int> startedCounts() const {
        std::vector<int> out;
        for (const auto& p : probes) out.push_back(p->started.load());
        return out;
    }

    std::shared_ptr<AccSmartOrder> m_root;
    std::vector<std::shared_ptr<Probe>> probes;
    std::shared_ptr<FinalOrderBase> m_final;
    std::shared_ptr<OrderInfo> m_report;
    std::shared_ptr<TradedInfo> m_trade;
};

// Each piece enters the book only once its predecessor is in it; a later
// report of a piece that is no longer current moves nothing, and the last
// placed piece ends the walk without a record.
TEST_F(QueueTest, AnOrderedQueueStartsTheNextPieceWhenTheCurrentOneIsPlaced) {
    auto q = container<OrderedQueueSmartOrders>(3);
    std::unique_lock lock(m_root->rootLock());
    vxtest::AssertCounter asserts;
    ASSERT_TRUE(q->doOrder_rw(3306));
    EXPECT_EQ(startedCounts(), (std::vector<int>{1, 0, 0}));

    q->onRtnOrder_rw(*probes[0], anyFinal(), anyReport());  // accepted, not placed yet
    EXPECT_EQ(startedCounts(), (std::vector<int>{1, 0, 0}));
    probes[0]->setFlags(SmartOrderBase::kPlaced);
    q->onRtnOrder_rw(*probes[0], anyFinal(), anyReport());
    EXPECT_EQ(startedCounts(), (std::vector<int>{1, 1, 0}));
    q->onRtnOrder_rw(*probes[0], anyFinal(), anyReport());  // a trade-time status of piece 1
    EXPECT_EQ(startedCounts(), (std::vector<int>{1, 1, 0}));
    probes[1]->setFlags(SmartOrderBase::kPlaced);
    q->onRtnOrder_rw(*probes[1], anyFinal(), anyReport());
    EXPECT_EQ(startedCounts(), (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(q->getFlags() & SmartOrderBase::kPlaced);
    probes[2]->setFlags(SmartOrderBase::kPlaced);
    q->onRtnOrder_rw(*probes[2], anyFinal(), anyReport());
    EXPECT_EQ(startedCounts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(q->getCurrentIndex(), 3);
    EXPECT_TRUE(q->getFlags() & SmartOrderBase::kPlaced);
    EXPECT_EQ(asserts.delta(), 0u);
}

// A partly traded piece does not start the next; the report or the trade
// that completes it does, whichever comes first, and only once.
TEST_F(QueueTest, AnAllTradedQueueStartsTheNextPieceOnlyWhenTheCurrentOneIsAllTraded) {
    for (const bool tradeFirst : {true, false}) {
        SCOPED_TRACE(tradeFirst);
        probes.clear();
        auto q = container<SplitAllTradedOrders>(2, std::make_shared<OrderRuleSplit>(L"s", OrderRuleSplit::kFixed, 1));
        std::unique_lock lock(m_root->rootLock());
        ASSERT_TRUE(q->doOrder_rw(3306));
        probes[0]->setFlags(SmartOrderBase::kPlaced | SmartOrderBase::kTraded);
        q->onRtnOrder_rw(*probes[0], anyFinal(), anyReport());
        q->onRtnTrade_rw(*probes[0], anyFinal(), anyTrade());
        EXPECT_EQ(startedCounts(), (std::vector<int>{1, 0}));
        EXPECT_TRUE(q->getFlags() & SmartOrderBase::kTraded);

        probes[0]->setFlags(SmartOrderBase::kAllTraded | SmartOrderBase::kFinished);
        if (tradeFirst) q->onRtnTrade_rw(*probes[0], anyFinal(), anyTrade());
        else q->onRtnOrder_rw(*probes[0], anyFinal(), anyReport());
        EXPECT_EQ(startedCounts(), (std::vector<int>{1, 1}));
        q->onRtnTrade_rw(*probes[0], anyFinal(), anyTrade());
        q->onRtnOrder_rw(*probes[0], anyFinal(), anyReport());
        EXPECT_EQ(startedCounts(), (std::vector<int>{1, 1}));
        if (m_final) m_final->release();
        m_final.reset();
    }
}

// A queue finishes when all its children did and counts as all traded only
// when every child was; the error, cancelled and accepted bits come up from
// the children.
TEST_F(QueueTest, AQueueFinishesWithItsLastChildAndIsAllTradedOnlyWhenEveryChildWas) {
    auto q = container<OrderedQueueSmartOrders>(3);
    std::unique_lock lock(m_root->rootLock());
    const uint16_t allTraded = SmartOrderBase::kAccepted | SmartOrderBase::kPlaced | SmartOrderBase::kAllTraded |
                               SmartOrderBase::kFinished;
    probes[0]->setFlags(allTraded);
    EXPECT_FALSE(q->onSubOrderFinished_rw(*probes[0], 0, {}));
    probes[1]->setFlags(SmartOrderBase::kCancelled | SmartOrderBase::kFinished);
    EXPECT_FALSE(q->onSubOrderFinished_rw(*probes[1], 0, {}));
    EXPECT_FALSE(q->isEnd_s());
    probes[2]->setFlags(allTraded);
    EXPECT_TRUE(q->onSubOrderFinished_rw(*probes[2], 0, {}));
    EXPECT_TRUE(q->getFlags() & SmartOrderBase::kFinished);
    EXPECT_FALSE(q->getFlags() & SmartOrderBase::kAllTraded);
    EXPECT_TRUE(q->getFlags() & SmartOrderBase::kCancelled);
    EXPECT_TRUE(q->getFlags() & SmartOrderBase::kAccepted);
    EXPECT_FALSE(q->getFlags() & SmartOrderBase::kError);
}

TEST_F(QueueTest, TheFrozenVolumeIsTheChildrensSumAndUnknownWhenOneIsUnknown) {
    auto c = container<Together>(3);
    probes[0]->frozen = 3;
    probes[1]->frozen = 0;
    probes[2]->frozen = 2;
    std::shared_lock lock(m_root->rootLock());
    EXPECT_EQ(c->getFrozenVolume_rs(), std::optional<int32_t>(5));
    probes[1]->frozen.reset();
    EXPECT_EQ(c->getFrozenVolume_rs(), std::nullopt);
}

// A cancel asks every child even after one refused, so that no order is
// left working while the root reads cancelled; the answer tells of the
// refusal. A resume stops at the first refusal.
TEST_F(QueueTest, ACancelAsksEveryChildAndAResumeStopsAtTheFirstRefusal) {
    auto c = container<Together>(3);
    probes[1]->cancelAnswer = false;
    probes[1]->resumeAnswer = false;
    std::unique_lock lock(m_root->rootLock());
    EXPECT_FALSE(c->cancelOrder_rw(104));
    EXPECT_EQ(probes[0]->cancelAsked + probes[1]->cancelAsked + probes[2]->cancelAsked, 3);
    probes[1]->cancelAnswer = true;
    EXPECT_TRUE(c->cancelOrder_rw(104));

    EXPECT_FALSE(c->resume_rw(3337));
    EXPECT_EQ(probes[0]->resumed, 1);
    EXPECT_EQ(probes[1]->resumed, 1);
    EXPECT_EQ(probes[2]->resumed, 0);
}

// A resumed queue wakes only the children up to its current one, so that
// the parts behind it do not all go out at once; a current child that never
// sent starts.
TEST_F(QueueTest, AResumedQueueWakesOnlyTheChildrenUpToTheCurrentOne) {
    struct Case {
        const char* name;
        bool currentSent;
        std::vector<int> resumed;
        std::vector<int> started;
    } cases[] = {
        {"current sent", true, {1, 1, 0}, {0, 0, 0}},
        {"current never sent", false, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        probes.clear();
        auto q = container<OrderedQueueSmartOrders>(3);
        std::unique_lock lock(m_root->rootLock());
        // The queue moved to the second piece, which started or not before a restart.
        probes[0]->setFlags(SmartOrderBase::kPlaced);
        q->onRtnOrder_rw(*probes[0], anyFinal(), anyReport());
        probes[0]->sent = true;
        probes[1]->sent = k.currentSent;
        for (auto& p : probes) p->started = 0;
        ASSERT_EQ(q->getCurrentIndex(), 1);
        EXPECT_TRUE(q->resume_rw(3337));
        EXPECT_EQ((std::vector<int>{probes[0]->resumed, probes[1]->resumed, probes[2]->resumed}), k.resumed);
        EXPECT_EQ(startedCounts(), k.started);
        if (m_final) m_final->release();
        m_final.reset();
    }
}

// The pause of a split: the next part goes out after the interval, on a
// timer thread under the root lock; a stop before it ends sends nothing, and
// a stopped root's pause sends nothing either.
TEST_F(QueueTest, ASplitsPauseStartsTheNextPartUnlessTheContainerOrRootStopped) {
    auto split = std::make_shared<OrderRuleSplit>(L"s", OrderRuleSplit::kFixed, 1);
    split->interval = 20;
    auto running = container<SplitOrderedOrders>(2, split);
    auto runningRoot = m_root;
    auto stopped = container<SplitOrderedOrders>(2, split);
    auto stoppedRoot = m_root;
    auto rootStopped = container<SplitOrderedOrders>(2, split);
    for (const auto& r : {runningRoot, stoppedRoot, m_root}) {
        std::unique_lock lock(r->rootLock());
        ASSERT_TRUE(r->setRootAction_rw(RootSmartOrderBase::kRunning));
    }
    auto placeFirst = [&](const std::shared_ptr<SplitOrderedOrders>& q, const std::shared_ptr<AccSmartOrder>& r,
                          Probe& first) {
        std::unique_lock lock(r->rootLock());
        ASSERT_TRUE(q->doOrder_rw(3306));
        first.setFlags(SmartOrderBase::kPlaced);
        PlainFinalOrder f(r.get(), r);
        q->onRtnOrder_rw(first, f, anyReport());
        f.release();
    };
    // The probes in the order made: running 0-1, stopped 2-3, root stopped 4-5.
    placeFirst(stopped, stoppedRoot, *probes[2]);
    {
        std::unique_lock lock(stoppedRoot->rootLock());
        stopped->stop_rw();
    }
    placeFirst(rootStopped, m_root, *probes[4]);
    {
        std::unique_lock lock(m_root->rootLock());
        m_root->setRootAction_rw(RootSmartOrderBase::kStopped);
    }
    // The running one is armed last: once its part went out, the earlier
    // pauses have ended too.
    placeFirst(running, runningRoot, *probes[0]);
    ASSERT_TRUE(eventually([&] { return probes[1]->started.load() == 1; }));
    EXPECT_EQ(probes[3]->started.load(), 0);
    EXPECT_EQ(probes[5]->started.load(), 0);
}

// Without a pause the next part starts inside the route of the report that
// placed the one before: the test holds the root lock a timer's task would
// wait for, so a part that went through a timer would still be unsent. A
// repeated report starts nothing twice, and no part is skipped.
TEST_F(QueueTest, ASplitWithoutPauseStartsEachPartAtOnceAndLosesNone) {
    auto split = std::make_shared<OrderRuleSplit>(L"s", OrderRuleSplit::kFixed, 1);
    split->interval = 0;
    auto q = container<SplitOrderedOrders>(3, split);
    std::unique_lock lock(m_root->rootLock());
    ASSERT_TRUE(m_root->setRootAction_rw(RootSmartOrderBase::kRunning));
    vxtest::AssertCounter asserts;
    ASSERT_TRUE(q->doOrder_rw(3306));
    for (size_t i = 0; i < probes.size(); ++i) {
        std::vector<int> expected(probes.size(), 0);
        std::fill(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(i) + 1, 1);
        EXPECT_EQ(startedCounts(), expected) << i;
        probes[i]->setFlags(SmartOrderBase::kPlaced);
        q->onRtnOrder_rw(*probes[i], anyFinal(), anyReport());
        q->onRtnOrder_rw(*probes[i], anyFinal(), anyReport());
    }
    EXPECT_EQ(startedCounts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(q->getCurrentIndex(), 3);
    EXPECT_TRUE(q->getFlags() & SmartOrderBase::kPlaced);
    EXPECT_EQ(asserts.delta(), 0u);
}

// Erasing takes one child out; a child that is not there is a record and
// changes nothing.
TEST_F(QueueTest, EraseTakesAChildOutAndRecordsOneThatIsNotThere) {
    auto c = container<Together>(2);
    vxtest::AssertCounter asserts;
    EXPECT_TRUE(c->erase(*probes[0]));
    EXPECT_EQ(c->getOrderCount(), 1u);
    EXPECT_FALSE(c->erase(*probes[0]));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(c->getOrderCount(), 1u);
    probes[0]->release();
}

}  // namespace
}  // namespace orders
