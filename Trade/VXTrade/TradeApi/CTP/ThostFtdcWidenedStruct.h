/*
 * Describes the widened CTP trading records as X-macro lists that declare nothing by themselves: a
 * list turns into struct members, or other per-field code, only when a caller passes macros for F,
 * N and W. CTP_WIDENED_RECORDS supplies the record names, and pasting a name after CTP_FIELDS_
 * reaches the list of that record. Runs of fields that several records share sit in helper lists,
 * which receive the same macros and expand in place. The order of entries becomes the order of
 * members, so moving one changes the binary layout. The helpers at the end produce members: DECL,
 * NARROW, NONE give the v6.3.15 layout, and DECL, RESERVED, DECL the v6.7.7 one.
 */
#pragma once
// Records that v6.7.7 widened. Each is listed once, so the two layouts cannot drift
// apart:
//   F(type, name)                 a field of both layouts;
//   N(oldType, name, reserve)     a narrow field: named `name` in v6.3.15, kept in
//                                 place under `reserve` in v6.7.7;
//   W(type, name)                 a field only v6.7.7 has, after the old record: the
//                                 wide successor of a narrow field, or a new field.
// CTP_677 and CTP_Sim expand the lists into their own records; the layout adapter
// pairs each N with the W of the same name.

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiDataType.h"

// X(Name) for every widened record CThostFtdc<Name>Field.
#define CTP_WIDENED_RECORDS(X)                                                   \
    X(ReqUserLogin) X(RspUserLogin) X(UserSystemInfo) X(ReqUserLoginWithCaptcha) \
    X(ReqUserLoginWithText) X(ReqUserLoginWithOTP) X(InputOrder) X(Order)        \
    X(Trade) X(ParkedOrder) X(ParkedOrderAction) X(InputOrderAction)             \
    X(OrderAction) X(QryMaxOrderVolume) X(InputExecOrder)                        \
    X(InputExecOrderAction) X(ExecOrder) X(ExecOrderAction) X(InputForQuote)     \
    X(ForQuote) X(ForQuoteRsp) X(InputQuote) X(InputQuoteAction) X(Quote)        \
    X(QuoteAction) X(InputBatchOrderAction) X(BatchOrderAction)                  \
    X(InputOptionSelfClose) X(InputOptionSelfCloseAction) X(OptionSelfClose)     \
    X(OptionSelfCloseAction) X(InputCombAction) X(CombAction) X(QryOrder)        \
    X(QryTrade) X(QryInvestorPosition) X(InvestorPosition)                       \
    X(QryInstrumentMarginRate) X(InstrumentMarginRate)                           \
    X(QryInstrumentCommissionRate) X(InstrumentCommissionRate) X(QryProduct)     \
    X(Product) X(QryInstrument) X(Instrument) X(QryDepthMarketData)              \
    X(DepthMarketData) X(QryInvestorPositionDetail) X(InvestorPositionDetail)    \
    X(QryInvestorPositionCombineDetail) X(InvestorPositionCombineDetail)         \
    X(QryEWarrantOffset) X(EWarrantOffset) X(QryInvestorProductGroupMargin)      \
    X(InvestorProductGroupMargin) X(QryExchangeMarginRate) X(ExchangeMarginRate) \
    X(QryExchangeMarginRateAdjust) X(ExchangeMarginRateAdjust)                   \
    X(QryProductExchRate) X(ProductExchRate) X(QryProductGroup) X(ProductGroup)  \
    X(QryMMInstrumentCommissionRate) X(MMInstrumentCommissionRate)               \
    X(QryMMOptionInstrCommRate) X(MMOptionInstrCommRate)                         \
    X(QryInstrumentOrderCommRate) X(InstrumentOrderCommRate)                     \
    X(QryOptionInstrTradeCost) X(OptionInstrTradeCost) X(QryOptionInstrCommRate) \
    X(OptionInstrCommRate) X(QryExecOrder) X(QryForQuote) X(QryQuote)            \
    X(QryOptionSelfClose) X(QryCombInstrumentGuard) X(CombInstrumentGuard)       \
    X(QryCombAction) X(QryParkedOrder) X(QryParkedOrderAction)                   \
    X(InstrumentStatus) X(ErrorConditionalOrder) X(QryBrokerTradingAlgos)        \
    X(BrokerTradingAlgos)

// Worked example: under DECL, NARROW, NONE the ClientIPAddress lines give one member,
// TThostFtdcOldIPAddressType ClientIPAddress, between OneTimePassword and LoginRemark, and the
// last line vanishes. Under DECL, RESERVED, DECL the same slot holds TThostFtdcOldIPAddressType
// reserve1, and TThostFtdcIPAddressType ClientIPAddress is added after ClientIPPort. The members
// in between keep their order in both layouts. Do not put a // comment inside a list: the
// backslashes join the lines before comments are removed, so it would swallow the rest of the
// record.
#define CTP_FIELDS_ReqUserLogin(F, N, W)                   \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcPasswordType, Password)                    \
    F(TThostFtdcProductInfoType, UserProductInfo)          \
    F(TThostFtdcProductInfoType, InterfaceProductInfo)     \
    F(TThostFtdcProtocolInfoType, ProtocolInfo)            \
    F(TThostFtdcMacAddressType, MacAddress)                \
    F(TThostFtdcPasswordType, OneTimePassword)             \
    N(TThostFtdcOldIPAddressType, ClientIPAddress, reserve1) \
    F(TThostFtdcLoginRemarkType, LoginRemark)              \
    F(TThostFtdcIPPortType, ClientIPPort)                  \
    W(TThostFtdcIPAddressType, ClientIPAddress)

// There is no N entry here, so the v6.7.7 record is the v6.3.15 one with two members added at the
// end. SysVersion and GFEXTime have no narrow counterpart to be paired with, so a record in the
// old layout holds no value for either. GFEXTime therefore stands apart from the other exchange
// times, after SysVersion, and cannot be moved up beside INETime without shifting the old part.
#define CTP_FIELDS_RspUserLogin(F, N, W)                   \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcTimeType, LoginTime)                       \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcSystemNameType, SystemName)                \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcOrderRefType, MaxOrderRef)                 \
    F(TThostFtdcTimeType, SHFETime)                        \
    F(TThostFtdcTimeType, DCETime)                         \
    F(TThostFtdcTimeType, CZCETime)                        \
    F(TThostFtdcTimeType, FFEXTime)                        \
    F(TThostFtdcTimeType, INETime)                         \
    W(TThostFtdcSysVersionType, SysVersion)                \
    W(TThostFtdcTimeType, GFEXTime)

// The two W entries differ in kind. ClientPublicIP succeeds the narrow field of the same name, so
// the two can be paired, while ClientLoginRemark is new and has no source in the old layout. The
// successor must repeat the name ClientPublicIP exactly, because the name is what links it to the
// field held under reserve1.
#define CTP_FIELDS_UserSystemInfo(F, N, W)                 \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcSystemInfoLenType, ClientSystemInfoLen)    \
    F(TThostFtdcClientSystemInfoType, ClientSystemInfo)    \
    N(TThostFtdcOldIPAddressType, ClientPublicIP, reserve1) \
    F(TThostFtdcIPPortType, ClientIPPort)                  \
    F(TThostFtdcTimeType, ClientLoginTime)                 \
    F(TThostFtdcAppIDType, ClientAppID)                    \
    W(TThostFtdcIPAddressType, ClientPublicIP)             \
    W(TThostFtdcLoginRemarkType, ClientLoginRemark)

// Common start of the captcha, text and OTP login requests. It emits the narrow ClientIPAddress as
// reserve1 but not the wide successor, because W entries must follow the last old field and each
// of these requests still has old fields to add. A list that uses this head has to end with the W
// entry for ClientIPAddress itself. ReqUserLogin cannot use it, since OneTimePassword stands
// between MacAddress and ClientIPAddress there.
#define CTP_LOGIN_WITH_HEAD(F, N, W)                       \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcPasswordType, Password)                    \
    F(TThostFtdcProductInfoType, UserProductInfo)          \
    F(TThostFtdcProductInfoType, InterfaceProductInfo)     \
    F(TThostFtdcProtocolInfoType, ProtocolInfo)            \
    F(TThostFtdcMacAddressType, MacAddress)                \
    N(TThostFtdcOldIPAddressType, ClientIPAddress, reserve1) \
    F(TThostFtdcLoginRemarkType, LoginRemark)

// The field special to this login, Captcha, sits between LoginRemark from the head and
// ClientIPPort. ClientIPPort is left out of the head for that reason: placed there, it would come
// before Captcha and shift both members.
#define CTP_FIELDS_ReqUserLoginWithCaptcha(F, N, W)        \
    CTP_LOGIN_WITH_HEAD(F, N, W)                           \
    F(TThostFtdcCaptchaType, Captcha)                      \
    F(TThostFtdcIPPortType, ClientIPPort)                  \
    W(TThostFtdcIPAddressType, ClientIPAddress)

// Same shape as the captcha request, with Text in the slot of Captcha. The two slots have
// different types, so the records are not interchangeable even though their other members carry
// the same names in the same order.
#define CTP_FIELDS_ReqUserLoginWithText(F, N, W)           \
    CTP_LOGIN_WITH_HEAD(F, N, W)                           \
    F(TThostFtdcUserTextType, Text)                        \
    F(TThostFtdcIPPortType, ClientIPPort)                  \
    W(TThostFtdcIPAddressType, ClientIPAddress)

// The one-time password is called OTPPassword here and comes after LoginRemark, whereas
// ReqUserLogin calls its own OneTimePassword and keeps it before the client address. Code that
// fills both requests cannot share one member name or one offset for it.
#define CTP_FIELDS_ReqUserLoginWithOTP(F, N, W)            \
    CTP_LOGIN_WITH_HEAD(F, N, W)                           \
    F(TThostFtdcPasswordType, OTPPassword)                 \
    F(TThostFtdcIPPortType, ClientIPPort)                  \
    W(TThostFtdcIPAddressType, ClientIPAddress)

// Order entry fields shared by input, parked and reported orders.
#define CTP_ORDER_ENTRY(F, N, W)                           \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcOrderRefType, OrderRef)                    \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcOrderPriceTypeType, OrderPriceType)        \
    F(TThostFtdcDirectionType, Direction)                  \
    F(TThostFtdcCombOffsetFlagType, CombOffsetFlag)        \
    F(TThostFtdcCombHedgeFlagType, CombHedgeFlag)          \
    F(TThostFtdcPriceType, LimitPrice)                     \
    F(TThostFtdcVolumeType, VolumeTotalOriginal)           \
    F(TThostFtdcTimeConditionType, TimeCondition)          \
    F(TThostFtdcDateType, GTDDate)                         \
    F(TThostFtdcVolumeConditionType, VolumeCondition)      \
    F(TThostFtdcVolumeType, MinVolume)                     \
    F(TThostFtdcContingentConditionType, ContingentCondition) \
    F(TThostFtdcPriceType, StopPrice)                      \
    F(TThostFtdcForceCloseReasonType, ForceCloseReason)    \
    F(TThostFtdcBoolType, IsAutoSuspend)                   \
    F(TThostFtdcBusinessUnitType, BusinessUnit)            \
    F(TThostFtdcRequestIDType, RequestID)

// CTP_ORDER_ENTRY already uses reserve1 for InstrumentID, so the address takes reserve2; a second
// reserve1 would be a duplicate member in the v6.7.7 struct. Of the four W entries, InstrumentID
// and IPAddress pair with narrow fields, while OrderMemo and SessionReqSeq are new and have
// nothing to be filled from when the source is the old layout.
#define CTP_FIELDS_InputOrder(F, N, W)                     \
    CTP_ORDER_ENTRY(F, N, W)                               \
    F(TThostFtdcBoolType, UserForceClose)                  \
    F(TThostFtdcBoolType, IsSwapOrder)                     \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcAccountIDType, AccountID)                  \
    F(TThostFtdcCurrencyIDType, CurrencyID)                \
    F(TThostFtdcClientIDType, ClientID)                    \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)                  \
    W(TThostFtdcOrderMemoType, OrderMemo)                  \
    W(TThostFtdcSessionReqSeqType, SessionReqSeq)

// Three narrow fields are numbered in the order they occur: InstrumentID is reserve1 inside
// CTP_ORDER_ENTRY, ExchangeInstID is reserve2 and IPAddress is reserve3. Their successors are
// gathered at the end in the same order, ahead of the new OrderMemo and SessionReqSeq.
// ErrorConditionalOrder repeats this sequence from OrderLocalID to ZCETotalTradedVolume, so a
// correction to that stretch has to be made in both lists.
#define CTP_FIELDS_Order(F, N, W)                          \
    CTP_ORDER_ENTRY(F, N, W)                               \
    F(TThostFtdcOrderLocalIDType, OrderLocalID)            \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcParticipantIDType, ParticipantID)          \
    F(TThostFtdcClientIDType, ClientID)                    \
    N(TThostFtdcOldExchangeInstIDType, ExchangeInstID, reserve2) \
    F(TThostFtdcTraderIDType, TraderID)                    \
    F(TThostFtdcInstallIDType, InstallID)                  \
    F(TThostFtdcOrderSubmitStatusType, OrderSubmitStatus)  \
    F(TThostFtdcSequenceNoType, NotifySequence)            \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcSettlementIDType, SettlementID)            \
    F(TThostFtdcOrderSysIDType, OrderSysID)                \
    F(TThostFtdcOrderSourceType, OrderSource)              \
    F(TThostFtdcOrderStatusType, OrderStatus)              \
    F(TThostFtdcOrderTypeType, OrderType)                  \
    F(TThostFtdcVolumeType, VolumeTraded)                  \
    F(TThostFtdcVolumeType, VolumeTotal)                   \
    F(TThostFtdcDateType, InsertDate)                      \
    F(TThostFtdcTimeType, InsertTime)                      \
    F(TThostFtdcTimeType, ActiveTime)                      \
    F(TThostFtdcTimeType, SuspendTime)                     \
    F(TThostFtdcTimeType, UpdateTime)                      \
    F(TThostFtdcTimeType, CancelTime)                      \
    F(TThostFtdcTraderIDType, ActiveTraderID)              \
    F(TThostFtdcParticipantIDType, ClearingPartID)         \
    F(TThostFtdcSequenceNoType, SequenceNo)                \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcProductInfoType, UserProductInfo)          \
    F(TThostFtdcErrorMsgType, StatusMsg)                   \
    F(TThostFtdcBoolType, UserForceClose)                  \
    F(TThostFtdcUserIDType, ActiveUserID)                  \
    F(TThostFtdcSequenceNoType, BrokerOrderSeq)            \
    F(TThostFtdcOrderSysIDType, RelativeOrderSysID)        \
    F(TThostFtdcVolumeType, ZCETotalTradedVolume)          \
    F(TThostFtdcBoolType, IsSwapOrder)                     \
    F(TThostFtdcBranchIDType, BranchID)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcAccountIDType, AccountID)                  \
    F(TThostFtdcCurrencyIDType, CurrencyID)                \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve3)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)        \
    W(TThostFtdcIPAddressType, IPAddress)                  \
    W(TThostFtdcOrderMemoType, OrderMemo)                  \
    W(TThostFtdcSessionReqSeqType, SessionReqSeq)

// A trade carries two widened identifiers, InstrumentID and ExchangeInstID, and no client address,
// so reserve2 is the last reserve and there is no IPAddress pair. OffsetFlag and HedgeFlag are
// single flags here, while the order records carry CombOffsetFlag and CombHedgeFlag under other
// types; values cannot be copied across by name.
#define CTP_FIELDS_Trade(F, N, W)                          \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcOrderRefType, OrderRef)                    \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcTradeIDType, TradeID)                      \
    F(TThostFtdcDirectionType, Direction)                  \
    F(TThostFtdcOrderSysIDType, OrderSysID)                \
    F(TThostFtdcParticipantIDType, ParticipantID)          \
    F(TThostFtdcClientIDType, ClientID)                    \
    F(TThostFtdcTradingRoleType, TradingRole)              \
    N(TThostFtdcOldExchangeInstIDType, ExchangeInstID, reserve2) \
    F(TThostFtdcOffsetFlagType, OffsetFlag)                \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcPriceType, Price)                          \
    F(TThostFtdcVolumeType, Volume)                        \
    F(TThostFtdcDateType, TradeDate)                       \
    F(TThostFtdcTimeType, TradeTime)                       \
    F(TThostFtdcTradeTypeType, TradeType)                  \
    F(TThostFtdcPriceSourceType, PriceSource)              \
    F(TThostFtdcTraderIDType, TraderID)                    \
    F(TThostFtdcOrderLocalIDType, OrderLocalID)            \
    F(TThostFtdcParticipantIDType, ClearingPartID)         \
    F(TThostFtdcBusinessUnitType, BusinessUnit)            \
    F(TThostFtdcSequenceNoType, SequenceNo)                \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcSettlementIDType, SettlementID)            \
    F(TThostFtdcSequenceNoType, BrokerOrderSeq)            \
    F(TThostFtdcTradeSourceType, TradeSource)              \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)

// Holds nearly the same fields as InputOrder, but in another order after UserForceClose:
// ExchangeID comes at once, IsSwapOrder waits until after ErrorMsg, and InvestUnitID follows
// ClientID instead of preceding AccountID. Copying between the two must therefore go by member
// name, not as one block. It also lacks OrderMemo and SessionReqSeq, so both W entries have a
// narrow partner.
#define CTP_FIELDS_ParkedOrder(F, N, W)                    \
    CTP_ORDER_ENTRY(F, N, W)                               \
    F(TThostFtdcBoolType, UserForceClose)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcParkedOrderIDType, ParkedOrderID)          \
    F(TThostFtdcUserTypeType, UserType)                    \
    F(TThostFtdcParkedOrderStatusType, Status)             \
    F(TThostFtdcErrorIDType, ErrorID)                      \
    F(TThostFtdcErrorMsgType, ErrorMsg)                    \
    F(TThostFtdcBoolType, IsSwapOrder)                     \
    F(TThostFtdcAccountIDType, AccountID)                  \
    F(TThostFtdcCurrencyIDType, CurrencyID)                \
    F(TThostFtdcClientIDType, ClientID)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// Head of the order, parked-order and cancel action records.
#define CTP_ACTION_HEAD(F, N, W)                           \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcOrderActionRefType, OrderActionRef)        \
    F(TThostFtdcOrderRefType, OrderRef)                    \
    F(TThostFtdcRequestIDType, RequestID)                  \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcOrderSysIDType, OrderSysID)                \
    F(TThostFtdcActionFlagType, ActionFlag)                \
    F(TThostFtdcPriceType, LimitPrice)                     \
    F(TThostFtdcVolumeType, VolumeChange)

// CTP_ACTION_HEAD contains no narrow field, so numbering starts here with reserve1 for
// InstrumentID and goes on to reserve2 for IPAddress. The head supplies OrderRef and OrderSysID of
// the order acted on, while ParkedOrderActionID identifies the parked action itself, and Status,
// ErrorID and ErrorMsg report on that action.
#define CTP_FIELDS_ParkedOrderAction(F, N, W)              \
    CTP_ACTION_HEAD(F, N, W)                               \
    F(TThostFtdcUserIDType, UserID)                        \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcParkedOrderActionIDType, ParkedOrderActionID) \
    F(TThostFtdcUserTypeType, UserType)                    \
    F(TThostFtdcParkedOrderStatusType, Status)             \
    F(TThostFtdcErrorIDType, ErrorID)                      \
    F(TThostFtdcErrorMsgType, ErrorMsg)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// The request form of an order action: the head, then the user, instrument and client address.
// OrderMemo and SessionReqSeq close the v6.7.7 layout as they do in InputOrder, and have no narrow
// partner. InstrumentID comes after the twelve fields of the head, so it does not sit at the
// offset it has in an order record.
#define CTP_FIELDS_InputOrderAction(F, N, W)               \
    CTP_ACTION_HEAD(F, N, W)                               \
    F(TThostFtdcUserIDType, UserID)                        \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)                  \
    W(TThostFtdcOrderMemoType, OrderMemo)                  \
    W(TThostFtdcSessionReqSeqType, SessionReqSeq)

// The reported form of an order action. The run from ActionDate to UserID matches
// CTP_ACTION_REPORT expanded with OrderLocalID, but is written out in place, so a change to that
// helper does not reach this record. InstrumentID comes late, after StatusMsg, yet is still
// reserve1 because the head and the run before it hold no narrow field.
#define CTP_FIELDS_OrderAction(F, N, W)                    \
    CTP_ACTION_HEAD(F, N, W)                               \
    F(TThostFtdcDateType, ActionDate)                      \
    F(TThostFtdcTimeType, ActionTime)                      \
    F(TThostFtdcTraderIDType, TraderID)                    \
    F(TThostFtdcInstallIDType, InstallID)                  \
    F(TThostFtdcOrderLocalIDType, OrderLocalID)            \
    F(TThostFtdcOrderLocalIDType, ActionLocalID)           \
    F(TThostFtdcParticipantIDType, ParticipantID)          \
    F(TThostFtdcClientIDType, ClientID)                    \
    F(TThostFtdcBusinessUnitType, BusinessUnit)            \
    F(TThostFtdcOrderActionStatusType, OrderActionStatus)  \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcErrorMsgType, StatusMsg)                   \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcBranchIDType, BranchID)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)                  \
    W(TThostFtdcOrderMemoType, OrderMemo)                  \
    W(TThostFtdcSessionReqSeqType, SessionReqSeq)

// One record holds both the question and its answer: the keys from BrokerID to HedgeFlag, then
// MaxVolume, then ExchangeID and InvestUnitID. MaxVolume lies in the middle of the keys, so they
// cannot be treated as one contiguous block. Of the old fields only InstrumentID was widened,
// hence the single reserve.
#define CTP_FIELDS_QryMaxOrderVolume(F, N, W)              \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcDirectionType, Direction)                  \
    F(TThostFtdcOffsetFlagType, OffsetFlag)                \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcVolumeType, MaxVolume)                     \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Exercise order entry fields.
#define CTP_EXEC_ENTRY(F, N, W)                            \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcOrderRefType, ExecOrderRef)                \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcVolumeType, Volume)                        \
    F(TThostFtdcRequestIDType, RequestID)                  \
    F(TThostFtdcBusinessUnitType, BusinessUnit)            \
    F(TThostFtdcOffsetFlagType, OffsetFlag)                \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcActionTypeType, ActionType)                \
    F(TThostFtdcPosiDirectionType, PosiDirection)          \
    F(TThostFtdcExecOrderPositionFlagType, ReservePositionFlag) \
    F(TThostFtdcExecOrderCloseFlagType, CloseFlag)

// Adds the account and client address part to CTP_EXEC_ENTRY, whose InstrumentID has already taken
// reserve1. InputOptionSelfClose has the same tail from ExchangeID onward, but the two differ
// inside their entry blocks, so a shared offset for AccountID or IPAddress cannot be assumed.
#define CTP_FIELDS_InputExecOrder(F, N, W)                 \
    CTP_EXEC_ENTRY(F, N, W)                                \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcAccountIDType, AccountID)                  \
    F(TThostFtdcCurrencyIDType, CurrencyID)                \
    F(TThostFtdcClientIDType, ClientID)                    \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// The exercise counterpart of CTP_ACTION_HEAD, with the action, order and system identifiers
// renamed to their ExecOrder forms. It stops at ActionFlag because these records have no
// LimitPrice or VolumeChange, which is why CTP_ACTION_HEAD with other names would not fit. It
// holds no narrow field, so reserve1 remains free for the lists that use it.
#define CTP_EXEC_ACTION_HEAD(F, N, W)                      \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcOrderActionRefType, ExecOrderActionRef)    \
    F(TThostFtdcOrderRefType, ExecOrderRef)                \
    F(TThostFtdcRequestIDType, RequestID)                  \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcOrderSysIDType, ExecOrderSysID)            \
    F(TThostFtdcActionFlagType, ActionFlag)

// Follows the head with UserID, the instrument, the investment unit and the client address.
// InputOptionSelfCloseAction has the same tail, and InputQuoteAction differs only by a ClientID
// before the address. OrderMemo and SessionReqSeq, which InputOrderAction gained in v6.7.7, are
// absent here.
#define CTP_FIELDS_InputExecOrderAction(F, N, W)           \
    CTP_EXEC_ACTION_HEAD(F, N, W)                          \
    F(TThostFtdcUserIDType, UserID)                        \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// Exchange-side status fields of reported exercise, quote and self-close orders.
#define CTP_EXCHANGE_REPORT(F, N, W, LocalID, SysID)       \
    F(TThostFtdcOrderLocalIDType, LocalID)                 \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcParticipantIDType, ParticipantID)          \
    F(TThostFtdcClientIDType, ClientID)                    \
    N(TThostFtdcOldExchangeInstIDType, ExchangeInstID, reserve2) \
    F(TThostFtdcTraderIDType, TraderID)                    \
    F(TThostFtdcInstallIDType, InstallID)                  \
    F(TThostFtdcOrderSubmitStatusType, OrderSubmitStatus)  \
    F(TThostFtdcSequenceNoType, NotifySequence)            \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcSettlementIDType, SettlementID)            \
    F(TThostFtdcOrderSysIDType, SysID)                     \
    F(TThostFtdcDateType, InsertDate)                      \
    F(TThostFtdcTimeType, InsertTime)                      \
    F(TThostFtdcTimeType, CancelTime)                      \
    F(TThostFtdcExecResultType, ExecResult)                \
    F(TThostFtdcParticipantIDType, ClearingPartID)         \
    F(TThostFtdcSequenceNoType, SequenceNo)                \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcProductInfoType, UserProductInfo)          \
    F(TThostFtdcErrorMsgType, StatusMsg)                   \
    F(TThostFtdcUserIDType, ActiveUserID)

// Built from three parts whose reserve numbers must not clash: CTP_EXEC_ENTRY uses reserve1 for
// InstrumentID, CTP_EXCHANGE_REPORT uses reserve2 for ExchangeInstID, and the address here takes
// reserve3. The two names passed to the report helper become the members ExecOrderLocalID and
// ExecOrderSysID. Neither helper emits a W entry, so the three successors have to be listed at the
// end of this record.
#define CTP_FIELDS_ExecOrder(F, N, W)                      \
    CTP_EXEC_ENTRY(F, N, W)                                \
    CTP_EXCHANGE_REPORT(F, N, W, ExecOrderLocalID, ExecOrderSysID) \
    F(TThostFtdcSequenceNoType, BrokerExecOrderSeq)        \
    F(TThostFtdcBranchIDType, BranchID)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcAccountIDType, AccountID)                  \
    F(TThostFtdcCurrencyIDType, CurrencyID)                \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve3)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)        \
    W(TThostFtdcIPAddressType, IPAddress)

// Exchange-side fields of reported cancel actions.
#define CTP_ACTION_REPORT(F, N, W, LocalID)                \
    F(TThostFtdcDateType, ActionDate)                      \
    F(TThostFtdcTimeType, ActionTime)                      \
    F(TThostFtdcTraderIDType, TraderID)                    \
    F(TThostFtdcInstallIDType, InstallID)                  \
    F(TThostFtdcOrderLocalIDType, LocalID)                 \
    F(TThostFtdcOrderLocalIDType, ActionLocalID)           \
    F(TThostFtdcParticipantIDType, ParticipantID)          \
    F(TThostFtdcClientIDType, ClientID)                    \
    F(TThostFtdcBusinessUnitType, BusinessUnit)            \
    F(TThostFtdcOrderActionStatusType, OrderActionStatus)  \
    F(TThostFtdcUserIDType, UserID)

// The argument ExecOrderLocalID names the local identifier of the order acted on; the
// ActionLocalID that follows it in the report helper is a separate token, so the substitution
// leaves it alone. Unlike the quote and self-close actions, this record has ActionType between the
// report and StatusMsg, which moves every later member.
#define CTP_FIELDS_ExecOrderAction(F, N, W)                \
    CTP_EXEC_ACTION_HEAD(F, N, W)                          \
    CTP_ACTION_REPORT(F, N, W, ExecOrderLocalID)           \
    F(TThostFtdcActionTypeType, ActionType)                \
    F(TThostFtdcErrorMsgType, StatusMsg)                   \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcBranchIDType, BranchID)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// A request for quote needs no price, volume or direction, so ExchangeID follows UserID directly.
// The address is reserve2 because the instrument already holds reserve1. InvestUnitID comes before
// the address here, whereas InputCombAction puts it after MacAddress.
#define CTP_FIELDS_InputForQuote(F, N, W)                  \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcOrderRefType, ForQuoteRef)                 \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// The report of a request for quote. It does not use CTP_EXCHANGE_REPORT because that helper would
// insert members this record lacks, such as OrderSubmitStatus, TradingDay and ExecResult; the
// state of the request is ForQuoteStatus instead. The three narrow fields and their three
// successors appear in the same order as in Order: instrument, exchange instrument, address.
#define CTP_FIELDS_ForQuote(F, N, W)                       \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcOrderRefType, ForQuoteRef)                 \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcOrderLocalIDType, ForQuoteLocalID)         \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcParticipantIDType, ParticipantID)          \
    F(TThostFtdcClientIDType, ClientID)                    \
    N(TThostFtdcOldExchangeInstIDType, ExchangeInstID, reserve2) \
    F(TThostFtdcTraderIDType, TraderID)                    \
    F(TThostFtdcInstallIDType, InstallID)                  \
    F(TThostFtdcDateType, InsertDate)                      \
    F(TThostFtdcTimeType, InsertTime)                      \
    F(TThostFtdcForQuoteStatusType, ForQuoteStatus)        \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcErrorMsgType, StatusMsg)                   \
    F(TThostFtdcUserIDType, ActiveUserID)                  \
    F(TThostFtdcSequenceNoType, BrokerForQutoSeq)          \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve3)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)        \
    W(TThostFtdcIPAddressType, IPAddress)

// Carries no broker, investor or user: it describes a request seen in the market, identified by
// ForQuoteSysID, which InputQuote and Quote also have as a member. TradingDay and ActionDay are
// kept as two fields because a night session belongs to the following trading day, so the calendar
// date and the trading day can differ.
#define CTP_FIELDS_ForQuoteRsp(F, N, W)                    \
    F(TThostFtdcDateType, TradingDay)                      \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcOrderSysIDType, ForQuoteSysID)             \
    F(TThostFtdcTimeType, ForQuoteTime)                    \
    F(TThostFtdcDateType, ActionDay)                       \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// A quote is two orders in one, so price, volume, offset flag and hedge flag occur once per side.
// The ask member comes before the bid member in each of these pairs, the opposite of
// CTP_BOOK_LEVEL, where bid comes first. Paired members have the same type, so exchanging two
// lines would still compile and would swap the sides of a quote.
#define CTP_QUOTE_ENTRY(F, N, W)                           \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcOrderRefType, QuoteRef)                    \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcPriceType, AskPrice)                       \
    F(TThostFtdcPriceType, BidPrice)                       \
    F(TThostFtdcVolumeType, AskVolume)                     \
    F(TThostFtdcVolumeType, BidVolume)                     \
    F(TThostFtdcRequestIDType, RequestID)                  \
    F(TThostFtdcBusinessUnitType, BusinessUnit)            \
    F(TThostFtdcOffsetFlagType, AskOffsetFlag)             \
    F(TThostFtdcOffsetFlagType, BidOffsetFlag)             \
    F(TThostFtdcHedgeFlagType, AskHedgeFlag)               \
    F(TThostFtdcHedgeFlagType, BidHedgeFlag)

// AskOrderRef and BidOrderRef name the two orders of the quote, next to the QuoteRef of the whole
// from CTP_QUOTE_ENTRY. ReplaceSysID comes after MacAddress but is an F entry, so it belongs to
// the old record as well and must stay ahead of the W lines. Turning it into a W entry would drop
// it from the v6.3.15 layout.
#define CTP_FIELDS_InputQuote(F, N, W)                     \
    CTP_QUOTE_ENTRY(F, N, W)                               \
    F(TThostFtdcOrderRefType, AskOrderRef)                 \
    F(TThostFtdcOrderRefType, BidOrderRef)                 \
    F(TThostFtdcOrderSysIDType, ForQuoteSysID)             \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcClientIDType, ClientID)                    \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    F(TThostFtdcOrderSysIDType, ReplaceSysID)              \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// The quote form of the action head, field for field parallel to CTP_EXEC_ACTION_HEAD with
// QuoteActionRef, QuoteRef and QuoteSysID in place of the exercise names. The action refers to the
// quote as a whole; no member selects the ask or the bid side.
#define CTP_QUOTE_ACTION_HEAD(F, N, W)                     \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcOrderActionRefType, QuoteActionRef)        \
    F(TThostFtdcOrderRefType, QuoteRef)                    \
    F(TThostFtdcRequestIDType, RequestID)                  \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcOrderSysIDType, QuoteSysID)                \
    F(TThostFtdcActionFlagType, ActionFlag)

// Has a ClientID between InvestUnitID and the address, which the exercise and self-close action
// requests lack. Reusing their tail here would therefore lose a member and move IPAddress and
// MacAddress to wrong offsets.
#define CTP_FIELDS_InputQuoteAction(F, N, W)               \
    CTP_QUOTE_ACTION_HEAD(F, N, W)                         \
    F(TThostFtdcUserIDType, UserID)                        \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcClientIDType, ClientID)                    \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// The exchange-side fields are written out because their order differs from CTP_EXCHANGE_REPORT:
// NotifySequence comes before OrderSubmitStatus here and after it there, QuoteStatus stands where
// ExecResult would, and two system identifiers for the ask and bid orders follow SequenceNo. Using
// the helper would exchange neighbouring members. ReplaceSysID again follows MacAddress as an old
// field, so the three W entries start after it.
#define CTP_FIELDS_Quote(F, N, W)                          \
    CTP_QUOTE_ENTRY(F, N, W)                               \
    F(TThostFtdcOrderLocalIDType, QuoteLocalID)            \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcParticipantIDType, ParticipantID)          \
    F(TThostFtdcClientIDType, ClientID)                    \
    N(TThostFtdcOldExchangeInstIDType, ExchangeInstID, reserve2) \
    F(TThostFtdcTraderIDType, TraderID)                    \
    F(TThostFtdcInstallIDType, InstallID)                  \
    F(TThostFtdcSequenceNoType, NotifySequence)            \
    F(TThostFtdcOrderSubmitStatusType, OrderSubmitStatus)  \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcSettlementIDType, SettlementID)            \
    F(TThostFtdcOrderSysIDType, QuoteSysID)                \
    F(TThostFtdcDateType, InsertDate)                      \
    F(TThostFtdcTimeType, InsertTime)                      \
    F(TThostFtdcTimeType, CancelTime)                      \
    F(TThostFtdcOrderStatusType, QuoteStatus)              \
    F(TThostFtdcParticipantIDType, ClearingPartID)         \
    F(TThostFtdcSequenceNoType, SequenceNo)                \
    F(TThostFtdcOrderSysIDType, AskOrderSysID)             \
    F(TThostFtdcOrderSysIDType, BidOrderSysID)             \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcProductInfoType, UserProductInfo)          \
    F(TThostFtdcErrorMsgType, StatusMsg)                   \
    F(TThostFtdcUserIDType, ActiveUserID)                  \
    F(TThostFtdcSequenceNoType, BrokerQuoteSeq)            \
    F(TThostFtdcOrderRefType, AskOrderRef)                 \
    F(TThostFtdcOrderRefType, BidOrderRef)                 \
    F(TThostFtdcOrderSysIDType, ForQuoteSysID)             \
    F(TThostFtdcBranchIDType, BranchID)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcAccountIDType, AccountID)                  \
    F(TThostFtdcCurrencyIDType, CurrencyID)                \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve3)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    F(TThostFtdcOrderSysIDType, ReplaceSysID)              \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)        \
    W(TThostFtdcIPAddressType, IPAddress)

// The same parts as ExecOrderAction, but StatusMsg follows the report helper directly, with no
// ActionType. InstrumentID is reserve1 in spite of its late position, because neither the head nor
// CTP_ACTION_REPORT emits a narrow field.
#define CTP_FIELDS_QuoteAction(F, N, W)                    \
    CTP_QUOTE_ACTION_HEAD(F, N, W)                         \
    CTP_ACTION_REPORT(F, N, W, QuoteLocalID)               \
    F(TThostFtdcErrorMsgType, StatusMsg)                   \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcBranchIDType, BranchID)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// Addresses a group of orders, so it has no OrderRef, OrderSysID or InstrumentID. As a result
// reserve1 is the narrow IPAddress here, not the instrument as in the single-order records; code
// that reads reserve1 without regard to the record type would take an address for an instrument.
#define CTP_FIELDS_InputBatchOrderAction(F, N, W)          \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcOrderActionRefType, OrderActionRef)        \
    F(TThostFtdcRequestIDType, RequestID)                  \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve1)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcIPAddressType, IPAddress)

// Starts with the same seven fields as the request and then adds the exchange side.
// CTP_ACTION_REPORT does not fit, because it would emit the local identifier of one target order
// between InstallID and ActionLocalID, and a batch has no such single order. As in the request,
// reserve1 is the address.
#define CTP_FIELDS_BatchOrderAction(F, N, W)               \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcOrderActionRefType, OrderActionRef)        \
    F(TThostFtdcRequestIDType, RequestID)                  \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcDateType, ActionDate)                      \
    F(TThostFtdcTimeType, ActionTime)                      \
    F(TThostFtdcTraderIDType, TraderID)                    \
    F(TThostFtdcInstallIDType, InstallID)                  \
    F(TThostFtdcOrderLocalIDType, ActionLocalID)           \
    F(TThostFtdcParticipantIDType, ParticipantID)          \
    F(TThostFtdcClientIDType, ClientID)                    \
    F(TThostFtdcBusinessUnitType, BusinessUnit)            \
    F(TThostFtdcOrderActionStatusType, OrderActionStatus)  \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcErrorMsgType, StatusMsg)                   \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve1)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcIPAddressType, IPAddress)

// Shares the shape of CTP_EXEC_ENTRY up to BusinessUnit, with OptionSelfCloseRef as the reference,
// then holds only HedgeFlag and OptSelfCloseFlag. There is no offset flag, position direction or
// action type, so the two entry blocks cannot be merged. It takes reserve1 for the instrument, and
// the lists that use it continue from reserve2.
#define CTP_SELF_CLOSE_ENTRY(F, N, W)                      \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcOrderRefType, OptionSelfCloseRef)          \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcVolumeType, Volume)                        \
    F(TThostFtdcRequestIDType, RequestID)                  \
    F(TThostFtdcBusinessUnitType, BusinessUnit)            \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcOptSelfCloseFlagType, OptSelfCloseFlag)

// The account, client and address part follows the entry block in the same order as in
// InputExecOrder. Both successors at the end are required: the wide InstrumentID belongs to the
// narrow field emitted inside CTP_SELF_CLOSE_ENTRY, although no N line for it is visible in this
// list.
#define CTP_FIELDS_InputOptionSelfClose(F, N, W)           \
    CTP_SELF_CLOSE_ENTRY(F, N, W)                          \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcAccountIDType, AccountID)                  \
    F(TThostFtdcCurrencyIDType, CurrencyID)                \
    F(TThostFtdcClientIDType, ClientID)                    \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// Parallel to the exercise and quote action heads, under self-close names.
// OptionSelfCloseActionRef numbers the action, and OptionSelfCloseRef refers to the order acted
// on. Both are references from the client side, whereas OptionSelfCloseSysID is the system
// identifier, so the three must not be used for one another.
#define CTP_SELF_CLOSE_ACTION_HEAD(F, N, W)                \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcOrderActionRefType, OptionSelfCloseActionRef) \
    F(TThostFtdcOrderRefType, OptionSelfCloseRef)          \
    F(TThostFtdcRequestIDType, RequestID)                  \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcOrderSysIDType, OptionSelfCloseSysID)      \
    F(TThostFtdcActionFlagType, ActionFlag)

// Has the same tail as InputExecOrderAction after its own head. The instrument is narrow field one
// and the address narrow field two, and their successors follow in that order after MacAddress.
#define CTP_FIELDS_InputOptionSelfCloseAction(F, N, W)     \
    CTP_SELF_CLOSE_ACTION_HEAD(F, N, W)                    \
    F(TThostFtdcUserIDType, UserID)                        \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// Combines the self-close entry with CTP_EXCHANGE_REPORT, so the reserves run 1, 2, 3 across three
// places: entry, report and this list. The report also brings ExecResult, which this record shares
// with ExecOrder. An added narrow field in either helper would need a number that neither this
// list nor ExecOrder already uses.
#define CTP_FIELDS_OptionSelfClose(F, N, W)                \
    CTP_SELF_CLOSE_ENTRY(F, N, W)                          \
    CTP_EXCHANGE_REPORT(F, N, W, OptionSelfCloseLocalID, OptionSelfCloseSysID) \
    F(TThostFtdcSequenceNoType, BrokerOptionSelfCloseSeq)  \
    F(TThostFtdcBranchIDType, BranchID)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcAccountIDType, AccountID)                  \
    F(TThostFtdcCurrencyIDType, CurrencyID)                \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve3)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)        \
    W(TThostFtdcIPAddressType, IPAddress)

// Identical in structure to QuoteAction, with another head and with OptionSelfCloseLocalID as the
// name handed to CTP_ACTION_REPORT. UserID is the last field of that helper, so it must not be
// listed again here; the input action lists add it themselves because they do not use the report.
#define CTP_FIELDS_OptionSelfCloseAction(F, N, W)          \
    CTP_SELF_CLOSE_ACTION_HEAD(F, N, W)                    \
    CTP_ACTION_REPORT(F, N, W, OptionSelfCloseLocalID)     \
    F(TThostFtdcErrorMsgType, StatusMsg)                   \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcBranchIDType, BranchID)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// Direction and CombDirection are separate members with separate types: the first has the type of
// the side in an order, the second belongs to the combination action. The client address and
// MacAddress come before InvestUnitID here, the reverse of InputForQuote and InputExecOrder, so
// their tails cannot be reused.
#define CTP_FIELDS_InputCombAction(F, N, W)                \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcOrderRefType, CombActionRef)               \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcDirectionType, Direction)                  \
    F(TThostFtdcVolumeType, Volume)                        \
    F(TThostFtdcCombDirectionType, CombDirection)          \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve2)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcIPAddressType, IPAddress)

// Follows InputCombAction up to HedgeFlag, where ActionLocalID is inserted before ExchangeID, so
// the two records part at that point. The state is ActionStatus, with no OrderSubmitStatus or
// system identifier. The address is reserve3 and is followed by ComTradeID, BranchID and
// InvestUnitID, which are old fields and therefore stay ahead of the W entries.
#define CTP_FIELDS_CombAction(F, N, W)                     \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcOrderRefType, CombActionRef)               \
    F(TThostFtdcUserIDType, UserID)                        \
    F(TThostFtdcDirectionType, Direction)                  \
    F(TThostFtdcVolumeType, Volume)                        \
    F(TThostFtdcCombDirectionType, CombDirection)          \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcOrderLocalIDType, ActionLocalID)           \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcParticipantIDType, ParticipantID)          \
    F(TThostFtdcClientIDType, ClientID)                    \
    N(TThostFtdcOldExchangeInstIDType, ExchangeInstID, reserve2) \
    F(TThostFtdcTraderIDType, TraderID)                    \
    F(TThostFtdcInstallIDType, InstallID)                  \
    F(TThostFtdcOrderActionStatusType, ActionStatus)       \
    F(TThostFtdcSequenceNoType, NotifySequence)            \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcSettlementIDType, SettlementID)            \
    F(TThostFtdcSequenceNoType, SequenceNo)                \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcProductInfoType, UserProductInfo)          \
    F(TThostFtdcErrorMsgType, StatusMsg)                   \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve3)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    F(TThostFtdcTradeIDType, ComTradeID)                   \
    F(TThostFtdcBranchIDType, BranchID)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)        \
    W(TThostFtdcIPAddressType, IPAddress)

// Queries keyed by broker, investor and one instrument.
#define CTP_QRY_INVESTOR_INSTRUMENT(F, N, W)               \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1)

// Same shape as the QryQuote list, with OrderSysID as the system identifier. The key helper emits
// only the narrow InstrumentID, which leaves room for the exchange, identifier, time range and
// investment unit before the wide successor. InsertTimeStart and InsertTimeEnd have the same type,
// so exchanging them compiles but reverses the range.
#define CTP_FIELDS_QryOrder(F, N, W)                       \
    CTP_QRY_INVESTOR_INSTRUMENT(F, N, W)                   \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcOrderSysIDType, OrderSysID)                \
    F(TThostFtdcTimeType, InsertTimeStart)                 \
    F(TThostFtdcTimeType, InsertTimeEnd)                   \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Parallel to QryOrder, but selects by TradeID and by the time of the trade, under the names
// TradeTimeStart and TradeTimeEnd. The members sit in the same sequence as in QryOrder, yet the
// identifier has another type, so a filled order query cannot stand in for a trade query.
#define CTP_FIELDS_QryTrade(F, N, W)                       \
    CTP_QRY_INVESTOR_INSTRUMENT(F, N, W)                   \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcTradeIDType, TradeID)                      \
    F(TThostFtdcTimeType, TradeTimeStart)                  \
    F(TThostFtdcTimeType, TradeTimeEnd)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Broker, investor, instrument, exchange and invest unit: the commonest query key.
#define CTP_QRY_BY_INSTRUMENT(F, N, W)                     \
    CTP_QRY_INVESTOR_INSTRUMENT(F, N, W)                   \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// First of seven queries that share one list. They have the same members and the same layout, but
// the record name still decides which struct a caller gets, so each keeps its own CTP_FIELDS_
// macro. If one of them gains a field of its own, replace its alias with a full list; editing
// CTP_QRY_BY_INSTRUMENT would change all seven.
#define CTP_FIELDS_QryInvestorPosition(F, N, W) CTP_QRY_BY_INSTRUMENT(F, N, W)
// The reply, InstrumentCommissionRate, puts the instrument first, while this key starts with
// broker and investor. Query and reply have to be matched by member name and not by position.
#define CTP_FIELDS_QryInstrumentCommissionRate(F, N, W) CTP_QRY_BY_INSTRUMENT(F, N, W)
// Selects by InstrumentID only. The reply also has a CombInstrumentID, which cannot be asked for
// here; QryInvestorPositionCombineDetail is the query that has that key.
#define CTP_FIELDS_QryInvestorPositionDetail(F, N, W) CTP_QRY_BY_INSTRUMENT(F, N, W)
// Includes ExchangeID and InvestUnitID, which QryMMOptionInstrCommRate leaves out. The two option
// commission queries look alike by name but need different helpers.
#define CTP_FIELDS_QryOptionInstrCommRate(F, N, W) CTP_QRY_BY_INSTRUMENT(F, N, W)
// Offers no way to select by time range or local identifier: the shared key ends with
// InvestUnitID, so the query is no narrower than one instrument on one exchange for one investment
// unit.
#define CTP_FIELDS_QryCombAction(F, N, W) CTP_QRY_BY_INSTRUMENT(F, N, W)
// The record has no ParkedOrderID member, although ParkedOrder itself does, so a single parked
// order has to be picked out of the replies.
#define CTP_FIELDS_QryParkedOrder(F, N, W) CTP_QRY_BY_INSTRUMENT(F, N, W)
// Same restriction as for parked orders: ParkedOrderActionID exists in the reply but not in this
// key. The alias must be kept even though its text matches the line above, because the name is
// built from the record name.
#define CTP_FIELDS_QryParkedOrderAction(F, N, W) CTP_QRY_BY_INSTRUMENT(F, N, W)

// The narrow InstrumentID is the first member, ahead of the broker, so in v6.7.7 the struct begins
// with reserve1 and the usable InstrumentID is the very last member. Many neighbouring entries
// share one type, for example LongFrozen and ShortFrozen or PreMargin and UseMargin, so a
// transposed pair still compiles and only shows up as wrong figures. MarginRateByMoney and
// MarginRateByVolume are both typed as ratios here, unlike the pairs in CTP_MARGIN_RATIOS.
#define CTP_FIELDS_InvestorPosition(F, N, W)               \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcPosiDirectionType, PosiDirection)          \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcPositionDateType, PositionDate)            \
    F(TThostFtdcVolumeType, YdPosition)                    \
    F(TThostFtdcVolumeType, Position)                      \
    F(TThostFtdcVolumeType, LongFrozen)                    \
    F(TThostFtdcVolumeType, ShortFrozen)                   \
    F(TThostFtdcMoneyType, LongFrozenAmount)               \
    F(TThostFtdcMoneyType, ShortFrozenAmount)              \
    F(TThostFtdcVolumeType, OpenVolume)                    \
    F(TThostFtdcVolumeType, CloseVolume)                   \
    F(TThostFtdcMoneyType, OpenAmount)                     \
    F(TThostFtdcMoneyType, CloseAmount)                    \
    F(TThostFtdcMoneyType, PositionCost)                   \
    F(TThostFtdcMoneyType, PreMargin)                      \
    F(TThostFtdcMoneyType, UseMargin)                      \
    F(TThostFtdcMoneyType, FrozenMargin)                   \
    F(TThostFtdcMoneyType, FrozenCash)                     \
    F(TThostFtdcMoneyType, FrozenCommission)               \
    F(TThostFtdcMoneyType, CashIn)                         \
    F(TThostFtdcMoneyType, Commission)                     \
    F(TThostFtdcMoneyType, CloseProfit)                    \
    F(TThostFtdcMoneyType, PositionProfit)                 \
    F(TThostFtdcPriceType, PreSettlementPrice)             \
    F(TThostFtdcPriceType, SettlementPrice)                \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcSettlementIDType, SettlementID)            \
    F(TThostFtdcMoneyType, OpenCost)                       \
    F(TThostFtdcMoneyType, ExchangeMargin)                 \
    F(TThostFtdcVolumeType, CombPosition)                  \
    F(TThostFtdcVolumeType, CombLongFrozen)                \
    F(TThostFtdcVolumeType, CombShortFrozen)               \
    F(TThostFtdcMoneyType, CloseProfitByDate)              \
    F(TThostFtdcMoneyType, CloseProfitByTrade)             \
    F(TThostFtdcVolumeType, TodayPosition)                 \
    F(TThostFtdcRatioType, MarginRateByMoney)              \
    F(TThostFtdcRatioType, MarginRateByVolume)             \
    F(TThostFtdcVolumeType, StrikeFrozen)                  \
    F(TThostFtdcMoneyType, StrikeFrozenAmount)             \
    F(TThostFtdcVolumeType, AbandonFrozen)                 \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcVolumeType, YdStrikeFrozen)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcMoneyType, PositionCostOffset)             \
    F(TThostFtdcVolumeType, TasPosition)                   \
    F(TThostFtdcMoneyType, TasPositionCost)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Not an alias of CTP_QRY_BY_INSTRUMENT, because HedgeFlag stands between the instrument and
// ExchangeID. That helper also closes with its W entry, so a field cannot be added after it
// without breaking the rule that the old record comes first.
#define CTP_FIELDS_QryInstrumentMarginRate(F, N, W)        \
    CTP_QRY_INVESTOR_INSTRUMENT(F, N, W)                   \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Rate records start with the instrument and the investor range.
#define CTP_RATE_HEAD(F, N, W)                             \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcInvestorRangeType, InvestorRange)          \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)

// Takes only F, since none of these fields was narrowed or added. The two ways of charging margin
// have different types: ByMoney is a ratio applied to contract value, while ByVolume is typed as
// money, an amount per lot. For example, F called with the first line gives TThostFtdcRatioType
// LongMarginRatioByMoney. Long comes before short, and within each side money before volume.
#define CTP_MARGIN_RATIOS(F)                               \
    F(TThostFtdcRatioType, LongMarginRatioByMoney)         \
    F(TThostFtdcMoneyType, LongMarginRatioByVolume)        \
    F(TThostFtdcRatioType, ShortMarginRatioByMoney)        \
    F(TThostFtdcMoneyType, ShortMarginRatioByVolume)

// Three pairs, for opening, closing and closing a position opened the same day, each with the rate
// by money before the rate by volume. All six have the ratio type, in contrast to
// CTP_MARGIN_RATIOS. A transposed pair would therefore not be caught by the compiler. Four of the
// rate records share this run, so an edit here changes them together.
#define CTP_COMMISSION_RATIOS(F)                           \
    F(TThostFtdcRatioType, OpenRatioByMoney)               \
    F(TThostFtdcRatioType, OpenRatioByVolume)              \
    F(TThostFtdcRatioType, CloseRatioByMoney)              \
    F(TThostFtdcRatioType, CloseRatioByVolume)             \
    F(TThostFtdcRatioType, CloseTodayRatioByMoney)         \
    F(TThostFtdcRatioType, CloseTodayRatioByVolume)

// HedgeFlag sits between the head and the ratios, so the head and CTP_MARGIN_RATIOS cannot be
// folded into one helper with the commission records. IsRelative follows the four ratios and
// qualifies how they are meant, so a reader that copies the ratios should carry it along.
#define CTP_FIELDS_InstrumentMarginRate(F, N, W)           \
    CTP_RATE_HEAD(F, N, W)                                 \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    CTP_MARGIN_RATIOS(F)                                   \
    F(TThostFtdcBoolType, IsRelative)                      \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// BizType stands between ExchangeID and InvestUnitID. OptionInstrCommRate has the strike ratios
// before ExchangeID instead and no BizType, so the two replies agree only as far as
// CloseTodayRatioByVolume.
#define CTP_FIELDS_InstrumentCommissionRate(F, N, W)       \
    CTP_RATE_HEAD(F, N, W)                                 \
    CTP_COMMISSION_RATIOS(F)                               \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcBizTypeType, BizType)                      \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// The key is a product, so reserve1 stands for the narrow ProductID. ProductClass comes before
// ExchangeID here, while the Product reply has ExchangeID before ProductClass; the common fields
// must be matched by name.
#define CTP_FIELDS_QryProduct(F, N, W)                     \
    N(TThostFtdcOldProductIDType, ProductID, reserve1)     \
    F(TThostFtdcProductClassType, ProductClass)            \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    W(TThostFtdcProductIDType, ProductID)

// Both identifiers of the product were widened: ProductID, the first member, is reserve1, and
// ExchangeProductID is reserve2 close to the end. UnderlyingMultiple is an old field that follows
// the second narrow one, so it must remain before the W entries. The four order volume limits
// share one type and run maximum before minimum, for market and then limit orders.
#define CTP_FIELDS_Product(F, N, W)                        \
    N(TThostFtdcOldProductIDType, ProductID, reserve1)     \
    F(TThostFtdcProductNameType, ProductName)              \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcProductClassType, ProductClass)            \
    F(TThostFtdcVolumeMultipleType, VolumeMultiple)        \
    F(TThostFtdcPriceType, PriceTick)                      \
    F(TThostFtdcVolumeType, MaxMarketOrderVolume)          \
    F(TThostFtdcVolumeType, MinMarketOrderVolume)          \
    F(TThostFtdcVolumeType, MaxLimitOrderVolume)           \
    F(TThostFtdcVolumeType, MinLimitOrderVolume)           \
    F(TThostFtdcPositionTypeType, PositionType)            \
    F(TThostFtdcPositionDateTypeType, PositionDateType)    \
    F(TThostFtdcCloseDealTypeType, CloseDealType)          \
    F(TThostFtdcCurrencyIDType, TradeCurrencyID)           \
    F(TThostFtdcMortgageFundUseRangeType, MortgageFundUseRange) \
    N(TThostFtdcOldExchangeProductIDType, ExchangeProductID, reserve2) \
    F(TThostFtdcUnderlyingMultipleType, UnderlyingMultiple) \
    W(TThostFtdcProductIDType, ProductID)                  \
    W(TThostFtdcExchangeProductIDType, ExchangeProductID)

// ExchangeID is the only field here that keeps both name and type; the other three were widened.
// In v6.7.7 the old part is thus reserve1, ExchangeID, reserve2 and reserve3, and the usable keys
// all lie after it. Writing an instrument into the old position fills a reserve member and not the
// key that carries the name.
#define CTP_FIELDS_QryInstrument(F, N, W)                  \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    N(TThostFtdcOldExchangeInstIDType, ExchangeInstID, reserve2) \
    N(TThostFtdcOldProductIDType, ProductID, reserve3)     \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)        \
    W(TThostFtdcProductIDType, ProductID)

// Four narrow fields, the largest number in one record: InstrumentID, ExchangeInstID, ProductID
// and UnderlyingInstrID. The first and the last have the same narrow type and the same wide type,
// so only the name tells which successor belongs to which. If the two W lines were exchanged, the
// struct would still compile, but the identifier of an option and that of its underlying would
// trade places.
#define CTP_FIELDS_Instrument(F, N, W)                     \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInstrumentNameType, InstrumentName)        \
    N(TThostFtdcOldExchangeInstIDType, ExchangeInstID, reserve2) \
    N(TThostFtdcOldProductIDType, ProductID, reserve3)     \
    F(TThostFtdcProductClassType, ProductClass)            \
    F(TThostFtdcYearType, DeliveryYear)                    \
    F(TThostFtdcMonthType, DeliveryMonth)                  \
    F(TThostFtdcVolumeType, MaxMarketOrderVolume)          \
    F(TThostFtdcVolumeType, MinMarketOrderVolume)          \
    F(TThostFtdcVolumeType, MaxLimitOrderVolume)           \
    F(TThostFtdcVolumeType, MinLimitOrderVolume)           \
    F(TThostFtdcVolumeMultipleType, VolumeMultiple)        \
    F(TThostFtdcPriceType, PriceTick)                      \
    F(TThostFtdcDateType, CreateDate)                      \
    F(TThostFtdcDateType, OpenDate)                        \
    F(TThostFtdcDateType, ExpireDate)                      \
    F(TThostFtdcDateType, StartDelivDate)                  \
    F(TThostFtdcDateType, EndDelivDate)                    \
    F(TThostFtdcInstLifePhaseType, InstLifePhase)          \
    F(TThostFtdcBoolType, IsTrading)                       \
    F(TThostFtdcPositionTypeType, PositionType)            \
    F(TThostFtdcPositionDateTypeType, PositionDateType)    \
    F(TThostFtdcRatioType, LongMarginRatio)                \
    F(TThostFtdcRatioType, ShortMarginRatio)               \
    F(TThostFtdcMaxMarginSideAlgorithmType, MaxMarginSideAlgorithm) \
    N(TThostFtdcOldInstrumentIDType, UnderlyingInstrID, reserve4) \
    F(TThostFtdcPriceType, StrikePrice)                    \
    F(TThostFtdcOptionsTypeType, OptionsType)              \
    F(TThostFtdcUnderlyingMultipleType, UnderlyingMultiple) \
    F(TThostFtdcCombinationTypeType, CombinationType)      \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)        \
    W(TThostFtdcProductIDType, ProductID)                  \
    W(TThostFtdcInstrumentIDType, UnderlyingInstrID)

// Has no broker or investor, as market data does not depend on an account. The key reduces to the
// instrument and its exchange.
#define CTP_FIELDS_QryDepthMarketData(F, N, W)             \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Pastes the level number onto four names, so n = 1 gives BidPrice1, BidVolume1, AskPrice1 and
// AskVolume1. The argument must be a bare digit: an operand of ## is not expanded first, so a
// macro standing for the number would be pasted under its own name. The parameter n is distinct
// from the N of the lists, because macro parameters are case sensitive.
#define CTP_BOOK_LEVEL(F, n)                               \
    F(TThostFtdcPriceType, BidPrice##n)                    \
    F(TThostFtdcVolumeType, BidVolume##n)                  \
    F(TThostFtdcPriceType, AskPrice##n)                    \
    F(TThostFtdcVolumeType, AskVolume##n)

// The five book levels follow one another whole, level 1 to level 5, and not as separate arrays of
// bids and asks. Within a level the order is bid price, bid volume, ask price, ask volume. The
// levels are old fields, so a sixth would move AveragePrice and ActionDay in both layouts.
// BandingUpperPrice and BandingLowerPrice are new in v6.7.7 and have no narrow partner, so the old
// layout cannot supply them.
#define CTP_FIELDS_DepthMarketData(F, N, W)                \
    F(TThostFtdcDateType, TradingDay)                      \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    N(TThostFtdcOldExchangeInstIDType, ExchangeInstID, reserve2) \
    F(TThostFtdcPriceType, LastPrice)                      \
    F(TThostFtdcPriceType, PreSettlementPrice)             \
    F(TThostFtdcPriceType, PreClosePrice)                  \
    F(TThostFtdcLargeVolumeType, PreOpenInterest)          \
    F(TThostFtdcPriceType, OpenPrice)                      \
    F(TThostFtdcPriceType, HighestPrice)                   \
    F(TThostFtdcPriceType, LowestPrice)                    \
    F(TThostFtdcVolumeType, Volume)                        \
    F(TThostFtdcMoneyType, Turnover)                       \
    F(TThostFtdcLargeVolumeType, OpenInterest)             \
    F(TThostFtdcPriceType, ClosePrice)                     \
    F(TThostFtdcPriceType, SettlementPrice)                \
    F(TThostFtdcPriceType, UpperLimitPrice)                \
    F(TThostFtdcPriceType, LowerLimitPrice)                \
    F(TThostFtdcRatioType, PreDelta)                       \
    F(TThostFtdcRatioType, CurrDelta)                      \
    F(TThostFtdcTimeType, UpdateTime)                      \
    F(TThostFtdcMillisecType, UpdateMillisec)              \
    CTP_BOOK_LEVEL(F, 1)                                   \
    CTP_BOOK_LEVEL(F, 2)                                   \
    CTP_BOOK_LEVEL(F, 3)                                   \
    CTP_BOOK_LEVEL(F, 4)                                   \
    CTP_BOOK_LEVEL(F, 5)                                   \
    F(TThostFtdcPriceType, AveragePrice)                   \
    F(TThostFtdcDateType, ActionDay)                       \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)        \
    W(TThostFtdcPriceType, BandingUpperPrice)              \
    W(TThostFtdcPriceType, BandingLowerPrice)

// InstrumentID and CombInstrumentID share the same narrow and the same wide type, so the pairing
// rests on the names alone. The struct starts with reserve1, and reserve2 lies among the other
// fields after TradeType. TradingDay and OpenDate have one type too; the first is the day of the
// record, the second the day the position was opened.
#define CTP_FIELDS_InvestorPositionDetail(F, N, W)         \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcDirectionType, Direction)                  \
    F(TThostFtdcDateType, OpenDate)                        \
    F(TThostFtdcTradeIDType, TradeID)                      \
    F(TThostFtdcVolumeType, Volume)                        \
    F(TThostFtdcPriceType, OpenPrice)                      \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcSettlementIDType, SettlementID)            \
    F(TThostFtdcTradeTypeType, TradeType)                  \
    N(TThostFtdcOldInstrumentIDType, CombInstrumentID, reserve2) \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcMoneyType, CloseProfitByDate)              \
    F(TThostFtdcMoneyType, CloseProfitByTrade)             \
    F(TThostFtdcMoneyType, PositionProfitByDate)           \
    F(TThostFtdcMoneyType, PositionProfitByTrade)          \
    F(TThostFtdcMoneyType, Margin)                         \
    F(TThostFtdcMoneyType, ExchMargin)                     \
    F(TThostFtdcRatioType, MarginRateByMoney)              \
    F(TThostFtdcRatioType, MarginRateByVolume)             \
    F(TThostFtdcPriceType, LastSettlementPrice)            \
    F(TThostFtdcPriceType, SettlementPrice)                \
    F(TThostFtdcVolumeType, CloseVolume)                   \
    F(TThostFtdcMoneyType, CloseAmount)                    \
    F(TThostFtdcVolumeType, TimeFirstVolume)               \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcSpecPosiTypeType, SpecPosiType)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcInstrumentIDType, CombInstrumentID)

// Here reserve1 is the narrow CombInstrumentID, because the query selects by combination and not
// by one leg. CTP_QRY_BY_INSTRUMENT has the same shape but would name the member InstrumentID, so
// it cannot be used.
#define CTP_FIELDS_QryInvestorPositionCombineDetail(F, N, W) \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldInstrumentIDType, CombInstrumentID, reserve1) \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, CombInstrumentID)

// One record describes one leg of a combination: InstrumentID is the leg, CombInstrumentID the
// combination, and LegID with LegMultiple tell how the leg takes part. In the same way TradeID
// stands beside ComTradeID. The combination is reserve2 here, although the query for this record
// has it as reserve1, so reserve numbers must not be carried from one record to another.
#define CTP_FIELDS_InvestorPositionCombineDetail(F, N, W)  \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcDateType, OpenDate)                        \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcSettlementIDType, SettlementID)            \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcTradeIDType, ComTradeID)                   \
    F(TThostFtdcTradeIDType, TradeID)                      \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcDirectionType, Direction)                  \
    F(TThostFtdcVolumeType, TotalAmt)                      \
    F(TThostFtdcMoneyType, Margin)                         \
    F(TThostFtdcMoneyType, ExchMargin)                     \
    F(TThostFtdcRatioType, MarginRateByMoney)              \
    F(TThostFtdcRatioType, MarginRateByVolume)             \
    F(TThostFtdcLegIDType, LegID)                          \
    F(TThostFtdcLegMultipleType, LegMultiple)              \
    N(TThostFtdcOldInstrumentIDType, CombInstrumentID, reserve2) \
    F(TThostFtdcTradeGroupIDType, TradeGroupID)            \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcInstrumentIDType, CombInstrumentID)

// ExchangeID comes before the instrument, so CTP_QRY_INVESTOR_INSTRUMENT, which puts InstrumentID
// directly after InvestorID, would give the wrong order. The fields are therefore listed one by
// one.
#define CTP_FIELDS_QryEWarrantOffset(F, N, W)              \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Keeps the exchange ahead of the instrument like its query, but starts with TradingDay, so the
// shared keys lie one member later. Direction, HedgeFlag and Volume then describe the offset held.
#define CTP_FIELDS_EWarrantOffset(F, N, W)                 \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcDirectionType, Direction)                  \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcVolumeType, Volume)                        \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// The key is a product group, so reserve1 is the narrow ProductGroupID. HedgeFlag comes before
// ExchangeID, as it does in QryInstrumentMarginRate, but the identifier has another type, so the
// two queries are not interchangeable.
#define CTP_FIELDS_QryInvestorProductGroupMargin(F, N, W)  \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    N(TThostFtdcOldProductGroupIDType, ProductGroupID, reserve1) \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcProductGroupIDType, ProductGroupID)

// Twenty-one money fields follow SettlementID without a break, so the compiler cannot detect two
// of them being exchanged. Five of the amounts come in threes, ordered total, long, short: frozen
// margin, used margin, exchange margin, offset and exchange offset. The record starts with the
// group identifier as reserve1, and the usable ProductGroupID is the last member.
#define CTP_FIELDS_InvestorProductGroupMargin(F, N, W)     \
    N(TThostFtdcOldProductGroupIDType, ProductGroupID, reserve1) \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcInvestorIDType, InvestorID)                \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcSettlementIDType, SettlementID)            \
    F(TThostFtdcMoneyType, FrozenMargin)                   \
    F(TThostFtdcMoneyType, LongFrozenMargin)               \
    F(TThostFtdcMoneyType, ShortFrozenMargin)              \
    F(TThostFtdcMoneyType, UseMargin)                      \
    F(TThostFtdcMoneyType, LongUseMargin)                  \
    F(TThostFtdcMoneyType, ShortUseMargin)                 \
    F(TThostFtdcMoneyType, ExchMargin)                     \
    F(TThostFtdcMoneyType, LongExchMargin)                 \
    F(TThostFtdcMoneyType, ShortExchMargin)                \
    F(TThostFtdcMoneyType, CloseProfit)                    \
    F(TThostFtdcMoneyType, FrozenCommission)               \
    F(TThostFtdcMoneyType, Commission)                     \
    F(TThostFtdcMoneyType, FrozenCash)                     \
    F(TThostFtdcMoneyType, CashIn)                         \
    F(TThostFtdcMoneyType, PositionProfit)                 \
    F(TThostFtdcMoneyType, OffsetAmount)                   \
    F(TThostFtdcMoneyType, LongOffsetAmount)               \
    F(TThostFtdcMoneyType, ShortOffsetAmount)              \
    F(TThostFtdcMoneyType, ExchOffsetAmount)               \
    F(TThostFtdcMoneyType, LongExchOffsetAmount)           \
    F(TThostFtdcMoneyType, ShortExchOffsetAmount)          \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcProductGroupIDType, ProductGroupID)

// Has no InvestorID: the rates of this record are kept per broker, instrument and hedge flag, so
// the investor key helpers do not fit.
#define CTP_FIELDS_QryExchangeMarginRate(F, N, W)          \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Uses the same four ratios as InstrumentMarginRate but without InvestorRange, InvestorID or
// IsRelative. Its key fields stand in the order of the query, with the ratios placed between
// HedgeFlag and ExchangeID.
#define CTP_FIELDS_ExchangeMarginRate(F, N, W)             \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    CTP_MARGIN_RATIOS(F)                                   \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Unlike QryExchangeMarginRate it has no ExchangeID, and neither does the reply. The list cannot
// be made an alias of that query, because the additional member would push the wide InstrumentID
// back.
#define CTP_FIELDS_QryExchangeMarginRateAdjust(F, N, W)    \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Three sets of four rates follow one another: the plain names from CTP_MARGIN_RATIOS, then the
// set with the Exch prefix, then the set with the No prefix. The last two are written out because
// the helper has fixed names and no prefix parameter, but they keep its order and its types, a
// ratio for ByMoney and money for ByVolume. A change to the helper has to be repeated by hand in
// the other eight lines.
#define CTP_FIELDS_ExchangeMarginRateAdjust(F, N, W)       \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    CTP_MARGIN_RATIOS(F)                                   \
    F(TThostFtdcRatioType, ExchLongMarginRatioByMoney)     \
    F(TThostFtdcMoneyType, ExchLongMarginRatioByVolume)    \
    F(TThostFtdcRatioType, ExchShortMarginRatioByMoney)    \
    F(TThostFtdcMoneyType, ExchShortMarginRatioByVolume)   \
    F(TThostFtdcRatioType, NoLongMarginRatioByMoney)       \
    F(TThostFtdcMoneyType, NoLongMarginRatioByVolume)      \
    F(TThostFtdcRatioType, NoShortMarginRatioByMoney)      \
    F(TThostFtdcMoneyType, NoShortMarginRatioByVolume)     \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Selects by product and exchange, with the product as reserve1. There is no currency in the key,
// although the reply states one in QuoteCurrencyID.
#define CTP_FIELDS_QryProductExchRate(F, N, W)             \
    N(TThostFtdcOldProductIDType, ProductID, reserve1)     \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    W(TThostFtdcProductIDType, ProductID)

// QuoteCurrencyID and ExchangeRate belong together: the rate has no meaning without the currency
// it converts. They stand between the product and the exchange, so the reply cannot be read
// through the layout of its query.
#define CTP_FIELDS_ProductExchRate(F, N, W)                \
    N(TThostFtdcOldProductIDType, ProductID, reserve1)     \
    F(TThostFtdcCurrencyIDType, QuoteCurrencyID)           \
    F(TThostFtdcExchangeRateType, ExchangeRate)            \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    W(TThostFtdcProductIDType, ProductID)

// The same fields as QryProductExchRate, listed again. The two are independent, so a change to one
// query leaves the other as it is.
#define CTP_FIELDS_QryProductGroup(F, N, W)                \
    N(TThostFtdcOldProductIDType, ProductID, reserve1)     \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    W(TThostFtdcProductIDType, ProductID)

// Maps a product to its group, and both identifiers were widened. ProductID is reserve1 and
// ProductGroupID reserve2, with ExchangeID between them, and the successors follow in the same
// order. In the group margin records the group identifier is reserve1 instead.
#define CTP_FIELDS_ProductGroup(F, N, W)                   \
    N(TThostFtdcOldProductIDType, ProductID, reserve1)     \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    N(TThostFtdcOldProductGroupIDType, ProductGroupID, reserve2) \
    W(TThostFtdcProductIDType, ProductID)                  \
    W(TThostFtdcProductGroupIDType, ProductGroupID)

// The smallest investor key: broker, investor and instrument, closed at once by the wide
// successor. It differs from CTP_QRY_BY_INSTRUMENT in having no ExchangeID or InvestUnitID. Three
// queries use it, and since the W entry comes last, none of them can add an old field after the
// call.
#define CTP_QRY_MM_RATE(F, N, W)                           \
    CTP_QRY_INVESTOR_INSTRUMENT(F, N, W)                   \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Neither this query nor its reply has an exchange or investment unit, so rates cannot be told
// apart by those two fields. QryInstrumentCommissionRate, the variant without MM, has both.
#define CTP_FIELDS_QryMMInstrumentCommissionRate(F, N, W) CTP_QRY_MM_RATE(F, N, W)
// Same layout as the line above but for a reply that also has strike ratios. The name selects the
// record; the members alone would not tell the two queries apart.
#define CTP_FIELDS_QryMMOptionInstrCommRate(F, N, W) CTP_QRY_MM_RATE(F, N, W)

// Ends right after the six commission ratios. InstrumentCommissionRate goes on with ExchangeID,
// BizType and InvestUnitID, so in v6.7.7 the wide InstrumentID of the two records lies at
// different offsets.
#define CTP_FIELDS_MMInstrumentCommissionRate(F, N, W)     \
    CTP_RATE_HEAD(F, N, W)                                 \
    CTP_COMMISSION_RATIOS(F)                               \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// The two strike ratios follow the six common ones, as in OptionInstrCommRate, but ExchangeID and
// InvestUnitID are missing. They are kept out of CTP_COMMISSION_RATIOS because the two instrument
// commission records that also use it have no strike rates.
#define CTP_FIELDS_MMOptionInstrCommRate(F, N, W)          \
    CTP_RATE_HEAD(F, N, W)                                 \
    CTP_COMMISSION_RATIOS(F)                               \
    F(TThostFtdcRatioType, StrikeRatioByMoney)             \
    F(TThostFtdcRatioType, StrikeRatioByVolume)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Uses the short key although its reply does state ExchangeID and InvestUnitID. Those two can
// therefore be read from the answer but not set in the question.
#define CTP_FIELDS_QryInstrumentOrderCommRate(F, N, W) CTP_QRY_MM_RATE(F, N, W)

// Holds a rate for order entry and a rate for order actions, both per volume and both typed as
// ratios; there is no variant by money, so CTP_COMMISSION_RATIOS does not apply. HedgeFlag follows
// the head as in InstrumentMarginRate, although the query has no hedge flag, so a reply has to be
// checked for the one it applies to.
#define CTP_FIELDS_InstrumentOrderCommRate(F, N, W)        \
    CTP_RATE_HEAD(F, N, W)                                 \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcRatioType, OrderCommByVolume)              \
    F(TThostFtdcRatioType, OrderActionCommByVolume)        \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Besides the usual keys it takes two inputs, InputPrice and UnderlyingPrice, placed between
// HedgeFlag and ExchangeID. Both have the price type, so exchanging them compiles but asks about
// another case.
#define CTP_FIELDS_QryOptionInstrTradeCost(F, N, W)        \
    CTP_QRY_INVESTOR_INSTRUMENT(F, N, W)                   \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcPriceType, InputPrice)                     \
    F(TThostFtdcPriceType, UnderlyingPrice)                \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// A reply that starts with the query helper and not with CTP_RATE_HEAD, because broker and
// investor come before the instrument here and there is no InvestorRange. InputPrice and
// UnderlyingPrice are not returned, so a caller who sends several requests must remember which
// prices an answer belongs to. Five money fields take their place, the last two being the exchange
// figures for the fixed and the minimum margin.
#define CTP_FIELDS_OptionInstrTradeCost(F, N, W)           \
    CTP_QRY_INVESTOR_INSTRUMENT(F, N, W)                   \
    F(TThostFtdcHedgeFlagType, HedgeFlag)                  \
    F(TThostFtdcMoneyType, FixedMargin)                    \
    F(TThostFtdcMoneyType, MiniMargin)                     \
    F(TThostFtdcMoneyType, Royalty)                        \
    F(TThostFtdcMoneyType, ExchFixedMargin)                \
    F(TThostFtdcMoneyType, ExchMiniMargin)                 \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Extends the shared commission run with the two strike ratios and then names the exchange and the
// investment unit. It has no BizType, which InstrumentCommissionRate has between those last two,
// so the option reply cannot be read through the layout of the other.
#define CTP_FIELDS_OptionInstrCommRate(F, N, W)            \
    CTP_RATE_HEAD(F, N, W)                                 \
    CTP_COMMISSION_RATIOS(F)                               \
    F(TThostFtdcRatioType, StrikeRatioByMoney)             \
    F(TThostFtdcRatioType, StrikeRatioByVolume)            \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Queries of reported exercise, for-quote, quote and self-close orders.
#define CTP_QRY_REPORTED(F, N, W, SysID, Tail)             \
    CTP_QRY_INVESTOR_INSTRUMENT(F, N, W)                   \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    SysID                                                  \
    F(TThostFtdcTimeType, InsertTimeStart)                 \
    F(TThostFtdcTimeType, InsertTimeEnd)                   \
    Tail                                                   \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// The comma before the closing bracket passes an empty Tail, so this query has no InvestUnitID.
// Without that comma the helper would receive four arguments for its five parameters and fail to
// expand. The comma inside the F(...) argument does not separate arguments of the helper, because
// it lies within its own brackets.
#define CTP_FIELDS_QryExecOrder(F, N, W) \
    CTP_QRY_REPORTED(F, N, W, F(TThostFtdcOrderSysIDType, ExecOrderSysID), )
// The two commas after W pass an empty SysID, so the time range follows ExchangeID directly. Here
// the Tail is used, and InvestUnitID lands after InsertTimeEnd. Filling the wrong one of the two
// slots would put the member on the other side of the time range.
#define CTP_FIELDS_QryForQuote(F, N, W) \
    CTP_QRY_REPORTED(F, N, W, , F(TThostFtdcInvestUnitIDType, InvestUnitID))
// Uses both optional slots. The sequence becomes ExchangeID, QuoteSysID, InsertTimeStart,
// InsertTimeEnd, InvestUnitID and then the wide InstrumentID, the same order as in QryOrder.
#define CTP_FIELDS_QryQuote(F, N, W)                                  \
    CTP_QRY_REPORTED(F, N, W, F(TThostFtdcOrderSysIDType, QuoteSysID), \
                     F(TThostFtdcInvestUnitIDType, InvestUnitID))
// Like the exercise query it has a system identifier and an empty Tail. The identifier must be
// spelled as in the OptionSelfClose report, where the same name is passed to CTP_EXCHANGE_REPORT,
// if values are to be matched by member name.
#define CTP_FIELDS_QryOptionSelfClose(F, N, W) \
    CTP_QRY_REPORTED(F, N, W, F(TThostFtdcOrderSysIDType, OptionSelfCloseSysID), )

// Selects by broker only, with no investor, so the key helpers do not apply. The single narrow
// field is the instrument.
#define CTP_FIELDS_QryCombInstrumentGuard(F, N, W)         \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// The query fields in the same order, with GuarantRatio inserted before ExchangeID. That places
// ExchangeID one member later than in the query, so the reply cannot be overlaid on it.
#define CTP_FIELDS_CombInstrumentGuard(F, N, W)            \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcRatioType, GuarantRatio)                   \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// The reserves run the other way round from the order and trade records: reserve1 is the narrow
// ExchangeInstID and reserve2 the narrow InstrumentID, and the successors follow in that same
// order. Code that takes reserve1 for the instrument, as it is in Order and Trade, would read the
// exchange's identifier here. The record has no broker or investor.
#define CTP_FIELDS_InstrumentStatus(F, N, W)               \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    N(TThostFtdcOldExchangeInstIDType, ExchangeInstID, reserve1) \
    F(TThostFtdcSettlementGroupIDType, SettlementGroupID)  \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve2) \
    F(TThostFtdcInstrumentStatusType, InstrumentStatus)    \
    F(TThostFtdcTradingSegmentSNType, TradingSegmentSN)    \
    F(TThostFtdcTimeType, EnterTime)                       \
    F(TThostFtdcInstStatusEnterReasonType, EnterReason)    \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)        \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Repeats Order from CTP_ORDER_ENTRY down to ZCETotalTradedVolume, then inserts ErrorID and
// ErrorMsg before IsSwapOrder, which shifts the rest. StatusMsg and ErrorMsg have the same type
// but are separate members, one from the common part and one for the error. OrderMemo and
// SessionReqSeq, which Order gained in v6.7.7, are absent, so the three W entries all pair with
// narrow fields.
#define CTP_FIELDS_ErrorConditionalOrder(F, N, W)          \
    CTP_ORDER_ENTRY(F, N, W)                               \
    F(TThostFtdcOrderLocalIDType, OrderLocalID)            \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    F(TThostFtdcParticipantIDType, ParticipantID)          \
    F(TThostFtdcClientIDType, ClientID)                    \
    N(TThostFtdcOldExchangeInstIDType, ExchangeInstID, reserve2) \
    F(TThostFtdcTraderIDType, TraderID)                    \
    F(TThostFtdcInstallIDType, InstallID)                  \
    F(TThostFtdcOrderSubmitStatusType, OrderSubmitStatus)  \
    F(TThostFtdcSequenceNoType, NotifySequence)            \
    F(TThostFtdcDateType, TradingDay)                      \
    F(TThostFtdcSettlementIDType, SettlementID)            \
    F(TThostFtdcOrderSysIDType, OrderSysID)                \
    F(TThostFtdcOrderSourceType, OrderSource)              \
    F(TThostFtdcOrderStatusType, OrderStatus)              \
    F(TThostFtdcOrderTypeType, OrderType)                  \
    F(TThostFtdcVolumeType, VolumeTraded)                  \
    F(TThostFtdcVolumeType, VolumeTotal)                   \
    F(TThostFtdcDateType, InsertDate)                      \
    F(TThostFtdcTimeType, InsertTime)                      \
    F(TThostFtdcTimeType, ActiveTime)                      \
    F(TThostFtdcTimeType, SuspendTime)                     \
    F(TThostFtdcTimeType, UpdateTime)                      \
    F(TThostFtdcTimeType, CancelTime)                      \
    F(TThostFtdcTraderIDType, ActiveTraderID)              \
    F(TThostFtdcParticipantIDType, ClearingPartID)         \
    F(TThostFtdcSequenceNoType, SequenceNo)                \
    F(TThostFtdcFrontIDType, FrontID)                      \
    F(TThostFtdcSessionIDType, SessionID)                  \
    F(TThostFtdcProductInfoType, UserProductInfo)          \
    F(TThostFtdcErrorMsgType, StatusMsg)                   \
    F(TThostFtdcBoolType, UserForceClose)                  \
    F(TThostFtdcUserIDType, ActiveUserID)                  \
    F(TThostFtdcSequenceNoType, BrokerOrderSeq)            \
    F(TThostFtdcOrderSysIDType, RelativeOrderSysID)        \
    F(TThostFtdcVolumeType, ZCETotalTradedVolume)          \
    F(TThostFtdcErrorIDType, ErrorID)                      \
    F(TThostFtdcErrorMsgType, ErrorMsg)                    \
    F(TThostFtdcBoolType, IsSwapOrder)                     \
    F(TThostFtdcBranchIDType, BranchID)                    \
    F(TThostFtdcInvestUnitIDType, InvestUnitID)            \
    F(TThostFtdcAccountIDType, AccountID)                  \
    F(TThostFtdcCurrencyIDType, CurrencyID)                \
    N(TThostFtdcOldIPAddressType, IPAddress, reserve3)     \
    F(TThostFtdcMacAddressType, MacAddress)                \
    W(TThostFtdcInstrumentIDType, InstrumentID)            \
    W(TThostFtdcExchangeInstIDType, ExchangeInstID)        \
    W(TThostFtdcIPAddressType, IPAddress)

// ExchangeID precedes the instrument, in contrast to QryCombInstrumentGuard, where it follows.
// Both queries have the same three members, but not at the same offsets.
#define CTP_FIELDS_QryBrokerTradingAlgos(F, N, W)          \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// The three algorithm identifiers have three different types, so mixing them up is not hidden
// behind one common typedef. They are old fields and stay between the narrow InstrumentID and its
// successor; the key part before them matches the query.
#define CTP_FIELDS_BrokerTradingAlgos(F, N, W)             \
    F(TThostFtdcBrokerIDType, BrokerID)                    \
    F(TThostFtdcExchangeIDType, ExchangeID)                \
    N(TThostFtdcOldInstrumentIDType, InstrumentID, reserve1) \
    F(TThostFtdcHandlePositionAlgoIDType, HandlePositionAlgoID) \
    F(TThostFtdcFindMarginRateAlgoIDType, FindMarginRateAlgoID) \
    F(TThostFtdcHandleTradingAccountAlgoIDType, HandleTradingAccountAlgoID) \
    W(TThostFtdcInstrumentIDType, InstrumentID)

// Expansion helpers for the lists above.
#define CTP_FIELD_DECL(type, name) type name;
// Variadic because it has to swallow entries of different arity: F and W pass two arguments, N
// passes three. Passed as W it removes the v6.7.7 additions. It can also be passed for F to visit
// only the remaining kinds of entry.
#define CTP_FIELD_NONE(...)
// Declares the narrow slot of the v6.7.7 struct under its reserve name and ignores the original
// name, which must stay free for the wide member declared later by the W entry. Example:
// N(TThostFtdcOldProductIDType, ProductID, reserve1) becomes TThostFtdcOldProductIDType reserve1.
// Keeping the old type keeps the space the field had, so the members after it do not move.
#define CTP_FIELD_RESERVED(type, name, reserve) type reserve;
// Declares the same slot for v6.3.15 under its real name and drops the reserve name. It must be
// combined with CTP_FIELD_NONE for W: together with CTP_FIELD_DECL, a record such as QryProduct
// would declare ProductID twice, once narrow and once wide. The semicolon is part of the macro
// because the lists put no separator between entries.
#define CTP_FIELD_NARROW(type, name, reserve) type name;
