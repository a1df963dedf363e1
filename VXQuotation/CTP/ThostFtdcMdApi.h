#pragma once
// The broker's CTP market-data library as this program uses it: the instance
// interface, the callback interface, the one record of its own, and the
// exported factory and version functions under the global class name, so that
// their mangled names are the library's export names. The other records are
// the trader library's v6.7.7 ones (the market-data library shares them).
//
// Every instance calls back on a thread of its own, never inside a request
// call; after Release has returned it calls back no more. Release is never
// called on that callback thread.

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"

// One instrument of a subscription answer.
struct CThostFtdcSpecificInstrumentField {
    TThostFtdcOldInstrumentIDType reserve1;
    TThostFtdcInstrumentIDType InstrumentID;
};
static_assert(sizeof(CThostFtdcSpecificInstrumentField) == 112);
static_assert(sizeof(CTP_677::CThostFtdcDepthMarketDataField) == 584);

// Records of callbacks the program leaves empty; only pointers pass.
struct CThostFtdcMulticastInstrumentField;

class CThostFtdcMdSpi {
public:
    virtual void OnFrontConnected() {}
    // nReason: the library's code of the lost link.
    virtual void OnFrontDisconnected(int nReason) { (void)nReason; }
    virtual void OnHeartBeatWarning(int nTimeLapse) { (void)nTimeLapse; }
    virtual void OnRspUserLogin(CTP_677::CThostFtdcRspUserLoginField*, CTP_677::CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspUserLogout(CTP_677::CThostFtdcUserLogoutField*, CTP_677::CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryMulticastInstrument(CThostFtdcMulticastInstrumentField*, CTP_677::CThostFtdcRspInfoField*,
                                             int, bool) {}
    virtual void OnRspError(CTP_677::CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspSubMarketData(CThostFtdcSpecificInstrumentField*, CTP_677::CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField*, CTP_677::CThostFtdcRspInfoField*, int,
                                      bool) {}
    virtual void OnRspSubForQuoteRsp(CThostFtdcSpecificInstrumentField*, CTP_677::CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspUnSubForQuoteRsp(CThostFtdcSpecificInstrumentField*, CTP_677::CThostFtdcRspInfoField*, int,
                                       bool) {}
    virtual void OnRtnDepthMarketData(CTP_677::CThostFtdcDepthMarketDataField*) {}
    virtual void OnRtnForQuoteRsp(CTP_677::CThostFtdcForQuoteRspField*) {}

protected:
    ~CThostFtdcMdSpi() = default;
};

class CThostFtdcMdApi {
public:
    // A new instance writing its flow files into pszFlowPath; null on failure.
    static CThostFtdcMdApi* CreateFtdcMdApi(const char* pszFlowPath, bool bIsUsingUdp, bool bIsMulticast,
                                            bool bIsProductionMode);
    // The older form without the production flag.
    static CThostFtdcMdApi* CreateFtdcMdApi(const char* pszFlowPath, bool bIsUsingUdp, bool bIsMulticast);
    static const char* GetApiVersion();

    // Ends the instance: its thread is joined and the object freed.
    virtual void Release() = 0;
    // Starts the instance's thread, which connects to the registered fronts.
    virtual void Init() = 0;
    // yyyymmdd of the last login; "" before.
    virtual const char* GetTradingDay() = 0;
    // "tcp://host:port" or a proxy form; the text is copied.
    virtual void RegisterFront(char* pszFrontAddress) = 0;
    virtual void RegisterSpi(CThostFtdcMdSpi* pSpi) = 0;
    // 0 when sent.
    virtual int SubscribeMarketData(char* ppInstrumentID[], int nCount) = 0;
    virtual int UnSubscribeMarketData(char* ppInstrumentID[], int nCount) = 0;
    virtual int ReqUserLogin(CTP_677::CThostFtdcReqUserLoginField* pReqUserLoginField, int nRequestID) = 0;

protected:
    ~CThostFtdcMdApi() = default;
};

// Export names of the static functions above (Itanium mangling).
inline constexpr const char* kExportCreateFtdcMdApi4 = "_ZN15CThostFtdcMdApi15CreateFtdcMdApiEPKcbbb";
inline constexpr const char* kExportCreateFtdcMdApi3 = "_ZN15CThostFtdcMdApi15CreateFtdcMdApiEPKcbb";
inline constexpr const char* kExportMdGetApiVersion = "_ZN15CThostFtdcMdApi13GetApiVersionEv";
