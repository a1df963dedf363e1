#pragma once
// The exchange combinations of one account: built from the combination-detail
// answer and from the leg trades of combination orders, kept in step with
// their legs when closes take combined contracts. No lock of its own: the
// suit's mutex serialises every change.

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "Trade/VXTrade/Position/CombDPosInfo.h"

class AccountBase;
class LocalDPosInfo;
class LocalDPosInfos;
class OrderInfo;
class TradedInfo;

class CombDPositions {
public:
    struct LessCombPosInfo_byCombID {
        bool operator()(const CombDPosInfoPtr& a, const CombDPosInfoPtr& b) const;
    };
    using Set = std::set<CombDPosInfoPtr, LessCombPosInfo_byCombID>;

    CombDPositions(AccountBase& account, LocalDPosInfos& details) : account_(account), details_(details) {}

    void onQryData(const CTP_677::CThostFtdcInvestorPositionCombineDetailField& rec);
    // An opening leg trade of a combination order: (combined-volume increase, leg, combination).
    std::tuple<uint32_t, CombDPosInfo::LegPtr, CombDPosInfoPtr> onOpenTraded(
        const std::shared_ptr<LocalDPosInfo>& detail, const TradedInfo& trade, const OrderInfo& order);
    // n contracts were closed from the detail's share in `leg`: (combination, combined-volume change ≤ 0).
    std::pair<CombDPosInfoPtr, int32_t> onCloseTraded(const std::shared_ptr<LocalDPosInfo>& detail,
                                                      const CombDPosInfo::LegPtr& leg, uint32_t n);
    CombDPosInfoPtr _getCombDPosInfo(const std::string& combTradeId) const;
    CombDPosInfoPtr newCombDPosInfo(const std::string& combTradeId, const CombDPosInfo::LegPtr& leg);
    const Set& getAll() const { return set_; }
    void clear() { set_.clear(); }

    // "C{}{:08d}": trading day, then the order's sequence number.
    static std::string makeCombTradeId(uint32_t tradingDay, int32_t orderSeq);

private:
    AccountBase& account_;
    LocalDPosInfos& details_;
    Set set_;
};
