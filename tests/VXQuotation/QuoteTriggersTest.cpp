// Quote triggers: counting of qualifying snapshots, firing once (also when
// two delivering threads evaluate one trigger), and removal.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "VXQuotation/QuoteTriggers.h"
#include "VXQuotation/VXQuotation.h"
#include "tests/VXQuotation/CatalogFixture.h"
#include "tests/support/CountingNew.h"

namespace {

class Triggers : public CatalogTest {
protected:
    static CodeKey key(const char* code) { return infos().getTradeCodeKey(code); }
    static QuoteDataPtr quote(const char* code, double last, double volume = 1, int32_t day = 20250103) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = key(code);
        q->tradingDay = day;
        q->volume = volume;
        q->lastPrice = last;
        return q;
    }
    // A "price <= 100, 3 times" trigger on the last price that counts its firings.
    std::shared_ptr<PriceTimesTriggerBase> lastAtMost100(const char* code) {
        return QuoteTriggerFactory::createTrigger(key(code), '0', 5, 3, 2, 100, [this] { fired.fetch_add(1); });
    }
    static const std::vector<double>& prices() {
        static const std::vector<double> p{99, 98, 101, 99, 97, 96};
        return p;
    }

    std::atomic<int> fired{0};
};

}  // namespace

// The 101 resets the count: the trigger fires on the sixth snapshot, once.
TEST_F(Triggers, FiresOnTheThirdConsecutiveQualifyingPriceAndNeverAgain) {
    auto trigger = lastAtMost100("rb2410");
    auto [id, current] = QuoteTriggers::getInstance().addTrigger(trigger);
    ASSERT_NE(id, 0);
    EXPECT_TRUE(VXQuotation::getInstance().isRegPush(key("rb2410")));
    double volume = 0;
    for (size_t i = 0; i < prices().size(); ++i) {
        QuoteTriggers::getInstance().onQuote(quote("rb2410", prices()[i], ++volume));
        EXPECT_EQ(fired.load(), i + 1 == prices().size() ? 1 : 0) << "after price " << i + 1;
    }
    QuoteTriggers::getInstance().onQuote(quote("rb2410", 90, ++volume));
    EXPECT_EQ(fired.load(), 1);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), 0u);
    EXPECT_FALSE(VXQuotation::getInstance().isRegPush(key("rb2410")));

    // Deleting it afterwards is a caller's slip: one record, nothing changes.
    vxtest::AssertCounter asserts;
    QuoteTriggers::getInstance().delTrigger(id);
    EXPECT_EQ(asserts.delta(), 1u);
}

// A condition that holds for every snapshot and stays inside its evaluation
// until a second thread has entered it too (bounded): unless the instrument's
// evaluations take turns, two delivering threads both see it hold and both
// fire it.
class OverlapTrigger : public QuoteTriggerFun {
public:
    OverlapTrigger(const CodeKey& key, std::atomic<int>& fired)
        : QuoteTriggerFun(key, [&fired](int32_t, const QuoteDataPtr&) { fired.fetch_add(1); }) {}
    bool isNewData(const QuoteDataPtr&) override {
        inside.fetch_add(1);
        // Not a timing: the bound only ends the wait when the guard keeps the
        // other threads out, as it should.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (inside.load() < 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    std::atomic<int> inside{0};
};

// Eight source threads deliver one snapshot each at once, as while a key moves
// between sources: the trigger is evaluated by one of them at a time and fires
// once.
TEST_F(Triggers, DeliveringThreadsAtOnceFireATriggerOnce) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 3; ++round) {
        fired = 0;
        auto trigger = std::make_shared<OverlapTrigger>(key("hc2410"), fired);
        ASSERT_NE(QuoteTriggers::getInstance().addTrigger(trigger).first, 0);
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&start, t] {
                start.arrive_and_wait();
                QuoteTriggers::getInstance().onQuote(quote("hc2410", 99, t + 1));
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(fired.load(), 1) << "round " << round;
        EXPECT_EQ(trigger->inside.load(), 1) << "evaluated again after it fired, round " << round;
        EXPECT_EQ(QuoteTriggers::getInstance().size(), 0u);
    }
}

TEST_F(Triggers, LastPriceTriggersCountOnlySnapshotsWithANewTrade) {
    struct Case {
        const char* code;  // "&": a combination, which counts every snapshot
        int expected;
    } cases[] = {{"rb2410", 0}, {"SP rb2410&rb2501", 1}};
    for (const Case& c : cases) {
        fired = 0;
        auto trigger = QuoteTriggerFactory::createTrigger(key(c.code), '0', 5, 2, 2, 100, [this] { ++fired; });
        ASSERT_TRUE(trigger) << c.code;
        EXPECT_FALSE(trigger->isNewData(quote(c.code, 99, 10))) << c.code;
        // Same day, same volume: no trade since the last one.
        if (trigger->isNewData(quote(c.code, 99, 10))) ++fired;
        EXPECT_EQ(fired.load(), c.expected) << c.code;
    }
}

TEST_F(Triggers, AnAbsentPriceNeitherCountsNorResets) {
    auto trigger = QuoteTriggerFactory::createTrigger(key("cu2411"), '0', 7, 2, 1, 100, nullptr);
    auto q = [](double lower) {
        auto s = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        s->lowerLimitPrice = lower;
        return QuoteDataPtr(s);
    };
    EXPECT_FALSE(trigger->isNewData(q(100)));
    EXPECT_FALSE(trigger->isNewData(q(INVALID_VALUE)));
    EXPECT_TRUE(trigger->isNewData(q(100)));
}

TEST_F(Triggers, AlreadySatisfiedTriggersAreNotRegistered) {
    auto stored = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    stored->codeKey = key("ag2412");
    stored->tradingDay = 20250103;
    stored->volume = 5;
    stored->lastPrice = 50;
    ASSERT_TRUE(VXQuotation::getInstance().onQuoteDataPush(stored));
    auto trigger = QuoteTriggerFactory::createTrigger(key("ag2412"), '0', 5, 1, 2, 100, nullptr);
    auto [id, current] = QuoteTriggers::getInstance().addTrigger(trigger);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(current, stored);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), 0u);
}

TEST_F(Triggers, BadArgumentsGiveNoTrigger) {
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(QuoteTriggerFactory::createTrigger(key("rb2410"), '0', 5, 1, 3, 100, nullptr));
    EXPECT_FALSE(QuoteTriggerFactory::createTrigger(CodeKey(), '0', 5, 1, 1, 100, nullptr));
    EXPECT_EQ(asserts.delta(), 2u);
}

TEST_F(Triggers, IdsAreNeverZeroAcrossTheWrapAround) {
    std::atomic<int32_t> counter{-2};
    EXPECT_EQ(TriggerBase::nextId(counter), -1);
    EXPECT_EQ(TriggerBase::nextId(counter), 1);
    std::atomic<int32_t> top{INT32_MAX};
    EXPECT_EQ(TriggerBase::nextId(top), INT32_MIN);
}

// A trigger deleted while another thread evaluates it either fired before
// the deletion returned or never fires.
TEST_F(Triggers, ADeletedTriggerNeverFiresLater) {
    auto trigger = QuoteTriggerFactory::createTrigger(key("rb2410"), '0', 6, 1, 1, 0, [this] { ++fired; });
    const int32_t id = QuoteTriggers::getInstance().addTrigger(trigger).first;
    ASSERT_NE(id, 0);
    QuoteTriggers::getInstance().delTrigger(id);
    auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    q->upperLimitPrice = 10;
    EXPECT_FALSE(trigger->evaluate(q));
    EXPECT_EQ(fired.load(), 0);
}

// A spread order's counter-price trigger: a buy fires once the ask is at or
// below its price, a sell once the bid is at or above it, both within 1e-6;
// an empty side never fires.
TEST_F(Triggers, CounterPriceTriggersCompareTheAskOrTheBidWithTheTarget) {
    struct Case {
        char direction;
        double bid, ask;
        bool fires;
    } cases[] = {
        {'0', 40, 50.0000005, true}, {'0', 40, 50, true},  {'0', 40, 50.01, false},
        {'0', 40, INVALID_VALUE, false}, {'1', 49.9999995, 60, true}, {'1', 49.99, 60, false},
        {'1', INVALID_VALUE, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.direction) + " " + std::to_string(c.bid) + "/" + std::to_string(c.ask));
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = key("rb2410");
        q->getAskBid(0) = {1, 1, c.bid, c.ask};
        int fired = 0;
        const auto fun = [&fired](int32_t, const QuoteDataPtr&) { ++fired; };
        std::shared_ptr<QuoteTrigger> t;
        if (c.direction == '0')
            t = std::make_shared<QuoteTriggerPriceTypeT<TriggerPriceAtOrBelow>>(key("rb2410"), '0', 2, 50, fun);
        else
            t = std::make_shared<QuoteTriggerPriceTypeT<TriggerPriceAtOrAbove>>(key("rb2410"), '1', 2, 50, fun);
        EXPECT_EQ(t->evaluate(q), c.fires);
        EXPECT_FALSE(t->evaluate(q)) << "fires at most once";
    }
}

// Armed triggers that do not fire cost a quote no allocation: 1,000 of them
// on one instrument, once the delivering thread's list has grown.
TEST_F(Triggers, AQuoteThroughArmedTriggersThatDoNotFireAllocatesNothing) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 1000; ++i) {
        const int32_t id = QuoteTriggers::getInstance().addTrigger(lastAtMost100("rb2410")).first;
        ASSERT_NE(id, 0);
        ids.push_back(id);
    }
    const QuoteDataPtr first = quote("rb2410", 150, 1), second = quote("rb2410", 151, 2);
    QuoteTriggers::getInstance().onQuote(first);
    size_t allocations = 0;
    {
        vxtest::AllocationCount count;
        QuoteTriggers::getInstance().onQuote(second);
        allocations = count.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(fired.load(), 0);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), 1000u);
    for (const int32_t id : ids) QuoteTriggers::getInstance().delTrigger(id);
}

// A trigger whose callback delivers a quote of another instrument on the same
// thread: that quote fires its own trigger, and the triggers of the first
// quote after the one that fired still fire, each once.
TEST_F(Triggers, AQuoteDeliveredFromACallbackLosesNoTriggerOfTheFirst) {
    std::atomic<int> inner{0};
    auto nested = QuoteTriggerFactory::createTrigger(key("hc2410"), '0', 5, 1, 2, 100, [&inner] { ++inner; });
    ASSERT_NE(QuoteTriggers::getInstance().addTrigger(nested).first, 0);
    auto delivering = QuoteTriggerFactory::createTrigger(key("rb2410"), '0', 5, 1, 2, 100, [this] {
        ++fired;
        QuoteTriggers::getInstance().onQuote(quote("hc2410", 90, 1));
    });
    ASSERT_NE(QuoteTriggers::getInstance().addTrigger(delivering).first, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(QuoteTriggers::getInstance().addTrigger(QuoteTriggerFactory::createTrigger(
                                                              key("rb2410"), '0', 5, 1, 2, 100, [this] { ++fired; }))
                      .first,
                  0);
    QuoteTriggers::getInstance().onQuote(quote("rb2410", 90, 1));
    EXPECT_EQ(fired.load(), 4);
    EXPECT_EQ(inner.load(), 1);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), 0u);
}

// Both sides of a stop hold on one snapshot; the side that fires first
// deletes the other in its callback, as a watcher drops its other line: the
// deleted side does not fire, and neither is left registered.
TEST_F(Triggers, ATriggerDeletedByAnEarlierFiringOfTheSameQuoteDoesNotFire) {
    int32_t otherId = 0;
    std::atomic<int> other{0};
    auto first = QuoteTriggerFactory::createTrigger(key("rb2410"), '0', 5, 1, 2, 100, [this, &otherId] {
        ++fired;
        QuoteTriggers::getInstance().delTrigger(otherId);
    });
    ASSERT_NE(QuoteTriggers::getInstance().addTrigger(first).first, 0);
    otherId = QuoteTriggers::getInstance()
                  .addTrigger(QuoteTriggerFactory::createTrigger(key("rb2410"), '0', 5, 1, 2, 100, [&other] { ++other; }))
                  .first;
    ASSERT_NE(otherId, 0);
    QuoteTriggers::getInstance().onQuote(quote("rb2410", 90, 1));
    EXPECT_EQ(fired.load(), 1);
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), 0u);
}
