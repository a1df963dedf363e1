#pragma once
// An exchange combination held by an account: every leg sharing one
// combination trade id, split into the first-leg and the second-leg side; its
// combined volume is the smaller side's. Changed under the suit's mutex.

#include <memory>
#include <set>
#include <string>

#include "Trade/VXTrade/Position/CombLegDPosInfo.h"

class AccountBase;

class CombDPosInfo {
public:
    using LegPtr = std::shared_ptr<CombLegDPosInfo>;
    // Oldest detail first within a side.
    struct LessLeg {
        bool operator()(const LegPtr& a, const LegPtr& b) const;
    };
    using Side = std::set<LegPtr, LessLeg>;

    CombDPosInfo(int32_t accountId, const LegPtr& leg);

    uint32_t calcPosVolA() const;
    uint32_t calcPosVolB() const;
    uint32_t calcPosVolume() const { return std::min(calcPosVolA(), calcPosVolB()); }
    double calcAvgOpenPrice() const;
    double calcAvgPosPrice() const;
    void addLeg(const LegPtr& leg);
    void checkFullLegs() const;
    // n contracts were closed from `leg` of `own`: they move to free details
    // of the same instrument, or the pair breaks on the other side.
    void _onLegCloseTraded(Side& own, Side& other, const LegPtr& leg, uint32_t n);
    bool isFullLegs() const { return fullLegs_; }
    Side& sideA() { return a_; }
    Side& sideB() { return b_; }
    std::shared_ptr<AccountBase> getAccount() const;
    PosKey getPosKey() const { return PosKey(code, static_cast<DirectionType>(direction), static_cast<HedgeType>(hedge)); }

    CodeKey code;
    char hedge = 0;
    char direction = 0;
    std::string combTradeID;

private:
    static uint32_t total(const Side& side);
    double average(bool positionPrice) const;

    const int32_t accountId_;
    Side a_;
    Side b_;
    bool fullLegs_ = false;
};

using CombDPosInfoPtr = std::shared_ptr<CombDPosInfo>;
