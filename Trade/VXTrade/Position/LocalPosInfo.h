#pragma once
// An account's own positions, kept from its detail positions and moved by
// every trade, order and exercise report so that volumes, frozen volumes and
// averages are current between queries.
//
// Writers hold LocalPositions' exclusive lock. Grid threads read through
// shared references and may recompute the averages themselves, so averages
// are relaxed atomics and the links have their own small lock.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Trade/VXTrade/Position/PosInfoBase.h"

class AccPosInfo;
class LocalDPosInfo;
class CombDPosInfo;
class StopProfitLoss;
class TradedInfoClose;

// The volume-weighted average of two prices; 0 when the volumes add up to 0,
// the largest double when a price is not valid. A negative added volume
// removes volume at the added price.
double weightedAvgPrice(double oldPrice, int64_t oldVolume, double addPrice, int64_t addVolume);

class LocalPosInfoBase : public PosInfoBase {
public:
    explicit LocalPosInfoBase(const PosKey& key);

    double getOpenPrice() const override { return openAvg_.load(std::memory_order_relaxed); }
    double getOpenCost() const override;
    double getPosPrice() const override { return posAvg_.load(std::memory_order_relaxed); }

    double getOpenAvg() const { return openAvg_.load(std::memory_order_relaxed); }
    double getPosAvg() const { return posAvg_.load(std::memory_order_relaxed); }

protected:
    mutable std::atomic<double> openAvg_{0};
    mutable std::atomic<double> posAvg_{NOTYET_VALUE};
};

class LocalPosInfo : public LocalPosInfoBase {
public:
    LocalPosInfo(const PosKey& key, int32_t accountId) : LocalPosInfoBase(key), accountId_(accountId) {}

    double getOpenPrice() const override;
    double getPosPrice() const override;
    double getMargin() const override;
    // The stop-profit and stop-loss cells come from the position's watcher,
    // which the cell then holds; no watcher: no text and the cell untouched.
    const wchar_t* getText(int field, ItemTextColor& cell) const override;

    void addDPosInfo(const std::shared_ptr<LocalDPosInfo>& detail);
    void changeTdPosVol(int32_t c);
    void changeYdPosVol(int32_t c);
    void changeTdFrozen(int32_t c);
    void changeYdFrozen(int32_t c);
    void changeFrozen(int32_t c);
    // No volume and nothing frozen: the position may leave the lists. A
    // position emptied by its fills stays while the closing order still
    // freezes it, so the order's last report finds it.
    bool holdsNothing() const;
    bool updateOpenPrice() const;
    bool updatePosPrice() const;
    void onCloseTraded(const TradedInfoClose& trade);
    int32_t getTransMonthAvailable() const;
    std::shared_ptr<StopProfitLoss> getSPL() const;

    int32_t getAccountID() const { return accountId_; }
    void setBrokerLink(std::shared_ptr<const AccPosInfo> rec);
    std::shared_ptr<const AccPosInfo> getBrokerLink() const;
    size_t getDetailLinkCount() const;

protected:
    mutable std::mutex linksLock_;

private:
    bool updateAverage(std::atomic<double>& avg, bool positionPrice) const;

    const int32_t accountId_;
    std::shared_ptr<const AccPosInfo> broker_;
    std::vector<std::weak_ptr<LocalDPosInfo>> details_;  // by owner order
};

using LocalPosInfoPtr = std::shared_ptr<LocalPosInfo>;

// A position in an exchange combination instrument, held in the yesterday
// volume, averaged over the complete pairs of its combination details.
class CombPosInfo : public LocalPosInfo {
public:
    using LocalPosInfo::LocalPosInfo;

    void onCombDPosInfoUpdated(const std::shared_ptr<CombDPosInfo>& comb, int32_t change);
    void updatePrice();
    size_t getCombLinkCount() const;

private:
    std::vector<std::weak_ptr<CombDPosInfo>> combs_;  // by owner order
};
