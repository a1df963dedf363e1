/*
 * Keeps the day series of intraday trends and feeds them from two sides. A reply goes through the
 * manager to its instrument and trend type, both created on demand, and is merged, replaced or
 * inserted in the day list; a live quote extends only what replies have created. A series that
 * gets new data is a fresh copy swapped in under the lock, so a reader keeps the version it holds.
 * A getCurrent that finds nothing returns null and asks for the whole day; once a reply is stored,
 * kMsgTrendArrived is posted.
 */
#include "VXQuotation/Trend/TrendDatas.h"

#include <algorithm>
#include <mutex>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteDataMgr.h"

namespace {
constexpr uint16_t kWholeDay = 0xFFFF;

bool isTradingDaySeries(const DayTrendDataPtr& d) { return d && d->isTradingDay(); }
}  // namespace

DayTrendDataPtr DayTrendDatas::getCurrent(int32_t currentDay) const {
    DayTrendDataPtr last;
    {
        // Only the pointer is copied under the lock. The requests below run without it, so they
        // cannot block on this object.
        std::shared_lock lock(lock_);
        if (!days_.empty()) last = days_.back();
    }
    // With a last series of day 105, asking for 104 or 105 returns it, while 106 yields null and a
    // whole-day request.
    if (last && currentDay != -1 && uint32_t(last->tradingDay) >= uint32_t(currentDay)) {
        last->requestRefresh();
        return last;
    }
    TrendDatasManager::getInstance().requestTrend(codeKey, kWholeDay);
    return nullptr;
}

DayTrendDataPtr DayTrendDatas::getCurrent() const {
    const VXCodeKey* vx = codeKey.asVXCodeKey();
    QuoteMarketPtr market;
    if (vx) {
        QuoteDataMgr& markets = QuoteDataMgr::getInstance();
        std::shared_lock lock(markets.marketLock());
        market = markets.getMarket(vx->getMarketId());
    }
    if (!market) return getCurrent(TradeDates::getInstance().getLocalTradingDayNow());
    // -1 while the market's status carried no trading day: nothing is current.
    return getCurrent(market->getFields().marketStatus[3]);
}

std::vector<DayTrendDataPtr> DayTrendDatas::getDays() const {
    std::shared_lock lock(lock_);
    return days_;
}

void DayTrendDatas::addDayTrendData(const std::shared_ptr<DayTrendData>& day, size_t startIndex, int32_t localDay) {
    if (!VX_ASSERT(day)) return;
    // Done before taking the lock, as the reply is not yet in the list. A reply that starts at a
    // later bar is merged without this step.
    if (startIndex == 0) day->adjustPrice(day->preSettlement);
    std::unique_lock lock(lock_);
    // With 105 stored last, a reply for 104 is history even if the local day is 104; a reply for
    // 106 becomes the live series although the local day is still 105.
    int32_t newest = std::max(localDay, day->tradingDay);
    if (!days_.empty() && days_.back()) newest = std::max(newest, days_.back()->tradingDay);
    auto found = std::find_if(days_.begin(), days_.end(),
                              [&](const DayTrendDataPtr& d) { return d && d->tradingDay == day->tradingDay; });
    DayTrendDataPtr toStore;
    if (day->tradingDay >= newest) {
        if (found != days_.end() && isTradingDaySeries(*found)) {
            // The cast relies on isTradingDay() being true only for a TradingDayTrendData. Merging
            // into a copy leaves readers of the old series undisturbed.
            auto copy = std::make_shared<TradingDayTrendData>(static_cast<const TradingDayTrendData&>(**found));
            copy->addDayTrendData(*day, startIndex);
            toStore = std::move(copy);
        } else {
            VX_ASSERT(found == days_.end());
            VX_ASSERT(startIndex == 0);
            toStore = std::make_shared<TradingDayTrendData>(*day);
        }
    } else {
        VX_ASSERT(startIndex == 0 && day->datas.barCount() >= size_t(std::max(day->minuteCount, 0)));
        toStore = day;
    }
    // Replacing in place keeps the order, and the return skips the pop below, which is meant for a
    // day not yet in the list.
    if (found != days_.end()) {
        *found = std::move(toStore);
        return;
    }
    if (!days_.empty() && isTradingDaySeries(days_.back())) {
        VX_ASSERT(days_.back()->tradingDay < toStore->tradingDay);
        days_.pop_back();
    }
    // Searched only after the pop, which invalidates iterators to the end. The list must stay
    // ascending, since back() is taken for the newest day everywhere.
    auto at = std::lower_bound(days_.begin(), days_.end(), toStore->tradingDay,
                               [](const DayTrendDataPtr& d, int32_t td) { return VX_ASSERT(d) && d->tradingDay < td; });
    VX_ASSERT(at == days_.end() || !*at || (*at)->tradingDay != toStore->tradingDay);
    days_.insert(at, std::move(toStore));
}

// Touches only a live series at the end of the list. A quote of an earlier day is ignored; one of
// a later day removes that series, so the next getCurrent for the new day misses and requests it.
void DayTrendDatas::onQuoteData(const QuoteData& quote) {
    std::unique_lock lock(lock_);
    if (days_.empty()) return;
    const DayTrendDataPtr& last = days_.back();
    if (!VX_ASSERT(last) || !isTradingDaySeries(last)) return;
    if (quote.tradingDay == last->tradingDay) {
        // A copy is a few words: bars and points are shared append-only.
        auto copy = std::make_shared<TradingDayTrendData>(static_cast<const TradingDayTrendData&>(*last));
        copy->onQuoteData(quote);
        days_.back() = std::move(copy);
    } else if (quote.tradingDay > last->tradingDay) {
        days_.pop_back();
    }
}

std::shared_ptr<DayTrendDatas> TrendDatas::getDayTrendDatas(int32_t trendType) const {
    std::shared_lock lock(lock_);
    auto it = groups_.find(trendType);
    return it == groups_.end() ? nullptr : it->second;
}

std::shared_ptr<DayTrendDatas> TrendDatas::getnDayTrendDatas(int32_t trendType) {
    // Exclusive even when the group exists, since operator[] may insert.
    std::unique_lock lock(lock_);
    auto& slot = groups_[trendType];
    if (!slot) slot = std::make_shared<DayTrendDatas>(trendType, codeKey);
    return slot;
}

void TrendDatas::onQuoteData(const QuoteData& quote) const {
    std::shared_lock lock(lock_);
    for (const auto& [type, group] : groups_) group->onQuoteData(quote);
}

TrendDatasManager& TrendDatasManager::getInstance() {
    static TrendDatasManager instance;
    return instance;
}

void TrendDatasManager::install() {
    CodeInfos::getInstance().setTrendStep([this](const QuoteDataPtr& quote) { onQuoteData(quote); });
}

void TrendDatasManager::setRequester(Requester requester) {
    std::unique_lock lock(requesterLock_);
    requester_ = std::move(requester);
}

void TrendDatasManager::requestTrend(const CodeKey& quoteKey, uint16_t startTime) const {
    // Held during the call, so setRequester waits for running requests; a requester must therefore
    // not call setRequester itself.
    std::shared_lock lock(requesterLock_);
    if (requester_ && quoteKey) requester_(quoteKey, startTime);
}

std::shared_ptr<TrendDatas> TrendDatasManager::getTrendDatas(const CodeKey& code) const {
    CodeInfoPtr info = code ? code.getCodeInfo() : nullptr;
    if (!info) return nullptr;
    // Expired instruments, and those the trading front does not list, get no trend.
    const TradeDates& dates = TradeDates::getInstance();
    const int32_t today = dates.getCurTradingDay() ? int32_t(dates.getCurTradingDay()) : dates.getLocalTradingDayNow();
    // An expireDate or today of 0 or less skips the test, and an instrument expiring today still
    // gets its trend.
    if (info->expireDate > 0 && today > 0 && info->expireDate < today) return nullptr;
    if (!(info->sources & CIS_TRADE)) return nullptr;
    CodeKey quoteKey = code.getVXCodeKey();
    if (!quoteKey) return nullptr;
    {
        std::shared_lock lock(lock_);
        auto it = datas_.find(quoteKey);
        if (it != datas_.end()) return it->second;
    }
    requestTrend(quoteKey, kWholeDay);
    return nullptr;
}

std::shared_ptr<TrendDatas> TrendDatasManager::getnTrendDatas(const CodeKey& quoteKey) {
    std::unique_lock lock(lock_);
    auto& slot = datas_[quoteKey];
    if (!slot) slot = std::make_shared<TrendDatas>(quoteKey);
    return slot;
}

void TrendDatasManager::addDayTrendDatas(const CodeKey& quoteKey, const std::shared_ptr<DayTrendData>& day,
                                         size_t startIndex) {
    if (!VX_ASSERT(quoteKey) || !VX_ASSERT(day)) return;
    std::shared_ptr<DayTrendDatas> group = getnTrendDatas(quoteKey)->getnDayTrendDatas(day->trendType);
    group->addDayTrendData(day, startIndex, TradeDates::getInstance().getLocalTradingDayNow());
    // Posted after the store, so a receiver that reads at once finds the new bars.
    CompanyMsgCenter::getInstance().post(kMsgTrendArrived);
}

void TrendDatasManager::onQuoteData(const QuoteDataPtr& quote) const {
    if (!quote) return;
    // Instruments only the trading front knows have no quote key, and no trend.
    CodeKey quoteKey = quote->getVXCodeKey();
    if (!quoteKey) return;
    std::shared_ptr<TrendDatas> datas;
    {
        // Covers only the look-up; the shared pointer keeps the entry alive while its groups are
        // updated without the manager's lock.
        std::shared_lock lock(lock_);
        auto it = datas_.find(quoteKey);
        if (it == datas_.end()) return;  // only series a reply created are extended
        datas = it->second;
    }
    datas->onQuoteData(*quote);
}
