#pragma once
// The simulated broker's instrument list: the demo's list (futures of the six
// exchanges in their months of the trading day, option ladders, the fixed
// contracts the demo accounts hold with their options and a DCE combination),
// and generated futures to make up any size (timings only).

#include <string>
#include <vector>

#include "tools/sim/market/DemoList.h"

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"

namespace simctp {

struct SimExchange {
    const char* id;
    const char* name;  // UTF-8
};

// The six exchanges in a fixed order.
const std::vector<SimExchange>& simExchanges();

// The demo list's instruments on a trading day (yyyymmdd), followed by
// generated futures up to count when it is larger. Names are GBK as a broker
// sends them.
std::vector<CTP_677::CThostFtdcInstrumentField> simInstruments(size_t count, int32_t tradingDay = 20240611,
                                                             const vxsim::DemoList& list = vxsim::DemoList::builtIn());

// One product record per product of the list, in first-seen order.
std::vector<CTP_677::CThostFtdcProductField> simProducts(const std::vector<CTP_677::CThostFtdcInstrumentField>& list);

}  // namespace simctp
