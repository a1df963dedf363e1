#pragma once
// The three functions a trader library exports, under the SDK's global class names
// so that their mangled names are the library's export names. What the factory
// returns is an instance of the detected version's request interface
// (CTP_Sim, CTP_677 or CTP_677_SM); the loader converts the pointer by variant.

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiEx.h"

class CThostFtdcTraderApi {
public:
    static CThostFtdcTraderApi* CreateFtdcTraderApi(const char* pszFlowPath = "");
    static const char* GetApiVersion();

protected:
    ~CThostFtdcTraderApi() = default;
};

class CThostFtdcTraderApiEx {
public:
    // The extension for one instance made by CreateFtdcTraderApi; it is a
    // TradeAsset::CThostFtdcTraderApiEx.
    static CThostFtdcTraderApiEx* CreateFtdcTraderApiEx(CThostFtdcTraderApi* pApi);

protected:
    ~CThostFtdcTraderApiEx() = default;
};

// Export names of the functions above (Itanium mangling).
inline constexpr const char* kExportCreateFtdcTraderApi = "_ZN19CThostFtdcTraderApi19CreateFtdcTraderApiEPKc";
inline constexpr const char* kExportGetApiVersion = "_ZN19CThostFtdcTraderApi13GetApiVersionEv";
inline constexpr const char* kExportCreateFtdcTraderApiEx =
    "_ZN21CThostFtdcTraderApiEx21CreateFtdcTraderApiExEP19CThostFtdcTraderApi";
