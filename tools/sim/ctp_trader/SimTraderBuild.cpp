// The per-build part of the simulated trader library: VX_SIM_BUILD selects the
// version text, VX_SIM_WITH_EX whether the extension factory exists.

#include "tools/sim/ctp_trader/SimTraderBuild.h"

#pragma GCC visibility push(default)
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiExports.h"
#pragma GCC visibility pop

#if VX_SIM_BUILD == 1
const char* const simctp::kTraderVersionText = "v6.3.15_20230412 14:52:04.1708";
#elif VX_SIM_BUILD == 2
const char* const simctp::kTraderVersionText = "v6.7.7_20240607 15:51:36.7347";
#elif VX_SIM_BUILD == 3
const char* const simctp::kTraderVersionText = "v6.7.7_P3_SM_20240626 15:19:06.7593";
#elif VX_SIM_BUILD == 4
const char* const simctp::kTraderVersionText = "v6.7.9_P1_20250319 10:58:13.9561";
#else
// The supported version with another build time: an unknown library.
const char* const simctp::kTraderVersionText = "v6.7.7_20240607 15:51:36.0000";
#endif

const char* CThostFtdcTraderApi::GetApiVersion() { return simctp::kTraderVersionText; }

#if VX_SIM_WITH_EX
CThostFtdcTraderApiEx* CThostFtdcTraderApiEx::CreateFtdcTraderApiEx(CThostFtdcTraderApi* pApi) {
    return simctp::newTraderEx(pApi);
}
#endif
