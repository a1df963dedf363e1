// Chased orders against the simulated broker: each chase cancels the resting
// order and sends the rest at the counter price plus the rule's ticks, the
// last order is cancelled one interval after the chases ran out; a chase
// price beyond the tick limit or from an absent quote changes nothing; a
// stop ends the chase; a reloaded chase goes on from what it saved.

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Account/e2e/OrdersSimFixture.h"
#include "Account/e2e/SavedRoots.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Order/PursueFinalOrder.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/QuoteData.h"
#include "VXUtility/Json/Json.h"

namespace vxtest {
namespace {

class PursueSimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        // Nothing in the book fills a buy below 3500.
        front.broker().setBook("rb2410", {{3460, 20}}, {{3500, 20}}, 3800, 3200);
        setAsk(3490);
        TradeQuotes::setLookup([this](const CodeKey&) {
            std::lock_guard lock(m_quoteLock);
            return m_quote;
        });
    }
    void TearDown() override {
        TradeQuotes::setLookup(nullptr);
        if (m_record) relink(m_record);
        OrdersSimTest::TearDown();
    }
    // The quote the chase prices from: its counter price for a buy.
    void setAsk(double ask) {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key("rb2410");
        q->volume = 1;
        q->lastPrice = 3480;
        q->askBid[0] = {5, 5, 3470, ask};
        std::lock_guard lock(m_quoteLock);
        m_quote = q;
    }
    // rb2410 with a price tick of 0.5 for the rest of the test.
    void halfTick() {
        const CodeKey rb = key("rb2410");
        m_record = rb.getCodeInfo();
        ASSERT_TRUE(m_record);
        auto record = std::make_shared<CodeInfo>(*m_record);
        record->priceTick = 0.5;
        relink(record);
    }
    static void relink(const std::shared_ptr<const CodeInfo>& record) {
        const CodeKey rb = key("rb2410");
        CodeInfos& infos = CodeInfos::getInstance();
        std::unique_lock lock(infos.keyLock());
        infos.linkCodeInfoUnsafe(rb, record);
    }
    std::shared_ptr<AccSmartOrder> chase(const std::shared_ptr<Account>& a, int volume, double price, uint32_t overTicks,
                                         uint32_t count, uint32_t interval, uint32_t maxTicks = 0) {
        InsertOrderInfoEx r(key("rb2410"), SelAccGroup(a));
        r.direction = '0';
        r.offsetFlag = '0';
        r.price = price;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        r.rules.addRule(std::make_shared<OrderRulePursue>(L"追", overTicks, count, interval, PriceType::Counter, maxTicks));
        return startKept(r);
    }
    static std::shared_ptr<PursueFinalOrder> chaserOf(const AccSmartOrder& r) {
        return std::dynamic_pointer_cast<PursueFinalOrder>(r.getChild());
    }
    // u1's orders at the broker: price, volume and whether still in the book.
    struct Placed {
        double price;
        int volume;
        bool live;
        bool operator==(const Placed& o) const { return price == o.price && volume == o.volume && live == o.live; }
    };
    std::vector<Placed> placed() {
        std::vector<Placed> out;
        for (const auto& o : front.broker().orders())
            if (std::string(o.InvestorID) == "u1")
                out.push_back({o.LimitPrice, o.VolumeTotalOriginal,
                               o.OrderStatus == THOST_FTDC_OST_NoTradeQueueing ||
                                   o.OrderStatus == THOST_FTDC_OST_PartTradedQueueing});
        return out;
    }
    size_t recordsWith(const AccountBase& a, const std::wstring& text) {
        size_t n = 0;
        for (const auto& r : recordsOfType(a, kLogPursue)) n += r->text.find(text) != std::wstring::npos;
        return n;
    }

    std::mutex m_quoteLock;
    QuoteDataPtr m_quote;
    std::shared_ptr<const CodeInfo> m_record;
};

// Buy 5, chased twice: the order rests, is cancelled and sent again at the
// counter price plus one tick, twice; then "追单已完成" and one interval
// later the last order is cancelled, which ends the chase ("追单已终止").
TEST_F(PursueSimTest, AnOrderIsChasedCountTimesThenCancelled) {
    auto a = ready(2, "u1");
    auto root = chase(a, 5, 3470, 1, 2, 20);
    ASSERT_TRUE(root);
    auto chaser = chaserOf(*root);
    ASSERT_TRUE(chaser);
    ASSERT_TRUE(eventually([&] { return root->isEnd_s(); }));
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(placed(), (std::vector<Placed>{{3470, 5, false}, {3491, 5, false}, {3491, 5, false}}));
    const auto requests = front.requests();
    std::vector<std::string> orderRequests;
    for (const auto& r : requests)
        if (r == "ReqOrderInsert" || r == "ReqOrderAction") orderRequests.push_back(r);
    EXPECT_EQ(orderRequests, (std::vector<std::string>{"ReqOrderInsert", "ReqOrderAction", "ReqOrderInsert",
                                                       "ReqOrderAction", "ReqOrderInsert", "ReqOrderAction"}));
    EXPECT_TRUE(eventually([&] { return recordsWith(*a, L"追单已完成") == 1 && recordsWith(*a, L"追单已终止") == 1; }));
    EXPECT_EQ(chaser->getRemainingChases(), 0);
    EXPECT_EQ(chaser->getFirstPrice(), 3470);
    EXPECT_TRUE(root->getFlags() & SmartOrderBase::kCancelled);
}

// The chase price: the counter price plus the rule's ticks, at most the
// tick limit from the first price (exactly the limit allowed); an absent,
// invalid or unbounded quote price gives no price with one record, and the
// order stays in the book.
TEST_F(PursueSimTest, AChasePriceBeyondTheLimitOrFromAnAbsentQuoteChangesNothing) {
    auto a = ready(2, "u1");
    halfTick();  // after the login's instrument list
    // A long interval: the chase itself never fires during the test.
    auto root = chase(a, 5, 3498, 1, 2, 600000, 5);
    ASSERT_TRUE(root);
    auto chaser = chaserOf(*root);
    ASSERT_TRUE(chaser);
    ASSERT_TRUE(eventually([&] { return chaser->getFirstPrice() == 3498.0 && chaser->isChaseTimerPending(); }));
    struct Case {
        const char* name;
        double ask;
        uint32_t overTicks;
        std::optional<double> price;
        const wchar_t* record;
    } cases[] = {
        {"one tick over, exactly the limit away", 3500, 1, 3500.5, nullptr},
        {"one tick beyond the limit", 3500, 2, std::nullopt, L"追单价格(3501) 超过 首次下单价格(3498)"},
        {"below the first price within the limit", 3495, 1, 3495.5, nullptr},
        {"absent quote price", INVALID_VALUE, 1, std::nullopt, L"获取 对手价 失败"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 1, std::nullopt, L"获取 对手价 失败"},
        {"beyond 1e18", 2e18, 1, std::nullopt, L"获取 对手价 失败"},
        {"the largest double", std::numeric_limits<double>::max(), 1, std::nullopt, L"获取 对手价 失败"},
        {"the smallest normal double", 2.2250738585072014e-308, 1, std::nullopt, L"获取 对手价 失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAsk(c.ask);
        chaser->getRule()->overPriceTicks = c.overTicks;
        const size_t before = c.record ? recordsWith(*a, c.record) : 0;
        std::optional<double> price;
        {
            std::unique_lock lock(chaser->ownLock());
            price = chaser->getNewPursuePrice('0');
        }
        EXPECT_EQ(price, c.price);
        if (c.record) EXPECT_TRUE(eventually([&] { return recordsWith(*a, c.record) == before + 1; }));
    }
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(placed(), (std::vector<Placed>{{3498, 5, true}}));
    root->stop();
}

// A stop while a chase waits on its timer disarms it; the stop's cancel
// ends the order and nothing is sent again.
TEST_F(PursueSimTest, AStopEndsTheChaseAndNothingIsSentAfterIt) {
    auto a = ready(2, "u1");
    auto root = chase(a, 5, 3470, 1, 3, 300);
    ASSERT_TRUE(root);
    auto chaser = chaserOf(*root);
    ASSERT_TRUE(eventually([&] { return chaser->isChaseTimerPending(); }));
    root->stop();
    EXPECT_FALSE(chaser->isChaseTimerPending());
    ASSERT_TRUE(eventually([&] { return root->isEnd_s(); }));
    ASSERT_TRUE(front.quiesce());
    const auto requests = front.requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "ReqOrderInsert"), 1);
    EXPECT_EQ(placed().size(), 1u);
    EXPECT_FALSE(placed()[0].live);
}

// A chase step that comes due while its root is paused re-prices nothing:
// the step runs under the root lock, so it sees the pause, and the order
// rests as it was; the spent chase stays spent.
TEST_F(PursueSimTest, AChaseStepDueWhileTheRootIsPausedChangesNothing) {
    auto a = ready(2, "u1");
    auto root = chase(a, 5, 3470, 1, 3, 50);
    ASSERT_TRUE(root);
    auto chaser = chaserOf(*root);
    ASSERT_TRUE(chaser);
    ASSERT_TRUE(eventually([&] { return chaser->isChaseTimerPending(); }));
    root->pause();
    ASSERT_TRUE(eventually([&] { return !chaser->isChaseTimerPending(); }));
    ASSERT_TRUE(front.quiesce());
    const auto requests = front.requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "ReqOrderInsert"), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "ReqOrderAction"), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{3470, 5, true}}));
    EXPECT_EQ(chaser->getRemainingChases(), 2);
    EXPECT_FALSE(root->isEnd_s());
}

// A chase lost with its process comes back from its saved "pfo0": the chases
// left, the first price and the last status; paused with no timer pending,
// it chases again on the next report that qualifies once resumed (a fill).
TEST_F(PursueSimTest, AReloadedChaseGoesOnFromWhatItSaved) {
    auto a = ready(2, "u1");
    auto root = chase(a, 5, 3470, 1, 3, 600000);
    ASSERT_TRUE(root);
    auto chaser = chaserOf(*root);
    ASSERT_TRUE(eventually([&] { return chaser->isChaseTimerPending(); }));
    const std::string row = savedRow(*root);
    JDoc saved(row.data(), row.size());
    const JArr pfo0(saved.root().get("pso0").get("pfo0"));
    ASSERT_EQ(pfo0.size(), 3u);
    EXPECT_EQ(pfo0.get(0).toUInt(), 2u);
    EXPECT_EQ(pfo0.get(1).toDouble(0), 3470);
    EXPECT_NE(pfo0.get(2).toInt(), 0);

    loseTrees(*a, roots);

    // A text where the first price belongs: no first price, one record.
    {
        std::string doctored = row;
        const size_t at = doctored.find(',', doctored.find("\"pfo0\":["));
        const size_t end = doctored.find(',', at + 1);
        ASSERT_NE(end, std::string::npos);
        doctored.replace(at + 1, end - at - 1, "\"3470\"");
        JDoc bad(doctored.data(), doctored.size());
        AssertCounter asserts;
        const std::shared_ptr<RootSmartOrderBase> wrong = ::loadOrder(bad.root());
        ASSERT_TRUE(wrong);
        auto wrongChaser = chaserOf(*static_cast<AccSmartOrder*>(wrong->getOrder()));
        ASSERT_TRUE(wrongChaser);
        EXPECT_FALSE(wrongChaser->getFirstPrice());
        EXPECT_EQ(wrongChaser->getRemainingChases(), 2);
        EXPECT_EQ(asserts.delta(), 1u);
        std::unique_lock lock(wrong->rootLock());
        wrong->getOrder()->release();
    }
    a->clearOrders();

    auto back = reloadRow(*a, row);
    ASSERT_TRUE(back);
    roots.push_back(back);
    auto again = chaserOf(*back);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getRemainingChases(), 2);
    EXPECT_EQ(again->getFirstPrice(), 3470);
    EXPECT_EQ(again->getLastStatus(), pfo0.get(2).toInt());
    EXPECT_FALSE(again->isChaseTimerPending());
    EXPECT_EQ(again->getRule()->count, 3u);

    ASSERT_TRUE(back->resume(3306));
    // A partial fill qualifies: the chase step runs and spends a chase.
    front.insertForeignOrder("9999", "u2", 5, foreignOrder("u2", '1', 3470, 1));
    ASSERT_TRUE(eventually([&] { return again->getRemainingChases() == 1 && again->isChaseTimerPending(); }));
    back->stop();
}

}  // namespace
}  // namespace vxtest
