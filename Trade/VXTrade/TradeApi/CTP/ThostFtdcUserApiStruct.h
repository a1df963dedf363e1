/*
 * Assembles the set of record types that the v6.7.7 operation lists name, so that pasting
 * CThostFtdc, a record name and Field gives a type visible in this namespace. Shared records come
 * in through a using-directive, widened ones are generated from their field lists, and the rest
 * are written out or derived from four common margin-model structs. A record declared directly
 * here hides one of the same name in CTP_Shared. Field order and types fix the memory layout, so
 * they must not be rearranged.
 */
#pragma once
// Records of the v6.7.7 trader library (namespace CTP_677): the shared records, the
// widened records with their narrow predecessors kept under reserved names, and the
// records only v6.7.7 has.

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcSharedStruct.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcWidenedStruct.h"

namespace CTP_677 {

using namespace CTP_Shared;

// Name selects the field list CTP_FIELDS_Name, which is handed three emitters: the first and third
// declare a normal field, the second a reserved one. The old narrow fields thus keep their space
// in the layout while the plain name refers to the wide field.
#define CTP_677_RECORD(Name)                                                              \
    struct CThostFtdc##Name##Field {                                                      \
        CTP_FIELDS_##Name(CTP_FIELD_DECL, CTP_FIELD_RESERVED, CTP_FIELD_DECL)              \
    };
// Stamps out one struct per listed record. The generator supplies the semicolons and is undefined
// straight afterwards, so it cannot leak into files that include this one.
CTP_WIDENED_RECORDS(CTP_677_RECORD)
#undef CTP_677_RECORD

struct CThostFtdcFrontInfoField {
    TThostFtdcFrontAddressType FrontAddr;
    TThostFtdcRatioType QryFreq;
    TThostFtdcRatioType FTDPkgFreq;
};

// ParticipantID comes before TraderID here but after it in the reply record, so copy between the
// two field by field, not as a block.
struct CThostFtdcQryTraderOfferField {
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcParticipantIDType ParticipantID;
    TThostFtdcTraderIDType TraderID;
};

struct CThostFtdcTraderOfferField {
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcTraderIDType TraderID;
    TThostFtdcParticipantIDType ParticipantID;
    TThostFtdcPasswordType Password;
    TThostFtdcInstallIDType InstallID;
    TThostFtdcOrderLocalIDType OrderLocalID;
    // A single character code, not a null-terminated string.
    char TraderConnectStatus;
    TThostFtdcDateType ConnectRequestDate;
    TThostFtdcTimeType ConnectRequestTime;
    TThostFtdcDateType LastReportDate;
    TThostFtdcTimeType LastReportTime;
    TThostFtdcDateType ConnectDate;
    TThostFtdcTimeType ConnectTime;
    TThostFtdcDateType StartDate;
    TThostFtdcTimeType StartTime;
    TThostFtdcDateType TradingDay;
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcTradeIDType MaxTradeID;
    TThostFtdcOrderSysIDType MaxOrderMessageReference;
    TThostFtdcBizTypeType OrderCancelAlg;
};

// Records of the margin-model queries that v6.7.7 added (the system never sends
// these queries; the records exist so that every callback has its type). Each keeps
// the key fields of its query.
struct CThostFtdcQryClassifiedInstrumentField {
    // The reply to this query reuses the Instrument record (see OnRspQryClassifiedInstrument),
    // which is why no matching result struct follows.
    TThostFtdcInstrumentIDType InstrumentID;
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcExchangeInstIDType ExchangeInstID;
    TThostFtdcProductIDType ProductID;
    TThostFtdcTradingTypeType TradingType;
    TThostFtdcInstrumentClassType ClassType;
};

struct CThostFtdcQryCombPromotionParamField {
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcInstrumentIDType InstrumentID;
};

// Starts with the two key fields of its query, in the same order, and adds the values found for
// them.
struct CThostFtdcCombPromotionParamField {
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcInstrumentIDType InstrumentID;
    TThostFtdcCombHedgeFlagType CombHedgeFlag;
    TThostFtdcDiscountRatioType Xparameter;
};

struct CThostFtdcQryRiskSettleInvstPositionField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcInstrumentIDType InstrumentID;
};

// InstrumentID leads here but comes last in the query, so the key fields of the two records do not
// line up.
struct CThostFtdcRiskSettleInvstPositionField {
    TThostFtdcInstrumentIDType InstrumentID;
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    // Direction, hedge flag and position date qualify the volumes below, so instrument and
    // investor alone need not identify one row.
    TThostFtdcPosiDirectionType PosiDirection;
    TThostFtdcHedgeFlagType HedgeFlag;
    TThostFtdcPositionDateType PositionDate;
    TThostFtdcVolumeType YdPosition;
    TThostFtdcVolumeType Position;
    TThostFtdcMoneyType PositionCost;
    TThostFtdcMoneyType UseMargin;
    TThostFtdcDateType TradingDay;
    TThostFtdcExchangeIDType ExchangeID;
};

struct CThostFtdcQryRiskSettleProductStatusField {
    TThostFtdcProductIDType ProductID;
};

struct CThostFtdcRiskSettleProductStatusField {
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcProductIDType ProductID;
    // One character code, like TraderConnectStatus.
    char ProductStatus;
};

// Query key of the exchange margin-model parameters.
struct CThostFtdcQryMarginModelParamField {
    // Base of every query made by CTP_677_MODEL_PARAM; a field added here changes the layout of
    // all of them.
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcProductIDType ProductID;
    TThostFtdcInstrumentIDType InstrumentID;
};

// Query key of the investor margin-model results.
struct CThostFtdcQryInvestorMarginModelField {
    // Keyed by investor and product, with no instrument field, unlike the parameter query.
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcProductIDType ProductID;
};

// One parameter row of a margin model.
struct CThostFtdcMarginModelParamField {
    TThostFtdcDateType TradingDay;
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcProductIDType ProductID;
    TThostFtdcInstrumentIDType InstrumentID;
    TThostFtdcPortfolioDefIDType PortfolioID;
    TThostFtdcRatioType ParamValue;
};

// One investor row of a margin model.
struct CThostFtdcInvestorMarginModelField {
    TThostFtdcDateType TradingDay;
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcProductIDType ProductID;
    TThostFtdcCommodityIDType CommodityID;
    TThostFtdcMoneyType Margin;
    TThostFtdcMoneyType ExchMargin;
};

// Makes a query and result pair as empty derived structs. SPBMFutureParameter gives
// CThostFtdcQrySPBMFutureParameterField and CThostFtdcSPBMFutureParameterField. They add no fields
// to their bases, yet are distinct types, so the signatures of different queries stay distinct.
#define CTP_677_MODEL_PARAM(Name)                                                         \
    struct CThostFtdcQry##Name##Field : CThostFtdcQryMarginModelParamField {};            \
    struct CThostFtdc##Name##Field : CThostFtdcMarginModelParamField {};
// The same pairing for results that belong to an investor: InvestorProdRULEMargin gets a query
// keyed by broker and investor and a result with Margin and ExchMargin.
#define CTP_677_MODEL_INVESTOR(Name)                                                      \
    struct CThostFtdcQry##Name##Field : CThostFtdcQryInvestorMarginModelField {};         \
    struct CThostFtdc##Name##Field : CThostFtdcInvestorMarginModelField {};

// The names must match the entries of CTP_REQUESTS_677_TAIL2 and CTP_CALLBACKS_677_TAIL letter for
// letter, since both sides paste them into type names. Their order here has no effect, but
// choosing the wrong one of the two macros gives a record with the wrong fields that still
// compiles in the interface declarations.
CTP_677_MODEL_PARAM(SPBMFutureParameter)
CTP_677_MODEL_PARAM(SPBMOptionParameter)
CTP_677_MODEL_PARAM(SPBMIntraParameter)
CTP_677_MODEL_PARAM(SPBMInterParameter)
CTP_677_MODEL_PARAM(SPBMPortfDefinition)
CTP_677_MODEL_INVESTOR(SPBMInvestorPortfDef)
CTP_677_MODEL_INVESTOR(InvestorPortfMarginRatio)
CTP_677_MODEL_INVESTOR(InvestorProdSPBMDetail)
CTP_677_MODEL_INVESTOR(InvestorCommoditySPMMMargin)
CTP_677_MODEL_INVESTOR(InvestorCommodityGroupSPMMMargin)
CTP_677_MODEL_PARAM(SPMMInstParam)
CTP_677_MODEL_PARAM(SPMMProductParam)
CTP_677_MODEL_PARAM(SPBMAddOnInterParameter)
CTP_677_MODEL_PARAM(RCAMSCombProductInfo)
CTP_677_MODEL_PARAM(RCAMSInstrParameter)
CTP_677_MODEL_PARAM(RCAMSIntraParameter)
CTP_677_MODEL_PARAM(RCAMSInterParameter)
CTP_677_MODEL_PARAM(RCAMSShortOptAdjustParam)
CTP_677_MODEL_INVESTOR(RCAMSInvestorCombPosition)
CTP_677_MODEL_INVESTOR(InvestorProdRCAMSMargin)
CTP_677_MODEL_PARAM(RULEInstrParameter)
CTP_677_MODEL_PARAM(RULEIntraParameter)
CTP_677_MODEL_PARAM(RULEInterParameter)
CTP_677_MODEL_INVESTOR(InvestorProdRULEMargin)
CTP_677_MODEL_INVESTOR(InvestorPortfSetting)

#undef CTP_677_MODEL_PARAM
#undef CTP_677_MODEL_INVESTOR

}  // namespace CTP_677
