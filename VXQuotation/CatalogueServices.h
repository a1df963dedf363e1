#pragma once
// What the catalogue asks of the services built above it: the quote service's
// snapshots, option information and risk-free rates, the trade gateway's
// trading day, trade-side varieties and exchanges, and the application's
// diagnostics flag. Those libraries link this one, so each registers its part
// at start-up; a part not registered answers "nothing known".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "VXQuotation/CodeKey.h"

class OptionInfo;
class QuoteData;
class VarietyBase;

class CatalogueServices {
public:
    // New price of an instrument's quote snapshot (QuoteData::getNewPrice);
    // false when the quote service holds no snapshot for the key.
    using NewPriceFn = std::function<bool(const CodeKey& key, double& newPrice)>;
    // OptionInfoManager::getOptInfo: the record of a quote key or of its
    // product, requesting a fresh one when missing or replaced.
    using OptionInfoFn = std::function<std::shared_ptr<const OptionInfo>(const CodeKey& quoteKey)>;
    // Configured rate ("riskfree" / 100) and the quote server's rate, as fractions.
    using RatesFn = std::function<std::pair<double, double>()>;
    // The trading-day keeper's current trading day (yyyymmdd).
    using TradingDayFn = std::function<int32_t()>;
    using FlagFn = std::function<bool()>;
    // Trade-side variety of a product code; empty when unknown.
    using VarietyFn = std::function<std::shared_ptr<VarietyBase>(std::string_view productCode)>;
    // Trade-side exchange name of an exchange id; empty when unknown.
    using ExchangeNameFn = std::function<std::wstring(std::string_view exchangeId)>;
    // The quotation facade's current snapshot of an instrument; empty when none.
    using QuoteDataFn = std::function<std::shared_ptr<const QuoteData>(const CodeKey& key)>;
    // QuoteTriggers::onQuote for a freshly computed spread quote.
    using QuoteFn = std::function<void(const std::shared_ptr<const QuoteData>& quote)>;
    // AccountMgr::onCodesUpdated: true after the own quote server's tables,
    // false after the trading front's instrument list.
    using CodesUpdatedFn = std::function<void(bool ownCodes)>;
    // An account's id text and display name (AccountMgr::getAccRef); false
    // when no account has the id.
    using AccountTextsFn = std::function<bool(int32_t accountId, std::wstring& idText, std::wstring& displayName)>;
    // Display text of a CTP hedge flag ('1' speculation ...).
    using HedgeTextFn = std::function<std::wstring(char hedge)>;
    // Whether a spread position or spread order still refers to the spread.
    using SpreadInUseFn = std::function<bool(const CodeKey& spreadKey)>;

    NewPriceFn newPrice;
    OptionInfoFn optionInfo;
    RatesFn riskFreeRates;
    TradingDayFn tradingDay;
    FlagFn diagnosticsMode;  // the "GodMode" marker: capture files, trade-data cell colours
    FlagFn debugMode;        // the "DebugMode" marker: consistency checks of received tables
    VarietyFn tradeVariety;
    ExchangeNameFn tradeExchangeName;
    QuoteDataFn quoteData;
    QuoteFn spreadQuoteTriggers;
    CodesUpdatedFn codesUpdated;
    AccountTextsFn accountTexts;
    HedgeTextFn hedgeText;
    SpreadInUseFn spreadInUse;

    // The services now registered; callers keep the snapshot for one use.
    static std::shared_ptr<const CatalogueServices> get();
    // Changes some services and keeps the others.
    static void update(const std::function<void(CatalogueServices&)>& edit);

    // Convenience readers over get(); each answers "nothing" when unregistered.
    static bool getNewPrice(const CodeKey& key, double& price);
    static std::shared_ptr<const OptionInfo> getOptionInfo(const CodeKey& quoteKey);
    // The configured rate when valid, else the received one.
    static double getRiskFreeRate();
    static int32_t getTradingDay();
    static bool isDiagnosticsMode();
    static bool isDebugMode();
    static std::shared_ptr<VarietyBase> getTradeVariety(std::string_view productCode);
    static std::wstring getTradeExchangeName(std::string_view exchangeId);
    static std::shared_ptr<const QuoteData> getQuoteData(const CodeKey& key);
    static void runSpreadQuoteTriggers(const std::shared_ptr<const QuoteData>& quote);
    static void onCodesUpdated(bool ownCodes);
    static bool getAccountTexts(int32_t accountId, std::wstring& idText, std::wstring& displayName);
    static std::wstring getHedgeText(char hedge);
    static bool isSpreadInUse(const CodeKey& spreadKey);
};
