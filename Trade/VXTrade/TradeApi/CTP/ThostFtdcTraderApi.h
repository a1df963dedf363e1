#pragma once
// The v6.7.7 trader interface (namespace CTP_677): the callback interface the
// library calls and the request interface it implements, in the SDK's slot order.

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderOps.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"

// Operations every library version opens with, up to GetTradingDay.
#define CTP_API_HEAD_START                                                      \
    virtual void Release() = 0;                                                 \
    virtual void Init() = 0;                                                    \
    virtual int Join() = 0;                                                     \
    virtual const char* GetTradingDay() = 0;

// Operations from RegisterFront to ReqAuthenticate, then the system-information
// pair; `CThostFtdcTraderSpi` and the records resolve in the expanding namespace.
#define CTP_API_HEAD_REGISTER                                                   \
    virtual void RegisterFront(char* pszFrontAddress) = 0;                      \
    virtual void RegisterNameServer(char* pszNsAddress) = 0;                    \
    virtual void RegisterFensUserInfo(CThostFtdcFensUserInfoField* pFensUserInfo) = 0; \
    virtual void RegisterSpi(CThostFtdcTraderSpi* pSpi) = 0;                    \
    virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;   \
    virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;    \
    virtual int ReqAuthenticate(CThostFtdcReqAuthenticateField* p, int nRequestID) = 0; \
    virtual int RegisterUserSystemInfo(CThostFtdcUserSystemInfoField* p) = 0;  \
    virtual int SubmitUserSystemInfo(CThostFtdcUserSystemInfoField* p) = 0;

// The connection callbacks every version opens with.
#define CTP_SPI_HEAD                                                            \
    virtual void OnFrontConnected() {}                                          \
    virtual void OnFrontDisconnected(int nReason) { (void)nReason; }            \
    virtual void OnHeartBeatWarning(int nTimeLapse) { (void)nTimeLapse; }

namespace CTP_677 {

class CThostFtdcTraderSpi {
public:
    CTP_SPI_HEAD
    CTP_CALLBACKS_A(CTP_DECL_RSP, CTP_DECL_RTN, CTP_DECL_ERR)
    CTP_CALLBACKS_677_MID(CTP_DECL_RSP, CTP_DECL_RTN, CTP_DECL_ERR)
    CTP_CALLBACKS_B(CTP_DECL_RSP, CTP_DECL_RTN, CTP_DECL_ERR)
    virtual void OnRspError(CThostFtdcRspInfoField*, int, bool) {}
    CTP_CALLBACKS_C(CTP_DECL_RSP, CTP_DECL_RTN, CTP_DECL_ERR)
    CTP_CALLBACKS_677_TAIL(CTP_DECL_RSP, CTP_DECL_RTN, CTP_DECL_ERR)

    virtual ~CThostFtdcTraderSpi() = default;
};

class CThostFtdcTraderApi {
public:
    CTP_API_HEAD_START
    virtual void GetFrontInfo(CThostFtdcFrontInfoField* pFrontInfo) = 0;
    CTP_API_HEAD_REGISTER
    CTP_REQUESTS_677(CTP_DECL_REQ)

protected:
    // Instances end through Release, never by delete from outside.
    ~CThostFtdcTraderApi() = default;
};

}  // namespace CTP_677
