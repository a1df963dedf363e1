/*
 * Tracks what is left of one opening trade and derives its margin, close profit and grid values. A
 * detail starts from a broker record or from a trade, and takeVolume then moves contracts from the
 * held to the closed volume. Margin, close amount and both close profits are computed on first
 * read and kept while their cache differs from the not-yet marker. Volume changes leave these
 * caches alone, so resetCaches has to run before readers can see values for the new volumes.
 */
#include "Trade/VXTrade/Position/DPosInfoBase.h"

#include <cmath>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Account/MoneyInfo.h"
#include "Trade/VXTrade/Position/PosInfoBase.h"
#include "Trade/VXTrade/Position/RecordFields.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/CodeInfos.h"

namespace {

PosKey posKeyOf(const CTP_677::CThostFtdcInvestorPositionDetailField& rec) {
    return PosKey(CodeInfos::getInstance().getTradeCodeKey(records::text(rec.InstrumentID)),
                  static_cast<DirectionType>(rec.Direction), static_cast<HedgeType>(rec.HedgeFlag));
}

// An empty result means no margin rate is known, which callers keep apart from a margin of 0.
std::optional<double> marginOf(const std::shared_ptr<AccountBase>& account, const PosKey& key, double price,
                               uint32_t volume) {
    MarginRatePtr rate = account->getMarginRate(key.code, static_cast<char>(key.hedge));
    if (!rate) return std::nullopt;
    return rate->getMargin(price, volume, static_cast<char>(key.direction));
}

}  // namespace

bool isNumericText(const char* text) {
    if (!text) return true;
    while (*text == ' ') ++text;
    // A blank after a digit fails the test: " 12" passes, "12 " does not.
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// The base price is the open price for a detail opened today and the last settlement price for an
// older one: opened earlier at 3500 and settled at 3520, it gets 3520.
DPosInfoBase::DPosInfoBase(const CTP_677::CThostFtdcInvestorPositionDetailField& rec)
    : DPosKey(posKeyOf(rec), static_cast<uint32_t>(records::readDate(records::text(rec.OpenDate))),
              std::string(records::text(rec.TradeID)).c_str()),
      openPrice_(rec.OpenPrice),
      posBasePrice_(isToday(rec) ? rec.OpenPrice : rec.LastSettlementPrice) {
    // A price of 0 is a price the broker left out.
    if (!isValidValue(posBasePrice_)) VX_ASSERT_FAIL();
    loadData(rec);
}

// A negative trade volume becomes 0, since the cast to unsigned would turn it into a huge one. A
// trade that is not an opening one is reported, yet the detail is still built from it.
DPosInfoBase::DPosInfoBase(const TradedInfo& trade)
    : DPosKey(trade, trade.openDate, trade.tradeID.c_str()),
      volume_(trade.volume > 0 ? static_cast<uint32_t>(trade.volume) : 0),
      openPrice_(trade.price),
      posBasePrice_(trade.price) {
    if (trade.offsetFlag != '0') VX_ASSERT_FAIL();
    std::shared_ptr<AccountBase> account =
        AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(trade.getAccountID()));
    if (!account) {
        VX_ASSERT_FAIL();
        return;
    }
    // Without a rate the marker stays in the cache, and getMarginCached tries again on a later
    // read.
    if (auto m = marginOf(account, *this, trade.price, getVolume())) margin_.store(*m, std::memory_order_relaxed);
}

void DPosInfoBase::loadData(const CTP_677::CThostFtdcInvestorPositionDetailField& rec) {
    // Contracts the record shows as closed count as held here: volume 3 with close volume 2 adds
    // 5, and closedVolume_ stays as it was. The sum is taken in 64 bits so that two large 32-bit
    // fields cannot overflow.
    const int64_t add = int64_t(rec.Volume) + int64_t(rec.CloseVolume);
    // A record of an unknown type is reported below but shares the flag of the ordinary kind.
    bool& loaded = rec.TradeType == '4' ? combLoaded_ : plainLoaded_;
    if (rec.TradeType == '4') {
        if (!combLoaded_ && rec.CombInstrumentID[0]) VX_ASSERT_FAIL();
    } else if (rec.TradeType != '0') {
        VX_ASSERT_FAIL();
    }
    // A second record of the same kind would double the volume, so it is dropped.
    if (loaded) {
        VX_ASSERT_FAIL();
        return;
    }
    // Set before the range check, so a record refused there still uses up its kind.
    loaded = true;
    // Comparing with the room left below UINT32_MAX keeps the addition from wrapping.
    if (add < 0 || add > UINT32_MAX - getVolume()) {
        VX_ASSERT_FAIL();
        return;
    }
    volume_.fetch_add(static_cast<uint32_t>(add), std::memory_order_relaxed);
}

void DPosInfoBase::takeVolume(uint32_t n) {
    const uint32_t v = getVolume();
    // Clamping keeps the unsigned subtraction from wrapping below 0.
    if (n > v) {
        VX_ASSERT_FAIL();
        n = v;
    }
    // Held plus closed volume stays the same: 5 and 0 become 3 and 2 when 2 are taken. The
    // separate load and store rely on the caller's lock to keep other writers out.
    volume_.store(v - n, std::memory_order_relaxed);
    closedVolume_.fetch_add(n, std::memory_order_relaxed);
}

void DPosInfoBase::resetCaches() {
    margin_.store(NOTYET_VALUE, std::memory_order_relaxed);
    closeAmount_.store(NOTYET_VALUE, std::memory_order_relaxed);
    cmpl_.store(NOTYET_VALUE, std::memory_order_relaxed);
    cfpl_.store(NOTYET_VALUE, std::memory_order_relaxed);
}

// A missing account or rate yields the marker, so the cache in getMarginCached stays open for
// another attempt.
double DPosInfoBase::calcMargin() const {
    std::shared_ptr<AccountBase> account = getAccount();
    if (!account) {
        VX_ASSERT_FAIL();
        return NOTYET_VALUE;
    }
    return marginOf(account, *this, posBasePrice_, getVolume()).value_or(NOTYET_VALUE);
}

double DPosInfoBase::getMarginCached() const {
    double m = margin_.load(std::memory_order_relaxed);
    if (!isNotYetValue(m)) return m;
    m = calcMargin();
    margin_.store(m, std::memory_order_relaxed);
    return m;
}

double DPosInfoBase::getCloseAmountCached() const {
    double a = closeAmount_.load(std::memory_order_relaxed);
    if (!isNotYetValue(a)) return a;
    a = calcCloseAmount();
    closeAmount_.store(a, std::memory_order_relaxed);
    return a;
}

double DPosInfoBase::getMarketValue() const { return optionMarketValue(*this, getVolume()); }

double DPosInfoBase::calcAvgClosePrice() const {
    CodeInfoPtr info = code.getCodeInfo();
    if (!info) return NOTYET_VALUE;
    const uint32_t closed = getClosedVolume();
    // closeProfit relies on this 0 as the sign that nothing has been closed.
    if (closed == 0) return 0;
    const double amount = getCloseAmountCached();
    if (!isValidNumber(amount) || info->volumeMultiple == 0) return amount;
    // The close amount includes the contract multiplier, so both are divided out: 70000 for 2
    // contracts with a multiplier of 10 gives 3500.
    return amount / closed / info->volumeMultiple;
}

double DPosInfoBase::closeProfit(std::atomic<double>& cache, double base) const {
    double result = cache.load(std::memory_order_relaxed);
    if (!isNotYetValue(result)) return result;
    const double p = calcAvgClosePrice();
    // An average price of practically 0 stands for no close at all and gives a profit of 0; with a
    // closed volume present it is reported as well.
    if (std::fabs(p) < 1e-6) {
        if (getClosedVolume() != 0) VX_ASSERT_FAIL();
        result = 0;
    } else if (isValidNumber(p)) {
        CodeInfoPtr info = code.getCodeInfo();
        result = info ? TradeAlgorithm(info).calcPL(p, getClosedVolume(), static_cast<char>(direction), base)
                      : NOTYET_VALUE;
    } else {
        // A value that is no valid number is passed on as the result. If it is the not-yet marker,
        // the next read computes again.
        result = p;
    }
    cache.store(result, std::memory_order_relaxed);
    return result;
}

// For a detail opened earlier at 3500, settled at 3520 and closed at 3530, this measures from 3520
// and calcCFPL from 3500.
double DPosInfoBase::calcCMPL() const { return closeProfit(cmpl_, posBasePrice_); }
double DPosInfoBase::calcCFPL() const { return closeProfit(cfpl_, openPrice_); }

double DPosInfoBase::greek(double (CodeInfo::*of)() const) const { return positionGreek(*this, getVolume(), of); }

FieldValue DPosInfoBase::getValue(int field) const {
    const PosCodeFacts facts(code);
    const CodeInfoPtr& info = facts.info;
    const uint8_t priceDecimals = facts.priceDecimals;
    const uint8_t decimalsOr16 = facts.decimalsOr16;
    static const wchar_t kDash[] = L"--";
    const char dir = static_cast<char>(direction);
    switch (field) {
    case 101:
        return FieldValue::ofDouble(FVT_MONEY, info ? TradeAlgorithm(info).calcFloatPL(getVolume(), dir, openPrice_)
                                                    : NOTYET_VALUE, 2);
    case 102:
        // With nothing closed the cell shows a dash, which tells it apart from a close whose
        // profit came out at 0. Fields 104 and 8101 do the same.
        if (getClosedVolume() == 0) return FieldValue::ofWText(kDash);
        return FieldValue::ofDouble(FVT_MONEY, calcCFPL(), 2);
    case 104:
        if (getClosedVolume() == 0) return FieldValue::ofWText(kDash);
        return FieldValue::ofDouble(FVT_MONEY, calcCMPL(), 2);
    case 135:
    case 8127: return FieldValue::ofUInt(FVT_UINT, getVolume());
    case 136: return FieldValue::ofDouble(FVT_PRICE, openPrice_, priceDecimals);
    case 139: return FieldValue::ofDouble(FVT_PRICE, posBasePrice_, priceDecimals);
    case 152: return FieldValue::ofDouble(FVT_PRICE, getMarginCached(), decimalsOr16);
    case 507: return FieldValue::ofUInt(FVT_UINT, getClosedVolume());
    case 1014:
        return FieldValue::ofDouble(FVT_MONEY, info ? TradeAlgorithm(info).calcProfitSpread(dir, openPrice_)
                                                    : INVALID_VALUE, priceDecimals);
    case 8101:
        if (getClosedVolume() == 0) return FieldValue::ofWText(kDash);
        return FieldValue::ofDouble(FVT_PRICE, getCloseAmountCached(), decimalsOr16);
    case 8122: return FieldValue::ofDouble(FVT_PRICE, optionMarketValue(*this, getVolume(), info), decimalsOr16);
    case 8130: return FieldValue::ofDouble(FVT_PRICE, greek(&CodeInfo::getDelta), 4);
    case 8131: return FieldValue::ofDouble(FVT_PRICE, greek(&CodeInfo::getGamma), 4);
    case 8132: return FieldValue::ofDouble(FVT_PRICE, greek(&CodeInfo::getVega), 4);
    case 8133: return FieldValue::ofDouble(FVT_PRICE, greek(&CodeInfo::getTheta), 4);
    case 8134: return FieldValue::ofDouble(FVT_PRICE, greek(&CodeInfo::getRho), 4);
    case 8152:
        return FieldValue::ofDouble(FVT_MONEY, info ? TradeAlgorithm(info).calcPLAtCounterPrice(getVolume(), dir, openPrice_)
                                                    : INVALID_VALUE, 2);
    // Fields that do not depend on volume, price or margin of the detail are left to
    // getFieldValue.
    default: return getFieldValue(field);
    }
}

const wchar_t* DPosInfoBase::getValueWithMoney(const MoneyInfo& money, double optionMarketValue, int field,
                                               ItemTextColor& cell) const {
    // Only field 8102 needs the account's money; the others take the plain value.
    if (field != 8102) return cell.set(getValue(field));
    const double m = getMarginCached();
    // A margin that is no valid number is handed to the cell as it is, without entering the
    // percentage.
    if (!isValidNumber(m)) return cell.set(FieldValue::ofDouble(FVT_DOUBLE, m));
    const double base = money.getBalance() + optionMarketValue;
    // Margin as a percentage of balance plus option market value: 5000 on 90000 + 10000 gives 5. A
    // base of 0 yields the invalid marker instead of a division by zero.
    const double share = isValidNumber(base) && base != 0 ? m * 100 / base : INVALID_VALUE;
    return cell.set(FieldValue::ofDouble(FVT_PRICE, share, code.getPrecisionOr(kPlainDecimals)));
}
