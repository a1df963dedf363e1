#pragma once
// The child's side of the stop watchers' kill -9 tests: the account "u1"
// (id 2) on the parent's front with the store's write-behind an hour away,
// rb2410 tradable once logged in, and snapshots of rb2410 pushed to the
// quote service and made the trade side's latest quote.

#include <chrono>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Account/TradableCodes.h"
#include "Account/e2e/ChildTradeWorld.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "support/ChildProcess.h"

namespace vxtest {

// Set before the store is opened: only the early saves write.
struct HourlyWriteBehind {
    HourlyWriteBehind() { TimingProfile::getInstance().localDataSavePeriod = ms(3600000); }
};

class ChildWatcher : private HourlyWriteBehind, public ChildTradeWorld {
public:
    ChildWatcher() {
        account = std::make_shared<Account>(2, "u1", "secret", "", "模拟", false, 1.0, 1.0);
        AccountMgr::getInstance().addAcc(account, nullptr);
        TradeQuotes::setLookup([this](const CodeKey&) {
            std::lock_guard lock(m_latestLock);
            return m_latest;
        });
    }
    ~ChildWatcher() { TradeQuotes::setLookup(nullptr); }

    // Logged in with the positions generated, rb2410 tradable as in the
    // program: the parent's front pushes the product's status once the child
    // reports "logged".
    bool loginReady() {
        account->login();
        if (!eventually([&] { return account->isLogined() && rb().getCodeInfo() != nullptr; }, ms(20000)))
            return false;
        if (!eventually([&] { return account->positionSuit().isGenerated(); }, ms(20000))) return false;
        if (!eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); }, ms(20000)))
            return false;
        tradable.setUpMarket();
        tradable.addQuoteSide(rb());
        child::report("logged");
        const CodeKey product = CodeInfos::getInstance().getOrNewTradeCodeKey("rb");
        return eventually(
            [&] { return CTPTradeStatusesGlobal::getInstance().getVarietyStatus(product) != nullptr; }, ms(20000));
    }
    static CodeKey rb() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }
    static PosKey longRb() { return PosKey(rb(), DirectionType::Buy, HedgeType::Speculation); }
    StopProfitLossRef watcher() const { return account->stopProfitLosses().getSPL(longRb()); }
    // 5 lots bought at 3600 (the parent's book fills them) with stops `ticks`
    // away at the counter price, trailing by `floatStep`: the watcher its fill
    // made once it covers the 5 lots; empty when the order or fill failed.
    StopProfitLossRef buyWithStops(double ticks, uint32_t floatStep) {
        InsertOrderInfoEx r(rb(), SelAccGroup(account));
        r.direction = '0';
        r.offsetFlag = '0';
        r.price = 3600;
        r.volume = 5;
        r.priceType = PriceType::Limit;
        r.setSPLInfo(ticks, PriceType::Counter, ticks, floatStep, PriceType::Counter);
        if (!TradeOrders::startOrder(r, 3306)) return nullptr;
        StopProfitLossRef spl;
        const bool covered = eventually([&] {
            spl = watcher();
            if (!spl) return false;
            std::shared_lock lock(spl->lock());
            return spl->getVolumeUnsafe() == 5;
        });
        return covered ? spl : nullptr;
    }
    // The account's watchers as "local.db" holds them now.
    std::vector<StopProfitLossRef> stored() const {
        const AccKey acc(static_cast<int32_t>(account->getID()));
        return store->loadSPLs(acc.getAccountID(),
                               [&](const JDoc& doc) { return StopProfitLoss::fromStored(acc, doc.root()); });
    }
    // A snapshot with a new trade and a book a tick either side of `last`.
    void push(double last, double volume) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = rb();
        q->tradingDay = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
        q->volume = volume;
        q->lastPrice = last;
        q->upperLimitPrice = 3800;
        q->lowerLimitPrice = 3200;
        q->askBid[0] = {4, 4, last - 1, last + 1};
        {
            std::lock_guard lock(m_latestLock);
            m_latest = q;
        }
        VXQuotation::getInstance().onPushedQuote(q);
    }
    static double lossOf(const StopProfitLoss& spl) {
        const auto entries = spl.getEntries();
        std::shared_lock lock(spl.lock());
        return entries.size() == 1 ? entries[0]->loss.price : 0;
    }
    [[noreturn]] void end() {
        account->stopProfitLosses().clearAll(kLogUserStopProfitLoss);
        account->clearOrders();
        account->stop();
        exitQuietly();
    }

    std::shared_ptr<Account> account;
    TradableCodes tradable;

private:
    std::mutex m_latestLock;
    QuoteDataPtr m_latest;
};

}  // namespace vxtest
