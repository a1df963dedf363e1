#pragma once
// A trade-front instrument list of realistic size for the choosers, the quote
// views and the order panels: about 20,000 instruments on all six futures
// exchanges (futures of twelve months, options with calls and puts on a strike
// ladder, exchange combinations), built from front answers as a download
// builds it. Every contract of month 2509 carries the main-contract mark, of
// 2601 the second one. Options of month 2505 expire 12 days after the
// catalogue's trading day.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"

namespace vxtest {

inline constexpr int32_t kCatalogueTradingDay = 20250415;

// An instrument a test adds to the standard list (its product must be one of
// the list's, or be added through `product`).
struct CatalogueInstrument {
    std::string code;
    std::string exchange;
    std::string product;
    std::wstring name;
    char productClass = '1';
    std::string expire = "20251215";
    std::string underlying = {};
    double strike = 0;
    char optionsType = 0;  // '1' call, '2' put
    double priceTick = 1;
};

// Builds the list with the catalogue's keys. Option chains count their days
// from the trading-day service: set it first (setCatalogueTradingDay).
std::shared_ptr<TradeCodeInfos> buildTradeCatalogue(const std::vector<CatalogueInstrument>& extra = {});

// The trading-day service answers kCatalogueTradingDay (the other services
// stay as they are).
void setCatalogueTradingDay();

// Links every record of the list to its keys, as the merge of a download
// does, and makes the list the catalogue's current snapshot of that day.
void installTradeCatalogue(const std::shared_ptr<const TradeCodeInfos>& codes);

}  // namespace vxtest
