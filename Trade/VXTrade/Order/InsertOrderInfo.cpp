/*
 * Keeps an order's parameters usable from entry to fill: it maps order conditions to time and
 * volume characters and back, stores parameters as JSON arrays, settles the price from quotes and
 * turns stop settings into price lines. The arrays have no names inside, so each save and its
 * reader depend on one shared element order. An element of the wrong kind is recorded and leaves
 * its field as it was. updatePrice changes the order itself, and the margin and display functions
 * then work from the price and price type it left.
 */
#include "Trade/VXTrade/Order/InsertOrderInfo.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXUtility/Json/Json.h"

// Several conditions share a character, so the result alone does not identify the condition. FOK
// and FAK both give '1' and differ only in getVolumeType; BestFiveToLimit gives the same '3' as
// GFD.
char getTimeType(OrderConditionType condition) {
    switch (condition) {
    case OrderConditionType::GFD:
    case OrderConditionType::BestOneToLimit:
    case OrderConditionType::BestFiveToLimit: return '3';
    case OrderConditionType::GIS: return '2';
    case OrderConditionType::FOK:
    case OrderConditionType::FAK:
    case OrderConditionType::BestOneFAK:
    case OrderConditionType::BestFiveFAK: return '1';
    default: VX_ASSERT_FAIL(); return '3';
    }
}

// FOK is the one condition with '3'. Paired with getTimeType, FOK becomes '1','3' and FAK becomes
// '1','1'.
char getVolumeType(OrderConditionType condition) {
    switch (condition) {
    case OrderConditionType::FOK: return '3';
    case OrderConditionType::GFD:
    case OrderConditionType::FAK:
    case OrderConditionType::GIS:
    case OrderConditionType::BestOneFAK:
    case OrderConditionType::BestOneToLimit:
    case OrderConditionType::BestFiveFAK:
    case OrderConditionType::BestFiveToLimit: return '1';
    default: VX_ASSERT_FAIL(); return '1';
    }
}

// Reverses the two functions above as far as the characters allow. The best-price kinds do not
// survive the trip: BestOneFAK goes out as '1','1' and comes back as FAK, BestOneToLimit as
// '3','1' and comes back as GFD. For times '2' and '3' the time decides alone, and an unexpected
// volume character is only recorded.
OrderConditionType toOrderConditionType(char timeCondition, char volumeCondition) {
    switch (timeCondition) {
    case '1':
        if (volumeCondition == '3') return OrderConditionType::FOK;
        if (volumeCondition == '1') return OrderConditionType::FAK;
        VX_ASSERT_FAIL();
        return OrderConditionType::None;
    case '2':
        if (volumeCondition != '1') VX_ASSERT_FAIL();
        return OrderConditionType::GIS;
    case '3':
        if (volumeCondition != '1') VX_ASSERT_FAIL();
        return OrderConditionType::GFD;
    default: VX_ASSERT_FAIL(); return OrderConditionType::None;
    }
}

namespace {

// An element read as a character or small kind: a non-negative integer.
template <class T>
void readSmall(const JArr& arr, size_t i, T& out) {
    const JValue v = arr.get(i);
    // On a wrong kind `out` is not touched, so the default set by the struct stays in force.
    if (!v.isUInt()) {
        VX_ASSERT_FAIL();
        return;
    }
    out = static_cast<T>(v.toUInt());
}

// Negative values travel as 2^32 plus the value.
void readWrapped(const JArr& arr, size_t i, int32_t& out) {
    const JValue v = arr.get(i);
    if (!v.isUInt()) {
        VX_ASSERT_FAIL();
        return;
    }
    // The two casts undo the wrap: -2 is saved as 4294967294, and narrowing that to 32 bits and
    // reading it as signed gives -2 again.
    out = static_cast<int32_t>(static_cast<uint32_t>(v.toUInt()));
}

// The array under `key`; none (after a record) when the key holds no array.
std::optional<JArr> arrayAt(const JValue& obj, const char* key) {
    const JValue v = obj.get(key);
    if (!v.isArr()) {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    return JArr(v);
}

void readReal(const JArr& arr, size_t i, double& out) {
    const JValue v = arr.get(i);
    if (!v.isReal()) {
        VX_ASSERT_FAIL();
        return;
    }
    out = v.toDouble(out);
}

void readBool(const JArr& arr, size_t i, bool& out) {
    const JValue v = arr.get(i);
    if (!v.isBool()) {
        VX_ASSERT_FAIL();
        return;
    }
    out = v.toBool();
}

}  // namespace

// The position of each element is the format: load fetches them by index 0 to 11, so inserting or
// reordering one here shifts the meaning of everything after it. Characters pass through uint8_t
// first, so that a negative char cannot widen into a huge number.
void InsertOrderInfo::save(JObjMut& obj) const {
    JArrMut arr = obj.addArr(kJsonKey);
    arr.addUInt(static_cast<uint8_t>(direction));
    arr.addUInt(static_cast<uint8_t>(offsetFlag));
    arr.addDouble(price);
    arr.addUInt(static_cast<uint32_t>(overPriceTicks));
    arr.addUInt(static_cast<uint32_t>(volume));
    arr.addUInt(static_cast<uint8_t>(priceType));
    arr.addUInt(static_cast<uint8_t>(timeCondition));
    arr.addUInt(static_cast<uint8_t>(volumeCondition));
    arr.addUInt(static_cast<uint8_t>(hedgeFlag));
    arr.addUInt(static_cast<uint8_t>(orderCondition));
    // The length is bounded by the buffer less one, so a remark that lacks its terminator is not
    // read past its end.
    arr.addStr(std::string_view(remark, strnlen(remark, sizeof remark - 1)));
    arr.addBool(swapOrder);
}

void InsertOrderInfo::load(const JValue& obj) {
    const std::optional<JArr> found = arrayAt(obj, kJsonKey);
    // Without the array no field changes; the caller is not told, apart from the record made by
    // arrayAt.
    if (!found) return;
    const JArr& arr = *found;
    readSmall(arr, 0, direction);
    readSmall(arr, 1, offsetFlag);
    readReal(arr, 2, price);
    readWrapped(arr, 3, overPriceTicks);
    readWrapped(arr, 4, volume);
    readSmall(arr, 5, priceType);
    readSmall(arr, 6, timeCondition);
    readSmall(arr, 7, volumeCondition);
    readSmall(arr, 8, hedgeFlag);
    readSmall(arr, 9, orderCondition);
    if (const JValue r = arr.get(10); r.isStr()) {
        const std::string_view text = r.toUtf8();
        // Cuts the text to leave one byte for the terminator, the same limit that save applies.
        const size_t n = std::min(text.size(), sizeof remark - 1);
        std::memcpy(remark, text.data(), n);
        remark[n] = 0;
    } else {
        VX_ASSERT_FAIL();
    }
    readBool(arr, 11, swapOrder);
}

// Rebuilds parameters from an existing order. The condition is derived from the two characters, so
// a best-price order comes back as plain FAK or GFD. The remark and overPriceTicks are not taken
// over and keep their defaults.
InsertOrderInfo InsertOrderInfo::fromOrderField(const OrderInfo& order) {
    InsertOrderInfo info;
    info.direction = order.direction;
    info.offsetFlag = order.offsetFlag;
    info.hedgeFlag = order.hedgeFlag;
    info.price = order.getPrice();
    info.volume = order.volume;
    info.timeCondition = order.timeCondition;
    info.volumeCondition = order.volumeCondition;
    info.orderCondition = toOrderConditionType(order.timeCondition, order.volumeCondition);
    info.priceType = order.priceType;
    info.swapOrder = order.swapOrder;
    return info;
}

// Returns null on success, otherwise a message saying why no price was found. `force` makes the
// quote-based types fetch again although a price is present; a Limit price is only checked, with
// or without it.
const wchar_t* InsertOrderInfo::updatePrice(const CodeKey& key, bool force) {
    if (!key) {
        VX_ASSERT_FAIL();
        return L"获取价格失败：交易代码为空";
    }
    // This exit applies to every price type, so the market handling below is reached only with an
    // invalid price or with `force`.
    if (isValidNumber(price) && !force) return nullptr;
    switch (priceType) {
    case PriceType::Market: {
        const CodeInfoPtr info = key->getCodeInfo();
        if (info && (info->exchangeType == ET_SHFE || info->exchangeType == ET_INE)) {
            // These exchanges take no market orders: the limit price of the side instead.
            const QuoteDataPtr quote = TradeQuotes::find(key);
            if (!quote) return L"获取价格失败：获取行情数据失败";
            if (direction != '0' && direction != '1') {
                VX_ASSERT_FAIL();
                return L"获取价格失败：方向错误";
            }
            // Without the side's limit price there is no price to send at.
            const double limit = quote->getLimitPrice(direction);
            if (!isValidNumber(limit)) return L"获取价格失败";
            // Price and type change together, and only after the limit price proved valid, so a
            // failure above leaves the order as it was. From here on the order counts as a Limit
            // order, and a later forced call just checks this price.
            price = limit;
            priceType = PriceType::Limit;
            return nullptr;
        }
        price = 0;
        return nullptr;
    }
    case PriceType::Limit: return isValidNumber(price) ? nullptr : L"价格不合法";
    // Passes without setting a price, so null from this case does not promise that `price` is
    // valid.
    case PriceType::PriceTypeEnd: return nullptr;
    case PriceType::Counter:
    case PriceType::Queue:
    case PriceType::Last:
    case PriceType::UpperLimit:
    case PriceType::LowerLimit:
    case PriceType::LimitBoard:
    case PriceType::QueueBoard: {
        const QuoteDataPtr quote = TradeQuotes::find(key);
        if (!quote) return L"获取价格失败：获取行情数据失败";
        // The price is overwritten before the check: after a failure the order holds the invalid
        // value, not its earlier price.
        price = quote->getPrice(static_cast<int>(priceType), direction);
        return isValidNumber(price) ? nullptr : L"获取价格失败";
    }
    // None and FiveLevel also end here, as neither has a price to look up.
    default: VX_ASSERT_FAIL(); return L"价格不合法";
    }
}

// A market order carries no usable price of its own (updatePrice sets 0), so the newest quoted
// price stands in. The result is INVALID_VALUE when the code is empty or has no quote, which the
// caller must test for. Other types should have been through updatePrice first; an invalid price
// is recorded and still returned.
double InsertOrderInfo::getMarginPrice(const CodeKey& key) const {
    if (priceType == PriceType::Market) {
        if (!key) return INVALID_VALUE;
        const QuoteDataPtr quote = TradeQuotes::find(key);
        return quote ? quote->getNewPrice() : INVALID_VALUE;
    }
    if (!isValidNumber(price)) VX_ASSERT_FAIL();
    return price;
}

namespace {

// Types that name a price a grid can show: not none, not the five levels
// (the exchange fills those, no price is known here) and no unknown kind.
bool isShownPriceType(PriceType type) {
    return type != PriceType::None && type != PriceType::FiveLevel &&
           static_cast<uint8_t>(type) < static_cast<uint8_t>(PriceType::PriceTypeEnd);
}

}  // namespace

std::wstring getPriceStr(const CodeInfo& info, PriceType priceType, double price) {
    if (priceType == PriceType::Market) return L"市价";
    if (!isShownPriceType(priceType)) VX_ASSERT_FAIL();
    // The inner braces take the precision from the code's decimals: 3456.5 with two decimals
    // prints as 3456.50.
    return fmt::format(L"{:.{}f}", price, static_cast<int>(info.priceDecimals));
}

std::wstring InsertOrderInfo::getPriceStr(const CodeInfo& info) const {
    // The leading :: is needed because the member's own name hides the free function. The text
    // shows the price after overPriceTicks is applied, whereas field 129 in getValue gives the
    // stored price.
    return ::getPriceStr(info, priceType, adjustOverPrice(price, direction, overPriceTicks, info.priceTick));
}

// A field not listed gives an empty value, which getText turns into null.
FieldValue InsertOrderInfo::getValue(int field) const {
    switch (field) {
    case 118: return FieldValue::ofChar(FVT_OFFSET, offsetFlag);
    case 129: return FieldValue::ofDouble(FVT_DOUBLE, price);
    case 130: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(volume));
    case 270: return FieldValue::ofChar(FVT_DIRECTION, direction);
    case 348: return FieldValue::ofChar(FVT_HEDGE, hedgeFlag);
    case 3021: return FieldValue::ofByte(FVT_PRICE_TYPE, static_cast<uint8_t>(priceType));
    case 8157: return FieldValue::ofBool(true);
    default: return FieldValue();
    }
}

const wchar_t* InsertOrderInfo::getText(int field, ItemTextColor& cell) const {
    FieldValue value = getValue(field);
    if (value.isEmpty()) return nullptr;
    return cell.set(std::move(value));
}

// Reads by index in the order that save writes; without the array the object keeps its defaults.
OrderSPLInfo::OrderSPLInfo(const JValue& obj) {
    const std::optional<JArr> found = arrayAt(obj, kJsonKey);
    if (!found) return;
    const JArr& arr = *found;
    readBool(arr, 0, relative);
    readReal(arr, 1, stopProfit);
    readReal(arr, 2, stopLoss);
    readSmall(arr, 3, floatStep);
    readSmall(arr, 4, stopProfitPriceType);
    readSmall(arr, 5, stopLossPriceType);
}

void OrderSPLInfo::save(JObjMut& obj) const {
    JArrMut arr = obj.addArr(kJsonKey);
    arr.addBool(relative);
    arr.addDouble(stopProfit);
    arr.addDouble(stopLoss);
    arr.addUInt(floatStep);
    arr.addUInt(static_cast<uint8_t>(stopProfitPriceType));
    arr.addUInt(static_cast<uint8_t>(stopLossPriceType));
}

namespace {

// Stop parameters in ticks from the fill price, as order entry and a stop rule give them.
std::shared_ptr<OrderSPLInfo> relativeSPLInfo(double stopProfit, PriceType stopProfitPriceType, double stopLoss,
                                              uint32_t floatStep, PriceType stopLossPriceType) {
    auto info = std::make_shared<OrderSPLInfo>();
    info->relative = true;
    info->stopProfit = stopProfit;
    info->stopProfitPriceType = stopProfitPriceType;
    info->stopLoss = stopLoss;
    info->floatStep = floatStep;
    info->stopLossPriceType = stopLossPriceType;
    return info;
}

}  // namespace

// At least one of the two distances must be non-zero; otherwise any earlier stop settings are
// dropped, even if floatStep is set. A single zero is accepted and means that this line does not
// exist: 10 and 0 give a profit line and no loss line.
void InsertOrderInfoEx::setSPLInfo(double stopProfit, PriceType stopProfitPriceType, double stopLoss,
                                   uint32_t floatStep, PriceType stopLossPriceType) {
    constexpr double kNone = 1e-6;
    if (std::abs(stopProfit) < kNone && std::abs(stopLoss) < kNone) {
        VX_ASSERT_FAIL();
        splInfo.reset();
        return;
    }
    splInfo = relativeSPLInfo(stopProfit, stopProfitPriceType, stopLoss, floatStep, stopLossPriceType);
}

// Builds the settings from the first stop rule among the order's rules and leaves splInfo alone;
// null means there is no such rule. The zero check of setSPLInfo is not made here, so a rule with
// two zero distances yields an object without lines.
std::shared_ptr<const OrderSPLInfo> InsertOrderInfoEx::makeSPLInfo() const {
    const std::shared_ptr<OrderRuleSPL> rule = rules.getFirstRule<OrderRuleSPL>();
    if (!rule) return nullptr;
    return relativeSPLInfo(rule->profitTicks, rule->profitPriceType, rule->lossTicks, rule->floatTicks,
                           rule->lossPriceType);
}

bool isValidSPLPrice(double price) { return isValidNumber(price); }

namespace {

// A line `sign` ticks-offsets away from the fill on a long position (the
// opposite side on a short one).
double linePrice(bool relative, double value, int sign, char direction, double fillPrice, double tick) {
    // The fill price must be valid even for absolute values, which do not use it in the result.
    if (!isValidSPLPrice(fillPrice)) {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    // An absolute value is already the line's price and is returned unchecked; the zero test below
    // concerns tick distances only.
    if (!relative) return value;
    // Zero ticks stands for no line. Without this test the line would lie on the fill price
    // itself.
    if (std::abs(value) < 1e-6) return INVALID_VALUE;
    const double d = value * tick;
    // With a fill at 100, a tick of 0.5 and 10 ticks, the profit line is 105 for direction '0' and
    // 95 for '1'.
    if (direction == '0') return fillPrice + sign * d;
    if (direction == '1') return fillPrice - sign * d;
    VX_ASSERT_FAIL();
    return INVALID_VALUE;
}

}  // namespace

double OrderSPLInfo::getStopProfit(char direction, double fillPrice, double tick) const {
    return linePrice(relative, stopProfit, +1, direction, fillPrice, tick);
}

// The sign of -1 mirrors the profit line: for direction '1', a fill at 100 and 8 ticks of 0.5, the
// result is 100 + 4 = 104.
double OrderSPLInfo::getStopLoss(char direction, double fillPrice, double tick) const {
    return linePrice(relative, stopLoss, -1, direction, fillPrice, tick);
}

// The code is stored even when the lookup fails; a null arbCode is the sign of failure, and the
// legs then stay as they were.
void ArbInsertOrderInfoEx::setTradeCodeKey(const CodeKey& spread) {
    code = spread;
    const TradeCodeKey* trade = spread.asTradeCodeKey();
    arbCode = trade ? CodeInfos::getInstance().getArbCodeInfo(trade->text()) : nullptr;
    if (!arbCode) {
        VX_ASSERT_FAIL();
        return;
    }
    // Gives one entry per leg of the combination. Resizing keeps the entries already there, so a
    // second call carries earlier leg settings over up to the new count.
    legs.resize(arbCode->getLegCount());
}

// Flattens the request for logging, with the enums as plain numbers. Price and overPriceTicks go
// separately, so the logged price is the one before the extra ticks.
LogOrderParams toLogParams(const CodeKey& code, const InsertOrderInfo& info) {
    LogOrderParams p;
    p.direction = info.direction;
    p.offset = info.offsetFlag;
    p.hedge = info.hedgeFlag;
    p.price = info.price;
    p.volume = info.volume;
    p.overPriceTicks = info.overPriceTicks;
    p.orderCondition = static_cast<uint8_t>(info.orderCondition);
    p.priceType = static_cast<uint8_t>(info.priceType);
    p.instrument = code;
    return p;
}
