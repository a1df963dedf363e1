#pragma once
// The parameters of one order the engine builds and sends: a plain value
// record, copied freely; InsertOrderInfoEx adds the instrument and the account
// or group it is for. Only what the position records hand over exists so far.

#include <cstdint>

#include "Include/VXBase.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CodeKey.h"

// The CTP time and volume conditions of an order condition kind (0 to 8);
// another kind gives '3' and '1' after a record.
char getTimeType(OrderConditionType condition);
char getVolumeType(OrderConditionType condition);

struct InsertOrderInfo {
    char direction = 0;
    char offsetFlag = 0;
    char hedgeFlag = '1';
    double price = INVALID_VALUE;  // none: the engine resolves it from the price type
    int32_t volume = 0;
    char timeCondition = '3';
    char volumeCondition = '1';
    OrderConditionType orderCondition = OrderConditionType::GFD;
    int32_t overPriceTicks = 0;
    PriceType priceType = PriceType::None;
    bool swapOrder = false;
    char remark[64] = {};
};

struct InsertOrderInfoEx : InsertOrderInfo {
    CodeKey code;
    SelAccGroup target;
};
