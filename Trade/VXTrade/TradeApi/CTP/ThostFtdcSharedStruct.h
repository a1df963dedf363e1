/*
 * Defines the plain data records that pass by pointer between the account layer and the trader
 * library. They fall mainly into queries, which carry filter keys, and answers, which carry the
 * found row, followed by the bank transfer family, whose common members come from macros that
 * expand in place. Member order and types are the binary layout, so inserting, removing or
 * reordering a member breaks the exchange with the library even though everything still compiles.
 * No record has a constructor or default values, so a local one must be zeroed or filled before it
 * is handed over.
 */
#pragma once
// Records whose layout is the same in the v6.3.15 and v6.7.7 trader libraries.
// Both layout namespaces (CTP_Sim, CTP_677) see them through a using-directive, so
// a record of this file is one type whatever the library version.

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiDataType.h"

namespace CTP_Shared {

// Accompanies the data record in answer and error callbacks and tells whether the request itself
// succeeded. By the library's convention an ErrorID of zero means success.
struct CThostFtdcRspInfoField {
    TThostFtdcErrorIDType ErrorID;
    TThostFtdcErrorMsgType ErrorMsg;
};

// The adapter passes this to RegisterFensUserInfo unconverted for each library variant, which
// works only because the type is shared.
struct CThostFtdcFensUserInfoField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcUserIDType UserID;
    // Declared as a bare char rather than through a library typedef, unlike its neighbours.
    char LoginMode;
};

// ReqAuthenticate forwards this pointer as it stands, even in variant 1, where other requests need
// a conversion. A change here therefore reaches each library version directly.
struct CThostFtdcReqAuthenticateField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcUserIDType UserID;
    TThostFtdcProductInfoType UserProductInfo;
    TThostFtdcAuthCodeType AuthCode;
    TThostFtdcAppIDType AppID;
};

// Not the request with extras: AuthCode is gone, so AppID sits directly after UserProductInfo, and
// AppType is new. Copy by member name, not as a block.
struct CThostFtdcRspAuthenticateField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcUserIDType UserID;
    TThostFtdcProductInfoType UserProductInfo;
    TThostFtdcAppIDType AppID;
    TThostFtdcAppTypeType AppType;
};

// Serves the logout request and its answer alike, so both directions carry the same two keys.
struct CThostFtdcUserLogoutField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcUserIDType UserID;
};

// Changes the password of a user login. The trading account has its own password, changed with the
// next record.
struct CThostFtdcUserPasswordUpdateField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcUserIDType UserID;
    // Old and new share one type, so swapping them compiles without a warning.
    TThostFtdcPasswordType OldPassword;
    TThostFtdcPasswordType NewPassword;
};

// Keyed by account and currency instead of by user, since the password belongs to a money account.
struct CThostFtdcTradingAccountPasswordUpdateField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcPasswordType OldPassword;
    TThostFtdcPasswordType NewPassword;
    TThostFtdcCurrencyIDType CurrencyID;
};

// Has the same three members as the captcha and text requests below, but is a separate type, so
// the compiler keeps the three requests apart.
struct CThostFtdcReqUserAuthMethodField {
    TThostFtdcDateType TradingDay;
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcUserIDType UserID;
};

// Names no broker or user; the answer can be tied to its question only through the request id
// given to the callback.
struct CThostFtdcRspUserAuthMethodField {
    TThostFtdcCurrentAuthMethodType UsableAuthMethod;
};

// The TradingDay, BrokerID, UserID order is that of the authentication method request.
struct CThostFtdcReqGenUserCaptchaField {
    TThostFtdcDateType TradingDay;
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcUserIDType UserID;
};

// Unlike the authentication method and text answers, this one repeats the broker and user it was
// made for.
struct CThostFtdcRspGenUserCaptchaField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcUserIDType UserID;
    // Comes before the data it measures. Take the size from here rather than searching CaptchaInfo
    // for a terminator, as the data is not text.
    TThostFtdcCaptchaInfoLenType CaptchaInfoLen;
    TThostFtdcCaptchaInfoType CaptchaInfo;
};

// Asks for a text code to be sent to the user; the answer returns just its sequence number.
struct CThostFtdcReqGenUserTextField {
    TThostFtdcDateType TradingDay;
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcUserIDType UserID;
};

// With a single member and no user key, this too has to be matched by request id.
struct CThostFtdcRspGenUserTextField {
    TThostFtdcUserTextSeqType UserTextSeq;
};

// One type for three uses: the request to confirm a settlement, the answer to it, and the row
// returned when confirmations are queried.
struct CThostFtdcSettlementInfoConfirmField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcDateType ConfirmDate;
    TThostFtdcTimeType ConfirmTime;
    TThostFtdcSettlementIDType SettlementID;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcCurrencyIDType CurrencyID;
};

// Names the parked order by its own id, which differs from the id of an order already sent to an
// exchange.
struct CThostFtdcRemoveParkedOrderField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcParkedOrderIDType ParkedOrderID;
    TThostFtdcInvestUnitIDType InvestUnitID;
};

// Differs from the record above only in the third member: it removes a parked action, such as a
// waiting cancel, and not a parked order.
struct CThostFtdcRemoveParkedOrderActionField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcParkedOrderActionIDType ParkedOrderActionID;
    TThostFtdcInvestUnitIDType InvestUnitID;
};

// AccountID comes last here but second in the answer, so the two records share only their first
// member position.
struct CThostFtdcQryTradingAccountField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcBizTypeType BizType;
    TThostFtdcAccountIDType AccountID;
};

// The funds of one account in one currency, as named by CurrencyID; an account with several
// currencies needs one record for each. There is no InvestorID, although the query has one, so
// results are matched by broker and account.
struct CThostFtdcTradingAccountField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcAccountIDType AccountID;
    // The amounts share one type, so exchanging two of them compiles and shows up only as wrong
    // figures.
    TThostFtdcMoneyType PreMortgage;
    TThostFtdcMoneyType PreCredit;
    TThostFtdcMoneyType PreDeposit;
    TThostFtdcMoneyType PreBalance;
    TThostFtdcMoneyType PreMargin;
    TThostFtdcMoneyType InterestBase;
    TThostFtdcMoneyType Interest;
    TThostFtdcMoneyType Deposit;
    TThostFtdcMoneyType Withdraw;
    TThostFtdcMoneyType FrozenMargin;
    TThostFtdcMoneyType FrozenCash;
    TThostFtdcMoneyType FrozenCommission;
    TThostFtdcMoneyType CurrMargin;
    TThostFtdcMoneyType CashIn;
    TThostFtdcMoneyType Commission;
    TThostFtdcMoneyType CloseProfit;
    TThostFtdcMoneyType PositionProfit;
    TThostFtdcMoneyType Balance;
    TThostFtdcMoneyType Available;
    TThostFtdcMoneyType WithdrawQuota;
    TThostFtdcMoneyType Reserve;
    // The day and the settlement number interrupt the amounts, which is why the record cannot be
    // walked as one array of money values.
    TThostFtdcDateType TradingDay;
    TThostFtdcSettlementIDType SettlementID;
    TThostFtdcMoneyType Credit;
    TThostFtdcMoneyType Mortgage;
    TThostFtdcMoneyType ExchangeMargin;
    TThostFtdcMoneyType DeliveryMargin;
    TThostFtdcMoneyType ExchangeDeliveryMargin;
    TThostFtdcMoneyType ReserveBalance;
    // Tells which currency the amounts before and after it are in.
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcMoneyType PreFundMortgageIn;
    TThostFtdcMoneyType PreFundMortgageOut;
    TThostFtdcMoneyType FundMortgageIn;
    TThostFtdcMoneyType FundMortgageOut;
    TThostFtdcMoneyType FundMortgageAvailable;
    TThostFtdcMoneyType MortgageableFund;
    // From here to SpecProductExchangeMargin come separate figures for special products, parallel
    // to the general margin, commission and profit members above.
    TThostFtdcMoneyType SpecProductMargin;
    TThostFtdcMoneyType SpecProductFrozenMargin;
    TThostFtdcMoneyType SpecProductCommission;
    TThostFtdcMoneyType SpecProductFrozenCommission;
    TThostFtdcMoneyType SpecProductPositionProfit;
    TThostFtdcMoneyType SpecProductCloseProfit;
    TThostFtdcMoneyType SpecProductPositionProfitByAlg;
    TThostFtdcMoneyType SpecProductExchangeMargin;
    // Splits the amounts once more; the two swap amounts follow it.
    TThostFtdcBizTypeType BizType;
    TThostFtdcMoneyType FrozenSwap;
    TThostFtdcMoneyType RemainSwap;
};

// The broker key goes first here, whereas the answer starts with InvestorID.
struct CThostFtdcQryInvestorField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
};

// InvestorID precedes BrokerID, the reverse of the query. An initialiser list copied from the
// query would put each id in the other's place. The record also holds personal data: name,
// document number, telephone numbers and address.
struct CThostFtdcInvestorField {
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcBrokerIDType BrokerID;
    // Uses the InvestorID type although it names a group, so the compiler cannot tell the two
    // apart.
    TThostFtdcInvestorIDType InvestorGroupID;
    TThostFtdcPartyNameType InvestorName;
    TThostFtdcIdCardTypeType IdentifiedCardType;
    TThostFtdcIdentifiedCardNoType IdentifiedCardNo;
    TThostFtdcBoolType IsActive;
    TThostFtdcTelephoneType Telephone;
    TThostFtdcAddressType Address;
    TThostFtdcDateType OpenDate;
    TThostFtdcMobileType Mobile;
    TThostFtdcCommModelIDType CommModelID;
    TThostFtdcMarginModelIDType MarginModelID;
};

// The first five members narrow the search to an exchange and client code; InvestUnitID narrows it
// to one unit of the investor.
struct CThostFtdcQryTradingCodeField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcClientIDType ClientID;
    // Beware of the similar typedefs: TThostFtdcClientIDType is the code's type, while
    // TThostFtdcClientIDTypeType is the type of this classification.
    TThostFtdcClientIDTypeType ClientIDType;
    TThostFtdcInvestUnitIDType InvestUnitID;
};

// Starts with InvestorID like the investor record, and puts IsActive between ClientID and
// ClientIDType, so it does not line up with its query.
struct CThostFtdcTradingCodeField {
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcClientIDType ClientID;
    TThostFtdcBoolType IsActive;
    TThostFtdcClientIDTypeType ClientIDType;
    TThostFtdcBranchIDType BranchID;
    TThostFtdcBizTypeType BizType;
    TThostFtdcInvestUnitIDType InvestUnitID;
};

// One key only, which is also the first member of the answer.
struct CThostFtdcQryExchangeField {
    TThostFtdcExchangeIDType ExchangeID;
};

struct CThostFtdcExchangeField {
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcExchangeNameType ExchangeName;
    TThostFtdcExchangePropertyType ExchangeProperty;
};

// Selects the statement of one day for one account and currency.
struct CThostFtdcQrySettlementInfoField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcDateType TradingDay;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcCurrencyIDType CurrencyID;
};

// A long statement arrives as several of these records. Append the Content pieces in SequenceNo
// order and treat the text as complete only when the callback's last flag is set.
struct CThostFtdcSettlementInfoField {
    TThostFtdcDateType TradingDay;
    TThostFtdcSettlementIDType SettlementID;
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    // Numbers the pieces within one statement, while SettlementID identifies the settlement
    // itself.
    TThostFtdcSequenceNoType SequenceNo;
    TThostFtdcContentType Content;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcCurrencyIDType CurrencyID;
};

// The branch member is spelled BankBrchID here but BankBranchID in the transfer records; both have
// the same type.
struct CThostFtdcQryTransferBankField {
    TThostFtdcBankIDType BankID;
    TThostFtdcBankBrchIDType BankBrchID;
};

// Opens with the two keys of the query in the same order, then adds the name and whether the bank
// is active.
struct CThostFtdcTransferBankField {
    TThostFtdcBankIDType BankID;
    TThostFtdcBankBrchIDType BankBrchID;
    TThostFtdcBankNameType BankName;
    TThostFtdcBoolType IsActive;
};

// Selects by broker alone, so no investor key can be given.
struct CThostFtdcQryNoticeField {
    TThostFtdcBrokerIDType BrokerID;
};

// The notice belongs to the broker as a whole; notices for single investors use
// CThostFtdcTradingNoticeField.
struct CThostFtdcNoticeField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcContentType Content;
    TThostFtdcSequenceLabelType SequenceLabel;
};

// Has no answer type of its own: the rows come back as CThostFtdcSettlementInfoConfirmField.
struct CThostFtdcQrySettlementInfoConfirmField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcCurrencyIDType CurrencyID;
};

// Asks by investor, while the answer is keyed by participant and account.
struct CThostFtdcQryCFMMCTradingAccountKeyField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
};

// Matches the token record further down in its first four members; only the last one differs.
struct CThostFtdcCFMMCTradingAccountKeyField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcParticipantIDType ParticipantID;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcSequenceNoType KeyID;
    // A credential, so copies of this record in logs or dumps would expose it.
    TThostFtdcCFMMCKeyType CurrentKey;
};

// The direction matters: From and To have the same type, and exchanging them asks for the opposite
// rate.
struct CThostFtdcQryExchangeRateField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcCurrencyIDType FromCurrencyID;
    TThostFtdcCurrencyIDType ToCurrencyID;
};

// FromCurrencyUnit stands between the two currency ids, so the query's three members do not form a
// prefix of this record.
struct CThostFtdcExchangeRateField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcCurrencyIDType FromCurrencyID;
    TThostFtdcMoneyType FromCurrencyUnit;
    TThostFtdcCurrencyIDType ToCurrencyID;
    TThostFtdcExchangeRateType ExchangeRate;
};

// Looks up by user as well as by account and currency.
struct CThostFtdcQrySecAgentACIDMapField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcUserIDType UserID;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcCurrencyIDType CurrencyID;
};

// Repeats the four query keys in the same order and adds the mapped account at the end.
struct CThostFtdcSecAgentACIDMapField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcUserIDType UserID;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcCurrencyIDType CurrencyID;
    // Typed as an AccountID like the member above, so the compiler does not notice when the two
    // are mixed up.
    TThostFtdcAccountIDType BrokerSecAgentID;
};

// Broker first, investor second; the answer turns this order round.
struct CThostFtdcQrySecAgentCheckModeField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
};

// The third answer here that leads with InvestorID, after the investor and trading code records.
// Fill and read it by member name.
struct CThostFtdcSecAgentCheckModeField {
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcAccountIDType BrokerSecAgentID;
    TThostFtdcBoolType CheckSelfAccount;
};

// Searches from the agent's side: the key is the agent account and not an investor.
struct CThostFtdcQrySecAgentTradeInfoField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcAccountIDType BrokerSecAgentID;
};

// The query's two keys come first, followed by the investor found under that agent.
struct CThostFtdcSecAgentTradeInfoField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcAccountIDType BrokerSecAgentID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcLongIndividualNameType LongCustomerName;
};

// InvestUnitID picks one unit; the broker and investor name its owner.
struct CThostFtdcQryInvestUnitField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcInvestUnitIDType InvestUnitID;
};

// Repeats the three query keys, then gives the unit its own commission and margin models and its
// own account, which may therefore be compared with those in the investor record.
struct CThostFtdcInvestUnitField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcInvestUnitIDType InvestUnitID;
    TThostFtdcPartyNameType InvestorUnitName;
    TThostFtdcInvestorIDType InvestorGroupID;
    TThostFtdcCommModelIDType CommModelID;
    TThostFtdcMarginModelIDType MarginModelID;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcCurrencyIDType CurrencyID;
};

// Limits the list to one account, bank and currency; no date can be given.
struct CThostFtdcQryTransferSerialField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcBankIDType BankID;
    TThostFtdcCurrencyIDType CurrencyID;
};

// One row of the transfer history. It has members similar to the live transfer records but in
// another order and partly under other types, so neither can stand in for the other.
struct CThostFtdcTransferSerialField {
    // Declared as TThostFtdcPlateSerialType here, but as TThostFtdcSerialType in the shared
    // transfer head.
    TThostFtdcPlateSerialType PlateSerial;
    // The date of the transfer itself; the trading day it counts towards is the separate member
    // below.
    TThostFtdcTradeDateType TradeDate;
    TThostFtdcDateType TradingDay;
    TThostFtdcTradeTimeType TradeTime;
    TThostFtdcTradeCodeType TradeCode;
    TThostFtdcSessionIDType SessionID;
    TThostFtdcBankIDType BankID;
    TThostFtdcBankBrchIDType BankBranchID;
    TThostFtdcBankAccTypeType BankAccType;
    TThostFtdcBankAccountType BankAccount;
    // The bank's number for the transfer. PlateSerial and FutureSerial number the same transfer in
    // other systems, so compare like with like.
    TThostFtdcBankSerialType BankSerial;
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcFutureBranchIDType BrokerBranchID;
    TThostFtdcBankAccTypeType FutureAccType;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcFutureSerialType FutureSerial;
    TThostFtdcIdCardTypeType IdCardType;
    TThostFtdcIdentifiedCardNoType IdentifiedCardNo;
    TThostFtdcCurrencyIDType CurrencyID;
    // The amount moved, with the two fees kept apart from it below.
    TThostFtdcMoneyType TradeAmount;
    TThostFtdcMoneyType CustFee;
    TThostFtdcMoneyType BrokerFee;
    TThostFtdcAvailabilityFlagType AvailabilityFlag;
    TThostFtdcOperNoType OperatorCode;
    TThostFtdcBankAccountType BankNewAccount;
    // The outcome of this one transfer. The query can succeed and still list a transfer that
    // failed, so this is not the same as the CThostFtdcRspInfoField beside it.
    TThostFtdcErrorIDType ErrorID;
    TThostFtdcErrorMsgType ErrorMsg;
};

// Account before bank here; in the answer the bank members come first.
struct CThostFtdcQryAccountregisterField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcBankIDType BankID;
    TThostFtdcBankBrchIDType BankBranchID;
    TThostFtdcCurrencyIDType CurrencyID;
};

// Ties a bank account to a futures account. OpenOrDestroy tells whether the row records a
// registration or its removal, so the presence of a row alone does not prove a current link.
struct CThostFtdcAccountregisterField {
    TThostFtdcTradeDateType TradeDay;
    TThostFtdcBankIDType BankID;
    TThostFtdcBankBrchIDType BankBranchID;
    TThostFtdcBankAccountType BankAccount;
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcFutureBranchIDType BrokerBranchID;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcIdCardTypeType IdCardType;
    TThostFtdcIdentifiedCardNoType IdentifiedCardNo;
    // The short name; LongCustomerName at the end has a type of its own for longer names.
    TThostFtdcIndividualNameType CustomerName;
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcOpenOrDestroyType OpenOrDestroy;
    TThostFtdcTradeDateType RegDate;
    TThostFtdcTradeDateType OutDate;
    TThostFtdcTIDType TID;
    TThostFtdcCustTypeType CustType;
    TThostFtdcBankAccTypeType BankAccType;
    TThostFtdcLongIndividualNameType LongCustomerName;
};

// Restricts the banks to those the broker has contracts with, unlike the transfer bank query,
// which has no broker key.
struct CThostFtdcQryContractBankField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcBankIDType BankID;
    TThostFtdcBankBrchIDType BankBrchID;
};

// The three query keys in the same order, plus the bank's name.
struct CThostFtdcContractBankField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcBankIDType BankID;
    TThostFtdcBankBrchIDType BankBrchID;
    TThostFtdcBankNameType BankName;
};

// Its rows come back as CThostFtdcTradingNoticeField, not as the pushed notice record after it.
struct CThostFtdcQryTradingNoticeField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcInvestUnitIDType InvestUnitID;
};

// A stored notice returned by a query. InvestorRange says how widely it applies, so InvestorID
// alone does not decide whom it concerns.
struct CThostFtdcTradingNoticeField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorRangeType InvestorRange;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcSequenceSeriesType SequenceSeries;
    TThostFtdcUserIDType UserID;
    TThostFtdcTimeType SendTime;
    TThostFtdcSequenceNoType SequenceNo;
    // The text is called FieldContent in both notice records, but Content in the broker notice and
    // the bulletin.
    TThostFtdcContentType FieldContent;
    TThostFtdcInvestUnitIDType InvestUnitID;
};

// The pushed form of a notice. It lacks InvestorRange and UserID and puts the time and text before
// the sequence members, so converting between the two forms must go member by member.
struct CThostFtdcTradingNoticeInfoField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcTimeType SendTime;
    TThostFtdcContentType FieldContent;
    TThostFtdcSequenceSeriesType SequenceSeries;
    TThostFtdcSequenceNoType SequenceNo;
    TThostFtdcInvestUnitIDType InvestUnitID;
};

// AccountID is last here and in the answer, though most other members lie between in the latter.
struct CThostFtdcQryBrokerTradingParamsField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcAccountIDType AccountID;
};

// Settings that decide how the broker computes an account: which price margin uses, and how profit
// enters the available funds. Figures computed locally agree with the broker's only under the same
// settings.
struct CThostFtdcBrokerTradingParamsField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcMarginPriceTypeType MarginPriceType;
    TThostFtdcAlgorithmType Algorithm;
    TThostFtdcIncludeCloseProfitType AvailIncludeCloseProfit;
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcOptionRoyaltyPriceTypeType OptionRoyaltyPriceType;
    TThostFtdcAccountIDType AccountID;
};

// Spelled Query where most requests say Qry; the name has to stay as the library has it.
struct CThostFtdcQueryCFMMCTradingAccountTokenField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcInvestorIDType InvestorID;
    TThostFtdcInvestUnitIDType InvestUnitID;
};

// Broker, participant, account and KeyID are laid out as in the key record; Token replaces
// CurrentKey.
struct CThostFtdcCFMMCTradingAccountTokenField {
    TThostFtdcBrokerIDType BrokerID;
    TThostFtdcParticipantIDType ParticipantID;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcSequenceNoType KeyID;
    // A credential like CurrentKey, with the same need to stay out of logs.
    TThostFtdcCFMMCTokenType Token;
};

// Comes from an exchange and therefore has no broker or investor key.
struct CThostFtdcBulletinField {
    TThostFtdcExchangeIDType ExchangeID;
    TThostFtdcDateType TradingDay;
    TThostFtdcBulletinIDType BulletinID;
    TThostFtdcSequenceNoType SequenceNo;
    TThostFtdcNewsTypeType NewsType;
    TThostFtdcNewsUrgencyType NewsUrgency;
    TThostFtdcTimeType SendTime;
    TThostFtdcAbstractType Abstract;
    TThostFtdcComeFromType ComeFrom;
    // Uses the long content type, unlike the notices, so a buffer sized for a notice text may not
    // hold it.
    TThostFtdcContentLongType Content;
    TThostFtdcURLLinkType URLLink;
    TThostFtdcMarketIDType MarketID;
};

// Head shared by the bank-futures transfer records.
#define VX_CTP_TRANSFER_HEAD                                \
    TThostFtdcTradeCodeType TradeCode;                      \
    TThostFtdcBankIDType BankID;                            \
    TThostFtdcBankBrchIDType BankBranchID;                  \
    TThostFtdcBrokerIDType BrokerID;                        \
    TThostFtdcFutureBranchIDType BrokerBranchID;            \
    TThostFtdcTradeDateType TradeDate;                      \
    TThostFtdcTradeTimeType TradeTime;                      \
    TThostFtdcBankSerialType BankSerial;                    \
    TThostFtdcDateType TradingDay;                          \
    TThostFtdcSerialType PlateSerial;                       \
    TThostFtdcLastFragmentType LastFragment;                \
    TThostFtdcSessionIDType SessionID;

// A request to move money between a bank and a futures account. It carries both passwords, so it
// should not outlive the call longer than needed.
struct CThostFtdcReqTransferField {
    // Expands to twelve members, from TradeCode to SessionID, which puts TradeCode at the very
    // start of the record.
    VX_CTP_TRANSFER_HEAD
    TThostFtdcIndividualNameType CustomerName;
    TThostFtdcIdCardTypeType IdCardType;
    TThostFtdcIdentifiedCardNoType IdentifiedCardNo;
    TThostFtdcCustTypeType CustType;
    TThostFtdcBankAccountType BankAccount;
    // The bank's password; the plain Password below is the one for the futures account. They share
    // a type and are easily exchanged.
    TThostFtdcPasswordType BankPassWord;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcPasswordType Password;
    TThostFtdcInstallIDType InstallID;
    // The futures side's serial number; the bank's and the platform's are in the head.
    TThostFtdcFutureSerialType FutureSerial;
    TThostFtdcUserIDType UserID;
    TThostFtdcYesNoIndicatorType VerifyCertNoFlag;
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcMoneyType TradeAmount;
    TThostFtdcMoneyType FutureFetchAmount;
    TThostFtdcFeePayFlagType FeePayFlag;
    TThostFtdcMoneyType CustFee;
    TThostFtdcMoneyType BrokerFee;
    TThostFtdcAddInfoType Message;
    TThostFtdcDigestType Digest;
    TThostFtdcBankAccTypeType BankAccType;
    TThostFtdcDeviceIDType DeviceID;
    // Describes BankSecuAcc, while BankAccType two lines up describes BankAccount.
    TThostFtdcBankAccTypeType BankSecuAccType;
    TThostFtdcBankCodingForFutureType BrokerIDByBank;
    TThostFtdcBankAccountType BankSecuAcc;
    TThostFtdcPwdFlagType BankPwdFlag;
    TThostFtdcPwdFlagType SecuPwdFlag;
    TThostFtdcOperNoType OperNo;
    TThostFtdcRequestIDType RequestID;
    TThostFtdcTIDType TID;
    TThostFtdcTransferStatusType TransferStatus;
    TThostFtdcLongIndividualNameType LongCustomerName;
};

// Same as the request down to TransferStatus. The error pair is then inserted, so only
// LongCustomerName lies at another place.
struct CThostFtdcRspTransferField {
    VX_CTP_TRANSFER_HEAD
    TThostFtdcIndividualNameType CustomerName;
    TThostFtdcIdCardTypeType IdCardType;
    TThostFtdcIdentifiedCardNoType IdentifiedCardNo;
    TThostFtdcCustTypeType CustType;
    TThostFtdcBankAccountType BankAccount;
    TThostFtdcPasswordType BankPassWord;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcPasswordType Password;
    TThostFtdcInstallIDType InstallID;
    TThostFtdcFutureSerialType FutureSerial;
    TThostFtdcUserIDType UserID;
    TThostFtdcYesNoIndicatorType VerifyCertNoFlag;
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcMoneyType TradeAmount;
    TThostFtdcMoneyType FutureFetchAmount;
    TThostFtdcFeePayFlagType FeePayFlag;
    TThostFtdcMoneyType CustFee;
    TThostFtdcMoneyType BrokerFee;
    TThostFtdcAddInfoType Message;
    TThostFtdcDigestType Digest;
    TThostFtdcBankAccTypeType BankAccType;
    TThostFtdcDeviceIDType DeviceID;
    TThostFtdcBankAccTypeType BankSecuAccType;
    TThostFtdcBankCodingForFutureType BrokerIDByBank;
    TThostFtdcBankAccountType BankSecuAcc;
    TThostFtdcPwdFlagType BankPwdFlag;
    TThostFtdcPwdFlagType SecuPwdFlag;
    TThostFtdcOperNoType OperNo;
    TThostFtdcRequestIDType RequestID;
    TThostFtdcTIDType TID;
    TThostFtdcTransferStatusType TransferStatus;
    // The result travels inside the record because it can also arrive as a notification, where no
    // CThostFtdcRspInfoField comes with it.
    TThostFtdcErrorIDType ErrorID;
    TThostFtdcErrorMsgType ErrorMsg;
    TThostFtdcLongIndividualNameType LongCustomerName;
};

// Head of the repeal (reversal) records.
#define VX_CTP_REPEAL_HEAD                                  \
    TThostFtdcRepealTimeIntervalType RepealTimeInterval;    \
    TThostFtdcRepealedTimesType RepealedTimes;              \
    TThostFtdcBankRepealFlagType BankRepealFlag;            \
    TThostFtdcBrokerRepealFlagType BrokerRepealFlag;        \
    TThostFtdcPlateSerialType PlateRepealSerial;            \
    TThostFtdcBankSerialType BankRepealSerial;              \
    TThostFtdcFutureSerialType FutureRepealSerial;

// Equals the repeal head followed by all members of CThostFtdcReqTransferField. The extra head
// goes first, so a pointer to this record must not be read as a transfer request.
struct CThostFtdcReqRepealField {
    // Seven members. Their serial numbers point at the transfer to be reversed, while those in the
    // transfer head belong to the reversal itself.
    VX_CTP_REPEAL_HEAD
    VX_CTP_TRANSFER_HEAD
    TThostFtdcIndividualNameType CustomerName;
    TThostFtdcIdCardTypeType IdCardType;
    TThostFtdcIdentifiedCardNoType IdentifiedCardNo;
    TThostFtdcCustTypeType CustType;
    TThostFtdcBankAccountType BankAccount;
    TThostFtdcPasswordType BankPassWord;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcPasswordType Password;
    TThostFtdcInstallIDType InstallID;
    TThostFtdcFutureSerialType FutureSerial;
    TThostFtdcUserIDType UserID;
    TThostFtdcYesNoIndicatorType VerifyCertNoFlag;
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcMoneyType TradeAmount;
    TThostFtdcMoneyType FutureFetchAmount;
    TThostFtdcFeePayFlagType FeePayFlag;
    TThostFtdcMoneyType CustFee;
    TThostFtdcMoneyType BrokerFee;
    TThostFtdcAddInfoType Message;
    TThostFtdcDigestType Digest;
    TThostFtdcBankAccTypeType BankAccType;
    TThostFtdcDeviceIDType DeviceID;
    TThostFtdcBankAccTypeType BankSecuAccType;
    TThostFtdcBankCodingForFutureType BrokerIDByBank;
    TThostFtdcBankAccountType BankSecuAcc;
    TThostFtdcPwdFlagType BankPwdFlag;
    TThostFtdcPwdFlagType SecuPwdFlag;
    TThostFtdcOperNoType OperNo;
    TThostFtdcRequestIDType RequestID;
    TThostFtdcTIDType TID;
    TThostFtdcTransferStatusType TransferStatus;
    TThostFtdcLongIndividualNameType LongCustomerName;
};

// The repeal head plus the members of CThostFtdcRspTransferField, with the error pair in the same
// place before LongCustomerName.
struct CThostFtdcRspRepealField {
    VX_CTP_REPEAL_HEAD
    VX_CTP_TRANSFER_HEAD
    TThostFtdcIndividualNameType CustomerName;
    TThostFtdcIdCardTypeType IdCardType;
    TThostFtdcIdentifiedCardNoType IdentifiedCardNo;
    TThostFtdcCustTypeType CustType;
    TThostFtdcBankAccountType BankAccount;
    TThostFtdcPasswordType BankPassWord;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcPasswordType Password;
    TThostFtdcInstallIDType InstallID;
    TThostFtdcFutureSerialType FutureSerial;
    TThostFtdcUserIDType UserID;
    TThostFtdcYesNoIndicatorType VerifyCertNoFlag;
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcMoneyType TradeAmount;
    TThostFtdcMoneyType FutureFetchAmount;
    TThostFtdcFeePayFlagType FeePayFlag;
    TThostFtdcMoneyType CustFee;
    TThostFtdcMoneyType BrokerFee;
    TThostFtdcAddInfoType Message;
    TThostFtdcDigestType Digest;
    TThostFtdcBankAccTypeType BankAccType;
    TThostFtdcDeviceIDType DeviceID;
    TThostFtdcBankAccTypeType BankSecuAccType;
    TThostFtdcBankCodingForFutureType BrokerIDByBank;
    TThostFtdcBankAccountType BankSecuAcc;
    TThostFtdcPwdFlagType BankPwdFlag;
    TThostFtdcPwdFlagType SecuPwdFlag;
    TThostFtdcOperNoType OperNo;
    TThostFtdcRequestIDType RequestID;
    TThostFtdcTIDType TID;
    TThostFtdcTransferStatusType TransferStatus;
    // Says whether the reversal worked, not whether the original transfer did.
    TThostFtdcErrorIDType ErrorID;
    TThostFtdcErrorMsgType ErrorMsg;
    TThostFtdcLongIndividualNameType LongCustomerName;
};

// Asks the bank for a balance, so it has the identity and password members of a transfer but no
// amounts, fees, Message or TransferStatus.
struct CThostFtdcReqQueryAccountField {
    VX_CTP_TRANSFER_HEAD
    TThostFtdcIndividualNameType CustomerName;
    TThostFtdcIdCardTypeType IdCardType;
    TThostFtdcIdentifiedCardNoType IdentifiedCardNo;
    TThostFtdcCustTypeType CustType;
    TThostFtdcBankAccountType BankAccount;
    TThostFtdcPasswordType BankPassWord;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcPasswordType Password;
    // FutureSerial precedes InstallID here and in the notification below; the transfer and repeal
    // records have them the other way round.
    TThostFtdcFutureSerialType FutureSerial;
    TThostFtdcInstallIDType InstallID;
    TThostFtdcUserIDType UserID;
    TThostFtdcYesNoIndicatorType VerifyCertNoFlag;
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcDigestType Digest;
    TThostFtdcBankAccTypeType BankAccType;
    TThostFtdcDeviceIDType DeviceID;
    TThostFtdcBankAccTypeType BankSecuAccType;
    TThostFtdcBankCodingForFutureType BrokerIDByBank;
    TThostFtdcBankAccountType BankSecuAcc;
    TThostFtdcPwdFlagType BankPwdFlag;
    TThostFtdcPwdFlagType SecuPwdFlag;
    TThostFtdcOperNoType OperNo;
    TThostFtdcRequestIDType RequestID;
    TThostFtdcTIDType TID;
    TThostFtdcLongIndividualNameType LongCustomerName;
};

// Brings the balance. It follows the request member for member down to TID, then adds the two
// amounts and the error pair before the long name.
struct CThostFtdcNotifyQueryAccountField {
    VX_CTP_TRANSFER_HEAD
    TThostFtdcIndividualNameType CustomerName;
    TThostFtdcIdCardTypeType IdCardType;
    TThostFtdcIdentifiedCardNoType IdentifiedCardNo;
    TThostFtdcCustTypeType CustType;
    TThostFtdcBankAccountType BankAccount;
    TThostFtdcPasswordType BankPassWord;
    TThostFtdcAccountIDType AccountID;
    TThostFtdcPasswordType Password;
    TThostFtdcFutureSerialType FutureSerial;
    TThostFtdcInstallIDType InstallID;
    TThostFtdcUserIDType UserID;
    TThostFtdcYesNoIndicatorType VerifyCertNoFlag;
    TThostFtdcCurrencyIDType CurrencyID;
    TThostFtdcDigestType Digest;
    TThostFtdcBankAccTypeType BankAccType;
    TThostFtdcDeviceIDType DeviceID;
    TThostFtdcBankAccTypeType BankSecuAccType;
    TThostFtdcBankCodingForFutureType BrokerIDByBank;
    TThostFtdcBankAccountType BankSecuAcc;
    TThostFtdcPwdFlagType BankPwdFlag;
    TThostFtdcPwdFlagType SecuPwdFlag;
    TThostFtdcOperNoType OperNo;
    TThostFtdcRequestIDType RequestID;
    TThostFtdcTIDType TID;
    // The two bank amounts mean something only if the ErrorID below reports success.
    TThostFtdcMoneyType BankUseAmount;
    TThostFtdcMoneyType BankFetchAmount;
    TThostFtdcErrorIDType ErrorID;
    TThostFtdcErrorMsgType ErrorMsg;
    TThostFtdcLongIndividualNameType LongCustomerName;
};

// Bank-initiated account notices (open, cancel, change).
#define VX_CTP_BANK_ACCOUNT_FIELDS                          \
    VX_CTP_TRANSFER_HEAD                                    \
    TThostFtdcIndividualNameType CustomerName;              \
    TThostFtdcIdCardTypeType IdCardType;                    \
    TThostFtdcIdentifiedCardNoType IdentifiedCardNo;        \
    TThostFtdcGenderType Gender;                            \
    TThostFtdcCountryCodeType CountryCode;                  \
    TThostFtdcCustTypeType CustType;                        \
    TThostFtdcAddressType Address;                          \
    TThostFtdcZipCodeType ZipCode;                          \
    TThostFtdcTelephoneType Telephone;                      \
    TThostFtdcMobileType MobilePhone;                       \
    TThostFtdcFaxType Fax;                                  \
    TThostFtdcEMailType EMail;                              \
    TThostFtdcMoneyAccountStatusType MoneyAccountStatus;    \
    TThostFtdcBankAccountType BankAccount;                  \
    TThostFtdcPasswordType BankPassWord;                    \
    TThostFtdcAccountIDType AccountID;                      \
    TThostFtdcPasswordType Password;                        \
    TThostFtdcInstallIDType InstallID;                      \
    TThostFtdcYesNoIndicatorType VerifyCertNoFlag;          \
    TThostFtdcCurrencyIDType CurrencyID;                    \
    TThostFtdcDigestType Digest;                            \
    TThostFtdcBankAccTypeType BankAccType;                  \
    TThostFtdcDeviceIDType DeviceID;                        \
    TThostFtdcBankCodingForFutureType BrokerIDByBank;       \
    TThostFtdcPwdFlagType BankPwdFlag;                      \
    TThostFtdcPwdFlagType SecuPwdFlag;                      \
    TThostFtdcOperNoType OperNo;                            \
    TThostFtdcTIDType TID;                                  \
    TThostFtdcUserIDType UserID;

// Tells that an account link was opened from the bank's side. There is no RequestID, so it cannot
// be matched to a request by number.
struct CThostFtdcOpenAccountField {
    // Expands the transfer head first and the account members after it, ending with TID and
    // UserID; UserID thus comes after TID, unlike in the transfer records.
    VX_CTP_BANK_ACCOUNT_FIELDS
    TThostFtdcCashExchangeCodeType CashExchangeCode;
    TThostFtdcErrorIDType ErrorID;
    TThostFtdcErrorMsgType ErrorMsg;
    TThostFtdcLongIndividualNameType LongCustomerName;
};

// Has exactly the members of the open notice. Only the type, and with it the callback, tells a
// cancellation from an opening.
struct CThostFtdcCancelAccountField {
    VX_CTP_BANK_ACCOUNT_FIELDS
    TThostFtdcCashExchangeCodeType CashExchangeCode;
    TThostFtdcErrorIDType ErrorID;
    TThostFtdcErrorMsgType ErrorMsg;
    TThostFtdcLongIndividualNameType LongCustomerName;
};

// Has no CashExchangeCode; the new account and its password take that place.
struct CThostFtdcChangeAccountField {
    VX_CTP_BANK_ACCOUNT_FIELDS
    TThostFtdcBankAccountType NewBankAccount;
    TThostFtdcPasswordType NewBankPassWord;
    TThostFtdcErrorIDType ErrorID;
    TThostFtdcErrorMsgType ErrorMsg;
    TThostFtdcLongIndividualNameType LongCustomerName;
};

#undef VX_CTP_BANK_ACCOUNT_FIELDS
#undef VX_CTP_REPEAL_HEAD
#undef VX_CTP_TRANSFER_HEAD

}  // namespace CTP_Shared
