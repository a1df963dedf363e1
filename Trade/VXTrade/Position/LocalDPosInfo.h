#pragma once
// A detail position of an account: what one opening trade still holds, which
// combinations hold part of it, and which closing trades took from it.

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Trade/VXTrade/Position/CombLegDPosInfo.h"
#include "Trade/VXTrade/Position/DPosInfoBase.h"

class TradedInfo;

class LocalDPosInfo : public DPosInfoBase, public std::enable_shared_from_this<LocalDPosInfo> {
public:
    using LegPtr = std::shared_ptr<CombLegDPosInfo>;
    // A piece of a close: the leg it came from (none for free volume) and its volume.
    using Piece = std::pair<LegPtr, uint32_t>;

    struct LessCombLegDPosInfo_byCombTradeID {
        bool operator()(const LegPtr& a, const LegPtr& b) const;
    };
    struct CloseTradedInfo {
        TradeID_t tradeID;
        int32_t volume = 0;
    };

    LocalDPosInfo(int32_t accountId, const CTP_677::CThostFtdcInvestorPositionDetailField& rec)
        : DPosInfoBase(rec), accountId_(accountId) {}
    LocalDPosInfo(int32_t accountId, const TradedInfo& trade) : DPosInfoBase(trade), accountId_(accountId) {}

    double calcCloseAmount() const override;
    FieldValue getValue(int field) const override;
    std::shared_ptr<AccountBase> getAccount() const override;

    void addCombDPosInfo(const LegPtr& leg);
    // Takes up to `volume` contracts of a closing trade: free volume first,
    // then the combinations' contracts by combination trade id. The caller
    // holds the collection's lock exclusively.
    std::vector<Piece> onCloseTraded(const TradedInfo& trade, uint32_t volume);
    uint32_t calcCombPosVolume() const;
    bool hasFreeVolume() const { return getVolume() != calcCombPosVolume(); }
    uint32_t getFreeVolume() const;
    // The leg of a combination trade id, or empty.
    LegPtr getLeg(const std::string& combTradeId) const;
    std::vector<CloseTradedInfo> getCloseRecords() const;

private:
    const int32_t accountId_;
    // Legs change under the suit's mutex while grids read field 8124.
    mutable std::mutex legsLock_;
    std::set<LegPtr, LessCombLegDPosInfo_byCombTradeID> legs_;
    std::vector<CloseTradedInfo> closes_;  // by trade id text
};

using LocalDPosInfoPtr = std::shared_ptr<LocalDPosInfo>;
