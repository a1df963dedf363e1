/*
 * Builds whole interfaces from macro lists: a list macro takes the name of another macro and
 * invokes it once per operation with the operation's name and its record's short name. The lists
 * put no separators between entries, so the macro passed in has to supply its own semicolon or
 * body. Expansion order becomes declaration order, and so virtual slot order, which is why the
 * common parts are cut where one generation has an extra entry. OnRspError and the fixed-head
 * requests are not entries, so the expanding code writes them itself at their proper place. Record
 * types must be declared before an expansion that names them.
 */
#pragma once
// The operations and callbacks of the CTP trader interface in the SDK's declared
// order, as lists. The interface declarations of every library version, the
// adapters' forwarding and relaying, and the simulated library are all expanded from
// these lists, so a slot can never be missing or out of order in one of them.
//
// Request lists: X(Name, Rec) for `int Name(CThostFtdc<Rec>Field*, int nRequestID)`.
// Callback lists: RSP(Name, Rec) for `void Name(CThostFtdc<Rec>Field*,
// CThostFtdcRspInfoField*, int nRequestID, bool bIsLast)`, RTN(Name, Rec) for
// `void Name(CThostFtdc<Rec>Field*)`, ERR(Name, Rec) for `void Name(CThostFtdc<Rec>Field*,
// CThostFtdcRspInfoField*)`.
// The record names resolve in the namespace of the expansion, so one list serves the
// v6.3.15 and the v6.7.7 layouts.

// Requests both generations declare, from ReqUserLogin to ReqQryDepthMarketData.
#define CTP_REQUESTS_A(X)                                                       \
    X(ReqUserLogin, ReqUserLogin)                                               \
    X(ReqUserLogout, UserLogout)                                                \
    X(ReqUserPasswordUpdate, UserPasswordUpdate)                                \
    X(ReqTradingAccountPasswordUpdate, TradingAccountPasswordUpdate)            \
    X(ReqUserAuthMethod, ReqUserAuthMethod)                                     \
    X(ReqGenUserCaptcha, ReqGenUserCaptcha)                                     \
    X(ReqGenUserText, ReqGenUserText)                                           \
    X(ReqUserLoginWithCaptcha, ReqUserLoginWithCaptcha)                         \
    X(ReqUserLoginWithText, ReqUserLoginWithText)                               \
    X(ReqUserLoginWithOTP, ReqUserLoginWithOTP)                                 \
    X(ReqOrderInsert, InputOrder)                                               \
    X(ReqParkedOrderInsert, ParkedOrder)                                        \
    X(ReqParkedOrderAction, ParkedOrderAction)                                  \
    X(ReqOrderAction, InputOrderAction)                                         \
    X(ReqQryMaxOrderVolume, QryMaxOrderVolume)                                  \
    X(ReqSettlementInfoConfirm, SettlementInfoConfirm)                          \
    X(ReqRemoveParkedOrder, RemoveParkedOrder)                                  \
    X(ReqRemoveParkedOrderAction, RemoveParkedOrderAction)                      \
    X(ReqExecOrderInsert, InputExecOrder)                                       \
    X(ReqExecOrderAction, InputExecOrderAction)                                 \
    X(ReqForQuoteInsert, InputForQuote)                                         \
    X(ReqQuoteInsert, InputQuote)                                               \
    X(ReqQuoteAction, InputQuoteAction)                                         \
    X(ReqBatchOrderAction, InputBatchOrderAction)                               \
    X(ReqOptionSelfCloseInsert, InputOptionSelfClose)                           \
    X(ReqOptionSelfCloseAction, InputOptionSelfCloseAction)                     \
    X(ReqCombActionInsert, InputCombAction)                                     \
    X(ReqQryOrder, QryOrder)                                                    \
    X(ReqQryTrade, QryTrade)                                                    \
    X(ReqQryInvestorPosition, QryInvestorPosition)                              \
    X(ReqQryTradingAccount, QryTradingAccount)                                  \
    X(ReqQryInvestor, QryInvestor)                                              \
    X(ReqQryTradingCode, QryTradingCode)                                        \
    X(ReqQryInstrumentMarginRate, QryInstrumentMarginRate)                      \
    X(ReqQryInstrumentCommissionRate, QryInstrumentCommissionRate)              \
    X(ReqQryExchange, QryExchange)                                              \
    X(ReqQryProduct, QryProduct)                                                \
    X(ReqQryInstrument, QryInstrument)                                          \
    X(ReqQryDepthMarketData, QryDepthMarketData)

// Request only v6.7.7 declares, between the two common parts.
#define CTP_REQUESTS_677_MID(X) X(ReqQryTraderOffer, QryTraderOffer)

// Requests both generations declare, from ReqQrySettlementInfo to
// ReqQueryBankAccountMoneyByFuture.
#define CTP_REQUESTS_B(X)                                                       \
    X(ReqQrySettlementInfo, QrySettlementInfo)                                  \
    X(ReqQryTransferBank, QryTransferBank)                                      \
    X(ReqQryInvestorPositionDetail, QryInvestorPositionDetail)                  \
    X(ReqQryNotice, QryNotice)                                                  \
    X(ReqQrySettlementInfoConfirm, QrySettlementInfoConfirm)                    \
    X(ReqQryInvestorPositionCombineDetail, QryInvestorPositionCombineDetail)    \
    X(ReqQryCFMMCTradingAccountKey, QryCFMMCTradingAccountKey)                  \
    X(ReqQryEWarrantOffset, QryEWarrantOffset)                                  \
    X(ReqQryInvestorProductGroupMargin, QryInvestorProductGroupMargin)          \
    X(ReqQryExchangeMarginRate, QryExchangeMarginRate)                          \
    X(ReqQryExchangeMarginRateAdjust, QryExchangeMarginRateAdjust)              \
    X(ReqQryExchangeRate, QryExchangeRate)                                      \
    X(ReqQrySecAgentACIDMap, QrySecAgentACIDMap)                                \
    X(ReqQryProductExchRate, QryProductExchRate)                                \
    X(ReqQryProductGroup, QryProductGroup)                                      \
    X(ReqQryMMInstrumentCommissionRate, QryMMInstrumentCommissionRate)          \
    X(ReqQryMMOptionInstrCommRate, QryMMOptionInstrCommRate)                    \
    X(ReqQryInstrumentOrderCommRate, QryInstrumentOrderCommRate)                \
    X(ReqQrySecAgentTradingAccount, QryTradingAccount)                          \
    X(ReqQrySecAgentCheckMode, QrySecAgentCheckMode)                            \
    X(ReqQrySecAgentTradeInfo, QrySecAgentTradeInfo)                            \
    X(ReqQryOptionInstrTradeCost, QryOptionInstrTradeCost)                      \
    X(ReqQryOptionInstrCommRate, QryOptionInstrCommRate)                        \
    X(ReqQryExecOrder, QryExecOrder)                                            \
    X(ReqQryForQuote, QryForQuote)                                              \
    X(ReqQryQuote, QryQuote)                                                    \
    X(ReqQryOptionSelfClose, QryOptionSelfClose)                                \
    X(ReqQryInvestUnit, QryInvestUnit)                                          \
    X(ReqQryCombInstrumentGuard, QryCombInstrumentGuard)                        \
    X(ReqQryCombAction, QryCombAction)                                          \
    X(ReqQryTransferSerial, QryTransferSerial)                                  \
    X(ReqQryAccountregister, QryAccountregister)                                \
    X(ReqQryContractBank, QryContractBank)                                      \
    X(ReqQryParkedOrder, QryParkedOrder)                                        \
    X(ReqQryParkedOrderAction, QryParkedOrderAction)                            \
    X(ReqQryTradingNotice, QryTradingNotice)                                    \
    X(ReqQryBrokerTradingParams, QryBrokerTradingParams)                        \
    X(ReqQryBrokerTradingAlgos, QryBrokerTradingAlgos)                          \
    X(ReqQueryCFMMCTradingAccountToken, QueryCFMMCTradingAccountToken)          \
    X(ReqFromBankToFutureByFuture, ReqTransfer)                                 \
    X(ReqFromFutureToBankByFuture, ReqTransfer)                                 \
    X(ReqQueryBankAccountMoneyByFuture, ReqQueryAccount)

// v6.7.7 requests after ReqQueryBankAccountMoneyByFuture, split where the SM build
// inserts its certificate login.
#define CTP_REQUESTS_677_TAIL1(X)                                               \
    X(ReqQryClassifiedInstrument, QryClassifiedInstrument)                      \
    X(ReqQryCombPromotionParam, QryCombPromotionParam)

// Entries here directly follow the two of CTP_REQUESTS_677_TAIL1. CTP_REQUESTS_677 joins both
// tails with nothing between them, so an interface with a certificate login in that gap has to
// expand the parts one by one instead. Moving, inserting or dropping a line shifts the slot of
// every later request. The record name is pasted into a type name: X(ReqQrySPMMInstParam,
// QrySPMMInstParam) needs CThostFtdcQrySPMMInstParamField to exist in the expanding namespace.
// Every line but the last ends in a backslash, and a line comment placed inside the list would
// swallow the entries joined after it.
#define CTP_REQUESTS_677_TAIL2(X)                                               \
    X(ReqQryRiskSettleInvstPosition, QryRiskSettleInvstPosition)                \
    X(ReqQryRiskSettleProductStatus, QryRiskSettleProductStatus)                \
    X(ReqQrySPBMFutureParameter, QrySPBMFutureParameter)                        \
    X(ReqQrySPBMOptionParameter, QrySPBMOptionParameter)                        \
    X(ReqQrySPBMIntraParameter, QrySPBMIntraParameter)                          \
    X(ReqQrySPBMInterParameter, QrySPBMInterParameter)                          \
    X(ReqQrySPBMPortfDefinition, QrySPBMPortfDefinition)                        \
    X(ReqQrySPBMInvestorPortfDef, QrySPBMInvestorPortfDef)                      \
    X(ReqQryInvestorPortfMarginRatio, QryInvestorPortfMarginRatio)              \
    X(ReqQryInvestorProdSPBMDetail, QryInvestorProdSPBMDetail)                  \
    X(ReqQryInvestorCommoditySPMMMargin, QryInvestorCommoditySPMMMargin)        \
    X(ReqQryInvestorCommodityGroupSPMMMargin, QryInvestorCommodityGroupSPMMMargin) \
    X(ReqQrySPMMInstParam, QrySPMMInstParam)                                    \
    X(ReqQrySPMMProductParam, QrySPMMProductParam)                              \
    X(ReqQrySPBMAddOnInterParameter, QrySPBMAddOnInterParameter)                \
    X(ReqQryRCAMSCombProductInfo, QryRCAMSCombProductInfo)                      \
    X(ReqQryRCAMSInstrParameter, QryRCAMSInstrParameter)                        \
    X(ReqQryRCAMSIntraParameter, QryRCAMSIntraParameter)                        \
    X(ReqQryRCAMSInterParameter, QryRCAMSInterParameter)                        \
    X(ReqQryRCAMSShortOptAdjustParam, QryRCAMSShortOptAdjustParam)              \
    X(ReqQryRCAMSInvestorCombPosition, QryRCAMSInvestorCombPosition)            \
    X(ReqQryInvestorProdRCAMSMargin, QryInvestorProdRCAMSMargin)                \
    X(ReqQryRULEInstrParameter, QryRULEInstrParameter)                          \
    X(ReqQryRULEIntraParameter, QryRULEIntraParameter)                          \
    X(ReqQryRULEInterParameter, QryRULEInterParameter)                          \
    X(ReqQryInvestorProdRULEMargin, QryInvestorProdRULEMargin)                  \
    X(ReqQryInvestorPortfSetting, QryInvestorPortfSetting)

// Every request of v6.7.7 that takes a record and a request id, in order (without the
// ones of the fixed head: ReqAuthenticate).
#define CTP_REQUESTS_677(X)                                                     \
    CTP_REQUESTS_A(X) CTP_REQUESTS_677_MID(X) CTP_REQUESTS_B(X)                 \
    CTP_REQUESTS_677_TAIL1(X) CTP_REQUESTS_677_TAIL2(X)

// Callbacks both generations declare, from OnRspAuthenticate to
// OnRspQryDepthMarketData.
#define CTP_CALLBACKS_A(RSP, RTN, ERR)                                          \
    RSP(OnRspAuthenticate, RspAuthenticate)                                     \
    RSP(OnRspUserLogin, RspUserLogin)                                           \
    RSP(OnRspUserLogout, UserLogout)                                            \
    RSP(OnRspUserPasswordUpdate, UserPasswordUpdate)                            \
    RSP(OnRspTradingAccountPasswordUpdate, TradingAccountPasswordUpdate)        \
    RSP(OnRspUserAuthMethod, RspUserAuthMethod)                                 \
    RSP(OnRspGenUserCaptcha, RspGenUserCaptcha)                                 \
    RSP(OnRspGenUserText, RspGenUserText)                                       \
    RSP(OnRspOrderInsert, InputOrder)                                           \
    RSP(OnRspParkedOrderInsert, ParkedOrder)                                    \
    RSP(OnRspParkedOrderAction, ParkedOrderAction)                              \
    RSP(OnRspOrderAction, InputOrderAction)                                     \
    RSP(OnRspQryMaxOrderVolume, QryMaxOrderVolume)                              \
    RSP(OnRspSettlementInfoConfirm, SettlementInfoConfirm)                      \
    RSP(OnRspRemoveParkedOrder, RemoveParkedOrder)                              \
    RSP(OnRspRemoveParkedOrderAction, RemoveParkedOrderAction)                  \
    RSP(OnRspExecOrderInsert, InputExecOrder)                                   \
    RSP(OnRspExecOrderAction, InputExecOrderAction)                             \
    RSP(OnRspForQuoteInsert, InputForQuote)                                     \
    RSP(OnRspQuoteInsert, InputQuote)                                           \
    RSP(OnRspQuoteAction, InputQuoteAction)                                     \
    RSP(OnRspBatchOrderAction, InputBatchOrderAction)                           \
    RSP(OnRspOptionSelfCloseInsert, InputOptionSelfClose)                       \
    RSP(OnRspOptionSelfCloseAction, InputOptionSelfCloseAction)                 \
    RSP(OnRspCombActionInsert, InputCombAction)                                 \
    RSP(OnRspQryOrder, Order)                                                   \
    RSP(OnRspQryTrade, Trade)                                                   \
    RSP(OnRspQryInvestorPosition, InvestorPosition)                             \
    RSP(OnRspQryTradingAccount, TradingAccount)                                 \
    RSP(OnRspQryInvestor, Investor)                                             \
    RSP(OnRspQryTradingCode, TradingCode)                                       \
    RSP(OnRspQryInstrumentMarginRate, InstrumentMarginRate)                     \
    RSP(OnRspQryInstrumentCommissionRate, InstrumentCommissionRate)             \
    RSP(OnRspQryExchange, Exchange)                                             \
    RSP(OnRspQryProduct, Product)                                               \
    RSP(OnRspQryInstrument, Instrument)                                         \
    RSP(OnRspQryDepthMarketData, DepthMarketData)

// Callback only v6.7.7 declares, between the first two common parts.
#define CTP_CALLBACKS_677_MID(RSP, RTN, ERR) RSP(OnRspQryTraderOffer, TraderOffer)

// Callbacks both generations declare, from OnRspQrySettlementInfo to
// OnRspQryAccountregister; OnRspError follows them.
#define CTP_CALLBACKS_B(RSP, RTN, ERR)                                          \
    RSP(OnRspQrySettlementInfo, SettlementInfo)                                 \
    RSP(OnRspQryTransferBank, TransferBank)                                     \
    RSP(OnRspQryInvestorPositionDetail, InvestorPositionDetail)                 \
    RSP(OnRspQryNotice, Notice)                                                 \
    RSP(OnRspQrySettlementInfoConfirm, SettlementInfoConfirm)                   \
    RSP(OnRspQryInvestorPositionCombineDetail, InvestorPositionCombineDetail)   \
    RSP(OnRspQryCFMMCTradingAccountKey, CFMMCTradingAccountKey)                 \
    RSP(OnRspQryEWarrantOffset, EWarrantOffset)                                 \
    RSP(OnRspQryInvestorProductGroupMargin, InvestorProductGroupMargin)         \
    RSP(OnRspQryExchangeMarginRate, ExchangeMarginRate)                         \
    RSP(OnRspQryExchangeMarginRateAdjust, ExchangeMarginRateAdjust)             \
    RSP(OnRspQryExchangeRate, ExchangeRate)                                     \
    RSP(OnRspQrySecAgentACIDMap, SecAgentACIDMap)                               \
    RSP(OnRspQryProductExchRate, ProductExchRate)                               \
    RSP(OnRspQryProductGroup, ProductGroup)                                     \
    RSP(OnRspQryMMInstrumentCommissionRate, MMInstrumentCommissionRate)         \
    RSP(OnRspQryMMOptionInstrCommRate, MMOptionInstrCommRate)                   \
    RSP(OnRspQryInstrumentOrderCommRate, InstrumentOrderCommRate)               \
    RSP(OnRspQrySecAgentTradingAccount, TradingAccount)                         \
    RSP(OnRspQrySecAgentCheckMode, SecAgentCheckMode)                           \
    RSP(OnRspQrySecAgentTradeInfo, SecAgentTradeInfo)                           \
    RSP(OnRspQryOptionInstrTradeCost, OptionInstrTradeCost)                     \
    RSP(OnRspQryOptionInstrCommRate, OptionInstrCommRate)                       \
    RSP(OnRspQryExecOrder, ExecOrder)                                           \
    RSP(OnRspQryForQuote, ForQuote)                                             \
    RSP(OnRspQryQuote, Quote)                                                   \
    RSP(OnRspQryOptionSelfClose, OptionSelfClose)                               \
    RSP(OnRspQryInvestUnit, InvestUnit)                                         \
    RSP(OnRspQryCombInstrumentGuard, CombInstrumentGuard)                       \
    RSP(OnRspQryCombAction, CombAction)                                         \
    RSP(OnRspQryTransferSerial, TransferSerial)                                 \
    RSP(OnRspQryAccountregister, Accountregister)

// Callbacks both generations declare after OnRspError, through
// OnRtnChangeAccountByBank.
#define CTP_CALLBACKS_C(RSP, RTN, ERR)                                          \
    RTN(OnRtnOrder, Order)                                                      \
    RTN(OnRtnTrade, Trade)                                                      \
    ERR(OnErrRtnOrderInsert, InputOrder)                                        \
    ERR(OnErrRtnOrderAction, OrderAction)                                       \
    RTN(OnRtnInstrumentStatus, InstrumentStatus)                                \
    RTN(OnRtnBulletin, Bulletin)                                                \
    RTN(OnRtnTradingNotice, TradingNoticeInfo)                                  \
    RTN(OnRtnErrorConditionalOrder, ErrorConditionalOrder)                      \
    RTN(OnRtnExecOrder, ExecOrder)                                              \
    ERR(OnErrRtnExecOrderInsert, InputExecOrder)                                \
    ERR(OnErrRtnExecOrderAction, ExecOrderAction)                               \
    ERR(OnErrRtnForQuoteInsert, InputForQuote)                                  \
    RTN(OnRtnQuote, Quote)                                                      \
    ERR(OnErrRtnQuoteInsert, InputQuote)                                        \
    ERR(OnErrRtnQuoteAction, QuoteAction)                                       \
    RTN(OnRtnForQuoteRsp, ForQuoteRsp)                                          \
    RTN(OnRtnCFMMCTradingAccountToken, CFMMCTradingAccountToken)                \
    ERR(OnErrRtnBatchOrderAction, BatchOrderAction)                             \
    RTN(OnRtnOptionSelfClose, OptionSelfClose)                                  \
    ERR(OnErrRtnOptionSelfCloseInsert, InputOptionSelfClose)                    \
    ERR(OnErrRtnOptionSelfCloseAction, OptionSelfCloseAction)                   \
    RTN(OnRtnCombAction, CombAction)                                            \
    ERR(OnErrRtnCombActionInsert, InputCombAction)                              \
    RSP(OnRspQryContractBank, ContractBank)                                     \
    RSP(OnRspQryParkedOrder, ParkedOrder)                                       \
    RSP(OnRspQryParkedOrderAction, ParkedOrderAction)                           \
    RSP(OnRspQryTradingNotice, TradingNotice)                                   \
    RSP(OnRspQryBrokerTradingParams, BrokerTradingParams)                       \
    RSP(OnRspQryBrokerTradingAlgos, BrokerTradingAlgos)                         \
    RSP(OnRspQueryCFMMCTradingAccountToken, QueryCFMMCTradingAccountToken)      \
    RTN(OnRtnFromBankToFutureByBank, RspTransfer)                               \
    RTN(OnRtnFromFutureToBankByBank, RspTransfer)                               \
    RTN(OnRtnRepealFromBankToFutureByBank, RspRepeal)                           \
    RTN(OnRtnRepealFromFutureToBankByBank, RspRepeal)                           \
    RTN(OnRtnFromBankToFutureByFuture, RspTransfer)                             \
    RTN(OnRtnFromFutureToBankByFuture, RspTransfer)                             \
    RTN(OnRtnRepealFromBankToFutureByFutureManual, RspRepeal)                   \
    RTN(OnRtnRepealFromFutureToBankByFutureManual, RspRepeal)                   \
    RTN(OnRtnQueryBankBalanceByFuture, NotifyQueryAccount)                      \
    ERR(OnErrRtnBankToFutureByFuture, ReqTransfer)                              \
    ERR(OnErrRtnFutureToBankByFuture, ReqTransfer)                              \
    ERR(OnErrRtnRepealBankToFutureByFutureManual, ReqRepeal)                    \
    ERR(OnErrRtnRepealFutureToBankByFutureManual, ReqRepeal)                    \
    ERR(OnErrRtnQueryBankBalanceByFuture, ReqQueryAccount)                      \
    RTN(OnRtnRepealFromBankToFutureByFuture, RspRepeal)                         \
    RTN(OnRtnRepealFromFutureToBankByFuture, RspRepeal)                         \
    RSP(OnRspFromBankToFutureByFuture, ReqTransfer)                             \
    RSP(OnRspFromFutureToBankByFuture, ReqTransfer)                             \
    RSP(OnRspQueryBankAccountMoneyByFuture, ReqQueryAccount)                    \
    RTN(OnRtnOpenAccountByBank, OpenAccount)                                    \
    RTN(OnRtnCancelAccountByBank, CancelAccount)                                \
    RTN(OnRtnChangeAccountByBank, ChangeAccount)

// Callbacks only v6.7.7 declares, after OnRtnChangeAccountByBank.
#define CTP_CALLBACKS_677_TAIL(RSP, RTN, ERR)                                   \
    RSP(OnRspQryClassifiedInstrument, Instrument)                               \
    RSP(OnRspQryCombPromotionParam, CombPromotionParam)                         \
    RSP(OnRspQryRiskSettleInvstPosition, RiskSettleInvstPosition)               \
    RSP(OnRspQryRiskSettleProductStatus, RiskSettleProductStatus)               \
    RSP(OnRspQrySPBMFutureParameter, SPBMFutureParameter)                       \
    RSP(OnRspQrySPBMOptionParameter, SPBMOptionParameter)                       \
    RSP(OnRspQrySPBMIntraParameter, SPBMIntraParameter)                         \
    RSP(OnRspQrySPBMInterParameter, SPBMInterParameter)                         \
    RSP(OnRspQrySPBMPortfDefinition, SPBMPortfDefinition)                       \
    RSP(OnRspQrySPBMInvestorPortfDef, SPBMInvestorPortfDef)                     \
    RSP(OnRspQryInvestorPortfMarginRatio, InvestorPortfMarginRatio)             \
    RSP(OnRspQryInvestorProdSPBMDetail, InvestorProdSPBMDetail)                 \
    RSP(OnRspQryInvestorCommoditySPMMMargin, InvestorCommoditySPMMMargin)       \
    RSP(OnRspQryInvestorCommodityGroupSPMMMargin, InvestorCommodityGroupSPMMMargin) \
    RSP(OnRspQrySPMMInstParam, SPMMInstParam)                                   \
    RSP(OnRspQrySPMMProductParam, SPMMProductParam)                             \
    RSP(OnRspQrySPBMAddOnInterParameter, SPBMAddOnInterParameter)               \
    RSP(OnRspQryRCAMSCombProductInfo, RCAMSCombProductInfo)                     \
    RSP(OnRspQryRCAMSInstrParameter, RCAMSInstrParameter)                       \
    RSP(OnRspQryRCAMSIntraParameter, RCAMSIntraParameter)                       \
    RSP(OnRspQryRCAMSInterParameter, RCAMSInterParameter)                       \
    RSP(OnRspQryRCAMSShortOptAdjustParam, RCAMSShortOptAdjustParam)             \
    RSP(OnRspQryRCAMSInvestorCombPosition, RCAMSInvestorCombPosition)           \
    RSP(OnRspQryInvestorProdRCAMSMargin, InvestorProdRCAMSMargin)               \
    RSP(OnRspQryRULEInstrParameter, RULEInstrParameter)                         \
    RSP(OnRspQryRULEIntraParameter, RULEIntraParameter)                         \
    RSP(OnRspQryRULEInterParameter, RULEInterParameter)                         \
    RSP(OnRspQryInvestorProdRULEMargin, InvestorProdRULEMargin)                 \
    RSP(OnRspQryInvestorPortfSetting, InvestorPortfSetting)

// Declaration helpers: a callback with an empty body, and a pure request.
#define CTP_DECL_RSP(Name, Rec)                                                 \
    virtual void Name(CThostFtdc##Rec##Field*, CThostFtdcRspInfoField*, int, bool) {}
// Unlike the RSP form, this one carries no error record, request id or last-row flag, so a handler
// cannot match the call to a request by its arguments. RTN(OnRtnOrder, Order) becomes virtual void
// OnRtnOrder(CThostFtdcOrderField*) {}. OnRspQryOrder takes the same Order record, so the
// callback's name, not the type, tells a notification from a query row. The empty body lets a
// handler class override just the callbacks it uses, and it also ends the declaration, so no
// semicolon follows an entry. Callback lists take three macros even where, as in
// CTP_CALLBACKS_677_MID, only RSP is used.
#define CTP_DECL_RTN(Name, Rec) virtual void Name(CThostFtdc##Rec##Field*) {}
// Adds the error record to the RTN form but still has no request id, so a handler has to identify
// the failed operation from the fields of the record. The record may differ from the one in the
// matching response: OnRspOrderAction receives InputOrderAction, while ERR(OnErrRtnOrderAction,
// OrderAction) becomes virtual void OnErrRtnOrderAction(CThostFtdcOrderActionField*,
// CThostFtdcRspInfoField*) {}. For order insertion both callbacks take InputOrder. Copying a
// record name from the RSP entry to the ERR entry would therefore change some signatures, and an
// override written for the right type would no longer override the slot.
#define CTP_DECL_ERR(Name, Rec) virtual void Name(CThostFtdc##Rec##Field*, CThostFtdcRspInfoField*) {}
// Requests are pure, unlike the callbacks, so a class derived from the interface stays abstract
// until it defines each one; an entry added to a list breaks the build of implementers that are
// not expanded from that list. X(ReqQryOrder, QryOrder) becomes virtual int
// ReqQryOrder(CThostFtdcQryOrderField* p, int nRequestID) = 0; with the semicolon already
// included. Several requests may share a record: ReqFromBankToFutureByFuture and
// ReqFromFutureToBankByFuture both take ReqTransfer, and ReqQrySecAgentTradingAccount takes
// QryTradingAccount. The compiler therefore cannot notice two such names being swapped, although
// their slots would be.
#define CTP_DECL_REQ(Name, Rec) virtual int Name(CThostFtdc##Rec##Field* p, int nRequestID) = 0;
