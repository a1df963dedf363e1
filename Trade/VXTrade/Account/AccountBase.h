#pragma once
// One trading account of the user at a broker's trade front: identity,
// credentials (held masked by the binding), display names, the settings for
// group trading, the money block, and the trader binding it derives from.
//
// User id, nickname, display names, disabled, multiple and scale are set on the
// UI thread and read from any thread; the names are copied under the account's
// lock, the flags and numbers are relaxed atomics. The group link is read and
// written under the account's lock.
//
// The store ("local.db") sees the account through its StoredAccount view,
// which shares the account's ownership; the password it reads is a masked copy
// taken under the binding's password lock.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Halvane/LocalData/StoredObjects.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/AccAndGroupBase.h"
#include "Trade/VXTrade/Account/AccRateCaches.h"
#include "Trade/VXTrade/Account/FinalOrderRegistry.h"
#include "Trade/VXTrade/Account/InsertorInfo.h"
#include "Trade/VXTrade/OrderNotifys.h"
#include "Trade/VXTrade/Position/AccPosInfo.h"
#include "Trade/VXTrade/Position/ForQuoteInfo.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/PositionList.h"
#include "Trade/VXTrade/TradeBase.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "VXQuotation/VXQuoteHandler.h"

class Account;
class AccGroup;
class AccStopProfitLosses;
class FinalOrderBase;
class OrderInfo;
class OrderInfoBase;
class RootSmartOrderBase;
class TradedInfo;
struct InsertOrderInfo;
class JValue;
class JObjMut;
class PosKey;

class AccountBase : public AccAndGroupBase, public AccKey, public TradeBase, public VXQuoteHandler {
public:
    static constexpr const wchar_t* kDisableText = L"禁用";
    static constexpr const wchar_t* kEnableText = L"启用";

    // An account with only an id (the login account; its login fills the rest).
    explicit AccountBase(uint32_t id);
    // A new account from the accounts panel, on the default trade server.
    AccountBase(uint32_t id, const char* userId, std::wstring_view nickName, const char* password);
    // An account restored from its stored row: the trade server by exact name,
    // the default one for an empty or unknown name.
    AccountBase(uint32_t id, const char* userId, const char* password, std::string_view nickNameUtf8,
                std::string_view tradeServerNameUtf8, bool disabled, double multiple, double scale);
    ~AccountBase() override;

    int32_t getType() const override { return kAccount; }
    bool isLogined() const override { return TradeBase::isLogined(); }
    std::wstring getShowName() const override;
    std::wstring getShowNameInitials() const;
    // The AccKey view: the account's own id and display name.
    int32_t getAccountID() const override { return static_cast<int32_t>(getID()); }
    std::wstring getDisplayName() const override { return getShowName(); }
    std::wstring getNickName() const;

    void _setUserID(std::wstring_view userId);
    void _setPin(std::wstring_view pin);
    void setNickName(std::string_view utf8);
    void updateShowName();

    bool isDisabled() const { return m_disabled.load(std::memory_order_relaxed); }
    // Stops the account for good: no login wanted, no library instance, no
    // reconnect. A second call does nothing.
    void disable();
    // Lets the account log in again; it does not start the login (the user
    // logs in from the accounts panel). A second call does nothing.
    void enable();
    double getMultiple() const { return m_multiple.load(std::memory_order_relaxed); }
    double getScale() const { return m_scale.load(std::memory_order_relaxed); }
    void setMultiple(double multiple) { m_multiple.store(multiple, std::memory_order_relaxed); }
    void setScale(double scale) { m_scale.store(scale, std::memory_order_relaxed); }

    // The broker record the account connects through; null without one.
    TradeServerInfoPtr getAccountServer() const { return serverLink().getServer(); }

    std::shared_ptr<AccGroup> getGroup() const;
    void setGroup(const std::shared_ptr<AccGroup>& group);
    std::shared_mutex& accLock() const { return m_lock; }
    // The "ismultiple" flag of the account's group; false without one.
    bool isGroupMultiple() const;

    // The max-order-volume query (kind 232); the answer arrives as 1034.
    using SelAccGroupBase::queryMaxOrderVolume;
    bool queryMaxOrderVolume(const std::string& tradeCode, char direction, char offsetFlag, char hedgeFlag) override;

    // The account's stop-profit/loss watchers.
    AccStopProfitLosses& stopProfitLosses() const { return *m_stopProfitLosses; }
    // Listeners of the reports of single orders, by order key.
    OrderNotifys& orderNotifys() { return m_orderNotifys; }
    // The contracts of the position that armed month-roll orders reserve.
    int32_t getTransMonthReservedVolume(const PosKey& pos) const;

    // The account as the store sees it; shares the account's ownership.
    std::shared_ptr<StoredAccount> storedRef();
    // The store's account back to the account it stands for; null for a
    // foreign view.
    static std::shared_ptr<Account> fromStored(const std::shared_ptr<StoredAccount>& stored);
    // The store's group back to the group it stands for.
    static std::shared_ptr<AccGroup> groupOf(const std::shared_ptr<StoredGroup>& stored);

    // The stored form {"r", "b", "acc2", "acc4", "pwd", "tb0"}.
    void save(JObjMut& obj) const;
    // Rebuilds the account from its stored form; a disabled flag is only stored.
    void load(const JValue& obj);

    AccountBase* getOwner() override { return this; }
    void setErrorText(const std::wstring& text) override;
    std::wstring getErrorText() const;

    // ---- login lifecycle (AccountBaseLogin.cpp) ----
    static constexpr const wchar_t* kDisabledText = L"账号已禁用";
    static constexpr const wchar_t* kNoCredentialsText = L"账号或密码为空";
    static constexpr const wchar_t* kNoServerInfoText = L"获取服务器信息失败";
    static constexpr const wchar_t* kDisconnectedText = L"断开连接";

    // Wants the login and takes the connecting step.
    void login();
    // No login wanted, no front held, no library instance, no reconnect.
    void stop();
    // Progress and failures of the login; only the login account shows them.
    virtual void onLoginError(int errorId, const std::wstring& text) {
        (void)errorId;
        (void)text;
    }
    virtual void onLoginProgress(const std::wstring& text) { (void)text; }
    // The positions were generated from the start-up queries.
    virtual void onInitialized();
    virtual void startQueries();
    virtual void onLogined(bool newTradingDay);
    virtual void onNewTradingDay();
    void confirmSettlementInfo();
    // The latest known settlement confirmation (yyyymmdd), 0 before one.
    int32_t getSettlementConfirmDate() const { return m_settlementConfirmDate.load(); }
    // The login step: a live front of the trade server, then the library's
    // connection; nothing unless a login is wanted and the account is out.
    void connecting() override;
    void OnFrontConnected() override;
    void OnRspAuthenticate(CTP_677::CThostFtdcRspAuthenticateField* p, CThostFtdcRspInfoField* info, int requestId,
                           bool isLast) override;
    void OnRspUserLogin(CTP_677::CThostFtdcRspUserLoginField* p, CThostFtdcRspInfoField* info, int requestId,
                        bool isLast) override;
    void OnRspUserLogout(CTP_677::CThostFtdcUserLogoutField* p, CThostFtdcRspInfoField* info, int requestId,
                         bool isLast) override;
    void OnRspSettlementInfoConfirm(CTP_677::CThostFtdcSettlementInfoConfirmField* p, CThostFtdcRspInfoField* info,
                                    int requestId, bool isLast) override;
    void OnRspQrySettlementInfoConfirm(CTP_677::CThostFtdcSettlementInfoConfirmField* p,
                                       CThostFtdcRspInfoField* info, int requestId, bool isLast) override;
    void OnRspError(CThostFtdcRspInfoField* info, int requestId, bool isLast) override;
    void onRequestTimeout(const TradeRequestPtr& request) override;
    void onRequestFailed(const TradeRequestPtr& request) override;
    void beforeSend(const TradeRequestPtr& request, bool resend) override;
    void onTradingNotice(std::shared_ptr<const std::wstring> text) override;
    void onLogout(bool wasLogined) override;
    // Positions: at most one query at a time.
    virtual void queryPositions();
    void OnRspQryInvestorPosition(CTP_677::CThostFtdcInvestorPositionField* p, CThostFtdcRspInfoField* info,
                                  int requestId, bool isLast) override;
    LocalPositionSuit& positionSuit() { return m_suit; }

    // ---- money, rate and status answers (AccountBaseAnswers.cpp) ----
    virtual void queryMoney();
    bool recalcMoney();
    void addMarginRate(const MarginRatePtr& rate);
    void addCommissionRate(const CommissionRatePtr& rate);
    // Never blocks: a miss answers null and queues the query (answered by 1035/1036).
    virtual MarginRatePtr getMarginRate(const CodeKey& key, char hedgeFlag);
    using TradeBase::queryCommissionRate;
    virtual CommissionRatePtr queryCommissionRate(const CodeKey& key);
    AccRateCaches& rateCaches() { return m_rates; }
    std::shared_ptr<const CTP_677::CThostFtdcBrokerTradingParamsField> getTradingParams() const {
        return m_tradingParams.load();
    }
    bool areStatusesLoaded() const { return m_statusesLoaded.load(); }
    void OnRspQryTradingAccount(CTP_677::CThostFtdcTradingAccountField* p, CThostFtdcRspInfoField* info,
                                int requestId, bool isLast) override;
    void OnRspQryInstrumentMarginRate(CTP_677::CThostFtdcInstrumentMarginRateField* p, CThostFtdcRspInfoField* info,
                                      int requestId, bool isLast) override;
    void OnRspQryInstrumentCommissionRate(CTP_677::CThostFtdcInstrumentCommissionRateField* p,
                                          CThostFtdcRspInfoField* info, int requestId, bool isLast) override;
    void OnRspQryOptionInstrTradeCost(CTP_677::CThostFtdcOptionInstrTradeCostField* p, CThostFtdcRspInfoField* info,
                                      int requestId, bool isLast) override;
    void OnRspQryOptionInstrCommRate(CTP_677::CThostFtdcOptionInstrCommRateField* p, CThostFtdcRspInfoField* info,
                                     int requestId, bool isLast) override;
    void OnRspQryExchange(CTP_677::CThostFtdcExchangeField* p, CThostFtdcRspInfoField* info, int requestId,
                          bool isLast) override;
    void OnRspQryProduct(CTP_677::CThostFtdcProductField* p, CThostFtdcRspInfoField* info, int requestId,
                         bool isLast) override;
    void OnRspQryInstrument(CTP_677::CThostFtdcInstrumentField* p, CThostFtdcRspInfoField* info, int requestId,
                            bool isLast) override;
    void OnRspQryDepthMarketData(CTP_677::CThostFtdcDepthMarketDataField* p, CThostFtdcRspInfoField* info,
                                 int requestId, bool isLast) override;
    void OnRtnInstrumentStatus(CTP_677::CThostFtdcInstrumentStatusField* p) override;
    void OnRspQryBrokerTradingParams(CTP_677::CThostFtdcBrokerTradingParamsField* p, CThostFtdcRspInfoField* info,
                                     int requestId, bool isLast) override;
    void OnRtnFromBankToFutureByFuture(CTP_677::CThostFtdcRspTransferField* p) override;
    void OnRtnFromFutureToBankByFuture(CTP_677::CThostFtdcRspTransferField* p) override;

    // ---- report booking (AccountBaseBooks.cpp) ----
    void onRtnTrade(const CTP_677::CThostFtdcTradeField& trade);
    void onRspQryTrade(const CTP_677::CThostFtdcTradeField* trade, CThostFtdcRspInfoField* info, int requestId,
                       bool isLast);
    void OnRspQryInvestorPositionDetail(CTP_677::CThostFtdcInvestorPositionDetailField* p,
                                        CThostFtdcRspInfoField* info, int requestId, bool isLast) override;
    void OnRspQryInvestorPositionCombineDetail(CTP_677::CThostFtdcInvestorPositionCombineDetailField* p,
                                               CThostFtdcRspInfoField* info, int requestId, bool isLast) override;

    // ---- position, volume and settlement queries (AccountBaseQueries.cpp) ----
    // Queues the position query; the caller holds the position-query mutex.
    void _queryPositionUnsafe();
    virtual void onPositionsReceived();
    void OnRspQryMaxOrderVolume(CTP_677::CThostFtdcQryMaxOrderVolumeField* p, CThostFtdcRspInfoField* info,
                                int requestId, bool isLast) override;
    void OnRspQrySettlementInfo(CTP_677::CThostFtdcSettlementInfoField* p, CThostFtdcRspInfoField* info,
                                int requestId, bool isLast) override;
    // The statement of the last settlement as the broker sent it (GBK), its
    // pieces joined in order.
    std::string getSettlementText() const;
    // Condition orders with "t15" on, or a stop-profit/loss watcher of the
    // account, need the statement confirmed without the user.
    bool isSettlementConfirmedAutomatically() const;
    // The money sums of the account's positions and trades.
    MoneyInfo::Sums calcMoneySums() const;
    size_t getPosInfoCount(int listType) const;
    LocalPosInfoPtr getPosInfoByIndex(int listType, size_t index) const;
    int getPosInfoIndex(int listType, const PosKey& key) const;
    // The detail positions of a detail list (3 all, 4 non-option, 5 option).
    size_t getDPosInfoCount(int listType) const;
    LocalDPosInfoPtr getDPosInfoByIndex(int listType, size_t index) const;
    virtual LocalPosInfoPtr getPosInfo(const PosKey& key) const;
    virtual std::vector<LocalPosInfoPtr> getPosInfoBases(const CodeKey& code, char hedgeFlag) const;
    virtual void getPositionCodeKeys(CodeKeySet& keys) const;
    // Starts one closing order for every position of the list but spreads and
    // combinations, at the price type (log type 3308).
    virtual void closeAllPosition(int listType, PriceType priceType);

    // ---- exercise, self-close and for-quote requests; insertors (AccountBaseExec.cpp) ----
    struct LessForQuoteInfo {
        bool operator()(const std::shared_ptr<ForQuoteInfo>& a, const std::shared_ptr<ForQuoteInfo>& b) const;
    };
    // Null when sent, else the gateway's refusal.
    const wchar_t* cancelExecOrder(const ExecOrderInfo& record, int32_t logType);
    // Stops at the first refusal and returns it.
    const wchar_t* cancelAllExecOrders(int32_t logType);
    void OnRspQryExecOrder(CTP_677::CThostFtdcExecOrderField* p, CThostFtdcRspInfoField* info, int requestId,
                           bool isLast) override;
    void OnRtnExecOrder(CTP_677::CThostFtdcExecOrderField* p) override;
    void OnRspQryOptionSelfClose(CTP_677::CThostFtdcOptionSelfCloseField* p, CThostFtdcRspInfoField* info,
                                 int requestId, bool isLast) override;
    void OnRtnOptionSelfClose(CTP_677::CThostFtdcOptionSelfCloseField* p) override;
    void OnRspQryForQuote(CTP_677::CThostFtdcForQuoteField* p, CThostFtdcRspInfoField* info, int requestId,
                          bool isLast) override;
    void OnErrRtnForQuoteInsert(CTP_677::CThostFtdcInputForQuoteField* p, CThostFtdcRspInfoField* info) override;
    std::shared_ptr<ForQuoteInfo> getForQuoteInfo(size_t index) const;
    size_t getForQuoteCount() const;
    void OnRspQryInsertor(TradeAsset::CThostFtdcInsertorField* p, CThostFtdcRspInfoField* info, int requestId,
                          bool isLast) override;
    size_t getInsertorCount() const;
    std::shared_ptr<const InsertorInfo> getInsertor(size_t index) const;
    // The name into buf (at most n - 1 code units, always terminated); null
    // for an index out of range.
    const wchar_t* getInsertorName(size_t index, wchar_t* buf, size_t n) const;
    // ---- order sending and the final-order registry (AccountBaseOrders.cpp) ----
    static constexpr const wchar_t* kNoCodeText = L"参数错误：代码为空";
    static constexpr const wchar_t* kNoCodeInfoText = L"获取合约信息失败";
    static constexpr const wchar_t* kOrderSendFailedText = L"执行下单命令失败";

    // The next request id of the one process-wide counter; never 0.
    static int32_t nextRequestID();
    // Asks this core for what an order's send takes first (the requesting
    // table's lock and entries, the send lock and the library instance beside
    // it) while the caller still builds the order: what the previous tick left
    // is seldom still in this core's caches. Reads nothing itself.
    void prefetchSend() const;
    // Sends the final order's exchange order: a request id, the requesting
    // table, the order-insert record to the library. The caller holds the
    // final order's root lock and its own lock. True when the library took it.
    bool order(uint32_t logType, const InsertOrderInfo& info, const CodeKey* codeHolder,
               const std::shared_ptr<FinalOrderBase>& final);
    // Null, or why the order was not sent (also written as an error record).
    virtual const wchar_t* doOrder(uint32_t logType, int32_t rootId, int32_t finalId, const CodeKey& code,
                                   const InsertOrderInfo& info, int32_t requestId);
    const wchar_t* impl_doOrder(const CodeKey& code, const InsertOrderInfo& info, int32_t requestId);
    // Files a final order in the table that fits it (adoption).
    void addFinalOrder(const std::shared_ptr<FinalOrderBase>& final);
    // The restore of a saved final order: by key, else by request id, else not
    // at all; a filed one waits for catchUpRestored.
    void readdFinalOrder(const std::shared_ptr<FinalOrderBase>& final);
    // Called once the stored orders are loaded (one pass for all roots restored
    // since the last call): when the start-up replay already ran (the login
    // account may answer before the stored orders load), the booked reports and
    // trades of those final orders are routed to them now; otherwise the replay
    // to come finds them filed. A trade reaches a final order once: it counts
    // trade ids. Then a restored request the broker's order answer of this
    // session does not name is settled as at a login (settleLostInserts).
    // No lock held: routing takes the root lock first.
    void catchUpRestored();
    void addFinalRequesting(const std::shared_ptr<FinalOrderBase>& final);
    void addFinalOrdering(const std::shared_ptr<FinalOrderBase>& final);
    void delFinalOrder(const std::shared_ptr<FinalOrderBase>& final);
    // The broker names an order by the session that sent it and its key: a
    // broker started again numbers its keys afresh, and a final order restored
    // from an earlier run must not take a new order of the same key. A final
    // order that does not know its session matches by the key alone.
    using OrderSession = FinalOrderRegistry::OrderSession;
    std::shared_ptr<FinalOrderBase> getFinalOrder(int32_t orderKey, OrderSession session) const;
    // The final order of the booked order of that key (by its session); by the
    // key alone when nothing is booked under it.
    std::shared_ptr<FinalOrderBase> getFinalOrder(int32_t orderKey) const;
    std::shared_ptr<FinalOrderBase> findFinalOrder(int32_t requestId, int32_t orderKey) const;
    int32_t getRootOrderID(int32_t orderKey) const;
    // A final order sent on an earlier session that no booked order names may
    // have gone with the link, or the broker may still act on it: it ends
    // failed only on proof, an order answer asked on this session after the
    // broker could have acted (the order time-out after its send); before
    // that, another order query is asked for then. `askedAt` is when the
    // answered query went out (wall clock, ms since the epoch; 0: none yet).
    void settleLostInserts(int64_t askedAt);
    // Sizes of the two tables (diagnostics, tests).
    size_t requestingCount() const;
    size_t orderingCount() const;

    // ---- root orders and order lists (AccountOrderLists.cpp) ----
    // The key of a row of the order lists: an exchange order by its order key
    // (kind 1) or a month-roll order by its local id (kind 2). Equal by kind and id.
    struct OrderListKey {
        enum Kind : int32_t { kExchange = 1, kMonthRoll = 2 };
        int32_t kind = 0;
        int32_t id = 0;
        int64_t time = 0;
        friend bool operator==(const OrderListKey& a, const OrderListKey& b) { return a.kind == b.kind && a.id == b.id; }
    };
    // Newest first. A new order's row goes in at the front, so a deque: a
    // vector would move every row of the day for each new order.
    using OrderKeyList = std::deque<OrderListKey>;
    // A list of the order lists and the lock its reader holds shared; the
    // lock's owner keeps the account alive.
    struct OrderKeysView {
        std::shared_ptr<std::shared_mutex> lock;
        std::shared_ptr<const OrderKeyList> list;
    };
    static constexpr const wchar_t* kNoStrategyText = L"没有找到策略订单";

    // Files a new root order and queues it for saving.
    void addOrder(const std::shared_ptr<RootSmartOrderBase>& root);
    // Rebuilds a saved root and files it (no event, no saving); its final
    // orders wait for catchUpRestored.
    virtual void loadOrder(const JValue& obj);
    // "acc0" the spread-repair roots, "acc1" the strategy roots.
    virtual void saveOrders(JObjMut& obj) const;
    // Empties every list and the final-order registry.
    void clearOrders();
    // Moves a row from one key to another in the order lists; true when a list
    // gained or lost a key (event 1051 then).
    bool onOrderKeyChanging(const OrderListKey& previous, const OrderListKey& next, const OrderInfoBase& row);
    // Lists 0, 1, 2, 6, 7 and 8; both pointers empty for another type.
    OrderKeysView getOrderKeys(int listType) const;
    std::shared_ptr<OrderInfoBase> getOrderInfoByKey(const OrderListKey& key) const;
    void delStrategyOrder(const std::shared_ptr<RootSmartOrderBase>& root);
    const wchar_t* delStrategyOrderByID(int32_t strategyType, int32_t localId);
    std::vector<int32_t> getStrategyOrders(int32_t strategyType) const;
    std::vector<std::shared_ptr<RootSmartOrderBase>> getUnfinishedStrategyOrders() const;
    // Every strategy root in list order, copied under the order-list lock.
    std::vector<std::shared_ptr<RootSmartOrderBase>> copyStrategyOrders() const;
    // The caller holds the order-list lock exclusively.
    void clearStrategyOrdersUnsafe();
    // Takes the order-list lock exclusively for clearStrategyOrdersUnsafe.
    void clearStrategyOrders();
    // The account's part of the program's exit: every strategy root stopped
    // and asked to close all ("t6"), stopped ("t5") or paused, as the trade
    // settings say (AccountExit.cpp).
    void onExit();
    // The roots filed in the plain, spread-repair and month-roll lists (tests, diagnostics).
    size_t plainOrderCount() const;
    std::vector<std::shared_ptr<RootSmartOrderBase>> copyPlainOrders() const;
    std::vector<std::shared_ptr<RootSmartOrderBase>> getTransMonthOrders() const;

    // ---- report routing (AccountBaseRouting.cpp) ----
    void OnRtnOrder(CTP_677::CThostFtdcOrderField* p) override;
    void OnRspOrderInsert(CTP_677::CThostFtdcInputOrderField* p, CThostFtdcRspInfoField* info, int requestId,
                          bool isLast) override;
    void OnRspQryOrder(CTP_677::CThostFtdcOrderField* p, CThostFtdcRspInfoField* info, int requestId,
                       bool isLast) override;
    // Takes the final order still waiting for its first answer under this
    // request id out of the requesting table; null when none waits.
    std::shared_ptr<FinalOrderBase> takeFinalRequesting(int32_t requestId);
    // An insert refused by an answer (the insert's own or a general error):
    // its final order ends in error. False when no final order waits for it.
    bool refuseInsert(int32_t requestId, const CThostFtdcRspInfoField& info);
    void onTradeReturn(CTP_677::CThostFtdcTradeField* trade) override;
    void onQueriedTrade(CTP_677::CThostFtdcTradeField* trade, CThostFtdcRspInfoField* info, int requestId,
                        bool isLast) override;
    // Books one order report, files it in the order lists and, once ready, routes it.
    void onRtnOrder(const CTP_677::CThostFtdcOrderField& rec);
    virtual void routeRtnOrder(const std::shared_ptr<OrderInfo>& order);
    virtual void doRtnOrder(const std::shared_ptr<OrderInfo>& order);
    virtual void onRtnFinalOrder(const std::shared_ptr<OrderInfo>& order);
    virtual void onTraded(const CTP_677::CThostFtdcTradeField& trade);
    virtual void onTradeBooked(const std::shared_ptr<TradedInfo>& trade);
    virtual std::shared_ptr<FinalOrderBase> onRtnTradeRoute(const std::shared_ptr<TradedInfo>& trade);
    // At generation: every booked order record, oldest first, then every
    // booked trade, through the routing of live reports.
    void replayBooked();
    // Ready: the positions are generated, reports are routed up the order tree.
    bool isReady() const { return m_suit.isGenerated(); }

    // ---- cancels (AccountBaseCancel.cpp) ----
    static constexpr const wchar_t* kCannotCancelText = L"该委托无法撤单";
    static constexpr const wchar_t* kOrderNotFoundText = L"没有找到委托信息";
    static constexpr const wchar_t* kCancelSendFailedText = L"执行撤单命令失败";
    // Empty on success, else why not.
    std::wstring doCancelOrder(const OrderInfo& order, int32_t logType);
    std::wstring cancelOrderByOrderKey(int32_t orderKey, int32_t logType);
    std::wstring cancelOrderByKeyView(const OrderKeyView& key, int32_t logType);
    // An exchange order by its key, or a month-roll order (stopped) by its local id.
    virtual std::wstring cancelOrder(const OrderListKey& key, int32_t logType);
    // One pool task cancels the revocable orders (the row-cancel variant skips
    // checked rows); false when there is none. The task gives up when the
    // account is gone.
    virtual bool cancelAllOrders(int32_t logType, bool rowCancel);
    virtual bool cancelCodeOrders(const CodeKey& code, int32_t logType);
    virtual OrderListKey getLastRevocableOrderKey(const CodeKey& code) const;

    // What a synchronous cancel's callback is handed: the refused action and
    // its error, or the order's next report. Exactly one call per cancel.
    struct SyncCancelResult {
        const CTP_677::CThostFtdcInputOrderActionField* action = nullptr;
        const CThostFtdcRspInfoField* info = nullptr;
        const OrderInfo* order = nullptr;
    };
    using SyncCancelCallback = std::function<void*(void*)>;
    static constexpr int kSyncCancelFailed = -1;  // the error id of a cancel that got no answer
    // Sends the cancel and files the callback under the order key; true when
    // the callback waits.
    bool cancelOrderSync(int32_t orderKey, int32_t logType, SyncCancelCallback callback);
    void OnRspOrderAction(CTP_677::CThostFtdcInputOrderActionField* p, CThostFtdcRspInfoField* info, int requestId,
                          bool isLast) override;
    void OnErrRtnOrderAction(CTP_677::CThostFtdcOrderActionField* p, CThostFtdcRspInfoField* info) override;
    // Fails every waiting synchronous cancel with the text (logout, new trading day).
    void failSyncCancels(const char* why);
    size_t waitingSyncCancels() const;

    // ---- changes of price and volume (AccountChangeOrder.cpp) ----
    bool changeOrderPrice(const OrderKeyView& key, double price, int32_t logType);
    // Adopts an exchange order no final order holds: a new root and final order.
    std::pair<std::shared_ptr<RootSmartOrderBase>, std::shared_ptr<FinalOrderBase>> toAccSmartOrder(int32_t orderKey);
    // Cancel, then a new order of the new volume once the cancellation is reported.
    bool changeOrderVolume(const OrderKeyView& key, int32_t volume);
    void onRtnOrderChangeVolume(const OrderInfo& order);
    size_t pendingVolumeChanges() const;
    // The state of both, opaque outside the account's files.
    struct ChangeState;

protected:
    std::wstring logSource() const override { return getShowName(); }
    // Queues a query built by the caller; a refusal is recorded under its kind.
    bool queueQuery(const TradeRequestPtr& request);
    // Posts an event with a payload for the account, then for its group.
    void postRateEvent(uint32_t eventId, std::shared_ptr<const void> payload);

private:
    // Files a rebuilt root in the list of its kind (no event, no saving).
    void fileLoaded(const std::shared_ptr<RootSmartOrderBase>& root);

    // The StoredAccount contract over this account. Its "locked" members run
    // with accLock() held by the store, so they read the fields directly.
    class Stored : public StoredAccount {
    public:
        explicit Stored(AccountBase& acc) : m_acc(acc) {}
        int32_t getID() const override { return static_cast<int32_t>(m_acc.getID()); }
        std::string getUserID() const override { return m_acc.getUserId(); }
        std::wstring getNickName() const override { return m_acc.getNickName(); }
        bool isDisabled() const override { return m_acc.isDisabled(); }
        double getMultiple() const override { return m_acc.getMultiple(); }
        double getScale() const override { return m_acc.getScale(); }
        std::shared_mutex& accLock() const override { return m_acc.m_lock; }
        Password getMaskedPassword() const override;
        std::wstring getTradeServerName() const override;
        std::shared_ptr<StoredGroup> getGroup() const override;
        void setNickName(const char* utf8) override;
        void setMultiple(double multiple) override { m_acc.setMultiple(multiple); }
        void setScale(double scale) override { m_acc.setScale(scale); }
        void disable() override { m_acc.disable(); }
        void setGroup(std::weak_ptr<StoredGroup> group) override;
        AccountBase& account() const { return m_acc; }

    private:
        AccountBase& m_acc;
    };

    // Binds the trade server of that name (UTF-8), the default one when the
    // name is empty or names none.
    void bindServer(std::string_view nameUtf8);
    void setNickNameUnsafe(std::string_view utf8);

    mutable std::shared_mutex m_lock;  // names, error text and the group link
    std::wstring m_nickName;
    std::wstring m_showName;
    std::wstring m_showNameInitials;
    std::wstring m_errorText;
    std::weak_ptr<AccGroup> m_group;
    std::atomic<bool> m_disabled{false};
    std::atomic<double> m_multiple{1.0};
    std::atomic<double> m_scale{1.0};
    std::unique_ptr<AccStopProfitLosses> m_stopProfitLosses;
    OrderNotifys m_orderNotifys;
    Stored m_stored{*this};

    // Login and answers state, written on the library's thread.
    std::atomic<int32_t> m_settlementConfirmDate{0};
    std::atomic<bool> m_statusesLoaded{false};
    std::atomic<uint32_t> m_lastStatusTick{0};
    std::atomic<std::shared_ptr<const CTP_677::CThostFtdcBrokerTradingParamsField>> m_tradingParams;
    AccRateCaches m_rates;
    LocalPositionSuit m_suit{*this};
    // The broker's position answer being collected (under m_posQueryLock).
    std::shared_ptr<positions::PositionLists<AccPosInfo>> m_posCollection;
    mutable std::mutex m_settlementLock;
    std::string m_settlementText;
    mutable std::shared_mutex m_forQuoteLock;
    std::vector<std::shared_ptr<ForQuoteInfo>> m_forQuotes;
    // Insertors: collected on the library thread, published at the last record.
    std::shared_ptr<std::vector<std::shared_ptr<const InsertorInfo>>> m_insertorsCollecting;
    std::atomic<std::shared_ptr<const std::vector<std::shared_ptr<const InsertorInfo>>>> m_insertors;
    // The position query: one in flight, one more asked for meanwhile.
    std::mutex m_posQueryLock;
    bool m_posQueryInFlight = false;
    bool m_posQueryAgain = false;
    int32_t m_posQueryRequestId = 0;

    // The final orders sent or linked, for the reports that name them.
    FinalOrderRegistry m_finals;
    // The final order a report names, waiting or linked (for its log record).
    std::shared_ptr<FinalOrderBase> finalOfReport(const CTP_677::CThostFtdcOrderField& rec) const;

    // Order queries in flight (request id, when sent) and the send time of
    // this session's last answered one, for settleLostInserts.
    void noteOrderQuerySent(int32_t requestId);
    int64_t takeOrderQuery(int32_t requestId);
    // Asks the broker's orders again once the wall clock reaches `due`.
    void askOrdersAt(int64_t due);
    void onLostCheckTimer(uint64_t arm);
    // Routes the booked reports and trades of the final orders restored since
    // the last call (catchUpRestored's first half).
    void routeRestored();
    std::mutex m_orderQueryLock;
    std::vector<std::pair<int32_t, int64_t>> m_orderQueries;
    std::atomic<int64_t> m_answeredOrderQueryAt{0};
    uint64_t m_lostCheckArm = 0;      // under m_orderQueryLock
    int64_t m_lostCheckDue = 0;       // under m_orderQueryLock; 0 when no query is due
    VXTimerHandlePtr m_lostCheckTimer;  // under m_orderQueryLock
    // Final orders restored since the last catchUpRestored.
    std::mutex m_restoredLock;
    std::vector<std::shared_ptr<FinalOrderBase>> m_restored;

    // Root orders by kind, under the order-list lock.
    struct OrderLists;
    // Releases the roots it still holds when the account ends.
    struct OrderListsHolder {
        OrderListsHolder();
        ~OrderListsHolder();
        std::unique_ptr<OrderLists> lists;
    };
    OrderListsHolder m_orderLists;

    // Synchronous cancels waiting for their answer, and volume changes waiting
    // for their cancellation.
    struct ChangeStateHolder {
        ChangeStateHolder();
        ~ChangeStateHolder();
        std::unique_ptr<ChangeState> state;
    };
    ChangeStateHolder m_changes;
    // The error record of a refused cancel ("[错误号{}]{}", log type 104).
    void logCancelRefusal(const CThostFtdcRspInfoField* info) const;
    // Takes out the callback waiting on an order key (0 when none).
    SyncCancelCallback takeSyncCancel(int32_t orderKey);
    // The six key lists, under their own lock (shared with readers' views).
    std::shared_ptr<std::shared_mutex> m_keyListsLock = std::make_shared<std::shared_mutex>();
    std::shared_ptr<OrderKeyList> m_keyLists[9];
};
