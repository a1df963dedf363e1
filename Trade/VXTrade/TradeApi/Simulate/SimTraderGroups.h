#pragma once
// How the v6.3.15 adapter treats each request and callback of the v6.7.7 interface;
// the lists use the entry forms of CTP/ThostFtdcTraderOps.h.

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderOps.h"

// Requests whose wide fields are written back into their narrow slots before the
// record goes to the library.
#define CTP_SIM_PATCHED_REQUESTS(X) \
    X(ReqUserLogin, ReqUserLogin) \
    X(ReqOrderInsert, InputOrder) \
    X(ReqOrderAction, InputOrderAction) \
    X(ReqQryMaxOrderVolume, QryMaxOrderVolume) \
    X(ReqExecOrderInsert, InputExecOrder) \
    X(ReqOptionSelfCloseInsert, InputOptionSelfClose) \
    X(ReqOptionSelfCloseAction, InputOptionSelfCloseAction) \
    X(ReqQryOrder, QryOrder) \
    X(ReqQryTrade, QryTrade) \
    X(ReqQryInvestorPosition, QryInvestorPosition) \
    X(ReqQryInstrumentMarginRate, QryInstrumentMarginRate) \
    X(ReqQryInstrumentCommissionRate, QryInstrumentCommissionRate) \
    X(ReqQryProduct, QryProduct) \
    X(ReqQryInstrument, QryInstrument) \
    X(ReqQryDepthMarketData, QryDepthMarketData) \
    X(ReqQryInvestorPositionDetail, QryInvestorPositionDetail) \
    X(ReqQryInvestorPositionCombineDetail, QryInvestorPositionCombineDetail) \
    X(ReqQryOptionInstrTradeCost, QryOptionInstrTradeCost) \
    X(ReqQryOptionInstrCommRate, QryOptionInstrCommRate) \
    X(ReqQryExecOrder, QryExecOrder) \
    X(ReqQryOptionSelfClose, QryOptionSelfClose)

// Requests whose records changed without a conversion, and the requests v6.3.15
// does not have: refused with -5.
#define CTP_SIM_REFUSED_REQUESTS(X) \
    X(ReqUserLoginWithCaptcha, ReqUserLoginWithCaptcha) \
    X(ReqUserLoginWithText, ReqUserLoginWithText) \
    X(ReqUserLoginWithOTP, ReqUserLoginWithOTP) \
    X(ReqParkedOrderInsert, ParkedOrder) \
    X(ReqParkedOrderAction, ParkedOrderAction) \
    X(ReqExecOrderAction, InputExecOrderAction) \
    X(ReqForQuoteInsert, InputForQuote) \
    X(ReqQuoteInsert, InputQuote) \
    X(ReqQuoteAction, InputQuoteAction) \
    X(ReqBatchOrderAction, InputBatchOrderAction) \
    X(ReqCombActionInsert, InputCombAction) \
    X(ReqQryTraderOffer, QryTraderOffer) \
    X(ReqQryEWarrantOffset, QryEWarrantOffset) \
    X(ReqQryInvestorProductGroupMargin, QryInvestorProductGroupMargin) \
    X(ReqQryExchangeMarginRate, QryExchangeMarginRate) \
    X(ReqQryExchangeMarginRateAdjust, QryExchangeMarginRateAdjust) \
    X(ReqQryProductExchRate, QryProductExchRate) \
    X(ReqQryProductGroup, QryProductGroup) \
    X(ReqQryMMInstrumentCommissionRate, QryMMInstrumentCommissionRate) \
    X(ReqQryMMOptionInstrCommRate, QryMMOptionInstrCommRate) \
    X(ReqQryInstrumentOrderCommRate, QryInstrumentOrderCommRate) \
    X(ReqQryForQuote, QryForQuote) \
    X(ReqQryQuote, QryQuote) \
    X(ReqQryCombInstrumentGuard, QryCombInstrumentGuard) \
    X(ReqQryCombAction, QryCombAction) \
    X(ReqQryParkedOrder, QryParkedOrder) \
    X(ReqQryParkedOrderAction, QryParkedOrderAction) \
    X(ReqQryBrokerTradingAlgos, QryBrokerTradingAlgos) \
    CTP_REQUESTS_677_TAIL1(X) CTP_REQUESTS_677_TAIL2(X)

// Requests whose records are the same in both versions: passed on unchanged.
#define CTP_SIM_SAME_REQUESTS(X) \
    X(ReqUserLogout, UserLogout) \
    X(ReqUserPasswordUpdate, UserPasswordUpdate) \
    X(ReqTradingAccountPasswordUpdate, TradingAccountPasswordUpdate) \
    X(ReqUserAuthMethod, ReqUserAuthMethod) \
    X(ReqGenUserCaptcha, ReqGenUserCaptcha) \
    X(ReqGenUserText, ReqGenUserText) \
    X(ReqSettlementInfoConfirm, SettlementInfoConfirm) \
    X(ReqRemoveParkedOrder, RemoveParkedOrder) \
    X(ReqRemoveParkedOrderAction, RemoveParkedOrderAction) \
    X(ReqQryTradingAccount, QryTradingAccount) \
    X(ReqQryInvestor, QryInvestor) \
    X(ReqQryTradingCode, QryTradingCode) \
    X(ReqQryExchange, QryExchange) \
    X(ReqQrySettlementInfo, QrySettlementInfo) \
    X(ReqQryTransferBank, QryTransferBank) \
    X(ReqQryNotice, QryNotice) \
    X(ReqQrySettlementInfoConfirm, QrySettlementInfoConfirm) \
    X(ReqQryCFMMCTradingAccountKey, QryCFMMCTradingAccountKey) \
    X(ReqQryExchangeRate, QryExchangeRate) \
    X(ReqQrySecAgentACIDMap, QrySecAgentACIDMap) \
    X(ReqQrySecAgentTradingAccount, QryTradingAccount) \
    X(ReqQrySecAgentCheckMode, QrySecAgentCheckMode) \
    X(ReqQrySecAgentTradeInfo, QrySecAgentTradeInfo) \
    X(ReqQryInvestUnit, QryInvestUnit) \
    X(ReqQryTransferSerial, QryTransferSerial) \
    X(ReqQryAccountregister, QryAccountregister) \
    X(ReqQryContractBank, QryContractBank) \
    X(ReqQryTradingNotice, QryTradingNotice) \
    X(ReqQryBrokerTradingParams, QryBrokerTradingParams) \
    X(ReqQueryCFMMCTradingAccountToken, QueryCFMMCTradingAccountToken) \
    X(ReqFromBankToFutureByFuture, ReqTransfer) \
    X(ReqFromFutureToBankByFuture, ReqTransfer) \
    X(ReqQueryBankAccountMoneyByFuture, ReqQueryAccount)

// Callbacks whose records are the same in both versions: passed on unchanged.
#define CTP_SIM_SAME_CALLBACKS(RSP, RTN, ERR) \
    RSP(OnRspAuthenticate, RspAuthenticate) \
    RSP(OnRspUserLogout, UserLogout) \
    RSP(OnRspUserPasswordUpdate, UserPasswordUpdate) \
    RSP(OnRspTradingAccountPasswordUpdate, TradingAccountPasswordUpdate) \
    RSP(OnRspUserAuthMethod, RspUserAuthMethod) \
    RSP(OnRspGenUserCaptcha, RspGenUserCaptcha) \
    RSP(OnRspGenUserText, RspGenUserText) \
    RSP(OnRspSettlementInfoConfirm, SettlementInfoConfirm) \
    RSP(OnRspRemoveParkedOrder, RemoveParkedOrder) \
    RSP(OnRspRemoveParkedOrderAction, RemoveParkedOrderAction) \
    RSP(OnRspQryTradingAccount, TradingAccount) \
    RSP(OnRspQryInvestor, Investor) \
    RSP(OnRspQryTradingCode, TradingCode) \
    RSP(OnRspQryExchange, Exchange) \
    RSP(OnRspQrySettlementInfo, SettlementInfo) \
    RSP(OnRspQryTransferBank, TransferBank) \
    RSP(OnRspQryNotice, Notice) \
    RSP(OnRspQrySettlementInfoConfirm, SettlementInfoConfirm) \
    RSP(OnRspQryCFMMCTradingAccountKey, CFMMCTradingAccountKey) \
    RSP(OnRspQryExchangeRate, ExchangeRate) \
    RSP(OnRspQrySecAgentACIDMap, SecAgentACIDMap) \
    RSP(OnRspQryTransferSerial, TransferSerial) \
    RSP(OnRspQryAccountregister, Accountregister) \
    RTN(OnRtnTradingNotice, TradingNoticeInfo) \
    RTN(OnRtnCFMMCTradingAccountToken, CFMMCTradingAccountToken) \
    RSP(OnRspQryContractBank, ContractBank) \
    RSP(OnRspQryTradingNotice, TradingNotice) \
    RSP(OnRspQryBrokerTradingParams, BrokerTradingParams) \
    RSP(OnRspQueryCFMMCTradingAccountToken, QueryCFMMCTradingAccountToken) \
    RTN(OnRtnFromBankToFutureByFuture, RspTransfer) \
    RTN(OnRtnFromFutureToBankByFuture, RspTransfer) \
    RTN(OnRtnQueryBankBalanceByFuture, NotifyQueryAccount) \
    ERR(OnErrRtnBankToFutureByFuture, ReqTransfer) \
    ERR(OnErrRtnFutureToBankByFuture, ReqTransfer) \
    ERR(OnErrRtnQueryBankBalanceByFuture, ReqQueryAccount) \
    RSP(OnRspFromBankToFutureByFuture, ReqTransfer) \
    RSP(OnRspFromFutureToBankByFuture, ReqTransfer) \
    RSP(OnRspQueryBankAccountMoneyByFuture, ReqQueryAccount)

// Callbacks whose records are rebuilt in the v6.7.7 layout before they are passed on.
#define CTP_SIM_CONVERTED_CALLBACKS(RSP, RTN, ERR) \
    RSP(OnRspUserLogin, RspUserLogin) \
    RSP(OnRspOrderInsert, InputOrder) \
    RSP(OnRspParkedOrderInsert, ParkedOrder) \
    RSP(OnRspParkedOrderAction, ParkedOrderAction) \
    RSP(OnRspOrderAction, InputOrderAction) \
    RSP(OnRspQryMaxOrderVolume, QryMaxOrderVolume) \
    RSP(OnRspExecOrderInsert, InputExecOrder) \
    RSP(OnRspExecOrderAction, InputExecOrderAction) \
    RSP(OnRspForQuoteInsert, InputForQuote) \
    RSP(OnRspQuoteInsert, InputQuote) \
    RSP(OnRspQuoteAction, InputQuoteAction) \
    RSP(OnRspBatchOrderAction, InputBatchOrderAction) \
    RSP(OnRspOptionSelfCloseInsert, InputOptionSelfClose) \
    RSP(OnRspOptionSelfCloseAction, InputOptionSelfCloseAction) \
    RSP(OnRspCombActionInsert, InputCombAction) \
    RSP(OnRspQryOrder, Order) \
    RSP(OnRspQryTrade, Trade) \
    RSP(OnRspQryInvestorPosition, InvestorPosition) \
    RSP(OnRspQryInstrumentMarginRate, InstrumentMarginRate) \
    RSP(OnRspQryInstrumentCommissionRate, InstrumentCommissionRate) \
    RSP(OnRspQryProduct, Product) \
    RSP(OnRspQryInstrument, Instrument) \
    RSP(OnRspQryDepthMarketData, DepthMarketData) \
    RSP(OnRspQryInvestorPositionDetail, InvestorPositionDetail) \
    RSP(OnRspQryInvestorPositionCombineDetail, InvestorPositionCombineDetail) \
    RSP(OnRspQryEWarrantOffset, EWarrantOffset) \
    RSP(OnRspQryInvestorProductGroupMargin, InvestorProductGroupMargin) \
    RSP(OnRspQryExchangeMarginRate, ExchangeMarginRate) \
    RSP(OnRspQryExchangeMarginRateAdjust, ExchangeMarginRateAdjust) \
    RSP(OnRspQryProductExchRate, ProductExchRate) \
    RSP(OnRspQryProductGroup, ProductGroup) \
    RSP(OnRspQryMMInstrumentCommissionRate, MMInstrumentCommissionRate) \
    RSP(OnRspQryOptionInstrTradeCost, OptionInstrTradeCost) \
    RSP(OnRspQryOptionInstrCommRate, OptionInstrCommRate) \
    RSP(OnRspQryExecOrder, ExecOrder) \
    RSP(OnRspQryOptionSelfClose, OptionSelfClose) \
    RTN(OnRtnOrder, Order) \
    RTN(OnRtnTrade, Trade) \
    ERR(OnErrRtnOrderInsert, InputOrder) \
    RTN(OnRtnInstrumentStatus, InstrumentStatus) \
    RTN(OnRtnExecOrder, ExecOrder) \
    ERR(OnErrRtnExecOrderInsert, InputExecOrder) \
    ERR(OnErrRtnExecOrderAction, ExecOrderAction) \
    RSP(OnRspQryBrokerTradingAlgos, BrokerTradingAlgos)

// Callbacks without a conversion: an assertion record, nothing passed on.
#define CTP_SIM_DROPPED_CALLBACKS(RSP, RTN, ERR) \
    RSP(OnRspQryMMOptionInstrCommRate, MMOptionInstrCommRate) \
    RSP(OnRspQryInstrumentOrderCommRate, InstrumentOrderCommRate) \
    RSP(OnRspQrySecAgentTradingAccount, TradingAccount) \
    RSP(OnRspQrySecAgentCheckMode, SecAgentCheckMode) \
    RSP(OnRspQrySecAgentTradeInfo, SecAgentTradeInfo) \
    RSP(OnRspQryForQuote, ForQuote) \
    RSP(OnRspQryQuote, Quote) \
    RSP(OnRspQryInvestUnit, InvestUnit) \
    RSP(OnRspQryCombInstrumentGuard, CombInstrumentGuard) \
    RSP(OnRspQryCombAction, CombAction) \
    ERR(OnErrRtnOrderAction, OrderAction) \
    RTN(OnRtnBulletin, Bulletin) \
    RTN(OnRtnErrorConditionalOrder, ErrorConditionalOrder) \
    ERR(OnErrRtnForQuoteInsert, InputForQuote) \
    RTN(OnRtnQuote, Quote) \
    ERR(OnErrRtnQuoteInsert, InputQuote) \
    ERR(OnErrRtnQuoteAction, QuoteAction) \
    RTN(OnRtnForQuoteRsp, ForQuoteRsp) \
    ERR(OnErrRtnBatchOrderAction, BatchOrderAction) \
    RTN(OnRtnOptionSelfClose, OptionSelfClose) \
    ERR(OnErrRtnOptionSelfCloseInsert, InputOptionSelfClose) \
    ERR(OnErrRtnOptionSelfCloseAction, OptionSelfCloseAction) \
    RTN(OnRtnCombAction, CombAction) \
    ERR(OnErrRtnCombActionInsert, InputCombAction) \
    RSP(OnRspQryParkedOrder, ParkedOrder) \
    RSP(OnRspQryParkedOrderAction, ParkedOrderAction) \
    RTN(OnRtnFromBankToFutureByBank, RspTransfer) \
    RTN(OnRtnFromFutureToBankByBank, RspTransfer) \
    RTN(OnRtnRepealFromBankToFutureByBank, RspRepeal) \
    RTN(OnRtnRepealFromFutureToBankByBank, RspRepeal) \
    RTN(OnRtnRepealFromBankToFutureByFutureManual, RspRepeal) \
    RTN(OnRtnRepealFromFutureToBankByFutureManual, RspRepeal) \
    ERR(OnErrRtnRepealBankToFutureByFutureManual, ReqRepeal) \
    ERR(OnErrRtnRepealFutureToBankByFutureManual, ReqRepeal) \
    RTN(OnRtnRepealFromBankToFutureByFuture, RspRepeal) \
    RTN(OnRtnRepealFromFutureToBankByFuture, RspRepeal) \
    RTN(OnRtnOpenAccountByBank, OpenAccount) \
    RTN(OnRtnCancelAccountByBank, CancelAccount) \
    RTN(OnRtnChangeAccountByBank, ChangeAccount)
