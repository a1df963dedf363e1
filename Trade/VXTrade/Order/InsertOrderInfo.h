#pragma once
// The parameters of one order the engine builds and sends: a plain value
// record, copied freely; InsertOrderInfoEx adds the instrument, the account
// or group it is for and the stop parameters the order carries until it
// fills; ArbInsertOrderInfoEx adds a spread's legs. Every node with its own
// parameters keeps a copy and saves it as the JSON array "e".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Logs/LogOrderInfo.h"
#include "Include/VXBase.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeType.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "VXQuotation/CodeKey.h"

class AccountBase;
class ArbCodeInfo;
class CodeInfo;
class ConditionRule;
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
    // The price a margin estimate uses: a market order's is the latest price
    // of the quote (absent without one), any other the order's own price
    // (kept after a record when it is not valid).
    double getMarginPrice(const CodeKey& key) const;
    // The price as the grids show it: "市价", or the price moved by the
    // over-price ticks with the instrument's decimals.
    std::wstring getPriceStr(const CodeInfo& info) const;

    // The report cells of a parameter: 118 offset, 129 price, 130 volume,
    // 270 direction, 348 hedge, 3021 price type, 8157 true; type 0 otherwise.
    FieldValue getValue(int field) const;
    // The rendering of getValue in the cell; null when the field has no value here.
    const wchar_t* getText(int field, ItemTextColor& cell) const;
};

// A price of a price type as text, with the instrument's decimals.
std::wstring getPriceStr(const CodeInfo& info, PriceType priceType, double price);

// The parameters as the order log lines print them.
LogOrderParams toLogParams(const CodeKey& code, const InsertOrderInfo& info);

// The stop-profit and stop-loss an order carries until it fills. Offsets are
// price ticks from the fill price when relative, else absolute prices.
struct OrderSPLInfo {
    static constexpr const char* kObjKey = "ao0";  // the account root's object
    static constexpr const char* kJsonKey = "osi0";

    bool relative = false;
    double stopProfit = INVALID_VALUE;
    PriceType stopProfitPriceType = PriceType::Counter;
    double stopLoss = INVALID_VALUE;
    uint32_t floatStep = 0;  // ticks of a trailing stop-loss
    PriceType stopLossPriceType = PriceType::Counter;

    OrderSPLInfo() = default;
    // Reads "osi0" of the root's "ao0" object; a missing or mistyped element
    // keeps its default after a record.
    explicit OrderSPLInfo(const JValue& obj);
    // Writes "osi0" into the "ao0" object.
    void save(JObjMut& obj) const;

    // The line prices of a fill of a position of `direction` ('0' long, '1'
    // short) at `fillPrice`: an absolute value as it is, an offset in ticks
    // of `tick` on the side of profit or loss. Absent (INVALID_VALUE) for an
    // offset of 0, and after a record for a fill price that is not valid or
    // another direction.
    double getStopProfit(char direction, double fillPrice, double tick) const;
    double getStopLoss(char direction, double fillPrice, double tick) const;
};

// Whether a price is one: finite, within +-1e18 and not the smallest normal
// double (a marker some feeds send); 0 is a price.
bool isValidSPLPrice(double price);

struct InsertOrderInfoEx : InsertOrderInfo {
    InsertOrderInfoEx() = default;
    InsertOrderInfoEx(CodeKey tradeCode, SelAccGroup selection)
        : code(std::move(tradeCode)), target(std::move(selection)) {}

    // Relative stop parameters replace the current ones; both offsets (near)
    // zero remove them after a record, as an order with nothing to stop.
    void setSPLInfo(double stopProfit, PriceType stopProfitPriceType, double stopLoss, uint32_t floatStep,
                    PriceType stopLossPriceType);
    // The stop parameters of the package's first stop rule, in ticks; none
    // without one.
    std::shared_ptr<const OrderSPLInfo> makeSPLInfo() const;

    CodeKey code;
    SelAccGroup target;
    std::shared_ptr<const OrderSPLInfo> splInfo;  // none: the order carries no stop parameters
    RulePackage rules;                            // what the order's root builds its chain from
    // Set on a group order that trades only this member; empty normally.
    std::shared_ptr<AccountBase> memberAccount;
    // The condition order sending it: order entry links it with the root
    // before the root starts, so that it sees the first report.
    std::shared_ptr<ConditionRule> conditionRule;
};

// A spread order's request: direction, offset, price and volume are the
// spread's; each leg names the account, hedge flag and order condition it
// trades with.
struct ArbInsertOrderInfoEx : InsertOrderInfoEx {
    struct Leg {
        AccKey account;
        char hedgeFlag = 0;
        OrderConditionType orderCondition = OrderConditionType::None;
    };

    // Sets the spread instrument and its record; the legs follow the
    // record's leg count (kept entries stay). An unknown spread leaves the
    // legs as they are after a record.
    void setTradeCodeKey(const CodeKey& spread);

    std::shared_ptr<const ArbCodeInfo> arbCode;
    double refSpreadPrice = 0;  // the spread price the order was priced from
    double spreadRange = 0;     // |over-price ticks x the spread's price tick|
    uint32_t priorityLeg = 0;   // 0 none, 1 to 4 legs A to D: the leg that trades first
    std::vector<Leg> legs;
    int32_t arbPositionId = 0;  // the spread detail position a closing order closes
};
