/*
 * Turns rate records, instrument data and quotes into margins, commissions and profits. A rate
 * object takes its numbers and instrument key from a library record when built, while the contract
 * multiple and any quote are looked up only when a figure is asked for, so rates may arrive before
 * either. Quotes come through one process-wide lookup that is shared by option margins and
 * TradeAlgorithm. TradeAlgorithm starts from an instrument record and keeps no other state.
 * Assertions mark unexpected input, and the code after them still returns a result.
 */
#include "Trade/VXTrade/TradeAlgorithm.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"

namespace {

constexpr double kEpsilon = 1e-6;

// N is deduced from the record's array, so strnlen stops at its end even when the id fills it and
// leaves no terminator.
template <size_t N>
CodeKey keyOf(const char (&id)[N]) {
    return CodeInfos::getInstance().getTradeCodeKey(std::string_view(id, strnlen(id, N)));
}

// The tolerance is absolute: 0.0001 and 0.0002 differ by 1e-4 and count as different. A NaN on
// either side compares as different.
bool sameRate(double a, double b) { return std::fabs(a - b) < kEpsilon; }

// Built on first use: the program's application object installs the lookup
// while static objects are still being constructed, and in a static link this
// file's own initialisers may run after it and empty a plain global again.
struct QuoteLookup {
    std::shared_mutex lock;
    TradeQuotes::LookupFn fn;
};
QuoteLookup& quoteLookup() {
    static QuoteLookup lookup;
    return lookup;
}

}  // namespace

// ---------------------------------------------------------------------------

void TradeQuotes::setLookup(LookupFn lookup) {
    QuoteLookup& l = quoteLookup();
    // Exclusive, so no find() can be calling the old function while it is replaced. An empty
    // function switches quotes off again.
    std::unique_lock lock(l.lock);
    l.fn = std::move(lookup);
}

void TradeQuotes::useQuotation() {
    setLookup([](const CodeKey& key) { return VXQuotation::getInstance().getQuoteData(key); });
}

QuoteDataPtr TradeQuotes::find(const CodeKey& key) {
    QuoteLookup& l = quoteLookup();
    // Held while the lookup runs. Several threads may be inside the lookup at once, and a lookup
    // that called setLookup() would block on this same lock.
    std::shared_lock lock(l.lock);
    return l.fn && key ? l.fn(key) : nullptr;
}

// --- margins -----------------------------------------------------------------

std::optional<double> MarginRateInfo::getMargin(double, uint32_t, char) const { return std::nullopt; }

CommonMarginRateInfo::CommonMarginRateInfo(const CTP_677::CThostFtdcInstrumentMarginRateField& rec)
    : MarginRateInfo(keyOf(rec.InstrumentID), rec.HedgeFlag),
      longByMoney(rec.LongMarginRatioByMoney),
      longByVolume(rec.LongMarginRatioByVolume),
      shortByMoney(rec.ShortMarginRatioByMoney),
      shortByVolume(rec.ShortMarginRatioByVolume) {
    // Unequal sides are only reported; both are kept, and getMargin() uses the one that matches
    // the direction.
    if (longByVolume != shortByVolume) VX_ASSERT_FAIL();
    if (longByMoney != shortByMoney) VX_ASSERT_FAIL();
}

std::optional<double> CommonMarginRateInfo::getMargin(double price, uint32_t volume, char direction) const {
    // Zero means not looked up yet. Relaxed order is enough because no other data depends on this
    // number; two threads racing here merely repeat the lookup.
    int32_t multiple = volumeMultiple_.load(std::memory_order_relaxed);
    if (multiple == 0) {
        CodeInfoPtr info = codeKey.getCodeInfo();
        if (!info) return INVALID_VALUE;
        multiple = info->volumeMultiple;
        volumeMultiple_.store(multiple, std::memory_order_relaxed);
    }
    // Hands an unusable price back as the result, so the caller sees the marker the price carried.
    if (!isValidNumber(price)) return price;

    double byMoney, byVolume;
    if (direction == '0') {
        byMoney = longByMoney;
        byVolume = longByVolume;
    } else if (direction == '1') {
        byMoney = shortByMoney;
        byVolume = shortByVolume;
    } else {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    // One usable rate is enough: the other then counts as zero. Only when both are unusable is
    // there no margin.
    const bool moneyValid = isValidNumber(byMoney), volumeValid = isValidNumber(byVolume);
    if (!moneyValid && !volumeValid) return INVALID_VALUE;
    if (!moneyValid) byMoney = 0;
    if (!volumeValid) byVolume = 0;
    // With a money rate of 0.1, price 4000, multiple 10, volume rate 5 and 2 contracts: (4000 + 5)
    // * 2 = 8010.
    return (byMoney * price * multiple + byVolume) * volume;
}

OptMarginRateInfo::OptMarginRateInfo(const CTP_677::CThostFtdcOptionInstrTradeCostField& rec)
    : MarginRateInfo(keyOf(rec.InstrumentID), rec.HedgeFlag), fixedMargin(rec.FixedMargin) {
    // Written as a negated "is small" test so that a NaN minimum is reported too.
    if (!(std::fabs(rec.MiniMargin) < kEpsilon && std::fabs(rec.ExchMiniMargin) < kEpsilon)) VX_ASSERT_FAIL();
}

// The first success is final: later calls return at once and never read the quote again. A failure
// stores nothing, so the next call retries. Multiple 100, previous settlement 0.05 and fixed
// margin 2000 give 2005 per contract.
bool OptMarginRateInfo::updateMargin() const {
    if (isValidNumber(marginPerContract_.load())) return true;
    CodeInfoPtr info = codeKey.getCodeInfo();
    QuoteDataPtr quote = TradeQuotes::find(codeKey);
    if (!info || !quote) return false;
    if (!isValidNumber(quote->preSettlementPrice)) {
        VX_ASSERT_FAIL();
        return false;
    }
    marginPerContract_.store(info->volumeMultiple * quote->preSettlementPrice + fixedMargin);
    return true;
}

// The price argument is ignored, since the per-contract margin rests on the previous settlement
// price. Without an instrument or quote a short position has no value, while other directions
// still give 0.
std::optional<double> OptMarginRateInfo::getMargin(double, uint32_t volume, char direction) const {
    // Only the seller of an option deposits margin.
    if (direction != '1') return 0.0;
    if (!updateMargin()) return std::nullopt;
    return volume * marginPerContract_.load();
}

// --- commissions ---------------------------------------------------------------

CommissionRateInfo::CommissionRateInfo(CodeKey key, double openByMoney_, double closeByMoney_,
                                       double closeTodayByMoney_, double openByVolume_, double closeByVolume_,
                                       double closeTodayByVolume_)
    : codeKey(std::move(key)),
      openByMoney(openByMoney_),
      closeByMoney(closeByMoney_),
      closeTodayByMoney(closeTodayByMoney_),
      openByVolume(openByVolume_),
      closeByVolume(closeByVolume_),
      closeTodayByVolume(closeTodayByVolume_) {}

CommissionRateInfo::CommissionRateInfo(const CTP_677::CThostFtdcInstrumentCommissionRateField& rec)
    : CommissionRateInfo(keyOf(rec.InstrumentID), rec.OpenRatioByMoney, rec.CloseRatioByMoney,
                         rec.CloseTodayRatioByMoney, rec.OpenRatioByVolume, rec.CloseRatioByVolume,
                         rec.CloseTodayRatioByVolume) {
    if (openByVolume != closeByVolume) VX_ASSERT_FAIL();
}

CommissionRateInfo::CommissionRateInfo(const CTP_677::CThostFtdcOptionInstrCommRateField& rec)
    : CommissionRateInfo(keyOf(rec.InstrumentID), rec.OpenRatioByMoney, rec.CloseRatioByMoney,
                         rec.CloseTodayRatioByMoney, rec.OpenRatioByVolume, rec.CloseRatioByVolume,
                         rec.CloseTodayRatioByVolume) {
    if (openByMoney != closeByMoney) VX_ASSERT_FAIL();
    if (openByVolume != closeByVolume) VX_ASSERT_FAIL();
}

// The keys must match exactly; only the six rates are compared with a tolerance.
bool CommissionRateInfo::operator==(const CommissionRateInfo& o) const {
    return codeKey == o.codeKey && sameRate(openByMoney, o.openByMoney) && sameRate(closeByMoney, o.closeByMoney) &&
           sameRate(closeTodayByMoney, o.closeTodayByMoney) && sameRate(openByVolume, o.openByVolume) &&
           sameRate(closeByVolume, o.closeByVolume) && sameRate(closeTodayByVolume, o.closeTodayByVolume);
}

double CommissionRateInfo::getCommission(double price, uint32_t volume, char offset, int32_t multiple) const {
    double byMoney, byVolume;
    switch (offset) {
    case '0': byMoney = openByMoney; byVolume = openByVolume; break;
    case '1':
        // Callers split a close into today's and yesterday's parts first.
        VX_ASSERT_FAIL();
        byMoney = closeByMoney;
        byVolume = closeByVolume;
        break;
    case '3': byMoney = closeTodayByMoney; byVolume = closeTodayByVolume; break;
    case '4': byMoney = closeByMoney; byVolume = closeByVolume; break;
    default: VX_ASSERT_FAIL(); return INVALID_VALUE;
    }
    // A money rate of 0.0001 at price 4000 with multiple 10 gives 4; plus 1 by volume, times 3
    // contracts, makes 15.
    return (byMoney * price * multiple + byVolume) * volume;
}

// Zero only signals success; the number itself goes out through the reference, which is left
// untouched on failure.
double CommissionRateInfo::multipleOrNotYet(int32_t& multiple) const {
    CodeInfoPtr info = codeKey.getCodeInfo();
    if (!info) return NOTYET_VALUE;
    multiple = info->volumeMultiple;
    return 0;
}

double CommissionRateInfo::getOpenCommission(char offset, double price, uint32_t volume) const {
    if (offset == '1' || offset == '3' || offset == '4') {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    // An unknown flag is reported but goes on to getCommission(), whose default branch turns it
    // into INVALID_VALUE.
    if (offset != '0') VX_ASSERT_FAIL();
    int32_t multiple = 0;
    if (multipleOrNotYet(multiple) == NOTYET_VALUE) return NOTYET_VALUE;
    return getCommission(price, volume, offset, multiple);
}

// A plain close ('1') is split and priced as '4' and '3' parts, because getCommission() does not
// expect '1'. Closing 5 with 2 from today charges 3 at the yesterday rates and 2 at the today
// rates.
double CommissionRateInfo::getCloseCommission(char offset, double price, uint32_t volume,
                                              uint32_t todayVolume) const {
    int32_t multiple = 0;
    const bool known = multipleOrNotYet(multiple) != NOTYET_VALUE;
    if (offset == '1') {
        if (!known) return NOTYET_VALUE;
        // Without this cap the unsigned subtraction below would wrap: 3 - 5 gives 4294967294
        // contracts.
        if (todayVolume > volume) {
            VX_ASSERT_FAIL();
            todayVolume = volume;
        }
        const uint32_t yesterdayVolume = volume - todayVolume;
        double sum = 0;
        if (yesterdayVolume != 0) sum += getCommission(price, yesterdayVolume, '4', multiple);
        if (todayVolume != 0) sum += getCommission(price, todayVolume, '3', multiple);
        return sum;
    }
    if (offset == '3' || offset == '4') {
        CodeInfoPtr info = codeKey.getCodeInfo();
        // An explicit today or yesterday flag is unexpected on an instrument without useHistory,
        // yet it is still priced by its own rates.
        if (info && !info->useHistory) VX_ASSERT_FAIL();
    } else {
        VX_ASSERT_FAIL();
    }
    return known ? getCommission(price, volume, offset, multiple) : NOTYET_VALUE;
}

// --- profit ---------------------------------------------------------------------

QuoteDataPtr TradeAlgorithm::quote() const { return info_ ? TradeQuotes::find(info_->tradeCodeKey) : nullptr; }

// Falls back to 1 for a missing instrument or a zero multiple, which keeps the division in
// calcAvgPrice() defined.
double TradeAlgorithm::multiple() const {
    const int32_t m = info_ ? info_->volumeMultiple : 0;
    return m == 0 ? 1.0 : m;
}

// A difference per unit of price, with neither volume nor multiple applied; calcPL() gives money.
double TradeAlgorithm::calcProfitSpread(char direction, double price) const {
    QuoteDataPtr q = quote();
    if (!q) return INVALID_VALUE;
    const double latest = q->getNewPrice();
    if (!isValidNumber(latest) || !isValidNumber(price)) return INVALID_VALUE;
    if (direction == '0') return latest - price;
    if (direction == '1') return price - latest;
    VX_ASSERT_FAIL();
    return INVALID_VALUE;
}

// Undoes price * volume * multiple: 80000 over 2 contracts with multiple 10 is 4000.
double TradeAlgorithm::calcAvgPrice(double amount, uint32_t volume) const {
    if (volume == 0) return 0;
    if (!info_ || amount == INVALID_VALUE) return INVALID_VALUE;
    return amount / volume / multiple();
}

// Long 2 contracts from 4000, valued at 4010 with multiple 10, gives 200; the same short gives
// -200. Zero volume is 0 even when prices are missing.
double TradeAlgorithm::calcPL(double price, uint32_t volume, char direction, double openPrice) const {
    if (volume == 0) return 0;
    if (!info_ || !isValidNumber(openPrice) || !isValidNumber(price)) return INVALID_VALUE;
    double diff;
    if (direction == '0') diff = price - openPrice;
    else if (direction == '1') diff = openPrice - price;
    else {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    return diff * volume * multiple();
}

double TradeAlgorithm::calcFloatPL(uint32_t volume, char direction, double openPrice) const {
    if (volume == 0) return 0;
    QuoteDataPtr q = quote();
    if (!q) return INVALID_VALUE;
    return calcPL(q->getNewPrice(), volume, direction, openPrice);
}

double TradeAlgorithm::calcPLAtCounterPrice(uint32_t volume, char direction, double openPrice) const {
    QuoteDataPtr q = quote();
    if (!q) return INVALID_VALUE;
    // A long position closes by selling into the bids, a short one by buying the asks.
    const char closing = direction == '0' ? '1' : '0';
    return calcPL(q->getPrice(2, closing), volume, direction, openPrice);
}

// Buying at 4000 with 2 ticks of 0.5 gives 4001, selling gives 3999. Negative ticks move the price
// the other way.
double adjustOverPrice(double price, char direction, int32_t ticks, double priceTick) {
    if (direction == '0') return price + ticks * priceTick;
    if (direction == '1') return price - ticks * priceTick;
    return price;
}
