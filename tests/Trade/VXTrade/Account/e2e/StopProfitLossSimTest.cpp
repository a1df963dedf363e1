// Stop watchers against the simulated broker and quotes pushed into the
// quote service: a trailing stop-loss that fires and closes once, a close
// the user sends that cuts the watcher, and the dialog's add and edit with
// what the store keeps across a kill.

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Account/e2e/OrdersSimFixture.h"
#include "Account/e2e/SimHoldings.h"
#include "Account/e2e/WatcherQuotes.h"
#include "Halvane/AudioPlayer.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/VXQuotation.h"

namespace vxtest {
namespace {

class StopProfitLossSimTest : public OrdersSimTest {
protected:
    void TearDown() override {
        // Armed triggers would keep the watchers alive into the next test.
        // The closes the watchers sent are filed by the account alone.
        for (size_t i = 0; const AccountRef a = AccountMgr::getInstance().getAccRefByIndex(i); ++i) {
            a->stopProfitLosses().clearAll(kLogUserStopProfitLoss);
            a->clearOrders();
        }
        AccountMgr::getInstance().attachStore(nullptr);
        TradeQuotes::setLookup(nullptr);
        OrdersSimTest::TearDown();
        store.reset();
    }
    LocalData& attachStore() {
        store = std::make_unique<LocalData>(to_wideFromUtf8(storeFolder.str()));
        AccountMgr::getInstance().attachStore(store.get());
        return *store;
    }
    static PosKey longRb() { return PosKey(key("rb2410"), DirectionType::Buy, HedgeType::Speculation); }
    static PosKey shortRb() { return PosKey(key("rb2410"), DirectionType::Sell, HedgeType::Speculation); }

    // An opening buy at 3600 (or a sell at `price`) with stops 20 ticks away,
    // trailing by `floatStep`.
    std::shared_ptr<AccSmartOrder> openWithStops(const std::shared_ptr<Account>& a, int volume, uint32_t floatStep,
                                                 char direction = '0', double price = 3600) {
        InsertOrderInfoEx r;
        r.code = key("rb2410");
        r.target = SelAccGroup(a);
        r.direction = direction;
        r.offsetFlag = '0';
        r.price = price;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        r.setSPLInfo(20, PriceType::Counter, 20, floatStep, PriceType::Counter);
        return place(a, r);
    }
    // Started and filed as order entry does, kept for the tear-down.
    std::shared_ptr<AccSmartOrder> place(const std::shared_ptr<Account>& a, const InsertOrderInfoEx& r) {
        auto root = std::make_shared<AccSmartOrder>(r, 3306);
        roots.push_back(root);
        std::shared_ptr<RootSmartOrderBase> part(root, static_cast<RootSmartOrderBase*>(root.get()));
        if (!part->start({})) return nullptr;
        a->addOrder(part);
        return root;
    }
    StopProfitLossRef watcherOf(const std::shared_ptr<Account>& a, uint32_t lots, const PosKey& position = longRb()) {
        StopProfitLossRef spl;
        EXPECT_TRUE(eventually([&] {
            spl = a->stopProfitLosses().getSPL(position);
            if (!spl) return false;
            std::shared_lock lock(spl->lock());
            return spl->getVolumeUnsafe() == lots;
        }));
        return spl;
    }
    // A snapshot with a book around `last`; `bidSide` or `askSide` false:
    // that side is empty (the price sits on the lower or the upper limit).
    void push(double last, double volume, bool bidSide = true, bool askSide = true) {
        const QuoteDataPtr q = WatcherQuotes::snapshot(last, volume, bidSide, askSide);
        {
            std::lock_guard lock(latestLock);
            latest = q;
        }
        VXQuotation::getInstance().onPushedQuote(q);
    }
    std::vector<CTP_677::CThostFtdcOrderField> brokerCloses() { return WatcherQuotes::closes(front.broker()); }
    static uint32_t watched(const StopProfitLossRef& spl) {
        std::shared_lock lock(spl->lock());
        return spl->getVolumeUnsafe();
    }

    TempDir storeFolder;
    std::unique_ptr<LocalData> store;
    std::mutex latestLock;
    QuoteDataPtr latest;
};

// A fill at 3600 with 20/20 ticks gives 3620/3580; highs of 3604, 3605 and
// 3612 trail the stop to 3585 and 3590 (float step 5, tick 1); 3589 with a
// new trade fires it: sound 7, one close at the bid less two over-price
// ticks, the watcher leaves the list and 1071 is posted.
TEST_F(StopProfitLossSimTest, TrailingStopFiresOneCloseAndLeavesTheList) {
    // Closes are priced from the snapshot pushed last.
    TradeQuotes::setLookup([this](const CodeKey&) {
        std::lock_guard lock(latestLock);
        return latest;
    });
    front.broker().setBook("rb2410", {{3598, 10}}, {{3600, 5}}, 3800, 3200);
    auto a = ready(2, "u1");
    makeTradable();
    AudioPlayer::getInstance().clearQueued();
    ASSERT_TRUE(openWithStops(a, 5, 5));
    const StopProfitLossRef spl = watcherOf(a, 5);
    ASSERT_TRUE(spl);
    ASSERT_TRUE(spl->isRunning());
    const StopProfitLossInfoRef entry = spl->getEntries().at(0);
    EXPECT_EQ(entry->profit.price, 3620);
    EXPECT_EQ(entry->loss.price, 3580);
    {
        std::unique_lock lock(spl->lock());
        spl->settings.overTicksLong = 2;
    }
    double volume = 1000;
    const std::pair<double, double> steps[] = {{3600, 3580}, {3604, 3580}, {3605, 3585}, {3612, 3590}, {3591, 3590}};
    for (const auto& [last, stop] : steps) {
        push(last, ++volume);
        std::shared_lock lock(spl->lock());
        EXPECT_EQ(entry->loss.price, stop) << last;
    }
    EXPECT_TRUE(brokerCloses().empty());
    push(3589, ++volume);
    ASSERT_TRUE(eventually([&] { return brokerCloses().size() == 1; })) << [&] {
        std::string t;
        for (const auto& r : records(*a)) t += std::to_string(r->type) + " " + to_utf8String(r->text) + "\n";
        return t + std::to_string(spl->entryCount());
    }();
    const auto close = brokerCloses()[0];
    EXPECT_EQ(close.Direction, '1');
    EXPECT_EQ(close.CombOffsetFlag[0], '3') << "today's lots close as today's on SHFE";
    EXPECT_EQ(close.VolumeTotalOriginal, 5);
    EXPECT_EQ(close.LimitPrice, 3588 - 2);
    const auto sounds = AudioPlayer::getInstance().queued();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), StopProfitLoss::kSoundStopLoss), sounds.end());
    EXPECT_EQ(a->stopProfitLosses().size(), 0u);
    EXPECT_TRUE(spl->isDeleted());
    EXPECT_TRUE(waitEvent(*a, kMsgStopProfitLossChanged));
    // The line fired once: lower prices send nothing more.
    push(3570, ++volume);
    push(3560, ++volume);
    drain(a);
    EXPECT_EQ(brokerCloses().size(), 1u);
}

// The stop fires while nobody takes the close's side: the close is not
// dropped but goes at that side's limit price, a long's sell at the lower
// limit and a short's buy at the upper; over-price ticks stop there too.
TEST_F(StopProfitLossSimTest, AtALimitMoveTheCloseGoesAtTheLimitPrice) {
    TradeQuotes::setLookup([this](const CodeKey&) {
        std::lock_guard lock(latestLock);
        return latest;
    });
    front.broker().setBook("rb2410", {{3598, 10}}, {{3600, 10}}, 3800, 3200);
    struct Row {
        const char* what;
        uint32_t account;
        const char* user;
        char open;     // the opening order's direction, filled at `fill`
        double fill;
        PosKey position;
        double last;   // beyond the stop 20 ticks from the fill
        bool bidSide, askSide;
        char close;
        double limit;
        uint32_t overTicks = 0;
    };
    const Row rows[] = {
        {"long, nobody bids", 2, "u1", '0', 3600, longRb(), 3575, false, true, '1', 3200},
        {"short, nobody offers", 3, "u2", '1', 3598, shortRb(), 3625, true, false, '0', 3800},
        // Two over-price ticks from a price a tick inside the limit would
        // pass it: the close stops at the limit, where the exchange takes it.
        {"long, over-price ticks past the lower limit", 4, "u3", '0', 3600, longRb(), 3202, true, true, '1', 3200, 2},
        {"short, over-price ticks past the upper limit", 5, "u4", '1', 3598, shortRb(), 3798, true, true, '0', 3800, 2},
    };
    for (const char* user : {"u3", "u4"}) addInvestor(user);
    std::vector<std::shared_ptr<Account>> accounts;
    for (const Row& row : rows) accounts.push_back(ready(row.account, row.user));
    makeTradable();
    double volume = 1000;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        const size_t before = brokerCloses().size();
        const std::shared_ptr<Account>& a = accounts[i];
        ASSERT_TRUE(openWithStops(a, 2, 0, row.open, row.fill));
        const StopProfitLossRef spl = watcherOf(a, 2, row.position);
        ASSERT_TRUE(spl);
        {
            std::unique_lock lock(spl->lock());
            spl->settings.overTicksLong = spl->settings.overTicksShort = row.overTicks;
        }
        push(row.fill, ++volume);
        push(row.last, ++volume, row.bidSide, row.askSide);
        ASSERT_TRUE(eventually([&] { return brokerCloses().size() == before + 1; }));
        const auto close = brokerCloses().back();
        EXPECT_EQ(close.Direction, row.close);
        EXPECT_EQ(close.LimitPrice, row.limit);
        EXPECT_EQ(close.VolumeTotalOriginal, 2);
    }
}

// SHFE closes today's and yesterday's lots under separate flags: a watcher
// of 5 lots over a long of today 2 and yesterday 3 fires one close that
// reaches the broker as '3' x 2 and '4' x 3, nothing more.
TEST_F(StopProfitLossSimTest, AShfeStopClosesTodayAndYesterdayUnderTheirOwnFlags) {
    TradeQuotes::setLookup([this](const CodeKey&) {
        std::lock_guard lock(latestLock);
        return latest;
    });
    auto u1 = *front.broker().account("9999", "u1");
    hold(u1, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 3, 3600, "      51"});
    front.broker().addAccount(u1);
    front.broker().setBook("rb2410", {{3598, 10}}, {{3600, 2}}, 3800, 3200);
    auto a = readyWithPositions(2, "u1");
    makeTradable();
    auto bought = start(a, '0', 2, 3600);
    ASSERT_TRUE(bought);
    ASSERT_TRUE(eventually([&] {
        const LocalPosInfoPtr p = a->getPosInfo(longRb());
        std::shared_lock lock(a->positionSuit().positions().lock());
        return p && p->getAvailable() == 5;
    }));
    auto spl = std::make_shared<StopProfitLoss>(AccKey(a->getAccountID()), longRb());
    spl->addInfo(5)->loss.price = 3580;
    a->stopProfitLosses().addSPL(spl);
    ASSERT_EQ(watched(spl), 5u);
    ASSERT_TRUE(spl->isRunning());
    push(3600, 1000);
    push(3579, 1001);
    ASSERT_TRUE(eventually([&] { return brokerCloses().size() == 2; }));
    std::map<char, int> byFlag;
    for (const auto& o : brokerCloses()) {
        EXPECT_EQ(o.Direction, '1');
        byFlag[o.CombOffsetFlag[0]] += o.VolumeTotalOriginal;
    }
    EXPECT_EQ(byFlag, (std::map<char, int>{{'3', 2}, {'4', 3}}));
    push(3570, 1002);
    drain(a);
    EXPECT_EQ(brokerCloses().size(), 2u) << "the line fired once";
}

// A close the user sends at the broker leaves 1 of the 5 lots: the watcher
// is cut to that lot and stays listed.
TEST_F(StopProfitLossSimTest, AUsersCloseCutsTheWatcherToTheRest) {
    front.broker().setBook("rb2410", {{3598, 10}}, {{3600, 5}}, 3800, 3200);
    auto a = ready(2, "u1");
    makeTradable();
    ASSERT_TRUE(openWithStops(a, 5, 0));
    const StopProfitLossRef spl = watcherOf(a, 5);
    ASSERT_TRUE(spl);
    InsertOrderInfoEx r(key("rb2410"), SelAccGroup(a));
    r.direction = '1';
    r.offsetFlag = '3';
    r.price = 3598;
    r.volume = 4;
    r.priceType = PriceType::Limit;
    ASSERT_TRUE(place(a, r));
    ASSERT_TRUE(eventually([&] { return watched(spl) == 1; }));
    EXPECT_EQ(a->stopProfitLosses().getSPL(longRb()), spl);
    EXPECT_EQ(recordsOfType(*a, kLogStopProfitLossCloseCut).size(), 1u);
    drain(a);
}

// The dialog's watcher covering more than the position is cut first with a
// record; the listed watcher it displaces is stopped and deleted. A watcher
// taken out for editing stays in the store until the edit comes back.
TEST_F(StopProfitLossSimTest, DialogAddCutsDisplacesAndEditKeepsTheStoredWatcher) {
    LocalData& saved = attachStore();
    front.broker().setBook("rb2410", {{3598, 10}}, {{3600, 3}}, 3800, 3200);
    auto a = ready(2, "u1");
    makeTradable();
    ASSERT_TRUE(openWithStops(a, 3, 0));
    const StopProfitLossRef first = watcherOf(a, 3);
    ASSERT_TRUE(first);
    const auto rows = [&] { return saved.getMaxID("SELECT COUNT(*) FROM STOP_PROFIT_LOSS WHERE DELETED=0;", -1); };
    // The fill's watcher is written at once, not with the next periodic save.
    EXPECT_TRUE(eventually([&] { return rows() == 1; }));

    auto edited = std::make_shared<StopProfitLoss>(*first);
    auto extra = edited->addInfo(4);
    extra->loss.price = 3500;
    a->stopProfitLosses().addSPL(edited);
    EXPECT_EQ(watched(edited), 3u);
    const auto cut = recordsOfType(*a, kLogUserStopProfitLoss);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.front()->text, L"调整[" + edited->keyText() + L"]止损止盈数量：-4");
    EXPECT_EQ(a->stopProfitLosses().getSPL(longRb()), edited);
    EXPECT_TRUE(edited->isRunning());
    EXPECT_FALSE(first->isRunning()) << "two watchers would close one position twice";
    EXPECT_TRUE(first->isDeleted());
    // The displaced watcher's stop is recorded under the user's add.
    const auto closed = std::count_if(cut.begin(), cut.end(),
                                      [](const auto& r) { return r->text.starts_with(L"关闭止损止盈："); });
    EXPECT_EQ(closed, 1);

    saved.saveAll();
    EXPECT_EQ(rows(), 1);
    const StopProfitLossRef out = a->stopProfitLosses().modifySPL(longRb());
    ASSERT_EQ(out, edited);
    EXPECT_FALSE(out->isRunning());
    EXPECT_EQ(a->stopProfitLosses().size(), 0u);
    saved.saveAll();
    EXPECT_EQ(rows(), 1) << "a kill now keeps the old watcher";
    // Handed back emptied: the row goes.
    auto emptied = std::make_shared<StopProfitLoss>(AccKey(a->getAccountID()), longRb());
    a->stopProfitLosses().addSPL(emptied);
    saved.saveAll();
    EXPECT_EQ(rows(), 0);
}

}  // namespace
}  // namespace vxtest
