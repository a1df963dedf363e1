#pragma once
// An order on an exchange combination code ("SP m2409&m2501") and the pairing
// of its leg fills: each pair collects fills of both legs until they hold the
// same volume, which gives the combination's traded spread price.
//
// Pairing runs under the trade collection's exclusive lock and then the
// account's combination-trade lock; a pair's fields are read under the latter.

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "Include/VXBase.h"
#include "Trade/VXTrade/Position/OrderInfo.h"

class AccountBase;

class CombTradedInfoPair : public std::enable_shared_from_this<CombTradedInfoPair> {
public:
    struct Leg {
        std::vector<std::shared_ptr<TradedInfo>> trades;  // in arrival order
        std::set<TradeID_t> ids;
        int64_t volume = 0;  // 64 bits: leg volumes near INT32_MAX still add up
        double amount = 0;   // sum of volume × price
    };

    // Adds one leg fill; the caller holds the combination-trade lock.
    void addTradedInfoUnsafe(const std::shared_ptr<TradedInfo>& trade);
    // The not-yet-known marker until both legs hold the same volume.
    double getSpreadPrice() const { return spreadPrice.load(); }
    bool isComplete() const;

    Leg first;
    Leg second;
    std::atomic<double> spreadPrice{NOTYET_VALUE};  // read by grids without the lock
};

class CombOrderInfo : public OrderInfo {
public:
    // The account is the one whose trading user sent the order (InvestorID).
    explicit CombOrderInfo(const CTP_677::CThostFtdcOrderField& rec);

    void addTradedInfo(const std::shared_ptr<TradedInfo>& trade) override;
    // The pairs in creation order (copied under the combination-trade lock).
    std::vector<std::shared_ptr<CombTradedInfoPair>> getPairs() const;

private:
    std::weak_ptr<AccountBase> account_;
    std::vector<std::shared_ptr<CombTradedInfoPair>> pairs_;
};
