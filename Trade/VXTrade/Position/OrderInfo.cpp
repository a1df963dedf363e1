/*
 * Turns a CTP order report into an order record, applies later reports of the same order to it,
 * and answers prices, volumes and grid columns from it. The constructor fixes what identifies the
 * order; changeTo then compares each later report with those fields, drops it if its traded volume
 * went backwards, and otherwise takes over the volume, times, status and texts. Most checks only
 * record a mismatch and let the work go on. Two traded counts live side by side, one from reports
 * and one from booked fills, and the live volume relies on the larger.
 */
#include "Trade/VXTrade/Position/OrderInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/Position/RecordFields.h"
#include "VXQuotation/CodeInfos.h"

namespace {

constexpr int32_t kMaxVolume = INT32_MAX;

// An ampersand joins the legs of a combination code; checkedPrice uses this to let a spread's
// price be negative.
bool isComboCode(std::string_view code) { return code.find('&') != std::string_view::npos; }

// A negative volume is recorded and becomes 0, so the unsigned casts in getValue cannot turn it
// into a huge number.
int32_t checkedVolume(int32_t v) {
    if (v >= 0) return v;
    VX_ASSERT_FAIL();
    return 0;
}

// Ordered = untraded + traded, summed in 64 bits: volumes near INT32_MAX must
// not overflow the check.
void checkVolumes(const CTP_677::CThostFtdcOrderField& rec) {
    // With 10 ordered, 4 left and 6 traded pass, while 4 left and 5 traded are recorded, as is an
    // order for 0.
    if (rec.VolumeTotalOriginal == 0 ||
        int64_t(rec.VolumeTotalOriginal) != int64_t(rec.VolumeTotal) + int64_t(rec.VolumeTraded))
        VX_ASSERT_FAIL();
    if (rec.VolumeTraded > rec.VolumeTotalOriginal || rec.VolumeTraded < 0) VX_ASSERT_FAIL();
}

// A spread may be negative; a price may not, and none may be NaN.
double checkedPrice(const CTP_677::CThostFtdcOrderField& rec) {
    if (!std::isfinite(rec.LimitPrice) || (rec.LimitPrice < 0 && !isComboCode(records::text(rec.InstrumentID))))
        VX_ASSERT_FAIL();
    // The price is returned even when the check failed, so limitPrice can be NaN; checkSameOrder
    // allows for that.
    return rec.LimitPrice;
}

// The status text; a code fromCTP_OrderStatus has recorded already gives
// "未知" without a second record.
const wchar_t* statusTextOf(char ctpStatus) {
    // The zero test must stand beside strchr, which also matches the terminating zero of its
    // string and would let a blank status through.
    if (ctpStatus == 0 || !std::strchr("012345abc", ctpStatus)) return L"未知";
    return toTextOrderStatus(ctpStatus);
}

// The order date is worked out from insert date and time together and kept apart from the plain
// insertDate; column 160 shows this one.
int32_t orderDateOf(const CTP_677::CThostFtdcOrderField& rec) {
    return getOrderInsertDate(std::string(records::text(rec.InsertDate)).c_str(),
                              std::string(records::text(rec.InsertTime)).c_str());
}

}  // namespace

PriceType fromCTP_PriceType(char c) {
    switch (c) {
    case '1': return PriceType::Market;
    case '2': return PriceType::Limit;
    case '3': return PriceType::Counter;
    case '4': return PriceType::Last;
    case 'G': return PriceType::FiveLevel;
    default: VX_ASSERT_FAIL(); return PriceType::None;
    }
}

// Formats whatever getValue gives, so a row class that overrides getValue alone gets matching
// text.
const wchar_t* OrderInfoBase::getText(int column, ItemTextColor& cell) const { return cell.set(getValue(column)); }

// The const members are set here once. Of the combined hedge and offset flags only the first
// character is kept, and later reports are compared on that character alone.
OrderInfo::OrderInfo(const CTP_677::CThostFtdcOrderField& rec)
    : codeKey(CodeInfos::getInstance().getTradeCodeKey(records::text(rec.InstrumentID))),
      requestId(rec.RequestID),
      frontId(rec.FrontID),
      sessionId(rec.SessionID),
      orderKey(rec.BrokerOrderSeq),
      direction(rec.Direction),
      hedgeFlag(rec.CombHedgeFlag[0]),
      offsetFlag(rec.CombOffsetFlag[0]),
      priceType(fromCTP_PriceType(rec.OrderPriceType)),
      timeCondition(rec.TimeCondition),
      volumeCondition(rec.VolumeCondition),
      swapOrder(rec.IsSwapOrder != 0),
      limitPrice(checkedPrice(rec)),
      volume(checkedVolume(rec.VolumeTotalOriginal)) {
    checkVolumes(rec);
    tradedVolume = checkedVolume(rec.VolumeTraded);
    insertDate = records::readDate(records::text(rec.InsertDate));
    insertTime = records::readTime(records::text(rec.InsertTime));
    orderDate = orderDateOf(rec);
    status = fromCTP_OrderStatus(rec.OrderSubmitStatus, rec.OrderStatus);
    statusText = statusTextOf(rec.OrderStatus);
    statusMsg_.store(std::make_shared<const std::wstring>(from_gbk(records::text(rec.StatusMsg))));
    records::copy(orderRef, rec.OrderRef);
    orderSysID.setID(std::string(records::text(rec.OrderSysID)).c_str());
    records::copy(orderLocalID, rec.OrderLocalID);
    const std::string exchange = records::exchangeId(records::text(rec.ExchangeID));
    // The buffer starts zeroed and one byte is left out of the copy, so the id stays terminated.
    // If it stays blank, getExchangeID fills it from the instrument.
    std::strncpy(exchangeID_, exchange.c_str(), sizeof(exchangeID_) - 1);
}

// Changes nothing and returns nothing: changeTo carries on with the report even after a mismatch.
void OrderInfo::checkSameOrder(const CTP_677::CThostFtdcOrderField& rec) const {
    checkVolumes(rec);
    if (rec.RequestID != requestId) VX_ASSERT_FAIL();
    if (rec.BrokerOrderSeq != orderKey) VX_ASSERT_FAIL();
    // An empty code key gives a null pointer here, which the next test counts as a mismatch before
    // it can be dereferenced.
    const TradeCodeKey* trade = codeKey ? codeKey.getTradeCodeKey().asTradeCodeKey() : nullptr;
    if (!trade || trade->text() != records::text(rec.InstrumentID)) VX_ASSERT_FAIL();
    if (rec.Direction != direction) VX_ASSERT_FAIL();
    if (rec.CombHedgeFlag[0] != hedgeFlag) VX_ASSERT_FAIL();
    if (rec.CombOffsetFlag[0] != offsetFlag) VX_ASSERT_FAIL();
    if (fromCTP_PriceType(rec.OrderPriceType) != priceType) VX_ASSERT_FAIL();
    if (rec.TimeCondition != timeCondition) VX_ASSERT_FAIL();
    if (rec.VolumeCondition != volumeCondition) VX_ASSERT_FAIL();
    if ((rec.IsSwapOrder != 0) != swapOrder) VX_ASSERT_FAIL();
    if (records::readDate(records::text(rec.InsertDate)) != insertDate) VX_ASSERT_FAIL();
    {
        // getExchangeID may be filling the id on another thread, so the comparison needs the same
        // mutex.
        std::lock_guard lock(exchangeLock_);
        std::string_view exchange = records::text(rec.ExchangeID);
        while (!exchange.empty() && exchange.back() == ' ') exchange.remove_suffix(1);
        if (exchange != exchangeID_) VX_ASSERT_FAIL();
    }
    if (records::text(rec.OrderRef) != orderRef) VX_ASSERT_FAIL();
    if (records::text(rec.OrderLocalID) != orderLocalID) VX_ASSERT_FAIL();
    // NaN never equals itself; without the second half, an order recorded with a NaN price would
    // mismatch on every report.
    if (!(rec.LimitPrice == limitPrice || (std::isnan(rec.LimitPrice) && std::isnan(limitPrice)))) VX_ASSERT_FAIL();
    if (rec.VolumeTotalOriginal != volume) VX_ASSERT_FAIL();
}

bool OrderInfo::changeTo(const CTP_677::CThostFtdcOrderField& rec) {
    checkSameOrder(rec);
    // A stale report is dropped whole, status and texts included. An equal volume passes: after 3
    // traded, a report with 2 is ignored, but a cancellation still showing 3 is applied.
    if (rec.VolumeTraded < tradedVolume) {
        // Reports can overtake each other; an older one must not undo a fill.
        VXLOG_WARN("Old TradedInfo {} < {}", rec.VolumeTraded, tradedVolume);
        return false;
    }
    // No sign check is needed, since the value is at least the old one. It must be stored before
    // the status checks below, which compare it with the ordered volume.
    tradedVolume = rec.VolumeTraded;
    // A blank time or date in the report keeps the value already held.
    if (rec.InsertTime[0] != 0) insertTime = records::readTime(records::text(rec.InsertTime));
    if (rec.InsertDate[0] != 0) {
        const int32_t date = records::readDate(records::text(rec.InsertDate));
        if (date != 0) {
            if (insertDate != 0 && insertDate != date) VX_ASSERT_FAIL();
            insertDate = date;
            orderDate = orderDateOf(rec);
        }
    }
    statusText = statusTextOf(rec.OrderStatus);
    const OrderStatus next = fromCTP_OrderStatus(rec.OrderSubmitStatus, rec.OrderStatus);
    if (next != status) {
        // Statuses are expected to move only upward in enum order; a step back is recorded, yet
        // still taken over.
        if (next < status) VX_ASSERT_FAIL();
        status = next;
        // A full fill must come with AllTraded, and a cancellation must leave something untraded.
        if (volume == tradedVolume && status != OrderStatus::AllTraded) VX_ASSERT_FAIL();
        if (status == OrderStatus::Canceled && tradedVolume >= volume) VX_ASSERT_FAIL();
    }
    const std::string sysId(records::text(rec.OrderSysID));
    // The system id is taken from the first report that carries one and is not replaced
    // afterwards; a differing id is only recorded.
    if (orderSysID.empty()) {
        if (!sysId.empty()) orderSysID.setID(sysId.c_str());
    } else if (TradeID_t(sysId.c_str()) != orderSysID) {
        VX_ASSERT_FAIL();
    }
    statusMsg_.store(std::make_shared<const std::wstring>(from_gbk(records::text(rec.StatusMsg))));
    return true;
}

bool OrderInfo::isRevocable() const { return isOrderInBook(status); }

// A partly filled order that was cancelled counts as cancelled, for example 4 of 10 traded.
bool OrderInfo::isCanceled() const {
    if (status != OrderStatus::Canceled) return false;
    if (tradedVolume == volume) VX_ASSERT_FAIL();
    return true;
}

double OrderInfo::getPrice() const {
    if (priceType != PriceType::Market) return limitPrice;
    // A market order should carry a price of about 0. The negated comparison also catches NaN;
    // INVALID_VALUE is returned either way.
    if (!(std::fabs(limitPrice) < 1e-6)) VX_ASSERT_FAIL();
    return INVALID_VALUE;
}

std::string OrderInfo::getExchangeID() const {
    // The mutex is not recursive, so this must not be called with exchangeLock_ held.
    std::lock_guard lock(exchangeLock_);
    if (exchangeID_[0] == 0) {
        CodeInfoPtr info = getCodeInfo();
        if (!info) {
            // Nothing is stored on this path, so a later call looks the instrument up again.
            VX_ASSERT_FAIL();
            return {};
        }
        std::strncpy(exchangeID_, info->getExchangeId(), sizeof(exchangeID_) - 1);
    }
    return exchangeID_;
}

// Each text field is zeroed first and filled to one byte short of its size, so nothing from
// earlier use of the structure remains and each text is terminated.
void OrderInfo::fillOrderAction(CTP_677::CThostFtdcInputOrderActionField& action) const {
    const std::string code = tradeCodeOf(codeKey);
    std::memset(action.InstrumentID, 0, sizeof(action.InstrumentID));
    std::strncpy(action.InstrumentID, code.c_str(), sizeof(action.InstrumentID) - 1);
    std::memset(action.OrderRef, 0, sizeof(action.OrderRef));
    std::strncpy(action.OrderRef, orderRef, sizeof(action.OrderRef) - 1);
    std::memset(action.OrderSysID, 0, sizeof(action.OrderSysID));
    std::strncpy(action.OrderSysID, orderSysID.c_str(), sizeof(action.OrderSysID) - 1);
    const std::string exchange = getExchangeID();
    std::memset(action.ExchangeID, 0, sizeof(action.ExchangeID));
    std::strncpy(action.ExchangeID, exchange.c_str(), sizeof(action.ExchangeID) - 1);
    // Before the exchange has numbered the order, the broker finds it by the
    // reference of the session that sent it, which may be another terminal's.
    action.FrontID = frontId;
    action.SessionID = sessionId;
}

// Ignores the status: an order of 10 cancelled after 4 traded still gives 6 here, while
// getLiveVolume gives 0.
int32_t OrderInfo::getUntradedVolume() const {
    const int64_t left = int64_t(volume) - int64_t(tradedVolume);
    return left > 0 ? static_cast<int32_t>(left) : 0;
}

int32_t OrderInfo::getLiveVolume() const {
    if (!isOrderInBook(status)) return 0;
    // Both counts cover the same fills, so the larger is taken, not the sum. With 10 ordered, 4
    // reported and 6 booked, 4 remain live.
    const int64_t traded = std::max<int64_t>(tradedVolume, tradedSeen_.load(std::memory_order_relaxed));
    return traded < volume ? static_cast<int32_t>(volume - traded) : 0;
}

void OrderInfo::addTradedVolume(int32_t traded) {
    if (traded <= 0) {
        VX_ASSERT_FAIL();
        return;
    }
    // The load and the later store are separate steps, so two unserialised callers could lose a
    // fill; the atomic only protects readers. The sum is 64-bit so that it cannot overflow.
    const int64_t sum = int64_t(tradedSeen_.load(std::memory_order_relaxed)) + traded;
    if (sum > volume) VX_ASSERT_FAIL();
    // An excess over the ordered volume is still stored, capped at INT32_MAX, and getLiveVolume
    // then gives 0.
    tradedSeen_.store(static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)), std::memory_order_relaxed);
}

const wchar_t* OrderInfo::getText(int column, ItemTextColor& cell) const {
    if (column == 129) {
        cell.valueClass = FieldValue::NumberLike;
        // These two types show their name in place of a price, whereas getValue still returns the
        // numeric limitPrice for the same column.
        if (priceType == PriceType::Market || priceType == PriceType::FiveLevel) {
            cell.text = toText(priceType);
            return cell.text;
        }
        // The marker texts come back as constants, not in the buffer.
        cell.text = toTextValue(limitPrice, codeKey.getPrecisionOr(kPlainDecimals), cell.buf);
        return cell.text;
    }
    if (column == 8157) {
        cell.valueClass = FieldValue::TextLike;
        cell.text = swapOrder ? L"是" : L"否";
        return cell.text;
    }
    // The cell receives an owning pointer to this record. Locking the weak pointer gives null for
    // an object not held by a shared pointer, where shared_from_this would throw.
    return cell.set(getValue(column), weak_from_this().lock());
}

FieldValue OrderInfo::getValue(int column) const {
    switch (column) {
    case 5: return FieldValue::ofInt(FVT_INT, requestId);
    case 20:
    case 8307: return FieldValue::ofShortText(orderSysID.c_str());
    // The text lies in the record's own buffer, so the value is handed a pointer that keeps the
    // record alive.
    case 21: return FieldValue::ofText(orderRef, weak_from_this().lock());
    case 24: return FieldValue::ofText(orderLocalID, weak_from_this().lock());
    case 65: return FieldValue::ofInt(FVT_INT2, orderKey);
    case 113: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(tradedVolume));
    case 118: return FieldValue::ofChar(FVT_OFFSET, offsetFlag);
    case 129: return FieldValue::ofDouble(FVT_DOUBLE, limitPrice);
    case 130:
    case 8104: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(volume));
    case 137: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(getLiveVolume()));
    case 684: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(getUntradedVolume()));
    case 157: return FieldValue::ofWText(statusText);
    case 159: return FieldValue::ofInt(FVT_HHMMSS, insertTime);
    case 160: return FieldValue::ofInt(FVT_DATE, orderDate);
    case 163: return FieldValue::ofWText(getStatusMsg());
    case 270: return FieldValue::ofChar(FVT_DIRECTION, direction);
    case 348: return FieldValue::ofChar(FVT_HEDGE, hedgeFlag);
    case 3021: return FieldValue::ofByte(FVT_PRICE_TYPE, static_cast<uint8_t>(priceType));
    case 8038: return FieldValue::ofInt(FVT_LOG_TYPE, sourceLogType.load());
    case 8058: return FieldValue::ofChar(FVT_TIME_CONDITION, timeCondition);
    case 8059: return FieldValue::ofWText(toText(static_cast<VolumeConditionType>(volumeCondition)));
    case 8157: return FieldValue::ofBool(swapOrder);
    // An unknown column gives an empty value and records nothing.
    default: return FieldValue();
    }
}
