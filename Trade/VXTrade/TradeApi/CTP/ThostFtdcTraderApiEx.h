#pragma once
// The optional asset-management extension of the trader library (namespace
// TradeAsset): made from a library instance, it answers through one callback.

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcSharedStruct.h"
#include "Trade/VXTrade/TradeApi/Simulate/ThostFtdcUserApiStruct.h"

namespace TradeAsset {

using CTP_Shared::CThostFtdcRspInfoField;

struct CThostFtdcQryInsertorField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
};

// One managed-account (insertor) record: its id, then its name text at byte 64.
struct CThostFtdcInsertorField {
    char InsertorID[64];
    char InsertorName[65];
};

// An order sent through the extension: the order-insert record of the older
// layout (31-byte instrument id), then the order parameters' text.
struct CThostFtdcInputOrderFieldEx {
    CTP_Sim::CThostFtdcInputOrderField Order;
    char Text[64];
};
static_assert(sizeof(CThostFtdcInputOrderFieldEx) == 336);

class CThostFtdcTraderSpiEx {
public:
    virtual void OnRspQryInsertor(CThostFtdcInsertorField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual ~CThostFtdcTraderSpiEx() = default;
};

class CThostFtdcTraderApiEx {
public:
    virtual void Release() = 0;
    virtual void RegisterSpi(CThostFtdcTraderSpiEx* pSpi) = 0;
    virtual int ReqQryInsertor(CThostFtdcQryInsertorField* p, int nRequestID) = 0;
    // The order entry of an asset-management server; its reports come as any order's.
    virtual int ReqOrderInsert(CThostFtdcInputOrderFieldEx* p, int nRequestID) = 0;

protected:
    ~CThostFtdcTraderApiEx() = default;
};

}  // namespace TradeAsset
