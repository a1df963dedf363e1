#pragma once
// The adapter of variant 1: lets the system, which speaks only v6.7.7 records, work
// with a broker's v6.3.15 trader library. Requests are patched in place or refused;
// callback records are rebuilt in the v6.7.7 layout on the stack, or dropped.

#include "Trade/VXTrade/TradeApi/CTP/CTPXXXTrader.h"
#include "Trade/VXTrade/TradeApi/Simulate/SimTraderGroups.h"

namespace CTP_Sim {

class CTPTrader final : public CTPXXXTraderApi<1> {
public:
    using CTPXXXTraderApi<1>::CTPXXXTraderApi;

    // The older library has no front-information query.
    void GetFrontInfo(CTP_677::CThostFtdcFrontInfoField*) override {}
    int RegisterUserSystemInfo(CTP_677::CThostFtdcUserSystemInfoField*) override { return -5; }
    int SubmitUserSystemInfo(CTP_677::CThostFtdcUserSystemInfoField*) override { return -5; }

#define CTP_SIM_DECL_REQ(Name, Rec) int Name(CTP_677::CThostFtdc##Rec##Field* p, int nRequestID) override;
    CTP_SIM_PATCHED_REQUESTS(CTP_SIM_DECL_REQ)
    CTP_SIM_SAME_REQUESTS(CTP_SIM_DECL_REQ)
#undef CTP_SIM_DECL_REQ
#define CTP_SIM_REFUSE_REQ(Name, Rec) \
    int Name(CTP_677::CThostFtdc##Rec##Field*, int) override { return -5; }
    CTP_SIM_REFUSED_REQUESTS(CTP_SIM_REFUSE_REQ)
#undef CTP_SIM_REFUSE_REQ

    // Callbacks of the v6.3.15 library.
    void OnFrontConnected() override;
    void OnFrontDisconnected(int nReason) override;
    void OnHeartBeatWarning(int nTimeLapse) override;
    void OnRspError(CThostFtdcRspInfoField* info, int nRequestID, bool bIsLast) override;
#define CTP_SIM_DECL_RSP(Name, Rec) \
    void Name(CThostFtdc##Rec##Field* p, CThostFtdcRspInfoField* info, int nRequestID, bool bIsLast) override;
#define CTP_SIM_DECL_RTN(Name, Rec) void Name(CThostFtdc##Rec##Field* p) override;
#define CTP_SIM_DECL_ERR(Name, Rec) void Name(CThostFtdc##Rec##Field* p, CThostFtdcRspInfoField* info) override;
    CTP_SIM_SAME_CALLBACKS(CTP_SIM_DECL_RSP, CTP_SIM_DECL_RTN, CTP_SIM_DECL_ERR)
    CTP_SIM_CONVERTED_CALLBACKS(CTP_SIM_DECL_RSP, CTP_SIM_DECL_RTN, CTP_SIM_DECL_ERR)
    CTP_SIM_DROPPED_CALLBACKS(CTP_SIM_DECL_RSP, CTP_SIM_DECL_RTN, CTP_SIM_DECL_ERR)
#undef CTP_SIM_DECL_ERR
#undef CTP_SIM_DECL_RTN
#undef CTP_SIM_DECL_RSP
};

}  // namespace CTP_Sim
