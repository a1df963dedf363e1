/*
 * Prices options with Black-76, files the options of a chain into strike rows and answers the
 * option questions of an instrument record. The record's methods fetch the underlying's price, the
 * volatility, the rate and the trading day from CatalogueServices, then hand plain numbers to the
 * pricing functions. Missing input travels as INVALID_VALUE rather than as an error. A chain takes
 * its days to expiry from the first option filed and finds its underlying through the first row.
 */
#include "VXQuotation/OptionData.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData/OptionInfo.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDaysPerYear = 365.0;

// A NaN fails the comparison too, so callers need no separate test for it.
bool positiveValue(double v) { return isValidValue(v) && v > 0; }

double finiteOrAbsent(double v) { return std::isfinite(v) ? v : INVALID_VALUE; }

std::chrono::sys_days toSysDays(int32_t yyyymmdd) {
    using namespace std::chrono;
    // Integer division splits the date: 20250315 gives year 2025, month 3 (202503 % 100) and day
    // 15.
    return sys_days(year_month_day(year(yyyymmdd / 10000), month(static_cast<unsigned>(yyyymmdd / 100 % 100)),
                                   day(static_cast<unsigned>(yyyymmdd % 100))));
}

struct D1D2 {
    double d1, d2, sqrtT, disc;
};

// Divides by sigma and the root of T and takes a logarithm of F / K, so callers check that all
// four are positive first. With F = K = 100, sigma 0.2 and T = 1, d1 is 0.02 / 0.2 = 0.1 and d2 is
// -0.1.
D1D2 terms(double F, double K, double sigma, double T, double r) {
    const double sqrtT = std::sqrt(T);
    const double d1 = (std::log(F / K) + sigma * sigma * T / 2) / (sigma * sqrtT);
    return {d1, d1 - sigma * sqrtT, sqrtT, std::exp(-r * T)};
}

}  // namespace

std::string getOptionPrefix(const char* tradeCode) {
    if (!tradeCode) {
        VX_ASSERT_FAIL();
        return {};
    }
    std::string_view code(tradeCode);
    // Searching from the end skips a C or P among the product letters: CF509P13000 gives CF509P,
    // not C.
    const size_t last = code.find_last_of("CP");
    return last == std::string_view::npos ? std::string() : std::string(code.substr(0, last + 1));
}

// Exact through erfc: the five-term polynomial approximation is off by up to
// 7.5e-8, which is a large relative error in the tails that far
// out-of-the-money options live in.
double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double normalPdf(double x) { return std::exp(-x * x / 2) / std::sqrt(kTwoPi); }

double black76Price(bool call, double F, double K, double sigma, double T, double r) {
    if (!positiveValue(F) || !positiveValue(K) || !positiveValue(sigma) || !positiveValue(T) || !isValidNumber(r))
        return INVALID_VALUE;
    const D1D2 t = terms(F, K, sigma, T, r);
    // With F = K = 100, sigma 0.2, T = 1 and r = 0, a call costs 100 * (0.5398 - 0.4602), about
    // 7.97, and the put costs the same.
    const double price = call ? t.disc * (F * normalCdf(t.d1) - K * normalCdf(t.d2))
                              : t.disc * (K * normalCdf(-t.d2) - F * normalCdf(-t.d1));
    return finiteOrAbsent(price);
}

double black76Greek(OptionGreek greek, bool call, double F, double K, double sigma, double T, double r) {
    if (!positiveValue(F) || !positiveValue(K) || !positiveValue(sigma) || !positiveValue(T) || !isValidNumber(r))
        return INVALID_VALUE;
    const D1D2 t = terms(F, K, sigma, T, r);
    const double D = t.disc;
    const double nd1 = normalPdf(t.d1);
    double v = INVALID_VALUE;
    switch (greek) {
    // The put's delta is the call's less the discount factor. At d1 = 0.1 and r = 0 they are about
    // 0.54 and -0.46.
    case OptionGreek::Delta: v = call ? D * normalCdf(t.d1) : D * (normalCdf(t.d1) - 1); break;
    case OptionGreek::Gamma: v = D * nd1 / (F * sigma * t.sqrtT); break;
    case OptionGreek::Vega: v = F * t.sqrtT * nd1 * D / 100; break;
    case OptionGreek::Theta:
        // The middle term is the loss of time value, and the two terms with r come from
        // discounting and vanish at a zero rate. With F = K = 100, sigma 0.2, T = 1 and r = 0 this
        // is -3.97 a year, about -0.011 a day.
        v = call ? (r * F * D * normalCdf(t.d1) - F * D * nd1 * sigma / (2 * t.sqrtT) - r * K * D * normalCdf(t.d2))
                 : (-F * D * nd1 * sigma / (2 * t.sqrtT) - r * F * D * normalCdf(-t.d1) + r * K * D * normalCdf(-t.d2));
        v /= kDaysPerYear;
        break;
    case OptionGreek::Rho:
        // Black-76 discounts a futures price that does not depend on the rate,
        // so the price moves with the rate only through e^(-rT).
        v = -T * black76Price(call, F, K, sigma, T, r) / 100;
        break;
    }
    return finiteOrAbsent(v);
}

int32_t daysBetween(int32_t from, int32_t to) {
    if (from <= 0 || to <= 0) return 0;
    // Subtracting calendar days takes care of month lengths and leap years: 20240228 to 20240301
    // is 2. The result is negative when the second date is earlier.
    return static_cast<int32_t>((toSysDays(to) - toSysDays(from)).count());
}

// ---------------------------------------------------------------------------
// OptionGroupByUnderlying

OptionGroupByUnderlying::OptionGroupByUnderlying(std::string_view code)
    : underlyingCode_(code.substr(0, kMaxCodeChars)) {
    if (code.empty()) VX_ASSERT_FAIL();
}

// Puts a call and a put of equal strike into one row and keeps the rows in rising strike order,
// which the search below relies on. Apart from a NaN strike, a failed check asserts but the option
// is still filed.
void OptionGroupByUnderlying::addOptionCodeInfo(const CodeInfo& option) {
    // The rows are found by a binary search over strikes: one that is not a
    // number would file later strikes out of order, and never meet itself.
    if (std::isnan(option.strikePrice)) {
        VX_ASSERT_FAIL();
        return;
    }
    const int32_t days = daysBetween(CatalogueServices::getTradingDay(), option.expireDate);
    // The first option sets the count, measured from the trading day at that moment. Later options
    // are only compared with it, so a chain kept into the next trading day still shows the old
    // count.
    if (daysToExpiry_ == -1) daysToExpiry_ = days;
    else if (days != daysToExpiry_) VX_ASSERT_FAIL();
    if (option.getOptionGroup().get() != this) VX_ASSERT_FAIL();

    const bool call = option.optionsType == '1';
    // Finds the first row whose strike is not below the new one. With rows 3000 and 3100, a strike
    // of 3050 lands on 3100 and is inserted before it, while 3100 joins the existing row.
    auto at = std::lower_bound(rows_.begin(), rows_.end(), option.strikePrice,
                               [](const StrikeRow& r, double k) { return r.strike < k; });
    if (at == rows_.end() || at->strike != option.strikePrice) {
        StrikeRow row;
        row.strike = option.strikePrice;
        if (!call && option.optionsType != '2') VX_ASSERT_FAIL();
        (call ? row.call : row.put) = option.tradeCodeKey;
        // Inserting can move the whole vector, so the iterator must be taken again from the result
        // before the neighbours are read.
        at = rows_.insert(at, std::move(row));
        // The rows were in order, so only the new row's neighbours can break
        // it (a strike that is not a number); checking every row per option
        // made a long chain quadratic.
        if ((at != rows_.begin() && at->strike < (at - 1)->strike) ||
            (at + 1 != rows_.end() && (at + 1)->strike < at->strike))
            VX_ASSERT_FAIL();
    } else {
        CodeKey& slot = call ? at->call : at->put;
        if (slot || (!call && option.optionsType != '2')) VX_ASSERT_FAIL();
        // A second option for the same strike and side replaces the first after the assertion.
        slot = option.tradeCodeKey;
    }
}

CodeInfoPtr OptionGroupByUnderlying::firstOptionInfo() const {
    if (rows_.empty()) return nullptr;
    // One option can speak for the chain because its members share an underlying. The put is used
    // when the first row has no call.
    const CodeKey& key = rows_.front().call ? rows_.front().call : rows_.front().put;
    if (!key) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    CodeInfoPtr info = key.getCodeInfo();
    if (!info) VX_ASSERT_FAIL();
    return info;
}

std::string OptionGroupByUnderlying::getMonthText() const {
    size_t start = underlyingCode_.size();
    while (start > 0 && underlyingCode_[start - 1] >= '0' && underlyingCode_[start - 1] <= '9') --start;
    // A code that does not end in a digit gives empty text.
    return underlyingCode_.substr(start);
}

CodeKey OptionGroupByUnderlying::getUnderlyingTradeCodeKey() const {
    CodeInfoPtr info = firstOptionInfo();
    return info ? info->getUnderlyingCodeKey() : CodeKey();
}

CodeInfoPtr OptionGroupByUnderlying::getUnderlyingInfo() const {
    CodeInfoPtr info = firstOptionInfo();
    return info ? info->getUnderlyingCodeInfo() : nullptr;
}

std::vector<CodeKey> OptionGroupByUnderlying::getCodeKeys() const {
    std::vector<CodeKey> keys;
    keys.reserve(rows_.size() * 2);
    for (const StrikeRow& row : rows_) {
        if (row.call) keys.push_back(row.call);
        if (row.put) keys.push_back(row.put);
    }
    return keys;
}

// ---------------------------------------------------------------------------
// Option operations of an instrument record

std::shared_ptr<const OptionInfo> CodeInfo::getOptInfo() const {
    {
        // The lock covers only the cached pointer and is released before the catalogue is asked,
        // so it is not held across that call. Two threads may therefore both look the record up,
        // and the later one's result stays.
        std::lock_guard guard(late_.lock);
        if (late_.optInfo && !late_.optInfo->isReplaced()) return late_.optInfo;
    }
    if (!(commodityType & CT_OPTION)) return nullptr;
    if (!vxCodeKey) {
        if (sources & CIS_QUOTE) VX_ASSERT_FAIL();
        return nullptr;
    }
    std::shared_ptr<const OptionInfo> found = CatalogueServices::getOptionInfo(vxCodeKey);
    std::lock_guard guard(late_.lock);
    // An empty result is stored as well, but the test at the top does not accept it, so the next
    // call asks again.
    late_.optInfo = found;
    return found;
}

CodeKey CodeInfo::getUnderlyingCodeKey() const {
    if (!underlyingKey) return {};
    // The option record's key takes precedence over the one held here, which serves until that
    // record is found.
    if (auto info = getOptInfo()) return info->underlyingKey;
    return underlyingKey;
}

CodeInfoPtr CodeInfo::getUnderlyingCodeInfo() const {
    CodeKey key = getUnderlyingCodeKey();
    return key ? key.getCodeInfo() : nullptr;
}

bool CodeInfo::getUnderlyingNewPrice(double& price) const {
    // Set first, so a return for lack of a key also leaves the absent marker in price.
    price = INVALID_VALUE;
    CodeKey key = getUnderlyingCodeKey();
    if (!key) return false;
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return CatalogueServices::getNewPrice(tk ? tk->getTradeCodeKey() : key, price);
}

// Answers 1 in the money, 2 out of the money, 3 at the money and 0 when it cannot tell. With
// strike 3000 and the underlying at 3050, a call gives 1 and a put gives 2.
uint8_t CodeInfo::getTheMoneyType() const {
    if (!(commodityType & CT_OPTION)) return 0;
    double S;
    // Without a price there is no moneyness to show.
    if (!getUnderlyingNewPrice(S) || !isValidValue(S)) return 0;
    const double K = strikePrice;
    // Must come before the switch, where equal prices would count as out of the money.
    if (std::fabs(S - K) < 1e-6) return 3;
    switch (optionsType) {
    case '1': return S > K ? 1 : 2;
    case '2': return S < K ? 1 : 2;
    default: VX_ASSERT_FAIL(); return 0;
    }
}

double CodeInfo::getIntrinsicValue() const {
    double S;
    if (!getUnderlyingCodeInfo() || !getUnderlyingNewPrice(S) || !isValidValue(S)) return INVALID_VALUE;
    const double K = strikePrice;
    if (!isValidValue(K)) return 0;
    double v;
    switch (optionsType) {
    case '1': v = S - K; break;
    case '2': v = K - S; break;
    default: return INVALID_VALUE;
    }
    // At the money the value is 0, a real value.
    if (!isValidNumber(v)) return INVALID_VALUE;
    // An option out of the money is worth nothing, not less: a put with strike 3000 and the
    // underlying at 3050 gives -50, returned as 0.
    return v < 0 ? 0 : v;
}

double CodeInfo::getYearsToExpiry() const {
    const int32_t tradingDay = CatalogueServices::getTradingDay();
    if (tradingDay <= 0 || expireDate <= 0) return INVALID_VALUE;
    // The extra day counts the trading day itself, so on the expiry date the time is 1/365 rather
    // than 0 and the model still has an answer. With 9 days between the dates it is 10/365.
    return (daysBetween(tradingDay, expireDate) + 1) / kDaysPerYear;
}

double CodeInfo::getVolatility() const {
    CodeKey quote = vxCodeKey ? vxCodeKey : getVXCodeKey();
    if (!quote) return INVALID_VALUE;
    auto info = CatalogueServices::getOptionInfo(quote);
    return info ? info->volatility : INVALID_VALUE;
}

double CodeInfo::getGreek(int which) const {
    if (!(commodityType & CT_OPTION)) {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    double F;
    if (!getUnderlyingNewPrice(F)) {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    const double K = strikePrice, sigma = getVolatility(), T = getYearsToExpiry();
    // An underlying without a price lookup asserts above, but missing numbers here just give the
    // absent marker.
    if (!positiveValue(F) || !positiveValue(K) || !positiveValue(sigma) || !positiveValue(T)) return INVALID_VALUE;
    double r = CatalogueServices::getRiskFreeRate();
    if (!isValidNumber(r)) {
        // Neither rate is known yet: price without discounting rather than
        // let the absent marker turn every Greek into NaN.
        static std::atomic<bool> s_warned{false};
        // exchange returns the old value, so one thread logs the warning and later calls stay
        // quiet.
        if (!s_warned.exchange(true)) VXLOG_WARN("no risk-free rate known; option Greeks use 0");
        r = 0;
    }
    return black76Greek(static_cast<OptionGreek>(which), optionsType == '1', F, K, sigma, T, r);
}

// The five getters pass the enum through as an int. A number outside OptionGreek matches no case
// in black76Greek and comes back as INVALID_VALUE.
double CodeInfo::getDelta() const { return getGreek(static_cast<int>(OptionGreek::Delta)); }
double CodeInfo::getGamma() const { return getGreek(static_cast<int>(OptionGreek::Gamma)); }
double CodeInfo::getVega() const { return getGreek(static_cast<int>(OptionGreek::Vega)); }
double CodeInfo::getTheta() const { return getGreek(static_cast<int>(OptionGreek::Theta)); }
double CodeInfo::getRho() const { return getGreek(static_cast<int>(OptionGreek::Rho)); }
