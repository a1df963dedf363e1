#pragma once
// Option arithmetic of the catalogue: option prefixes, Black-76 on the
// underlying future's price, and the chain of one underlying and expiry laid
// out as strike rows with a call and a put.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VXQuotation/CodeKey.h"

// The code up to and including its last 'C' or 'P' (m2509-C-3000 -> m2509-C);
// empty when it holds neither.
std::string getOptionPrefix(const char* tradeCode);

// Standard normal distribution and density.
double normalCdf(double x);
double normalPdf(double x);

enum class OptionGreek { Delta, Gamma, Vega, Theta, Rho };

// Black-76 on a future's price F: strike K, volatility sigma (fraction),
// years T, rate r (fraction). Vega is per volatility point, theta per calendar
// day, rho per rate point. Inputs that leave the model undefined (F, K,
// sigma or T not a positive number) and any non-finite result answer the
// absent marker, never NaN.
double black76Greek(OptionGreek greek, bool call, double F, double K, double sigma, double T, double r);
double black76Price(bool call, double F, double K, double sigma, double T, double r);

// Whole days from one local midnight to another (to - from), truncated; 0 when
// either date is missing.
int32_t daysBetween(int32_t fromYyyymmdd, int32_t toYyyymmdd);

// One chain: the options of one underlying and one expiry, by strike.
class OptionGroupByUnderlying {
public:
    struct StrikeRow {
        double strike = 0;
        CodeKey call;
        CodeKey put;
    };

    static constexpr size_t kMaxCodeChars = 31;

    explicit OptionGroupByUnderlying(std::string_view underlyingCode);

    // Files an option whose optionGroup already links to this chain; one whose
    // strike is not a number stays out (with a record).
    void addOptionCodeInfo(const CodeInfo& option);

    CodeKey getUnderlyingTradeCodeKey() const;
    CodeInfoPtr getUnderlyingInfo() const;
    // Every key row by row in strike order, the call before the put.
    std::vector<CodeKey> getCodeKeys() const;

    const std::string& getUnderlyingCode() const { return underlyingCode_; }
    // The month of the chain as its underlying code writes it: the code's
    // trailing digits (m2505 -> 2505, SR505 -> 505).
    std::string getMonthText() const;
    int32_t getDaysToExpiry() const { return daysToExpiry_; }
    const std::vector<StrikeRow>& getStrikeRows() const { return rows_; }

private:
    CodeInfoPtr firstOptionInfo() const;

    std::string underlyingCode_;
    int32_t daysToExpiry_ = -1;
    std::vector<StrikeRow> rows_;
};

using OptionGroupByUnderlyingPtr = std::shared_ptr<OptionGroupByUnderlying>;
