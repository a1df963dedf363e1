#include "Trade/VXTrade/Position/TradedInfos.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <tuple>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Position/CombTradedInfo.h"
#include "Trade/VXTrade/Position/EventSound.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/Position/RecordFields.h"

namespace {

// A totals key over the fields of a fill, with the caller's direction and offset.
class TotalKey final : public StoredTotalTradedKey {
public:
    TotalKey(const TradedInfo& t, char direction, char offset)
        : StoredTotalTradedKey(t.getTradeCode(), static_cast<DirectionType>(direction), static_cast<OCType>(offset),
                               t.hedge) {}
};

int compareId(std::string_view idA, std::string_view exA, std::string_view idB, std::string_view exB) {
    if (int c = idA.compare(idB)) return c < 0 ? -1 : 1;
    if (int c = exA.compare(exB)) return c < 0 ? -1 : 1;
    return 0;
}

// Both vectors are kept ascending, so fills, which mostly arrive in id and
// time order, append; readers get them newest first.
auto findId(const std::vector<TradedInfoPtr>& v, std::string_view id, std::string_view exchange) {
    // A fill past the newest id, the usual one, is placed without the search's
    // walk over records spread through the day's memory.
    if (v.empty() || compareId(v.back()->tradeID.c_str(), v.back()->exchangeId, id, exchange) < 0) return v.end();
    return std::lower_bound(v.begin(), v.end(), 0, [&](const TradedInfoPtr& t, int) {
        return compareId(t->tradeID.c_str(), t->exchangeId, id, exchange) < 0;
    });
}

// Totals are int32 like the broker's volumes; a sum past INT32_MAX stays
// there with a record instead of wrapping.
int32_t clampedSum(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + int64_t(b);
    if (sum <= INT32_MAX) return static_cast<int32_t>(sum);
    VX_ASSERT_FAIL();
    return INT32_MAX;
}

auto timeKey(const TradedInfo& t) { return std::make_tuple(t.naturalDate, t.tradeTime, std::string_view(t.tradeID.c_str())); }

}  // namespace

TradedInfos::TradedInfos(AccountBase& account) : account_(account) {}

TradedInfoPtr TradedInfos::onTrade(const CTP_677::CThostFtdcTradeField& rec, const std::shared_ptr<OrderInfo>& order) {
    // Looked up as the record stores it: a field that fills all its bytes
    // without a terminator is cut like the record's id, or it would never
    // match its own record and a repeated report would book again.
    const std::string_view id = records::text(rec.TradeID).substr(0, TradeID_t::kMaxChars);
    std::string_view exchange = records::text(rec.ExchangeID);
    while (!exchange.empty() && exchange.back() == ' ') exchange.remove_suffix(1);
    std::unique_lock lock(lock_);
    auto at = findId(byId_, id, exchange);
    if (at != byId_.end() && compareId((*at)->tradeID.c_str(), (*at)->exchangeId, id, exchange) == 0) return nullptr;
    if (account_.positionSuit().isGenerated()) event_sound::play(event_sound::kTrade);

    const int32_t accountId = account_.getAccountID();
    TradedInfoPtr t;
    if (rec.TradeType == '4') {
        if (!order || tradeCodeOf(order->codeKey).find('&') == std::string::npos) VX_ASSERT_FAIL();
        if (rec.OffsetFlag == '0') t = std::make_shared<TradedInfoCombination>(accountId, order, rec);
        else t = std::make_shared<TradedInfoCloseCombination>(accountId, order, rec);
    } else if (rec.OffsetFlag == '0') {
        t = std::make_shared<TradedInfo>(accountId, order, rec);
    } else {
        t = std::make_shared<TradedInfoClose>(accountId, order, rec);
    }
    byId_.insert(findId(byId_, t->tradeID.c_str(), t->exchangeId), t);
    auto when = byTime_.end();
    if (!byTime_.empty() && timeKey(*t) < timeKey(*byTime_.back()))
        when = std::upper_bound(byTime_.begin(), byTime_.end(), t, [](const TradedInfoPtr& a, const TradedInfoPtr& b) {
            return timeKey(*a) < timeKey(*b);
        });
    byTime_.insert(when, t);
    if (order) {
        order->addTradedInfo(t);
        // A combination's fills come per leg: its reports alone say how much is done.
        if (rec.TradeType != '4') order->addTradedVolume(t->volume);
    }
    return t;
}

void TradedInfos::onTotalTradedUnsafe(const TradedInfoPtr& trade) {
    if (!trade) {
        VX_ASSERT_FAIL();
        return;
    }
    const char direction = trade->tradeDirection;
    if (trade->isOpen()) {
        TotalKey key(*trade, direction, '0');
        auto it = totals_.find(key);
        if (it == totals_.end()) it = totals_.insert(std::make_shared<OpenInstrumentTradedInfo>(key)).first;
        auto* open = dynamic_cast<OpenInstrumentTradedInfo*>(it->get());
        if (!open) {
            VX_ASSERT_FAIL();
            return;
        }
        open->openVolume = clampedSum(open->openVolume, trade->volume);
        open->todayOpenLeft = clampedSum(open->todayOpenLeft, trade->volume);
        return;
    }
    const char offset = trade->getEffectiveOffset();
    TotalKey closeKey(*trade, direction, offset);
    auto found = totals_.find(closeKey);
    if (found == totals_.end()) found = totals_.insert(std::make_shared<CloseInstrumentTradedInfo>(closeKey)).first;
    if ((*found)->isOpen()) VX_ASSERT_FAIL();
    // The side that opened the position: the other direction, offset '0'.
    TotalKey openKey(*trade, direction == '0' ? '1' : '0', '0');
    auto opened = totals_.find(openKey);
    if (opened == totals_.end()) return;
    if (auto* open = dynamic_cast<OpenInstrumentTradedInfo*>(opened->get())) addCloseTraded(*open, *trade);
}

int TradedInfos::addCloseTraded(OpenInstrumentTradedInfo& open, TradedInfo& trade) {
    if (trade.isOpen()) {
        VX_ASSERT_FAIL();
        return 0;
    }
    // Clamped: a total never wraps, whatever volumes the broker reports.
    open.closedVolume = clampedSum(open.closedVolume, trade.volume);
    auto* close = dynamic_cast<TradedInfoClose*>(&trade);
    if (!close) {
        VX_ASSERT_FAIL();
        return 0;
    }
    if (useHistory(trade)) {
        // Only a close-today order closes today's lots where the exchange keeps them apart.
        if (trade.getEffectiveOffset() != '3') return 0;
        if (open.todayOpenLeft < trade.volume) VX_ASSERT_FAIL();
        // Kept at 0 or above: more closed today than opened today means
        // positions this account did not book, not negative lots.
        open.todayOpenLeft = std::max(0, open.todayOpenLeft - trade.volume);
        close->setTodayClosedCount(trade.volume);
        return trade.volume;
    }
    const int32_t n = std::min(open.todayOpenLeft, trade.volume);
    open.todayOpenLeft -= n;
    close->setTodayClosedCount(n);
    return n;
}

void TradedInfos::replayUnsafe(const OrderInfos& orders, const ToPositions& toPositions) {
    std::vector<TradedInfoPtr> trades;
    {
        std::shared_lock lock(lock_);
        trades = byTime_;
    }
    for (const TradedInfoPtr& t : trades) {
        if (!t) {
            VX_ASSERT_FAIL();
            continue;
        }
        {
            // Grids read the totals meanwhile.
            std::unique_lock lock(lock_);
            onTotalTradedUnsafe(t);
        }
        if (toPositions) toPositions(t, orders.getOrderInfo(t->orderKey));
    }
}

std::vector<TradedInfoPtr> TradedInfos::getTradedInfos(int kind) const {
    std::shared_lock lock(lock_);
    if (kind == kAll) return {byTime_.rbegin(), byTime_.rend()};
    std::vector<TradedInfoPtr> out;
    for (auto it = byTime_.rbegin(); it != byTime_.rend(); ++it) {
        const TradedInfoPtr& t = *it;
        if (!t) {
            VX_ASSERT_FAIL();
            continue;
        }
        CodeInfoPtr info = t->code.getCodeInfo();
        if (!info) {
            VX_ASSERT_FAIL();
            continue;
        }
        const bool keep = kind == kFutures ? isPlainFuture(info->commodityType) : (info->commodityType & CT_OPTION) != 0;
        if (keep) out.push_back(t);
    }
    return out;
}

TradedInfoPtr TradedInfos::getTradedInfoByIndex(size_t index) const {
    std::shared_lock lock(lock_);
    return index < byTime_.size() ? byTime_[byTime_.size() - 1 - index] : nullptr;
}

TradedInfoPtr TradedInfos::getTradedInfo(std::string_view tradeId, std::string_view exchangeId) const {
    std::shared_lock lock(lock_);
    // Without an exchange the search lands on the id's first entry.
    auto at = findId(byId_, tradeId, exchangeId);
    if (at == byId_.end() || std::string_view((*at)->tradeID.c_str()) != tradeId) return nullptr;
    if (!exchangeId.empty() && (*at)->exchangeId != exchangeId) return nullptr;
    return *at;
}

std::pair<double, double> TradedInfos::calcMoney() const {
    std::shared_lock lock(lock_);
    double profit = 0, premium = 0;
    for (const auto& t : byId_) {
        if (!t) {
            VX_ASSERT_FAIL();
            continue;
        }
        CodeInfoPtr info = t->code.getCodeInfo();
        if (info && (info->commodityType & CT_OPTION)) {
            const double cost = t->getCost();
            if (isValidNumber(cost)) premium += t->tradeDirection == '0' ? -cost : cost;
        }
        const double p = t->getCloseProfitByDate();
        if (isValidNumber(p)) profit += p;
    }
    return {profit, premium};
}

size_t TradedInfos::size() const {
    std::shared_lock lock(lock_);
    return byId_.size();
}

std::shared_ptr<InstrumentTradedInfo> TradedInfos::getTotal(const TotalTradedKey& key) const {
    std::shared_lock lock(lock_);
    auto at = totals_.find(key);
    return at == totals_.end() ? nullptr : *at;
}

void TradedInfos::clear() {
    std::unique_lock lock(lock_);
    byId_.clear();
    byTime_.clear();
    totals_.clear();
}
