/*
 * Turns a CTP trade report into an immutable fill record and works out its cost, commission, close
 * profit and grid columns. The constructor fixes the reported fields. For a closing fill,
 * addOpenInfo then sums the lots it matched, and the profit getters divide those sums into an
 * average base price. Commission is computed on demand through the virtual calcCommission and
 * cached until setTodayClosedCount changes the split it depends on. A missing account, instrument
 * or rate comes back as a marker value, so callers test a number before adding it up.
 */
#include "Trade/VXTrade/Position/TradedInfo.h"

#include <cmath>
#include <cstring>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/Position/RecordFields.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"

namespace {

// Gives the side of the position the fill touches, so opening and closing fills of one position
// share a PosKey: a sell '1' with offset '1' yields '0', the same side as the buy '0' with offset
// '0' that opened it.
char positionDirection(const CTP_677::CThostFtdcTradeField& rec) {
    if (rec.OffsetFlag <= '0') return rec.Direction;
    // A sell closes a long, a buy a short.
    return rec.Direction == '1' ? '0' : '1';
}

PosKey posKeyOf(const CTP_677::CThostFtdcTradeField& rec) {
    return PosKey(CodeInfos::getInstance().getTradeCodeKey(records::text(rec.InstrumentID)),
                  static_cast<DirectionType>(positionDirection(rec)), static_cast<HedgeType>(rec.HedgeFlag));
}

// A negative volume becomes 0, so -5 can never lower the totals and matches built on it.
int32_t checkedVolume(int32_t v) {
    if (v > 0) return v;
    VX_ASSERT_FAIL();
    return v < 0 ? 0 : v;
}

double checkedPrice(double p) {
    if (!std::isfinite(p) || p < 0) VX_ASSERT_FAIL();
    return p;
}

// A night fill belongs to the next trade date but happened the evening before. TradedInfos sorts
// by this date first, so without the step back night fills would land after the day session's. A
// date of 0 passes through unchanged.
int32_t naturalDateOf(int32_t tradeDate, int32_t tradeTime) {
    if (tradeDate != 0 && records::isNightTime(tradeTime)) return addDays(tradeDate, -1);
    return tradeDate;
}

std::shared_ptr<AccountBase> accountOf(int32_t accountId) {
    AccountRef acc = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(accountId));
    if (!acc) VX_ASSERT_FAIL();
    return acc;
}

}  // namespace

// naturalDate reads tradeDate and tradeTime, so those two must stay declared before it in the
// class: members are initialised in declaration order. The order link is weak and does not keep
// the order alive.
TradedInfo::TradedInfo(int32_t accountId_, const std::shared_ptr<OrderInfo>& order,
                       const CTP_677::CThostFtdcTradeField& rec)
    : AccTradedKeyEx(std::make_shared<const AccKey>(accountId_), posKeyOf(rec),
                     static_cast<uint32_t>(records::readDate(records::text(rec.TradingDay))),
                     std::string(records::text(rec.TradeID)).c_str()),
      accountId(accountId_),
      orderKey(rec.BrokerOrderSeq),
      tradeDirection(rec.Direction),
      offsetFlag(rec.OffsetFlag),
      volume(checkedVolume(rec.Volume)),
      price(checkedPrice(rec.Price)),
      exchangeId(records::exchangeId(records::text(rec.ExchangeID))),
      tradeDate(records::readDate(records::text(rec.TradeDate))),
      tradeTime(records::readTime(records::text(rec.TradeTime))),
      naturalDate(naturalDateOf(tradeDate, tradeTime)),
      tradeType(rec.TradeType),
      order_(order) {
    records::copy(tradeTimeText, rec.TradeTime);
    // A current trading day of 0 skips both date checks.
    const int32_t today = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
    if (today != 0 && static_cast<int32_t>(openDate) != today) VX_ASSERT_FAIL();
    if (today != 0 && tradeDate > today) VX_ASSERT_FAIL();
}

// Only the forced flags are mapped: '5' gives '1', while '3' stays '3', which addCloseTraded
// relies on to recognise a close-today fill.
char TradedInfo::getEffectiveOffset() const {
    switch (offsetFlag) {
    case '2':  // forced close
    case '5':  // forced close of today's position
    case '6':  // local forced close
        return '1';
    default: return offsetFlag;
    }
}

double TradedInfo::getCloseProfitByTrade() const { return INVALID_VALUE; }
double TradedInfo::getCloseProfitByDate() const { return INVALID_VALUE; }

// The two markers differ in effect: getCommission keeps INVALID_VALUE as a final answer, but
// NOTYET_VALUE makes it compute again on the next call.
double TradedInfo::calcCommission() const {
    std::shared_ptr<AccountBase> acc = accountOf(accountId);
    if (!acc) return INVALID_VALUE;
    CommissionRatePtr rate = acc->queryCommissionRate(code);
    if (!rate) return NOTYET_VALUE;
    if (!code.getCodeInfo()) return NOTYET_VALUE;
    return rate->getOpenCommission(getEffectiveOffset(), price, static_cast<uint32_t>(volume));
}

void TradedInfo::setCombTradedInfoPair(const std::shared_ptr<CombTradedInfoPair>&) { VX_ASSERT_FAIL(); }

// orderLock_ guards the weak link, which const callers on several threads may replace. It is held
// during the lookup and is not recursive, so the lookup must not call back into this method on the
// same fill.
std::shared_ptr<OrderInfo> TradedInfo::getOrderInfo() const {
    std::lock_guard lock(orderLock_);
    if (auto order = order_.lock()) return order;
    std::shared_ptr<AccountBase> acc = accountOf(accountId);
    if (!acc) return nullptr;
    std::shared_ptr<OrderInfo> order = acc->positionSuit().orders().getOrderInfo(orderKey);
    order_ = order;
    return order;
}

// For example, 2 lots at 3500 with a multiplier of 10 cost 70000.
double TradedInfo::getCost() const {
    CodeInfoPtr info = code.getCodeInfo();
    if (!info) {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    return double(volume) * price * info->getContractMultiple();
}

double TradedInfo::getCommission() const {
    double cached = commission_.load();
    if (!isNotYetValue(cached)) return cached;
    cached = calcCommission();
    commission_.store(cached);
    return cached;
}

FieldValue TradedInfo::getValue(int column) const {
    const uint8_t decimals = code.getPrecisionOr(kPlainDecimals);
    switch (column) {
    case 65: return FieldValue::ofInt(FVT_INT2, orderKey);
    case 102: return FieldValue::ofDouble(FVT_MONEY, getCloseProfitByTrade(), decimals);
    case 104: return FieldValue::ofDouble(FVT_MONEY, getCloseProfitByDate(), decimals);
    case 113: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(volume));
    case 114: return FieldValue::ofDouble(FVT_PRICE, price, decimals);
    // The text lives inside this record, so an owning pointer goes with it. The weak form yields
    // null where shared_from_this would throw if no shared pointer held the record.
    case 116: return FieldValue::ofText(tradeTimeText, weak_from_this().lock());
    case 118: return FieldValue::ofChar(FVT_OFFSET, offsetFlag);
    case 173: return FieldValue::ofInt(FVT_DATE, naturalDate);
    case 182: return FieldValue::ofDouble(FVT_PRICE, getCommission(), 2);
    case 270: return FieldValue::ofChar(FVT_DIRECTION, tradeDirection);
    case 8012: return FieldValue::ofChar(FVT_TRADE_TYPE, tradeType);
    case 8306: {
        CodeKey comb = getCombCodeKey();
        return FieldValue::ofCodeKey(comb.get(), comb.ptr());
    }
    case 8308: VX_ASSERT_FAIL(); return FieldValue();
    case 51:
    case 8103: {
        // The account's name comes from the account itself, found by id.
        AccTradedKeyEx view;
        view.account = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(accountId));
        return view.getFieldValue(column);
    }
    default: return AccTradedKeyEx::getFieldValue(column);
    }
}

// ---- closing fills ----

double TradedInfoClose::closeProfit(double baseAmount) const {
    // No match yet: no base price, so no profit (the invalid base says so).
    const double base = matched > 0 ? baseAmount / matched : INVALID_VALUE;
    // The whole volume is valued at the average of the matched lots: 2 at 100 and 1 at 103 give
    // 303 / 3 = 101. The direction passed is the position's side, not the fill's.
    return TradeAlgorithm(code.getCodeInfo())
        .calcPL(price, static_cast<uint32_t>(volume), static_cast<char>(direction), base);
}

double TradedInfoClose::getCloseProfitByTrade() const {
    if (!code.getCodeInfo()) return INVALID_VALUE;
    return closeProfit(matchedOpenAmount);
}

// Uses the mark prices of the matched lots instead of their open prices. Anything but a plain
// future gets the invalid marker, which calcMoney leaves out of its profit sum.
double TradedInfoClose::getCloseProfitByDate() const {
    CodeInfoPtr info = code.getCodeInfo();
    if (!info || !isPlainFuture(info->commodityType)) return INVALID_VALUE;
    return closeProfit(matchedMarkAmount);
}

double TradedInfoClose::calcCommission() const {
    std::shared_ptr<AccountBase> acc = accountOf(accountId);
    if (!acc) return INVALID_VALUE;
    CommissionRatePtr rate = acc->queryCommissionRate(code);
    if (!rate) return NOTYET_VALUE;
    const char offset = getEffectiveOffset();
    if (offset == '1' && volume < todayClosed) VX_ASSERT_FAIL();
    // Capped at the fill's own volume: todayClosed 2 of volume 5 passes 2, and 7 would pass 5.
    // Only offset '1' mixes old and new lots, so other offsets pass 0.
    const uint32_t today = static_cast<uint32_t>(std::min(todayClosed, volume));
    return rate->getCloseCommission(offset, price, static_cast<uint32_t>(volume), offset == '1' ? today : 0);
}

void TradedInfoClose::addOpenInfo(int32_t openDate_, const TradeID_t& openTradeId, double openPrice,
                                  double markPrice, int32_t n) {
    // Checked before and after adding, because each test catches a different case: with volume 5
    // and 4 matched, adding 2 passes here but fails below at 6.
    if (matched >= volume) VX_ASSERT_FAIL();
    matched += n;
    if (openDate_ == static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay())) todayMatched += n;
    else historyMatched += n;
    if (matched > volume) VX_ASSERT_FAIL();
    matchedOpens.push_back({openDate_, openTradeId, n, openPrice});
    // The invalid marker is the largest double, so adding it once would swamp the sum.
    if (isValidNumber(openPrice)) matchedOpenAmount += double(n) * openPrice;
    else VX_ASSERT_FAIL();
    if (isValidNumber(markPrice)) matchedMarkAmount += double(n) * markPrice;
    else VX_ASSERT_FAIL();
}

// Adds rather than replaces: calls with 2 and then 1 leave 3.
void TradedInfoClose::setTodayClosedCount(int32_t n) {
    todayClosed += n;
    // The cached commission was computed with the old split and would otherwise stay in use.
    resetCommission();
    if (todayClosed > volume) VX_ASSERT_FAIL();
}
