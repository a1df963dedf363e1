#pragma once
// Margin, commission and profit arithmetic, done the same way for positions,
// trades, order panels and risk checks. Nothing here fails loudly: a missing
// rate, instrument or quote gives INVALID_VALUE (not computable),
// NOTYET_VALUE (instrument not yet in the catalogue) or no value at all.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Include/VXBase.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeKey.h"
#include "VXQuotation/QuoteData.h"

namespace CTP_677 {
struct CThostFtdcInstrumentMarginRateField;
struct CThostFtdcOptionInstrTradeCostField;
struct CThostFtdcInstrumentCommissionRateField;
struct CThostFtdcOptionInstrCommRateField;
}  // namespace CTP_677

// The quote service's current snapshot of an instrument. The quotation facade
// installs its lookup at start-up; without one no instrument has a quote.
class TradeQuotes {
public:
    using LookupFn = std::function<QuoteDataPtr(const CodeKey& key)>;
    static void setLookup(LookupFn lookup);
    // Installs the quotation facade's current snapshots as the lookup (the
    // program's own; tests install theirs with setLookup).
    static void useQuotation();
    static QuoteDataPtr find(const CodeKey& key);
};

// A margin-rate record of one instrument and hedge flag.
class MarginRateInfo {
public:
    MarginRateInfo(CodeKey key, char hedgeFlag) : codeKey(std::move(key)), hedgeFlag(hedgeFlag) {}
    virtual ~MarginRateInfo() = default;
    MarginRateInfo(const MarginRateInfo&) = delete;
    MarginRateInfo& operator=(const MarginRateInfo&) = delete;

    // Margin of a position of `volume` contracts at `price`, direction '0'
    // long or '1' short; no value when it cannot be determined.
    virtual std::optional<double> getMargin(double price, uint32_t volume, char direction) const;

    const CodeKey codeKey;
    const char hedgeFlag;
};

// Futures: rates by money and by volume for each side.
class CommonMarginRateInfo : public MarginRateInfo {
public:
    explicit CommonMarginRateInfo(const CTP_677::CThostFtdcInstrumentMarginRateField& rec);

    std::optional<double> getMargin(double price, uint32_t volume, char direction) const override;

    const double longByMoney;
    const double longByVolume;
    const double shortByMoney;
    const double shortByVolume;

private:
    // Taken from the instrument record on first use.
    mutable std::atomic<int32_t> volumeMultiple_{0};
};

// Options: the seller's margin per contract from the fixed margin.
class OptMarginRateInfo : public MarginRateInfo {
public:
    explicit OptMarginRateInfo(const CTP_677::CThostFtdcOptionInstrTradeCostField& rec);

    std::optional<double> getMargin(double price, uint32_t volume, char direction) const override;
    // Computes the margin per contract once the quote is there; true when known.
    bool updateMargin() const;
    double getMarginPerContract() const { return marginPerContract_.load(); }

    const double fixedMargin;

private:
    mutable std::atomic<double> marginPerContract_{INVALID_VALUE};
};

// Commission rates of one instrument.
class CommissionRateInfo {
public:
    explicit CommissionRateInfo(const CTP_677::CThostFtdcInstrumentCommissionRateField& rec);
    explicit CommissionRateInfo(const CTP_677::CThostFtdcOptionInstrCommRateField& rec);
    CommissionRateInfo(CodeKey key, double openByMoney, double closeByMoney, double closeTodayByMoney,
                       double openByVolume, double closeByVolume, double closeTodayByVolume);

    bool operator==(const CommissionRateInfo& other) const;

    // Commission of `volume` contracts at `price` for an offset flag
    // ('0' open, '1' close, '3' close today, '4' close yesterday).
    double getCommission(double price, uint32_t volume, char offset, int32_t volumeMultiple) const;
    // Commission of an opening trade.
    double getOpenCommission(char offset, double price, uint32_t volume) const;
    // Commission of a closing trade of which `todayVolume` closed today's positions.
    double getCloseCommission(char offset, double price, uint32_t volume, uint32_t todayVolume) const;

    CodeKey codeKey;
    double openByMoney = 0;
    double closeByMoney = 0;
    double closeTodayByMoney = 0;
    double openByVolume = 0;
    double closeByVolume = 0;
    double closeTodayByVolume = 0;

private:
    // The instrument's multiple, or NOTYET_VALUE when the catalogue lacks it.
    double multipleOrNotYet(int32_t& multiple) const;
};

// Profit and price arithmetic of one instrument.
class TradeAlgorithm {
public:
    explicit TradeAlgorithm(CodeInfoPtr info) : info_(std::move(info)) {}

    // Latest price minus `price` for a long position, the reverse for a short one.
    double calcProfitSpread(char direction, double price) const;
    // Average price of an amount over a volume of contracts.
    double calcAvgPrice(double amount, uint32_t volume) const;
    // Profit of `volume` contracts opened at `openPrice`, valued at `price`.
    double calcPL(double price, uint32_t volume, char direction, double openPrice) const;
    // The same at the latest price.
    double calcFloatPL(uint32_t volume, char direction, double openPrice) const;
    // The same at the price a closing order would meet.
    double calcPLAtCounterPrice(uint32_t volume, char direction, double openPrice) const;

private:
    QuoteDataPtr quote() const;
    double multiple() const;

    CodeInfoPtr info_;
};

// A price made more aggressive by `ticks` price ticks: up for a buy ('0'), down
// for a sell ('1'); any other direction leaves it.
double adjustOverPrice(double price, char direction, int32_t ticks, double priceTick);
