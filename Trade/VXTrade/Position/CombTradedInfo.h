#pragma once
// Leg fills of an exchange combination order (trade type '4'): each knows the
// combination code and which leg it is, and counts at its pair's spread price
// once the pair is complete. Without its order record the leg stays -1 and the
// fill is not paired.

#include <memory>

#include "Trade/VXTrade/Position/CombOrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"

// Sets the combination key and leg of a leg fill from its order record.
void initCombLeg(const std::shared_ptr<OrderInfo>& order, const CTP_677::CThostFtdcTradeField& rec, CodeKey& combKey,
                 int32_t& leg);

template <class Base>
class CombTradedInfoT : public Base {
public:
    CombTradedInfoT(int32_t accountId, const std::shared_ptr<OrderInfo>& order,
                    const CTP_677::CThostFtdcTradeField& rec)
        : Base(accountId, order, rec) {
        initCombLeg(order, rec, combKey_, leg_);
    }

    void setCombTradedInfoPair(const std::shared_ptr<CombTradedInfoPair>& pair) override { pair_ = pair; }
    bool isFirstLegTrade() const override { return leg_ == 0; }
    CodeKey getCombCodeKey() const override { return combKey_; }
    std::pair<double, bool> getTradePrice() const override {
        if (!isPriceReady()) return {INVALID_VALUE, false};
        return {pair_.lock()->getSpreadPrice(), true};
    }
    bool isPriceReady() const override {
        auto pair = pair_.lock();
        return pair && pair->isComplete();
    }
    int32_t getLegIndex() const { return leg_; }

private:
    CodeKey combKey_;
    int32_t leg_ = -1;
    std::weak_ptr<CombTradedInfoPair> pair_;
};

class TradedInfoCombination final : public CombTradedInfoT<TradedInfo> {
public:
    using CombTradedInfoT<TradedInfo>::CombTradedInfoT;
};

class TradedInfoCloseCombination final : public CombTradedInfoT<TradedInfoClose> {
public:
    using CombTradedInfoT<TradedInfoClose>::CombTradedInfoT;
};
