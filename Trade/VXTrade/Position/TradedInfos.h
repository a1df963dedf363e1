#pragma once
// The fills of one account: booked once each, kept by id and by time, with the
// per-instrument totals that match close-today volume, and the account's close
// profit and option premium sums.
//
// Trade ids are unique per exchange only, so a fill is known by (exchange id,
// trade id): the same id on two exchanges is two fills.
//
// onTrade runs on the account's library thread under the suit's mutex and holds
// this collection's lock exclusively; the totals change only under the suit's
// mutex. Getters take the lock shared.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/TotalTradedKey.h"

class AccountBase;
class OrderInfos;

class TradedInfos {
public:
    enum Kind { kAll = 0, kFutures = 1, kOptions = 2 };

    explicit TradedInfos(AccountBase& account);

    // The new record, or empty when the fill is booked already.
    TradedInfoPtr onTrade(const CTP_677::CThostFtdcTradeField& rec, const std::shared_ptr<OrderInfo>& order);
    // Adds a fill to the instrument totals; the caller holds the suit's mutex
    // and this collection's lock() exclusively.
    void onTotalTradedUnsafe(const TradedInfoPtr& trade);
    // Applies every fill, oldest first, to freshly generated positions: the
    // totals, then `toPositions` with the fill and its order record. The
    // caller holds the suit's mutex.
    using ToPositions = std::function<void(const TradedInfoPtr&, const std::shared_ptr<OrderInfo>&)>;
    void replayUnsafe(const OrderInfos& orders, const ToPositions& toPositions);

    std::vector<TradedInfoPtr> getTradedInfos(int kind) const;
    TradedInfoPtr getTradedInfoByIndex(size_t index) const;
    // The fill of that id; with an exchange id, of that exchange only.
    TradedInfoPtr getTradedInfo(std::string_view tradeId, std::string_view exchangeId = {}) const;
    // (close profit sum, option premium sum).
    std::pair<double, double> calcMoney() const;
    size_t size() const;

    // The totals entry of a key, or empty (tests and reports).
    std::shared_ptr<InstrumentTradedInfo> getTotal(const TotalTradedKey& key) const;
    void clear();
    std::shared_mutex& lock() const { return lock_; }

private:
    int addCloseTraded(OpenInstrumentTradedInfo& open, TradedInfo& trade);

    AccountBase& account_;
    mutable std::shared_mutex lock_;
    std::vector<TradedInfoPtr> byId_;    // trade id text, then exchange id, ascending
    std::vector<TradedInfoPtr> byTime_;  // natural date, time, trade id, ascending (read newest first)
    std::set<std::shared_ptr<InstrumentTradedInfo>, LessInstrumentTradedInfoRef> totals_;
};
