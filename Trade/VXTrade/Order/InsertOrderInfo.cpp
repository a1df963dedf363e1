#include "Trade/VXTrade/Order/InsertOrderInfo.h"

#include <cstring>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/Json/Json.h"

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
    out = static_cast<int32_t>(static_cast<uint32_t>(v.toUInt()));
}

}  // namespace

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
    arr.addStr(std::string_view(remark, strnlen(remark, sizeof remark - 1)));
    arr.addBool(swapOrder);
}

void InsertOrderInfo::load(const JValue& obj) {
    const JValue e = obj.get(kJsonKey);
    if (!e.isArr()) {
        VX_ASSERT_FAIL();
        return;
    }
    const JArr arr(e);
    readSmall(arr, 0, direction);
    readSmall(arr, 1, offsetFlag);
    if (const JValue p = arr.get(2); p.isReal()) price = p.toDouble(INVALID_VALUE);
    else VX_ASSERT_FAIL();
    readWrapped(arr, 3, overPriceTicks);
    readWrapped(arr, 4, volume);
    readSmall(arr, 5, priceType);
    readSmall(arr, 6, timeCondition);
    readSmall(arr, 7, volumeCondition);
    readSmall(arr, 8, hedgeFlag);
    readSmall(arr, 9, orderCondition);
    if (const JValue r = arr.get(10); r.isStr()) {
        const std::string_view text = r.toUtf8();
        const size_t n = std::min(text.size(), sizeof remark - 1);
        std::memcpy(remark, text.data(), n);
        remark[n] = 0;
    } else {
        VX_ASSERT_FAIL();
    }
    if (const JValue s = arr.get(11); s.isBool()) swapOrder = s.toBool();
    else VX_ASSERT_FAIL();
}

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

const wchar_t* InsertOrderInfo::updatePrice(const CodeKey& key, bool force) {
    if (!key) {
        VX_ASSERT_FAIL();
        return L"获取价格失败：交易代码为空";
    }
    if (isValidNumber(price) && !force) return nullptr;
    switch (priceType) {
    case PriceType::Market: {
        const CodeInfoPtr info = key->getCodeInfo();
        if (info && (info->exchangeType == ET_SHFE || info->exchangeType == ET_INE)) {
            // These exchanges take no market orders: the limit price of the side instead.
            const QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(key);
            if (!quote) return L"获取价格失败：获取行情数据失败";
            if (direction != '0' && direction != '1') {
                VX_ASSERT_FAIL();
                return L"获取价格失败：方向错误";
            }
            price = quote->getLimitPrice(direction);
            priceType = PriceType::Limit;
            return nullptr;
        }
        price = 0;
        return nullptr;
    }
    case PriceType::Limit: return isValidNumber(price) ? nullptr : L"价格不合法";
    case PriceType::PriceTypeEnd: return nullptr;
    case PriceType::Counter:
    case PriceType::Queue:
    case PriceType::Last:
    case PriceType::UpperLimit:
    case PriceType::LowerLimit:
    case PriceType::LimitBoard:
    case PriceType::QueueBoard: {
        const QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(key);
        if (!quote) return L"获取价格失败：获取行情数据失败";
        price = quote->getPrice(static_cast<int>(priceType), direction);
        return isValidNumber(price) ? nullptr : L"获取价格失败";
    }
    default: VX_ASSERT_FAIL(); return L"价格不合法";
    }
}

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
