/*
 * Lets catalogue code call services of the program through a table of callbacks filled at run
 * time. update() publishes a changed copy of the table; the other methods take the current one
 * with get(), run their callback if it is set, and otherwise fall back to a neutral result such as
 * null, zero, false or an empty text. The table they hold stays alive for the whole call, even if
 * an update replaces it meanwhile.
 */
#include "VXQuotation/CatalogueServices.h"

#include <atomic>
#include <mutex>

#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "VXQuotation/QuoteData/OptionInfo.h"

namespace {

std::mutex g_editLock;
// Starts with an empty table, so get() has one to return before the first update().
std::atomic<std::shared_ptr<const CatalogueServices>> g_services{std::make_shared<const CatalogueServices>()};

}  // namespace

std::shared_ptr<const CatalogueServices> CatalogueServices::get() { return g_services.load(); }

void CatalogueServices::update(const std::function<void(CatalogueServices&)>& edit) {
    std::lock_guard lock(g_editLock);
    // Readers keep the old table until the store. The lock covers copy, edit and store, since two
    // overlapping updates would otherwise lose one edit. The edit must not call update() itself,
    // as the mutex is not recursive.
    auto next = std::make_shared<CatalogueServices>(*g_services.load());
    if (edit) edit(*next);
    g_services.store(std::move(next));
}

bool CatalogueServices::getNewPrice(const CodeKey& key, double& price) {
    auto s = get();
    // Set first, so an empty key or a missing callback leaves the invalid value and not the
    // caller's old number.
    price = INVALID_VALUE;
    return key && s->newPrice && s->newPrice(key, price);
}

std::shared_ptr<const OptionInfo> CatalogueServices::getOptionInfo(const CodeKey& quoteKey) {
    auto s = get();
    return s->optionInfo ? s->optionInfo(quoteKey) : nullptr;
}

double CatalogueServices::getRiskFreeRate() {
    auto s = get();
    if (!s->riskFreeRates) return INVALID_VALUE;
    auto [configured, received] = s->riskFreeRates();
    // A valid configured rate wins; the received one is returned unchecked and may be invalid too.
    return isValidValue(configured) ? configured : received;
}

int32_t CatalogueServices::getTradingDay() {
    auto s = get();
    return s->tradingDay ? s->tradingDay() : 0;
}

bool CatalogueServices::isDiagnosticsMode() {
    auto s = get();
    return s->diagnosticsMode && s->diagnosticsMode();
}

bool CatalogueServices::isDebugMode() {
    auto s = get();
    return s->debugMode && s->debugMode();
}

std::shared_ptr<VarietyBase> CatalogueServices::getTradeVariety(std::string_view productCode) {
    auto s = get();
    return s->tradeVariety ? s->tradeVariety(productCode) : nullptr;
}

std::wstring CatalogueServices::getTradeExchangeName(std::string_view exchangeId) {
    auto s = get();
    return s->tradeExchangeName ? s->tradeExchangeName(exchangeId) : std::wstring();
}

std::shared_ptr<const QuoteData> CatalogueServices::getQuoteData(const CodeKey& key) {
    auto s = get();
    return key && s->quoteData ? s->quoteData(key) : nullptr;
}

void CatalogueServices::runSpreadQuoteTriggers(const std::shared_ptr<const QuoteData>& quote) {
    auto s = get();
    if (quote && s->spreadQuoteTriggers) s->spreadQuoteTriggers(quote);
}

void CatalogueServices::onCodesUpdated(bool ownCodes) {
    auto s = get();
    if (s->codesUpdated) s->codesUpdated(ownCodes);
}

bool CatalogueServices::getAccountTexts(int32_t accountId, std::wstring& idText, std::wstring& displayName) {
    auto s = get();
    return s->accountTexts && s->accountTexts(accountId, idText, displayName);
}

std::wstring CatalogueServices::getHedgeText(char hedge) {
    auto s = get();
    return s->hedgeText ? s->hedgeText(hedge) : std::wstring();
}

bool CatalogueServices::isSpreadInUse(const CodeKey& spreadKey) {
    auto s = get();
    // Without a callback a spread counts as not in use.
    return s->spreadInUse && s->spreadInUse(spreadKey);
}
