#pragma once
// The parameters of one order the engine builds and sends: a plain value
// record, copied freely; InsertOrderInfoEx adds the instrument and the account
// or group it is for. Every node with its own parameters keeps a copy and
// saves it as the JSON array "e".

#include <cstdint>
#include <string>

#include "Halvane/Logs/LogOrderInfo.h"
#include "Include/VXBase.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CodeKey.h"

class JObjMut;
class JValue;
class OrderInfo;

// The CTP time and volume conditions of an order condition kind (0 to 8);
// another kind gives '3' and '1' after a record.
char getTimeType(OrderConditionType condition);
char getVolumeType(OrderConditionType condition);
// The kind of a pair of CTP conditions; pairs no kind has give a record.
OrderConditionType toOrderConditionType(char timeCondition, char volumeCondition);

struct InsertOrderInfo {
    static constexpr const char* kJsonKey = "e";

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

    // Writes "e" into the owner's object.
    void save(JObjMut& obj) const;
    // Reads "e" of the owner's object; a missing or mistyped element keeps its
    // default after a record.
    void load(const JValue& obj);
    // The parameters of an exchange order as its record shows them: no
    // over-price ticks, no remark.
    static InsertOrderInfo fromOrderField(const OrderInfo& order);
    // Resolves an absent price (any price when force is set) from the price
    // type; a failure text, or null.
    const wchar_t* updatePrice(const CodeKey& key, bool force);
};

// The parameters as the order log lines print them.
LogOrderParams toLogParams(const CodeKey& code, const InsertOrderInfo& info);

struct InsertOrderInfoEx : InsertOrderInfo {
    CodeKey code;
    SelAccGroup target;
};
