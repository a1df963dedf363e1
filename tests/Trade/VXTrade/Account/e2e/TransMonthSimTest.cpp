// Month rolls against the simulated broker and quotes pushed into the quote
// service: u1 holds 10 lots of m2409 from yesterday and rolls them into
// m2501. A same-time roll opens for each accepted close, a close-first roll
// for each close trade, a spread roll waits for the spread between the
// months, and an exchange roll is one swap order the broker fills as two legs.

#include <algorithm>
#include <atomic>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "Account/e2e/OrdersSimFixture.h"
#include "Account/e2e/PushedBook.h"
#include "Account/e2e/RollRequest.h"
#include "Account/e2e/SimHoldings.h"
#include "e2e/TreeFinals.h"
#include "Halvane/Logs/Logs.h"
#include "Include/Thread/ThreadPool.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/Json/Json.h"

namespace vxtest {
namespace {

constexpr const char* kRoll = "SP m2409&m2501";

class TransMonthSimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        addInvestor("u3");  // the other side of the fills
        front.broker().setBook("m2409", {{3000, 20}}, {{3010, 20}}, 3600, 2700);
        front.broker().setBook("m2501", {{2940, 20}}, {{2950, 20}}, 3600, 2700);
        auto u1 = *front.broker().account("9999", "u1");
        hold(u1, {"m2409", "DCE", THOST_FTDC_D_Buy, 10, 3100, "      12"});
        front.broker().addAccount(u1);
        // Counterparty prices of the legs come from the pushed quotes.
        TradeQuotes::setLookup([](const CodeKey& k) { return VXQuotation::getInstance().getQuoteData(k); });
        pushBook("m2409", 3000, 3010);
        pushBook("m2501", 2940, 2950);
    }
    void TearDown() override {
        OrdersSimTest::TearDown();
        TradeQuotes::setLookup(nullptr);
        EXPECT_TRUE(drainPool());
        // The pushed books carry the process's growing volume: a later test's
        // snapshot of these months without one would be dropped as older.
        VXQuotation::getInstance().clearSnapshots();
    }

    // A pushed snapshot of one month's best bid and ask through the quote service.
    void pushBook(const char* code, double bid, double ask) {
        m_books[code] = {bid, ask};
        pushQuoteBook(key(code), bid, ask);
    }
    std::shared_ptr<Account> withPosition() {
        auto a = readyWithPositions(2, "u1");
        // Again, now that the catalogue knows the months.
        for (const auto& [code, book] : std::map<std::string, std::pair<double, double>>(m_books))
            pushBook(code.c_str(), book.first, book.second);
        return a;
    }
    // Sells to close the old month and buys the new one, at counterparty prices.
    std::shared_ptr<AccSmartOrder> roll(const std::shared_ptr<Account>& a, uint8_t move, uint8_t order, int volume,
                                        double limit = 0, const OrderRuleRef& before = nullptr) {
        InsertOrderInfoEx r = vxtest::rollRequest(key(kRoll), SelAccGroup(a), move, order, volume, limit, before);
        return startKept(r);
    }
    // u1's orders at the broker on one instrument, in order.
    std::vector<CTP_677::CThostFtdcOrderField> ordersOf(const char* code, char offset) {
        std::vector<CTP_677::CThostFtdcOrderField> v;
        for (const auto& o : front.broker().orders())
            if (std::string_view(o.InvestorID) == "u1" && std::string_view(o.InstrumentID) == code &&
                o.CombOffsetFlag[0] == offset)
                v.push_back(o);
        return v;
    }
    // Their requested lots.
    std::vector<int> sent(const char* code, char offset) {
        std::vector<int> v;
        for (const auto& o : ordersOf(code, offset)) v.push_back(o.VolumeTotalOriginal);
        return v;
    }
    static int longOf(const AccountBase& a, const char* code) {
        const auto p = a.getPosInfo(PosKey(key(code), DirectionType::Buy, HedgeType::Speculation));
        return p ? p->getVolume() : 0;
    }
    // The broker's long volume of u1 on a month.
    int brokerLong(const char* code) {
        const auto acc = front.broker().account("9999", "u1");
        int v = 0;
        if (acc)
            for (const auto& p : acc->positions)
                if (p.instrument == code && p.direction == THOST_FTDC_PD_Long) v += p.today + p.yesterday;
        return v;
    }
    // User-log records holding `text`.
    static size_t recordsWith(const std::wstring& text) {
        size_t n = 0;
        auto& file = Logs::getInstance().ordinary();
        for (size_t i = 0; i < file.size(); ++i)
            if (auto r = file.at(i); r && r->text.find(text) != std::wstring::npos) ++n;
        return n;
    }
    // Every user-log record, one a line, for a failure's message.
    static std::string userLog() {
        std::string out;
        auto& file = Logs::getInstance().ordinary();
        for (size_t i = 0; i < file.size(); ++i)
            if (auto r = file.at(i)) out += to_utf8String(r->text) + "\n";
        return out;
    }
    static std::shared_ptr<TransMonthAccSmartOrder> spreadRoot(const std::shared_ptr<AccSmartOrder>& r) {
        return std::dynamic_pointer_cast<TransMonthAccSmartOrder>(r);
    }

private:
    std::map<std::string, std::pair<double, double>> m_books;  // the last bid and ask pushed
};

// A close split as 6 + 4: each accepted close opens its own lots on the new
// month, once, however many reports of it follow.
TEST_F(TransMonthSimTest, ASameTimeRollOpensForEveryAcceptedClose) {
    auto a = withPosition();
    auto r = roll(a, TransMonthRule::kDirect, TransMonthRule::kSameTime, 10, 0,
                  std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, 6));
    ASSERT_TRUE(r) << userLog();
    ASSERT_TRUE(eventually([&] { return r->isEnd_s(); }));
    EXPECT_EQ(sent("m2409", '1'), (std::vector<int>{6, 4}));
    EXPECT_EQ(sent("m2501", '0'), (std::vector<int>{6, 4}));
    EXPECT_TRUE(eventually([&] { return longOf(*a, "m2501") == 10 && longOf(*a, "m2409") == 0; }));
    EXPECT_TRUE(r->getFlags() & SmartOrderBase::kAllTraded);
}

// A close beyond the position is refused: nothing opens.
TEST_F(TransMonthSimTest, ARefusedCloseOpensNothing) {
    auto a = withPosition();
    auto r = roll(a, TransMonthRule::kDirect, TransMonthRule::kSameTime, 15);
    if (r) ASSERT_TRUE(eventually([&] { return r->isEnd_s(); }));
    EXPECT_TRUE(eventually([&] { return a->orderingCount() == 0; }));
    EXPECT_TRUE(sent("m2501", '0').empty());
    EXPECT_EQ(longOf(*a, "m2409"), 10);
}

// Close trades of 3, then 7: openings of 3 and 7, in that order.
TEST_F(TransMonthSimTest, ACloseFirstRollOpensEachCloseTrade) {
    front.broker().setBook("m2409", {{3000, 3}}, {{3010, 20}}, 3600, 2700);
    auto a = withPosition();
    auto r = roll(a, TransMonthRule::kDirect, TransMonthRule::kCloseFirst, 10);
    ASSERT_TRUE(r);
    ASSERT_TRUE(eventually([&] { return sent("m2501", '0') == std::vector<int>{3}; }));
    auto other = ready(4, "u3");
    ASSERT_TRUE(start(other, '0', 7, 3000, "m2409"));
    ASSERT_TRUE(eventually([&] { return r->isEnd_s(); }));
    EXPECT_EQ(sent("m2409", '1'), (std::vector<int>{10}));
    EXPECT_EQ(sent("m2501", '0'), (std::vector<int>{3, 7}));
    EXPECT_TRUE(eventually([&] { return longOf(*a, "m2501") == 10; }));
}

// A stop after the close was sent and before its report: what the close did
// stands, nothing opens, and the log says why.
TEST_F(TransMonthSimTest, AStopBeforeTheCloseReportsOpensNothing) {
    front.delay("ReqOrderInsert", 300);
    auto a = withPosition();
    auto r = roll(a, TransMonthRule::kDirect, TransMonthRule::kSameTime, 10);
    ASSERT_TRUE(r);
    r->stop();
    ASSERT_TRUE(eventually([&] { return recordsWith(L"不再开仓") >= 1; })) << userLog();
    ASSERT_TRUE(eventually([&] { return brokerLong("m2409") == 0; })) << "the close filled at the broker";
    EXPECT_TRUE(sent("m2501", '0').empty());
    EXPECT_TRUE(eventually([&] { return longOf(*a, "m2409") == brokerLong("m2409"); }));
}

// The same stopped roll ended by its close (completed) and read back as after
// a restart: the catch-up replays the close's reports into the tree, and still
// nothing opens (the stop's refusal was never noted in the tree).
TEST_F(TransMonthSimTest, AStoppedRollReadBackOpensNothingOnItsReplayedClose) {
    front.delay("ReqOrderInsert", 300);
    auto a = withPosition();
    auto r = roll(a, TransMonthRule::kDirect, TransMonthRule::kSameTime, 10);
    ASSERT_TRUE(r);
    r->stop();
    ASSERT_TRUE(eventually([&] { return r->getRootAction() == RootSmartOrderBase::kCompleted; }))
        << "the close filled and ended the tree";
    std::string text;
    {
        std::unique_lock lock(r->rootLock());
        JDocMut doc;
        doc.create();
        r->save(doc);
        text = JsonText(doc).text();
        r->release();
    }
    a->clearOrders();
    JDoc doc(text.data(), text.size());
    const auto part = loadOrder(doc.root());
    ASSERT_TRUE(part);
    auto back = std::dynamic_pointer_cast<AccSmartOrder>(part->getOrder()->shared_from_this());
    ASSERT_TRUE(back);
    roots.push_back(back);
    a->addOrder(part);
    a->catchUpRestored();
    ASSERT_TRUE(front.quiesce());
    std::shared_lock lock(back->rootLock());
    EXPECT_EQ(finalsOf(*back).size(), 1u) << "the close only";
    EXPECT_TRUE(sent("m2501", '0').empty());
}

// Sell, limit 50: the bid of m2409 less the ask of m2501. 40 waits; an empty
// side waits; 50 fires once, in one close and one opening.
TEST_F(TransMonthSimTest, ASpreadRollWaitsForItsSpreadThenRollsOnce) {
    pushBook("m2501", 2940, 2960);
    auto a = withPosition();
    auto r = spreadRoot(roll(a, TransMonthRule::kSpread, TransMonthRule::kSameTime, 10, 50));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->getFlags() & SmartOrderBase::kWaitTrigger);
    EXPECT_EQ(r->getWatchedCodes().size(), 2u);
    pushBook("m2501", 2940, INVALID_VALUE);
    pushBook("m2409", 3000, 3010);
    EXPECT_TRUE(front.broker().orders().empty());
    pushBook("m2501", 2940, 2950);
    ASSERT_TRUE(eventually([&] { return r->isEnd_s(); }));
    pushBook("m2501", 2930, 2940);
    EXPECT_EQ(sent("m2409", '1'), (std::vector<int>{10}));
    EXPECT_EQ(sent("m2501", '0'), (std::vector<int>{10}));
    EXPECT_TRUE(eventually([&] { return r->getWatchedCodes().empty(); })) << "released through the pool";
}

// Qualifying quotes of both months from two delivering threads at once: the
// roll fires once, one close and one opening.
TEST_F(TransMonthSimTest, ASpreadRollFiresOnceUnderQuotesFromTwoThreads) {
    pushBook("m2501", 2940, 2960);
    auto a = withPosition();
    auto r = spreadRoot(roll(a, TransMonthRule::kSpread, TransMonthRule::kSameTime, 10, 50));
    ASSERT_TRUE(r);
    const size_t fired = recordsWith(L"移仓触发");
    std::vector<std::thread> feeds;
    for (const char* code : {"m2409", "m2501"})
        feeds.emplace_back([this, code] {
            const bool old = std::string_view(code) == "m2409";
            for (int i = 0; i < 50; ++i) pushBook(code, old ? 3000 : 2940, old ? 3010 : 2950);
        });
    for (auto& t : feeds) t.join();
    ASSERT_TRUE(eventually([&] { return r->isEnd_s(); }));
    EXPECT_EQ(sent("m2409", '1'), (std::vector<int>{10}));
    EXPECT_EQ(sent("m2501", '0'), (std::vector<int>{10}));
    EXPECT_EQ(recordsWith(L"移仓触发"), fired + 1);
}

TEST_F(TransMonthSimTest, ASpreadAlreadyReachedRollsWithinTheStart) {
    auto a = withPosition();
    auto r = spreadRoot(roll(a, TransMonthRule::kSpread, TransMonthRule::kSameTime, 10, 50));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->getFlags() & SmartOrderBase::kWaitTrigger);
    EXPECT_TRUE(r->getWatchedCodes().empty());
    // Fired within the start (nothing waits, nothing is watched); the close
    // reaches the broker over its socket a moment later.
    EXPECT_TRUE(eventually([&] { return sent("m2409", '1') == std::vector<int>{10}; }));
    EXPECT_EQ(sent("m2409", '1'), (std::vector<int>{10}));
}

// Stopped while it waits: finished and cancelled, nothing watched, nothing sent.
TEST_F(TransMonthSimTest, AWaitingSpreadRollStoppedSendsNothing) {
    pushBook("m2501", 2940, 2960);
    auto a = withPosition();
    auto r = spreadRoot(roll(a, TransMonthRule::kSpread, TransMonthRule::kSameTime, 10, 50));
    ASSERT_TRUE(r);
    r->stop();
    EXPECT_TRUE(r->isEnd_s());
    EXPECT_TRUE(r->getFlags() & SmartOrderBase::kCancelled);
    EXPECT_TRUE(eventually([&] { return r->getWatchedCodes().empty(); }));
    pushBook("m2501", 2900, 2910);
    EXPECT_TRUE(drainPool());
    EXPECT_TRUE(front.broker().orders().empty());
}

// Paused while it waits: a qualifying quote waits for the resume, and the
// first qualifying quote after it fires.
TEST_F(TransMonthSimTest, APausedSpreadRollFiresOnlyAfterItsResume) {
    pushBook("m2501", 2940, 2960);
    auto a = withPosition();
    auto r = spreadRoot(roll(a, TransMonthRule::kSpread, TransMonthRule::kSameTime, 10, 50));
    ASSERT_TRUE(r);
    r->pause();
    pushBook("m2501", 2940, 2950);
    EXPECT_TRUE(r->getFlags() & SmartOrderBase::kWaitTrigger);
    EXPECT_TRUE(front.broker().orders().empty());
    ASSERT_TRUE(r->resume(3358));
    pushBook("m2501", 2940, 2949);
    ASSERT_TRUE(eventually([&] { return sent("m2501", '0') == std::vector<int>{10}; }));
}

// A waiting roll saved and read back (as after a restart) watches nothing
// until it is resumed; then it watches both months again and fires.
TEST_F(TransMonthSimTest, AWaitingSpreadRollReadBackWatchesAgainOnResume) {
    pushBook("m2501", 2940, 2960);
    auto a = withPosition();
    auto r = spreadRoot(roll(a, TransMonthRule::kSpread, TransMonthRule::kSameTime, 10, 50));
    ASSERT_TRUE(r);
    std::string text;
    {
        std::shared_lock lock(r->rootLock());
        JDocMut doc;
        doc.create();
        r->save(doc);
        text = JsonText(doc).text();
    }
    {
        std::unique_lock lock(r->rootLock());
        r->release();
    }
    JDoc doc(text.data(), text.size());
    const auto part = loadOrder(doc.root());
    ASSERT_TRUE(part);
    auto back = std::dynamic_pointer_cast<TransMonthAccSmartOrder>(part->getOrder()->shared_from_this());
    ASSERT_TRUE(back);
    roots.push_back(back);
    EXPECT_TRUE(back->getFlags() & SmartOrderBase::kWaitTrigger);
    EXPECT_TRUE(back->getWatchedCodes().empty());
    ASSERT_TRUE(back->resume(3358));
    EXPECT_EQ(back->getWatchedCodes().size(), 2u);
    pushBook("m2501", 2940, 2950);
    ASSERT_TRUE(eventually([&] { return sent("m2501", '0') == std::vector<int>{10}; }));
}

// The roll's chain cannot be priced when the spread fires: the root ends
// with the error bit instead of hanging, and lets its quotes go.
TEST_F(TransMonthSimTest, ASpreadRollWhoseChainFailsFinishesWithItsError) {
    pushBook("m2501", 2940, 2960);
    auto a = withPosition();
    auto r = spreadRoot(roll(a, TransMonthRule::kSpread, TransMonthRule::kSameTime, 10, 50));
    ASSERT_TRUE(r);
    TradeQuotes::setLookup(nullptr);
    pushBook("m2501", 2940, 2950);
    ASSERT_TRUE(eventually([&] { return r->isEnd_s(); }));
    EXPECT_TRUE(r->getFlags() & SmartOrderBase::kError);
    EXPECT_TRUE(eventually([&] { return r->getWatchedCodes().empty(); }));
    EXPECT_TRUE(front.broker().orders().empty());
}

// A month locked at a limit has one side of its book, at the limit price.
// A sell roll, limit 50, sells the old month at its bid and buys the new one
// at its ask: the side it needs present at the limit, the roll takes it; the
// side it needs empty, it waits whatever the other side says, and rolls once
// the month opens again.
struct LockedMonth {
    const char* name;
    const char* code;
    double bid, ask, upper, lower;
    // The other month's book, when it is not the fixture's.
    double otherBid = INVALID_VALUE, otherAsk = INVALID_VALUE, otherLower = 2700;
    bool rollsAtOnce;
    double closePrice, openPrice;  // of the roll's orders, at once or after the unlock
};

// Named in the test list by its case, not by its bytes.
void PrintTo(const LockedMonth& c, std::ostream* os) { *os << c.name; }

class TransMonthLockedTest : public TransMonthSimTest, public ::testing::WithParamInterface<LockedMonth> {
protected:
    std::vector<double> prices(const char* code, char offset) {
        std::vector<double> v;
        for (const auto& o : ordersOf(code, offset)) v.push_back(o.LimitPrice);
        return v;
    }
};

TEST_P(TransMonthLockedTest, ASpreadRollTakesALockedMonthsSideOnlyWhenItNeedsThatSide) {
    const LockedMonth& c = GetParam();
    const bool lockedOld = std::string_view(c.code) == "m2409";
    const char* other = lockedOld ? "m2501" : "m2409";
    const auto level = [](double price) {
        return isValidNumber(price) ? std::vector<simctp::SimLevel>{{price, 20}} : std::vector<simctp::SimLevel>{};
    };
    front.broker().setBook(c.code, level(c.bid), level(c.ask), c.upper, c.lower);
    pushBook(c.code, c.bid, c.ask);
    if (isValidNumber(c.otherBid)) {
        front.broker().setBook(other, level(c.otherBid), level(c.otherAsk), 3600, c.otherLower);
        pushBook(other, c.otherBid, c.otherAsk);
    }
    auto a = withPosition();
    auto r = spreadRoot(roll(a, TransMonthRule::kSpread, TransMonthRule::kSameTime, 10, 50));
    ASSERT_TRUE(r);
    EXPECT_EQ((r->getFlags() & SmartOrderBase::kWaitTrigger) == 0, c.rollsAtOnce);
    if (!c.rollsAtOnce) {
        EXPECT_EQ(r->getWatchedCodes().size(), 2u);
        EXPECT_TRUE(drainPool());
        EXPECT_TRUE(front.quiesce());
        EXPECT_TRUE(front.broker().orders().empty());
        // The month trades again on both sides.
        if (lockedOld) pushBook(c.code, 3000, 3010);
        else pushBook(c.code, 2940, 2950);
    }
    ASSERT_TRUE(eventually([&] { return prices("m2501", '0').size() == 1; })) << userLog();
    EXPECT_EQ(prices("m2409", '1'), (std::vector<double>{c.closePrice}));
    EXPECT_EQ(prices("m2501", '0'), (std::vector<double>{c.openPrice}));
    EXPECT_EQ(sent("m2409", '1'), (std::vector<int>{10}));
}

INSTANTIATE_TEST_SUITE_P(
    Months, TransMonthLockedTest,
    ::testing::Values(
        LockedMonth{"OldUpSellsAtItsLimit", "m2409", 3600, INVALID_VALUE, 3600, 2700, INVALID_VALUE, INVALID_VALUE,
                    2700, true, 3600, 2950},
        LockedMonth{"NewDownBuysAtItsLimit", "m2501", INVALID_VALUE, 2700, 3600, 2700, INVALID_VALUE, INVALID_VALUE,
                    2700, true, 3000, 2700},
        // Its ask alone, 2700 against the new month's 2650, would be 50.
        LockedMonth{"OldDownWaitsForABid", "m2409", INVALID_VALUE, 2700, 3600, 2700, 2640, 2650, 2600, false, 3000,
                    2650},
        LockedMonth{"NewUpWaitsForAnAsk", "m2501", 3600, INVALID_VALUE, 3600, 2700, INVALID_VALUE, INVALID_VALUE,
                    2700, false, 3000, 2950}),
    [](const ::testing::TestParamInfo<LockedMonth>& info) { return std::string(info.param.name); });

// The exchange's roll: one swap order on the combination code, filled as two
// leg trades.
TEST_F(TransMonthSimTest, AnExchangeRollIsOneSwapOrder) {
    front.broker().setBook(kRoll, {{60, 20}}, {{70, 20}}, 500, -500);
    auto a = withPosition();
    auto r = roll(a, TransMonthRule::kExchange, TransMonthRule::kSameTime, 10, 60);
    ASSERT_TRUE(r);
    ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == 1; })) << userLog();
    EXPECT_STREQ(front.broker().orders().front().InstrumentID, kRoll);
    EXPECT_TRUE(front.broker().orders().front().IsSwapOrder);
    // The old month's lots moved to the new one, traded as two legs.
    EXPECT_TRUE(eventually([&] { return longOf(*a, "m2409") == 0 && longOf(*a, "m2501") == 10; })) << userLog();
    EXPECT_EQ(brokerLong("m2501"), 10);
}

}  // namespace
}  // namespace vxtest
