#include "Trade/VXTrade/Strategy/StopProfitLossInfo.h"

#include "Trade/VXTrade/Order/InsertOrderInfo.h"

StopProfitLossInfo::StopProfitLossInfo(const OrderSPLInfo& params, char direction, uint32_t volume_,
                                       double fillPrice_, double tick)
    : volume(volume_),
      fillPrice(fillPrice_),
      stopProfitPrice(params.getStopProfit(direction, fillPrice_, tick)),
      stopLossPrice(params.getStopLoss(direction, fillPrice_, tick)) {}
