// The per-build part of the simulated market-data library: VX_SIM_MD_FACTORY 4
// exports the four-argument factory, 3 only the three-argument one, 0 none.

#include "tools/sim/ctp_md/SimMdBuild.h"

#pragma GCC visibility push(default)
#include "VXQuotation/CTP/ThostFtdcMdApi.h"
#pragma GCC visibility pop

#if VX_SIM_MD_FACTORY == 4
CThostFtdcMdApi* CThostFtdcMdApi::CreateFtdcMdApi(const char*, bool, bool, bool) { return simmd::newMdLibrary(); }
#endif
#if VX_SIM_MD_FACTORY == 3
CThostFtdcMdApi* CThostFtdcMdApi::CreateFtdcMdApi(const char*, bool, bool) { return simmd::newMdLibrary(); }
#endif
