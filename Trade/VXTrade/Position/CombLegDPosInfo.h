#pragma once
// One leg of an exchange combination: the contracts of one detail position
// that one combination holds. Changed under the suit's mutex.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"

class LocalDPosInfo;

class CombLegDPosInfo : public PosKey {
public:
    // From a combination-detail answer record: no detail until setDPosInfo.
    explicit CombLegDPosInfo(const CTP_677::CThostFtdcInvestorPositionCombineDetailField& rec);
    // From a detail the combination binds.
    CombLegDPosInfo(const std::shared_ptr<LocalDPosInfo>& detail, std::string combTradeId, std::string combCode,
                    int32_t legId, uint32_t volume);

    void setDPosInfo(const std::shared_ptr<LocalDPosInfo>& detail);
    // Takes n contracts off; more than it holds is recorded and clamps at 0.
    void decPosVolume(uint32_t n);
    void addPosVolume(uint32_t n) { volume_.fetch_add(n, std::memory_order_relaxed); }

    uint32_t getVolume() const { return volume_.load(std::memory_order_relaxed); }
    std::shared_ptr<LocalDPosInfo> getDPosInfo() const { return detail_.lock(); }

    uint32_t openDate = 0;
    TradeID_t tradeID;
    std::string combCode;
    std::string combTradeID;
    int32_t legId = 0;
    int32_t legMultiple = 1;
    double openPrice = 0;
    double posPrice = 0;

private:
    std::weak_ptr<LocalDPosInfo> detail_;
    std::atomic<uint32_t> volume_{0};
};
