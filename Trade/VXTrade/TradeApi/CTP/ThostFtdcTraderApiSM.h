#pragma once
// The trader interface of the v6.7.7 build with SM-certificate login (namespace
// CTP_677_SM): the v6.7.7 records and callbacks, the SM login record, and the
// request interface with the certificate-server query first and the SM login
// between ReqQryCombPromotionParam and ReqQryRiskSettleInvstPosition.

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApi.h"

namespace CTP_677_SM {

using namespace CTP_677;
using CTP_677::CThostFtdcTraderSpi;

// The v6.7.7 login record followed by the certificate fields.
struct CThostFtdcReqUserLoginSMField {
    CTP_FIELDS_ReqUserLogin(CTP_FIELD_DECL, CTP_FIELD_RESERVED, CTP_FIELD_DECL)
    TThostFtdcBrokerNameType BrokerName;
    TThostFtdcAuthCodeType AuthCode;
    TThostFtdcAppIDType AppID;
    TThostFtdcPasswordType PIN;
};

class CThostFtdcTraderApi {
public:
    // The certificate server's address, narrow text; null when unknown.
    virtual const char* GetSMCertAddr() = 0;
    CTP_API_HEAD_START
    virtual void GetFrontInfo(CThostFtdcFrontInfoField* pFrontInfo) = 0;
    CTP_API_HEAD_REGISTER
    CTP_REQUESTS_A(CTP_DECL_REQ)
    CTP_REQUESTS_677_MID(CTP_DECL_REQ)
    CTP_REQUESTS_B(CTP_DECL_REQ)
    CTP_REQUESTS_677_TAIL1(CTP_DECL_REQ)
    virtual int ReqUserLoginSM(CThostFtdcReqUserLoginSMField* p, int nRequestID) = 0;
    CTP_REQUESTS_677_TAIL2(CTP_DECL_REQ)

protected:
    ~CThostFtdcTraderApi() = default;
};

}  // namespace CTP_677_SM
