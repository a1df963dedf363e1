#pragma once
// A position as the broker answers the investor-position query. Exchanges that
// keep today's and yesterday's holdings apart (SHFE, INE) answer two records,
// merged here into one position. Built and merged on the library's thread
// before the list is published; read-only afterwards.

#include <memory>
#include <vector>

#include "Trade/VXTrade/Position/PosInfoBase.h"
#include "Trade/VXTrade/PositionList.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"

class AccPosInfo : public PosInfoBase {
public:
    AccPosInfo(const AccKey& account, const CTP_677::CThostFtdcInvestorPositionField& rec);

    double getOpenPrice() const override;
    double getOpenCost() const override { return openCost; }
    double getPosPrice() const override;

    // Adds the record's frozen volumes by the position's direction.
    void addFrozen(const CTP_677::CThostFtdcInvestorPositionField& rec);
    // Adds one answer record to the account's list: a new position, or the
    // other half of a split one. Empty for a record of no volume.
    static std::shared_ptr<AccPosInfo> addPosInfo(positions::PositionLists<AccPosInfo>& list, const AccKey& account,
                                                  const CTP_677::CThostFtdcInvestorPositionField& rec);

    const int32_t accountId;
    double openCost = 0;
    double positionCost = 0;
};
