#pragma once
// The simulated broker's instrument list: a reference list covering futures of
// the six exchanges, options with their underlyings and a DCE combination, and
// generated futures to make up any size.

#include <string>
#include <vector>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"

namespace simctp {

struct SimExchange {
    const char* id;
    const char* name;  // UTF-8
};

// The six exchanges in a fixed order.
const std::vector<SimExchange>& simExchanges();

// The reference list when count is at most its size, else the reference list
// followed by generated futures up to count. Names are GBK as a broker sends them.
std::vector<CTP_677::CThostFtdcInstrumentField> simInstruments(size_t count);

// One product record per product of the list, in first-seen order.
std::vector<CTP_677::CThostFtdcProductField> simProducts(const std::vector<CTP_677::CThostFtdcInstrumentField>& list);

}  // namespace simctp
