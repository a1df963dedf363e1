#pragma once
// The binding of one trading account to one instance of the broker's CTP trader
// library: connect, authenticate and log in, reconnect, release; the account's
// request queue; and the default of every library callback. The account class
// derives from it and supplies its abstract operations; it is the library's
// callback object, so every callback arrives here on the library's own thread.
//
// Locks, taken in this order and never the other way round: the API lock
// (instance, variant and queue), then the server link's lock or the password
// lock. The API lock is recursive: requests react to answers and time-outs with
// it held, and a reaction that queues a request on the same account must not
// deadlock. Timers whose actions take the API lock are never stopped (which
// waits for a running action) while it is held: a stale expiry is recognised by
// its arming number instead.
//
// Lifetime: owned by the account through a shared pointer (getSelf); timer
// actions and the worker hold weak references or are ended before the binding.
// The library instance is released on a thread-pool task, never on the thread
// that asks for the release, after its callbacks were switched to the inert sink.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServerInfo.h"
#include "Include/SecretChars.h"
#include "Include/Thread/Timer.h"
#include "Trade/VXTrade/Log/LogAccOrders.h"
#include "Trade/VXTrade/TradeApi/TradeApi.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "Trade/VXTrade/TradeRequest.h"
#include "VXQuotation/CodeKey.h"

class AccountBase;

// Callbacks whose answers go to the request queue under a fixed kind and do
// nothing else: X(callback, record, kind).
#define TRADEBASE_FORWARDED(X)                                           \
    X(OnRspUserPasswordUpdate, UserPasswordUpdate, 202)                  \
    X(OnRspTradingAccountPasswordUpdate, TradingAccountPasswordUpdate, 203) \
    X(OnRspQryMaxOrderVolume, QryMaxOrderVolume, 232)                    \
    X(OnRspSettlementInfoConfirm, SettlementInfoConfirm, 201)            \
    X(OnRspQryTradingAccount, TradingAccount, 237)                       \
    X(OnRspQryInvestor, Investor, 219)                                   \
    X(OnRspQryInstrumentMarginRate, InstrumentMarginRate, 233)           \
    X(OnRspQryInstrumentCommissionRate, InstrumentCommissionRate, 234)   \
    X(OnRspQryExchange, Exchange, 210)                                   \
    X(OnRspQryProduct, Product, 212)                                     \
    X(OnRspQryInstrument, Instrument, 211)                               \
    X(OnRspQryDepthMarketData, DepthMarketData, 238)                     \
    X(OnRspQrySettlementInfo, SettlementInfo, 222)                       \
    X(OnRspQryTransferBank, TransferBank, 227)                           \
    X(OnRspQryNotice, Notice, 225)                                       \
    X(OnRspQrySettlementInfoConfirm, SettlementInfoConfirm, 221)         \
    X(OnRspQryCFMMCTradingAccountKey, CFMMCTradingAccountKey, 224)       \
    X(OnRspQryProductGroup, ProductGroup, 213)                           \
    X(OnRspQryOptionInstrTradeCost, OptionInstrTradeCost, 235)           \
    X(OnRspQryOptionInstrCommRate, OptionInstrCommRate, 236)             \
    X(OnRspQryExecOrder, ExecOrder, 239)                                 \
    X(OnRspQryForQuote, ForQuote, 242)                                   \
    X(OnRspQryOptionSelfClose, OptionSelfClose, 240)                     \
    X(OnRspQryTransferSerial, TransferSerial, 231)                       \
    X(OnRspQryAccountregister, Accountregister, 229)                     \
    X(OnRspQryContractBank, ContractBank, 228)                           \
    X(OnRspQryTradingNotice, TradingNotice, 226)                         \
    X(OnRspQryBrokerTradingParams, BrokerTradingParams, 214)

// Query answers that are written to the order log, every callback of them,
// before they go to the request queue: X(callback, record, kind, log method).
#define TRADEBASE_LOGGED(X)                                                                            \
    X(OnRspQryOrder, Order, 215, logRspQryOrder)                                                       \
    X(OnRspQryInvestorPosition, InvestorPosition, 220, logRspQryPosition)                              \
    X(OnRspQryInvestorPositionDetail, InvestorPositionDetail, 217, logRspQryPositionDetail)            \
    X(OnRspQryInvestorPositionCombineDetail, InvestorPositionCombineDetail, 218, logRspQryPositionCombineDetail)

// Callbacks the system has no use for: each writes one "assert" record naming
// itself and changes nothing. Answers RSP(callback, record), returns
// RTN(callback, record), failed returns ERR(callback, record).
#define TRADEBASE_ASSERTED(RSP, RTN, ERR)                                \
    RSP(OnRspUserLogout, UserLogout)                                     \
    RSP(OnRspUserAuthMethod, RspUserAuthMethod)                          \
    RSP(OnRspGenUserCaptcha, RspGenUserCaptcha)                          \
    RSP(OnRspGenUserText, RspGenUserText)                                \
    RSP(OnRspParkedOrderInsert, ParkedOrder)                             \
    RSP(OnRspParkedOrderAction, ParkedOrderAction)                       \
    RSP(OnRspRemoveParkedOrder, RemoveParkedOrder)                       \
    RSP(OnRspRemoveParkedOrderAction, RemoveParkedOrderAction)           \
    RSP(OnRspForQuoteInsert, InputForQuote)                              \
    RSP(OnRspQuoteInsert, InputQuote)                                    \
    RSP(OnRspQuoteAction, InputQuoteAction)                              \
    RSP(OnRspBatchOrderAction, InputBatchOrderAction)                    \
    RSP(OnRspCombActionInsert, InputCombAction)                          \
    RSP(OnRspQryTradingCode, TradingCode)                                \
    RSP(OnRspQryTraderOffer, TraderOffer)                                \
    RSP(OnRspQryEWarrantOffset, EWarrantOffset)                          \
    RSP(OnRspQryInvestorProductGroupMargin, InvestorProductGroupMargin)  \
    RSP(OnRspQryExchangeMarginRate, ExchangeMarginRate)                  \
    RSP(OnRspQryExchangeMarginRateAdjust, ExchangeMarginRateAdjust)      \
    RSP(OnRspQryExchangeRate, ExchangeRate)                              \
    RSP(OnRspQrySecAgentACIDMap, SecAgentACIDMap)                        \
    RSP(OnRspQryProductExchRate, ProductExchRate)                        \
    RSP(OnRspQryMMInstrumentCommissionRate, MMInstrumentCommissionRate)  \
    RSP(OnRspQryMMOptionInstrCommRate, MMOptionInstrCommRate)            \
    RSP(OnRspQryInstrumentOrderCommRate, InstrumentOrderCommRate)        \
    RSP(OnRspQrySecAgentTradingAccount, TradingAccount)                  \
    RSP(OnRspQrySecAgentCheckMode, SecAgentCheckMode)                    \
    RSP(OnRspQrySecAgentTradeInfo, SecAgentTradeInfo)                    \
    RSP(OnRspQryQuote, Quote)                                            \
    RSP(OnRspQryInvestUnit, InvestUnit)                                  \
    RSP(OnRspQryCombInstrumentGuard, CombInstrumentGuard)                \
    RSP(OnRspQryCombAction, CombAction)                                  \
    RTN(OnRtnBulletin, Bulletin)                                         \
    RTN(OnRtnErrorConditionalOrder, ErrorConditionalOrder)               \
    RTN(OnRtnQuote, Quote)                                               \
    ERR(OnErrRtnQuoteInsert, InputQuote)                                 \
    ERR(OnErrRtnQuoteAction, QuoteAction)                                \
    RTN(OnRtnForQuoteRsp, ForQuoteRsp)                                   \
    ERR(OnErrRtnBatchOrderAction, BatchOrderAction)                      \
    RTN(OnRtnCombAction, CombAction)                                     \
    ERR(OnErrRtnCombActionInsert, InputCombAction)                       \
    RSP(OnRspQryParkedOrder, ParkedOrder)                                \
    RSP(OnRspQryParkedOrderAction, ParkedOrderAction)                    \
    RSP(OnRspQryBrokerTradingAlgos, BrokerTradingAlgos)                  \
    RTN(OnRtnFromBankToFutureByBank, RspTransfer)                        \
    RTN(OnRtnFromFutureToBankByBank, RspTransfer)                        \
    RTN(OnRtnRepealFromBankToFutureByBank, RspRepeal)                    \
    RTN(OnRtnRepealFromFutureToBankByBank, RspRepeal)                    \
    RTN(OnRtnRepealFromBankToFutureByFutureManual, RspRepeal)            \
    RTN(OnRtnRepealFromFutureToBankByFutureManual, RspRepeal)            \
    ERR(OnErrRtnBankToFutureByFuture, ReqTransfer)                       \
    ERR(OnErrRtnFutureToBankByFuture, ReqTransfer)                       \
    ERR(OnErrRtnRepealBankToFutureByFutureManual, ReqRepeal)             \
    ERR(OnErrRtnRepealFutureToBankByFutureManual, ReqRepeal)             \
    ERR(OnErrRtnQueryBankBalanceByFuture, ReqQueryAccount)               \
    RTN(OnRtnRepealFromBankToFutureByFuture, RspRepeal)                  \
    RTN(OnRtnRepealFromFutureToBankByFuture, RspRepeal)                  \
    RTN(OnRtnOpenAccountByBank, OpenAccount)                             \
    RTN(OnRtnCancelAccountByBank, CancelAccount)                         \
    RTN(OnRtnChangeAccountByBank, ChangeAccount)                         \
    RSP(OnRspQryClassifiedInstrument, Instrument)                        \
    RSP(OnRspQryCombPromotionParam, CombPromotionParam)                  \
    RSP(OnRspQryRiskSettleInvstPosition, RiskSettleInvstPosition)        \
    RSP(OnRspQryRiskSettleProductStatus, RiskSettleProductStatus)        \
    RSP(OnRspQrySPBMFutureParameter, SPBMFutureParameter)                \
    RSP(OnRspQrySPBMOptionParameter, SPBMOptionParameter)                \
    RSP(OnRspQrySPBMIntraParameter, SPBMIntraParameter)                  \
    RSP(OnRspQrySPBMInterParameter, SPBMInterParameter)                  \
    RSP(OnRspQrySPBMPortfDefinition, SPBMPortfDefinition)                \
    RSP(OnRspQrySPBMInvestorPortfDef, SPBMInvestorPortfDef)              \
    RSP(OnRspQryInvestorPortfMarginRatio, InvestorPortfMarginRatio)      \
    RSP(OnRspQryInvestorProdSPBMDetail, InvestorProdSPBMDetail)          \
    RSP(OnRspQryInvestorCommoditySPMMMargin, InvestorCommoditySPMMMargin) \
    RSP(OnRspQryInvestorCommodityGroupSPMMMargin, InvestorCommodityGroupSPMMMargin) \
    RSP(OnRspQrySPMMInstParam, SPMMInstParam)                            \
    RSP(OnRspQrySPMMProductParam, SPMMProductParam)                      \
    RSP(OnRspQrySPBMAddOnInterParameter, SPBMAddOnInterParameter)        \
    RSP(OnRspQryRCAMSCombProductInfo, RCAMSCombProductInfo)              \
    RSP(OnRspQryRCAMSInstrParameter, RCAMSInstrParameter)                \
    RSP(OnRspQryRCAMSIntraParameter, RCAMSIntraParameter)                \
    RSP(OnRspQryRCAMSInterParameter, RCAMSInterParameter)                \
    RSP(OnRspQryRCAMSShortOptAdjustParam, RCAMSShortOptAdjustParam)      \
    RSP(OnRspQryRCAMSInvestorCombPosition, RCAMSInvestorCombPosition)    \
    RSP(OnRspQryInvestorProdRCAMSMargin, InvestorProdRCAMSMargin)        \
    RSP(OnRspQryRULEInstrParameter, RULEInstrParameter)                  \
    RSP(OnRspQryRULEIntraParameter, RULEIntraParameter)                  \
    RSP(OnRspQryRULEInterParameter, RULEInterParameter)                  \
    RSP(OnRspQryInvestorProdRULEMargin, InvestorProdRULEMargin)          \
    RSP(OnRspQryInvestorPortfSetting, InvestorPortfSetting)

class TradeBase : public TraderSpi {
public:
    // Connect failures of `connecting`.
    static constexpr const wchar_t* kNotStarted = L"已停止登录";
    static constexpr const wchar_t* kNoServer = L"交易服务器信息为空";
    static constexpr const wchar_t* kNoAddress = L"获取交易地址失败";
    static constexpr const wchar_t* kBadProxyAddress = L"解析代理地址失败";
    static constexpr const wchar_t* kNoApi = L"创建交易 API 失败";

    // How long a connect waits for a release under way on another thread to end.
    static constexpr std::chrono::milliseconds kReleaseWait{2000};

    static constexpr size_t kMaxWaitingPerKind = 5;
    static constexpr size_t kMaxWaiting = 100;
    static constexpr uint32_t kMaxTimeouts = 3;  // time-outs answered by a resend

    // No trade server and an empty identity.
    explicit TradeBase(AccountBase* owner);
    // The user id is cut to 15 characters; the trade server is the one of that
    // name (UTF-8; may be absent), or the default one for an empty name.
    TradeBase(AccountBase* owner, const char* userId, const char* password, std::string_view tradeServerName);
    ~TradeBase() override;
    TradeBase(const TradeBase&) = delete;
    TradeBase& operator=(const TradeBase&) = delete;

    // ---- what the account supplies or overrides ----
    virtual std::shared_ptr<TradeBase> getSelf() = 0;
    virtual AccountBase* getOwner() = 0;
    virtual bool queryExchanges();
    virtual bool queryInstruments();
    virtual bool queryProducts();
    virtual void onRequestTimeout(const TradeRequestPtr& request) { (void)request; }
    // Default: the request, while still current, receives a "发送失败" error
    // answer, which records the failure under its kind and closes it.
    virtual void onRequestFailed(const TradeRequestPtr& request);
    virtual void onTradingNotice(std::shared_ptr<const std::wstring> text) { (void)text; }
    virtual void beforeSend(const TradeRequestPtr& request, bool resend) {
        (void)request;
        (void)resend;
    }
    // Default: the binding keeps the new password and has the account saved.
    virtual void onPasswordChanged(const char* newPassword);
    virtual void onConnectTimeout() {}
    virtual void onLogout(bool wasLogined) {
        (void)wasLogined;
        m_logined = false;
    }
    virtual void setErrorText(const std::wstring& text) = 0;
    // The account's connect hook: chooses a front and calls connecting(accountId).
    virtual void connecting() {}
    virtual void onTradeReturn(CTP_677::CThostFtdcTradeField* trade) { (void)trade; }
    // The trade front's instrument list of the day is in the catalogue.
    virtual void onTradeCodesReceived() {}
    virtual void onQueriedTrade(CTP_677::CThostFtdcTradeField* trade, CThostFtdcRspInfoField* info, int requestId,
                                bool isLast) {
        (void)trade;
        (void)info;
        (void)requestId;
        (void)isLast;
    }

    // ---- connection ----
    // Starts one connection attempt to the chosen front; null when it is under
    // way (or an instance still exists), else the error text.
    const wchar_t* connecting(const char* accountId);
    // Ends the library instance and the request queue.
    void releaseApi();
    // releaseApi, then one reconnect after the pause (a pending one is kept).
    void reconnectLater();
    // The account's stop: no reconnect is pending afterwards.
    void stopReconnectTimer() { m_reconnectTimer.stop(); }
    void fillAuthField(CTP_677::CThostFtdcReqAuthenticateField& rec) const;
    void fillLoginField(CTP_677_SM::CThostFtdcReqUserLoginSMField& rec) const;
    // Sends the login with the unmasked password; true when the library took it.
    bool reqUserLogin();
    void setPassword(const wchar_t* password);
    void setPin(const char* pin);

    // ---- request queue ----
    // Queues a request of class R made from args; false (nothing built) without
    // a library instance.
    template <class R, class... Args>
    bool addRequest(Args&&... args) {
        {
            std::lock_guard lock(m_apiLock);
            if (!m_api) return false;
            insertRequestUnsafe(std::make_shared<R>(std::forward<Args>(args)...));
        }
        // Woken after the lock is free, so the worker does not wake only to wait for it.
        m_wake.notify_all();
        return true;
    }
    // A query without arguments: one of its kind still waiting unsent answers
    // for everything that happened before it goes, so a second is not queued
    // (a burst of reports would push out older queries of the kind).
    template <class R>
    bool addQueryOnce() {
        {
            std::lock_guard lock(m_apiLock);
            if (!m_api) return false;
            if (isWaitingUnsafe(R::kKind)) return true;
            insertRequestUnsafe(std::make_shared<R>());
        }
        m_wake.notify_all();
        return true;
    }
    template <class R, class... Args>
    bool addRequestUnsafe(Args&&... args) {
        return addRequest<R>(std::forward<Args>(args)...);
    }
    // Inserts behind the waiting requests of its kind; the caller holds the API lock.
    void addRequestUnsafe(TradeRequestPtr request);
    void startRequesting();
    void stopRequestingUnsafe();
    void popAndDoRequestUnsafe();
    void doRequestUnsafe(const TradeRequestPtr& request, bool resend);
    void startRequestTimerUnsafe(const TradeRequestPtr& request);
    void startReRequestTimerUnsafe();
    void startReRequestTimer();
    // The common sink of the answer callbacks (kind 0: OnRspError).
    void onRspQryData(int kind, void* record, CThostFtdcRspInfoField* info, int requestId, bool isLast);
    TradeRequestPtr onRspQryDataUnsafe(int kind, void* record, CThostFtdcRspInfoField* info, int requestId,
                                       bool isLast);
    // The current request when its id equals requestId or requestId is 0.
    TradeRequestPtr getCurrentRequest(int requestId);

    // ---- instrument queries (the account adds its rate cache and publishing) ----
    // Kind 236 for an option code, else 234. A refusal is logged as "发送失败"
    // under the kind and answers false.
    bool queryCommissionRate(const std::string& tradeCode);
    // False while not logged in; kind 235 by trade code for an option, else 233.
    bool queryMarginRate(const CodeKey& key, char hedgeFlag);
    bool queryMaxOrderVolume(const std::string& tradeCode, char direction, char offsetFlag, char hedgeFlag);

    // ---- direct commands ----
    // Sent at once on the caller's thread, past the queue; each takes its id from
    // the queue's counter (also when it fails) and holds the API lock for the
    // call. Null when the library took it, else the error text.
    const wchar_t* execOrder(const char* tradeCode, char hedgeFlag, int volume, char actionType, char offsetFlag,
                             bool autoClose);
    const wchar_t* execOrderAction(const char* execOrderSysId, const char* exchangeId);
    // The order-panel form: the exchange and the exercise record to cancel.
    const wchar_t* execOrderAction(const char* exchangeId, const CTP_677::CThostFtdcExecOrderField& order);
    const wchar_t* selfCloseOrder(const char* tradeCode, char hedgeFlag, int volume, char selfCloseFlag);
    const wchar_t* selfCloseOrderAction(const char* selfCloseSysId, const char* exchangeId);
    const wchar_t* forQuoteInsert(const char* tradeCode);

    static constexpr const wchar_t* kEmptyCode = L"代码不能为空";
    static constexpr const wchar_t* kNoExchange = L"交易所信息不存在";
    static constexpr const wchar_t* kNotLogined = L"账号未登录";
    static constexpr const wchar_t* kSendFailed = L"发送失败";

    // The account's order log, written before the account sees a report.
    LogAccOrders& orderLog() { return m_orderLog; }
    // The last margin-monitoring-centre token received (zeroed before one).
    CTP_677::CThostFtdcCFMMCTradingAccountTokenField getToken() const;

    // ---- state ----
    bool isStarted() const { return m_started; }
    void setStarted(bool started) { m_started = started; }
    bool isLogined() const { return m_logined; }
    void setLogined(bool logined) { m_logined = logined; }
    const char* getUserId() const { return m_userId; }
    TradeServerLink& serverLink() { return m_serverLink; }
    const TradeServerLink& serverLink() const { return m_serverLink; }
    int getFrontId() const { return m_frontId; }
    int getSessionId() const { return m_sessionId; }
    // The trading day of the last login (yyyymmdd); 0 before one.
    int32_t getTradingDay() const { return m_tradingDay; }
    // A yyyymmdd date text of the broker as a number; 0 when the text is not
    // eight digits of a possible date ("", "2024x").
    static int32_t parseDay(std::string_view text);
    template <size_t N>
    static int32_t parseDay(const char (&field)[N]) {
        return parseDay(std::string_view(field, strnlen(field, N)));
    }
    // What this account's front reported of the trading phases.
    CTPTradeStatuses& tradeStatuses() { return m_statuses; }
    const CTPTradeStatuses& tradeStatuses() const { return m_statuses; }
    // The library variant of the current instance (0 without one).
    int getVariant() const;
    bool hasApi() const;
    std::recursive_mutex& apiLock() const { return m_apiLock; }
    // Held around an order's or a cancel's call into the library, and (inside
    // the API lock) wherever the instance is set or given up: an order does
    // not queue behind the query worker's sends and the answers' bookkeeping,
    // which hold the API lock. The API lock is never taken under it.
    std::recursive_mutex& sendLock() const { return m_sendLock; }
    // The instance; the caller holds the API lock or the send lock (both are
    // held wherever it changes).
    TraderApi* getApiUnsafe() const { return m_api.get(); }
    // The broker id and kind of the server the instance was made for, kept
    // with it (same locks): an order's record is filled without the server
    // link's lock and record, which are seldom in the cache when it goes out.
    const char* instanceBrokerIdUnsafe() const { return m_instanceBrokerId; }
    bool isAssetInstanceUnsafe() const { return m_instanceAsset; }
    // The certificate-server address the last SM instance reported before it
    // was released; the caller holds the API lock.
    const std::string& releasedCertAddrUnsafe() const { return m_certAddr; }
    // The password and PIN holders; read under passwordLock(), shared.
    const SecretChars<41>& passwordUnsafe() const { return m_password; }
    const SecretChars<41>& pinUnsafe() const { return m_pin; }
    std::shared_mutex& passwordLock() const { return m_pwdLock; }
    // Something arrived from the front: a long query is not silent.
    void noteActivity();
    // Held while an answer of the current request is handled beyond the queue
    // (the last instrument record stores and publishes the whole list): the
    // front has answered, so however long the handling takes the request is
    // not timed out and sent again.
    class AnswerScope {
    public:
        explicit AnswerScope(TradeBase* trade) : m_trade(trade) {
            if (m_trade) m_trade->beginAnswer(1);
        }
        ~AnswerScope() {
            if (m_trade) m_trade->beginAnswer(-1);
        }
        AnswerScope(const AnswerScope&) = delete;
        AnswerScope& operator=(const AnswerScope&) = delete;

    private:
        TradeBase* m_trade;
    };
    // Waiting requests and whether one is current (tests, diagnostics).
    size_t waitingCount() const;
    // Waiting requests of one kind: the queue's bound is per kind.
    size_t waitingCount(int kind) const;

    // ---- callbacks of the binding ----
    void OnFrontConnected() override;
    void OnFrontDisconnected(int nReason) override;
    void OnHeartBeatWarning(int nTimeLapse) override;
    void OnRspUserLogin(CTP_677::CThostFtdcRspUserLoginField* p, CThostFtdcRspInfoField* info, int requestId,
                        bool isLast) override;
    void OnRspError(CThostFtdcRspInfoField* info, int requestId, bool isLast) override;
    void OnRspQryTrade(CTP_677::CThostFtdcTradeField* p, CThostFtdcRspInfoField* info, int requestId,
                       bool isLast) override;
    void OnRtnInstrumentStatus(CTP_677::CThostFtdcInstrumentStatusField* p) override;
    void OnRtnTradingNotice(CTP_677::CThostFtdcTradingNoticeInfoField* p) override;
    void OnRtnOrder(CTP_677::CThostFtdcOrderField* p) override;
    void OnRtnTrade(CTP_677::CThostFtdcTradeField* p) override;
    void OnRtnCFMMCTradingAccountToken(CTP_677::CThostFtdcCFMMCTradingAccountTokenField* p) override;
    void OnRspQueryCFMMCTradingAccountToken(CTP_677::CThostFtdcQueryCFMMCTradingAccountTokenField* p,
                                            CThostFtdcRspInfoField* info, int requestId, bool isLast) override;
    void OnRtnFromBankToFutureByFuture(CTP_677::CThostFtdcRspTransferField* p) override;
    void OnRtnFromFutureToBankByFuture(CTP_677::CThostFtdcRspTransferField* p) override;
    void OnRtnQueryBankBalanceByFuture(CTP_677::CThostFtdcNotifyQueryAccountField* p) override;
    void OnRspFromBankToFutureByFuture(CTP_677::CThostFtdcReqTransferField* p, CThostFtdcRspInfoField* info,
                                       int requestId, bool isLast) override;
    void OnRspFromFutureToBankByFuture(CTP_677::CThostFtdcReqTransferField* p, CThostFtdcRspInfoField* info,
                                       int requestId, bool isLast) override;
    void OnRspQueryBankAccountMoneyByFuture(CTP_677::CThostFtdcReqQueryAccountField* p, CThostFtdcRspInfoField* info,
                                            int requestId, bool isLast) override;
    void OnRspExecOrderInsert(CTP_677::CThostFtdcInputExecOrderField* p, CThostFtdcRspInfoField* info,
                              int requestId, bool isLast) override;
    void OnRspExecOrderAction(CTP_677::CThostFtdcInputExecOrderActionField* p, CThostFtdcRspInfoField* info,
                              int requestId, bool isLast) override;
    void OnRspOptionSelfCloseInsert(CTP_677::CThostFtdcInputOptionSelfCloseField* p, CThostFtdcRspInfoField* info,
                                    int requestId, bool isLast) override;
    void OnRspOptionSelfCloseAction(CTP_677::CThostFtdcInputOptionSelfCloseActionField* p,
                                    CThostFtdcRspInfoField* info, int requestId, bool isLast) override;

#define TRADEBASE_DECL_FWD(Name, Rec, Kind) \
    void Name(CTP_677::CThostFtdc##Rec##Field* p, CThostFtdcRspInfoField* info, int requestId, bool isLast) override;
#define TRADEBASE_DECL_RSP(Name, Rec) \
    void Name(CTP_677::CThostFtdc##Rec##Field* p, CThostFtdcRspInfoField* info, int requestId, bool isLast) override;
#define TRADEBASE_DECL_RTN(Name, Rec) void Name(CTP_677::CThostFtdc##Rec##Field* p) override;
#define TRADEBASE_DECL_ERR(Name, Rec) \
    void Name(CTP_677::CThostFtdc##Rec##Field* p, CThostFtdcRspInfoField* info) override;
#define TRADEBASE_DECL_LOGGED(Name, Rec, Kind, Log) TRADEBASE_DECL_FWD(Name, Rec, Kind)
    TRADEBASE_FORWARDED(TRADEBASE_DECL_FWD)
    TRADEBASE_LOGGED(TRADEBASE_DECL_LOGGED)
    TRADEBASE_ASSERTED(TRADEBASE_DECL_RSP, TRADEBASE_DECL_RTN, TRADEBASE_DECL_ERR)
#undef TRADEBASE_DECL_LOGGED
#undef TRADEBASE_DECL_FWD
#undef TRADEBASE_DECL_RSP
#undef TRADEBASE_DECL_RTN
#undef TRADEBASE_DECL_ERR

protected:
    // The account's name in the user-visible log (the user id by default).
    virtual std::wstring logSource() const;
    // Binds the binding to a trade server (a new server forgets the old one's front).
    void setServer(TradeServerInfoPtr server) { m_serverLink.setServer(std::move(server)); }
    // The account's identity as it loads or edits it: the user id cut to 15
    // characters, the password (narrow text) stored masked.
    void setUserId(const char* userId);
    void setPasswordText(const char* password);
    // Takes an instance made outside the loader (a library linked into the
    // program); the caller holds the API lock. False when one is held already.
    bool adoptApiUnsafe(std::unique_ptr<TraderApi> api, int variant);
    // Keeps what an order's record needs of the new instance's server; under
    // both the API lock and the send lock.
    void noteInstanceServerUnsafe(const TradeServerInfo& server);
    // The library's general error flagged last, for the request it names: 90
    // sends an in-flight query again after the pause, closes a transfer or
    // password change with the error; other errors close the request.
    void onGeneralError(CThostFtdcRspInfoField& info, int requestId);

private:
    struct ByKind {
        bool operator()(const TradeRequestPtr& a, const TradeRequestPtr& b) const { return a->kind() < b->kind(); }
    };

    // Insertion without waking the worker.
    void insertRequestUnsafe(TradeRequestPtr request);
    bool isWaitingUnsafe(int kind) const;
    static uint32_t tickCount();
    void stampActivityUnsafe() { m_activity = tickCount(); }
    // Opens (+1) or closes (-1) an AnswerScope; either is activity.
    void beginAnswer(int step);
    void onRequestTimer(const TradeRequestPtr& request, uint64_t arm);
    void onReRequestTimer(uint64_t arm);
    // Clears the current request and stops its time-out; wakes the worker.
    void closeCurrentUnsafe();
    void workerLoop();
    // The result of a send: time-out, resend or failure.
    void afterSendUnsafe(const TradeRequestPtr& request, int result, bool resend);
    // A request the queue lets go unanswered (the link went, or too many of its
    // kind wait) hears a failure answer with the reason; a transfer's or
    // password change's is recorded for the user. The caller holds the API lock.
    void endUnansweredUnsafe(const TradeRequestPtr& request, const wchar_t* why, bool record);
    // Tells the requests the last stop dropped; record: as above (false from
    // the destructor, where the account's part is gone).
    void endDroppedRequests(bool record);
    // A query the binding refused is told to the user under its kind.
    bool logIfRefused(int kind, bool added);
    // The answer to a direct command: an error is recorded under its log type.
    void onDirectAnswer(int logType, CThostFtdcRspInfoField* info, bool isLast);
    // A return of a transfer or balance query: the last answer of its kind.
    void onTransferReturn(int kind, void* record, int requestId);
    // The record of a direct command with the common fields; null without a
    // library instance. The caller holds the API lock.
    template <class Rec>
    TraderApi* prepareDirectUnsafe(Rec& rec);
    // The part of releaseApi and the destructor that needs no virtual call;
    // `markReleaser` makes a connect wait until endRelease.
    bool releaseInstance(bool markReleaser);
    void endRelease();
    void joinWorker();

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_logined{false};
    TradeServerLink m_serverLink;
    Timer m_watchdog;
    Timer m_reconnectTimer;
    char m_userId[16] = {};
    LogAccOrders m_orderLog{this};  // after the user id it names its files by
    CTP_677::CThostFtdcCFMMCTradingAccountTokenField m_token{};  // under the API lock
    mutable std::shared_mutex m_pwdLock;  // after the API lock
    SecretChars<41> m_password;
    SecretChars<41> m_pin;
    AccountBase* m_owner;

    mutable std::recursive_mutex m_apiLock;
    mutable std::recursive_mutex m_sendLock;
    std::unique_ptr<TraderApi> m_api;
    char m_instanceBrokerId[11] = {};
    bool m_instanceAsset = false;
    // Told when m_api is let go and when the release under way has ended,
    // under the API lock.
    std::condition_variable_any m_apiReleased;
    std::thread::id m_releaser;  // the thread of the releaseApi under way
    int m_variant = 0;
    std::string m_certAddr;  // under the API lock
    // Queue state, under the API lock.
    std::multiset<TradeRequestPtr, ByKind> m_requests;
    TradeRequestPtr m_current;
    std::thread m_worker;
    bool m_running = false;
    std::condition_variable_any m_wake;
    uint32_t m_activity = 0;
    int m_answering = 0;  // AnswerScopes open; under m_apiLock
    uint32_t m_timeoutCount = 0;
    uint64_t m_requestTimerArm = 0;  // the arming a time-out expiry must match
    uint64_t m_reRequestTimerArm = 0;
    Timer m_requestTimer;
    Timer m_reRequestTimer;
    TradeRequestPtr m_reRequest;  // the request the pending re-send is for
    // Dropped by the last stop, and whether each had been sent; told after it.
    std::vector<std::pair<TradeRequestPtr, bool>> m_dropped;

    std::atomic<int> m_frontId{0};
    std::atomic<int> m_sessionId{0};
    std::atomic<int32_t> m_tradingDay{0};
    CTPTradeStatuses m_statuses;
};
