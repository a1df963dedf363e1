#pragma once
// The v6.3.15 trader interface (namespace CTP_Sim): the v6.7.7 interface without
// the front-information query, the trader-offer query and answer, and everything
// v6.7.7 declares after the bank-balance query.

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApi.h"
#include "Trade/VXTrade/TradeApi/Simulate/ThostFtdcUserApiStruct.h"

namespace CTP_Sim {

class CThostFtdcTraderSpi {
public:
    CTP_SPI_HEAD
    CTP_CALLBACKS_A(CTP_DECL_RSP, CTP_DECL_RTN, CTP_DECL_ERR)
    CTP_CALLBACKS_B(CTP_DECL_RSP, CTP_DECL_RTN, CTP_DECL_ERR)
    virtual void OnRspError(CThostFtdcRspInfoField*, int, bool) {}
    // Failed order and cancel reports must not vanish unnoticed: the defaults of
    // OnErrRtnOrderInsert and OnErrRtnOrderAction write an assertion record.
#define CTP_SIM_DECL_ERR(Name, Rec)                                             \
    virtual void Name(CThostFtdc##Rec##Field*, CThostFtdcRspInfoField*) { defaultErrRtn(#Name); }
    CTP_CALLBACKS_C(CTP_DECL_RSP, CTP_DECL_RTN, CTP_SIM_DECL_ERR)
#undef CTP_SIM_DECL_ERR

    virtual ~CThostFtdcTraderSpi() = default;

private:
    static void defaultErrRtn(const char* callback);  // SimTrader.cpp
};

class CThostFtdcTraderApi {
public:
    CTP_API_HEAD_START
    CTP_API_HEAD_REGISTER
    CTP_REQUESTS_A(CTP_DECL_REQ)
    CTP_REQUESTS_B(CTP_DECL_REQ)

protected:
    ~CThostFtdcTraderApi() = default;
};

}  // namespace CTP_Sim
