#pragma once
// Helpers for the tests of markets, holidays, varieties, options and columns:
// a holiday-table loader for small text fixtures, session groups, records
// linked into the catalogue, and fake services standing in for the quote
// service and the trading-day keeper.

#include <charconv>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CatalogFixture.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/Holiday.h"
#include "VXQuotation/QuoteData/OptionInfo.h"
#include "VXQuotation/QuoteMarket.h"
#include "support/SavedCatalogueServices.h"

namespace vxtest {

// Lines "NAME-YYYY=d1,d2,..." define calendars (dates in the given order),
// lines "MARKET=NAME-YYYY" attach them; calendars come before their markets.
inline HolidayInfos loadHolidayFixture(const std::string& text) {
    HolidayInfos table;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key.find('-') != std::string::npos) {
            const uint32_t year = static_cast<uint32_t>(std::stoul(key.substr(key.rfind('-') + 1)));
            auto calendar = std::make_shared<HolidayInfo>(key, year);
            std::istringstream days(value);
            std::string day;
            while (std::getline(days, day, ',')) calendar->_addDay(static_cast<uint32_t>(std::stoul(day)));
            table.addHoliday(calendar);
        } else {
            table.addMarketInfo(key, table.getHoliday(value));
        }
    }
    return table;
}

inline QuoteGroupInfoPtr makeGroup(uint32_t index, const char* code, int32_t type,
                                   std::vector<std::pair<uint32_t, uint32_t>> sessions) {
    auto group = std::make_shared<QuoteGroupInfo>(index);
    group->setCode(code);
    group->setValues(type, 1);
    for (auto [s, e] : sessions) group->addTradeTime(s, e);
    return group;
}

// Quote service and trading-day keeper as the tests need them.
struct FakeServices {
    std::map<std::string, double> prices;  // by trade code
    std::map<const CodeKeyBase*, std::shared_ptr<const OptionInfo>> optionInfos;  // by quote key
    int32_t tradingDay = 20250602;
    double configuredRate = 0.02;
    double receivedRate = 0.03;
    int optionInfoCalls = 0;

    void install() {
        CatalogueServices::update([this](CatalogueServices& s) {
            s.newPrice = [this](const CodeKey& key, double& price) {
                const TradeCodeKey* tk = key.asTradeCodeKey();
                auto found = tk ? prices.find(std::string(tk->text())) : prices.end();
                if (found == prices.end()) return false;
                price = found->second;
                return true;
            };
            s.optionInfo = [this](const CodeKey& quoteKey) -> std::shared_ptr<const OptionInfo> {
                ++optionInfoCalls;
                auto found = optionInfos.find(quoteKey.get());
                return found == optionInfos.end() ? nullptr : found->second;
            };
            s.riskFreeRates = [this] { return std::make_pair(configuredRate, receivedRate); };
            s.tradingDay = [this] { return tradingDay; };
        });
    }
    // Put back when the fakes go.
    SavedCatalogueServices saved{&CatalogueServices::newPrice, &CatalogueServices::optionInfo,
                                 &CatalogueServices::riskFreeRates, &CatalogueServices::tradingDay};
};

}  // namespace vxtest
