#pragma once
// The broker behind the simulated trade front: funded accounts with their books,
// login sessions, trading days and the instrument list, answering every query,
// transfer and password request from that state. All state sits behind one mutex;
// the front turns the replies into callbacks of the asking connection only.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiEx.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"
#include "tools/sim/SimStatus.h"
#include "tools/sim/ctp_trader/SimLiveOrders.h"
#include "tools/sim/market/DemoList.h"
#include "tools/sim/market/SimClock.h"
#include "tools/sim/market/SimMarket.h"

namespace simctp {

// One callback the front sends: the record in the v6.7.7 layout, with the
// conversion to the older layout for clients that speak it.
struct Reply {
    std::string callback;
    int requestId = 0;
    bool last = true;
    bool hasRecord = false;
    std::string record;
    std::string (*toOld)(const std::string&) = nullptr;
    bool hasInfo = false;
    int errorId = 0;
    std::string text;  // GBK
    // A return for every logged-in session of this investor rather than an
    // answer to the asking session only.
    bool toInvestor = false;
    std::string brokerId;
    std::string investorId;

    std::string bytes(bool oldLayout) const { return oldLayout && toOld ? toOld(record) : record; }
};

// Login state of one connection.
struct SimSession {
    int frontId = 1;
    int sessionId = 0;
    bool authenticated = false;
    bool loggedIn = false;
    std::string brokerId;
    std::string userId;
    // The phases of every product are still to be told (a clocked broker).
    bool statusesOwed = false;
};

struct SimBank {
    std::string bankId;
    std::string branchId;
    std::string account;
    std::string name;  // UTF-8
    double balance = 0;
};

// One position line: SHFE and INE answer today's and yesterday's volume as two
// records, the other exchanges as one.
struct SimPosition {
    std::string instrument;
    std::string exchange;
    char direction = THOST_FTDC_PD_Long;
    char hedge = THOST_FTDC_HF_Speculation;
    int today = 0;
    int yesterday = 0;
    double openCost = 0;
    double margin = 0;
    double preSettlement = 0;
};

struct SimDetail {
    std::string instrument;
    std::string exchange;
    std::string openDate;
    std::string tradeId;
    char direction = THOST_FTDC_D_Buy;
    char hedge = THOST_FTDC_HF_Speculation;
    int volume = 0;
    int closeVolume = 0;
    double openPrice = 0;
    double lastSettlement = 0;
    double margin = 0;
    char tradeType = '0';  // '4': a leg of a combination order
};

struct SimMoney {
    double preBalance = 0;
    double deposit = 0;
    double withdraw = 0;
    double closeProfit = 0;
    double positionProfit = 0;
    double commission = 0;
    double margin = 0;
    double frozenMargin = 0;
    double frozenCash = 0;
    double frozenCommission = 0;

    double balance() const { return preBalance + deposit - withdraw + closeProfit + positionProfit - commission; }
    double available() const { return balance() - margin - frozenMargin - frozenCash - frozenCommission; }
};

struct SimAccount {
    std::string brokerId;
    std::string investorId;
    std::string password;
    std::string fundPassword;  // empty: any
    std::string appId;         // empty: any application may authenticate
    std::string authCode;
    std::string name;  // UTF-8
    SimMoney money;
    std::vector<SimPosition> positions;
    std::vector<SimDetail> details;
    std::vector<CTP_677::CThostFtdcInvestorPositionCombineDetailField> combineDetails;
    std::vector<SimBank> banks;
    std::vector<CTP_677::CThostFtdcTransferSerialField> serials;
    std::string settlement;                   // UTF-8 statement of the last trading day
    // When set, sent instead as these very bytes (malformed code page, parts
    // filling their field without a terminator).
    std::string settlementRaw;
    std::vector<std::string> notices;         // UTF-8
    std::vector<std::string> tradingNotices;  // UTF-8
    std::string confirmedDay;                 // settlement confirmed on this trading day
    std::vector<std::pair<std::string, std::string>> insertors;  // id, name (UTF-8)
};

struct SimMarginRate {
    double byMoney = 0.1;
    double byVolume = 0;
};

struct SimCommissionRate {
    double openByMoney = 0.0001;
    double openByVolume = 0;
    double closeByMoney = 0.0001;
    double closeByVolume = 0;
    double closeTodayByMoney = 0.0001;
    double closeTodayByVolume = 0;
    double strikeByMoney = 0;
    double strikeByVolume = 0;
};

// One level of outside liquidity a test or the market model puts against orders.
struct SimLevel {
    double price = 0;
    int volume = 0;
};

// An order on the broker's books, with what it holds frozen until it ends.
struct SimOrder {
    CTP_677::CThostFtdcOrderField rec{};
    std::string account;  // broker + '\n' + investor
    double frozenMargin = 0;
    double frozenCommission = 0;
    int frozenClose = 0;  // lots of the position held by a pending close
    bool refuseCancel = false;
};

// Faults of report delivery a test can switch on; all off is how CTP reports.
struct SimReportScript {
    bool skipFirstReport = false;         // the submitted report never arrives
    bool skipCancelReports = false;       // a cancel is done, its reports never arrive
    bool orderBeforeTrades = false;       // the order's report of a fill before its trades
    int tradesPerFill = 1;                // one fill delivered as this many trades
    bool tradeTwice = false;              // every trade return delivered twice
    // An order query's answer comes after the account's trades, handed to the
    // asking session as trade returns (a restart hearing fills first).
    bool tradesBeforeOrderAnswer = false;
};

// A broker's instruments and their index by id.
struct SimListing {
    std::vector<CTP_677::CThostFtdcInstrumentField> instruments;
    std::map<std::string, size_t> index;
};

class SimBroker {
public:
    SimBroker();

    // Error ids of the broker's own refusals.
    static constexpr int kInvalidLogin = 3;
    static constexpr int kNotLoggedIn = 4;
    static constexpr int kUnknownInvestor = 9;
    static constexpr int kNotAuthenticated = 63;
    static constexpr int kBadPassword = 131;
    static constexpr int kBankShort = 301;
    static constexpr int kMoneyShort = 302;
    static constexpr int kNoBankAccount = 303;
    static constexpr int kBadField = 15;
    static constexpr int kNoInstrument = 16;
    static constexpr int kDuplicateOrder = 22;
    static constexpr int kCancelNotFound = 25;
    static constexpr int kCancelFinished = 26;
    static constexpr int kCloseOverPosition = 30;
    static constexpr int kOrderMoneyShort = 31;
    static constexpr int kCloseTodayShort = 50;
    static constexpr int kCloseYesterdayShort = 51;

    // --- control (any thread) ---
    // Adds or replaces an account. Without accounts every login is accepted.
    void addAccount(SimAccount account);
    std::optional<SimAccount> account(const std::string& brokerId, const std::string& investorId) const;
    // Changes an account in place under the broker's lock; false when unknown.
    template <class Fn>
    bool update(const std::string& brokerId, const std::string& investorId, Fn&& fn) {
        std::lock_guard lock(m_mutex);
        SimAccount* a = findUnsafe(brokerId, investorId);
        if (!a) return false;
        fn(*a);
        return true;
    }
    void setTradingDay(const std::string& yyyymmdd);
    std::string tradingDay() const;
    void setMaxOrderRef(const std::string& ref);
    // Ends the day at the given settlement prices and starts `nextDay`: today's
    // positions become yesterday's, details take the settlement price, the balance
    // carries over.
    void advanceTradingDay(const std::string& nextDay, const std::map<std::string, double>& settlementPrices);
    // The instrument list: the demo list's on the trading day (count 0) or
    // `count` instruments, the demo list's first. A clock (useClock) lists the
    // months of its day.
    void setInstrumentCount(size_t count);
    // Lists another demo list (the simulator's --list file) in place of the built-in one.
    void setDemoList(vxsim::DemoList list);
    // The demo list's instruments on the broker's trading day.
    std::vector<vxsim::DemoContract> demoContracts() const;
    size_t instrumentCount() const;
    // Lists another month of a listed instrument: the record of `like` under
    // the id `id`, answered from the next instrument query on. False when
    // `like` is not listed or `id` is.
    bool addMonthLike(const std::string& like, const std::string& id);
    void setMarginRate(const std::string& instrument, SimMarginRate rate);
    // Under an instrument, or under a product: then answered with the product as
    // the instrument.
    void setCommissionRate(const std::string& instrumentOrProduct, SimCommissionRate rate);
    // Last price (and pre-settlement) for depth answers, option costs and the
    // maximum order volume.
    void setPrice(const std::string& instrument, double last, double preSettlement = 0);
    void setToken(const std::string& token);
    // The last prices set, by instrument.
    std::map<std::string, double> lastPrices() const;
    // Outside liquidity of an instrument, best first; orders take it at its
    // price (price-time priority with resting orders) and it shrinks as it fills.
    // The limits (0: none) refuse prices outside them at the exchange.
    void setBook(const std::string& instrument, std::vector<SimLevel> bids, std::vector<SimLevel> asks,
                 double upperLimit = 0, double lowerLimit = 0);
    // The market model's book of the instrument, with its limits.
    void setBook(const std::string& instrument, const vxsim::MarketQuote& quote);

    // --- the demo's exchange (SimBrokerMarket.cpp) ---
    // Runs the exchange on a shared clock: its trading day, the time of
    // reports, and the phases of every product by the clock's sessions, sent
    // to each session at login as a front does and to every session when
    // they change. Its market (seed and instruments as the quote feeds')
    // (after the answer to its first request that is not part of the
    // instrument list's download: a terminal that fetches the list first
    // announces its login once the list is in, and hears phases after that)
    // gives the prices and the outside book, so that an order at a quoted
    // price meets the quote. A book set by hand (setBook with levels) stays
    // as set: a test's market event. Its day replaces the accounts' day (a
    // statement confirmed on that day counts as confirmed on the clock's):
    // call it after the accounts, before a kept state.
    void useClock(const vxsim::SimClock& clock, uint64_t seed = 1);
    void addMarketInstrument(int32_t marketId, const std::string& instrument, double basePrice, double priceTick);
    // One beat of the clock at `now`: a phase change (its status returns to
    // every session, resting orders that may now trade matched), the market
    // moved to the clock's step (prices and books follow it, resting orders
    // that the new book crosses trade). The returns to push.
    std::vector<Reply> beat(std::chrono::system_clock::time_point now);
    // The clock of reports ("HH:MM:SS"; empty: the wall clock): a test puts the
    // broker in the night session.
    void setClock(const std::string& hhmmss);
    void setReportScript(SimReportScript script);
    // The exchange refuses the next `times` cancels with this text (UTF-8).
    void refuseCancels(int errorId, const std::string& text, int times = 1);
    // The exchange refuses the next request for quote the front accepts: it is
    // kept with state 'c' and this text (UTF-8) and queried like the others.
    void refuseNextForQuote(const std::string& text);
    // Orders and trades on the books, in insertion order.
    std::vector<CTP_677::CThostFtdcOrderField> orders() const;
    std::vector<CTP_677::CThostFtdcTradeField> trades() const;
    // Exercise and abandon requests the exchange took, in insertion order.
    std::vector<CTP_677::CThostFtdcExecOrderField> execOrders() const;
    // Ends every pending exercise and self-close request with the exchange's
    // result: the final returns, for the sessions of their investors.
    std::vector<Reply> finishExercises(char execResult = THOST_FTDC_OER_OK);
    // Inserts an order as another session of the investor would (front 9, the
    // given session), as if it came from another terminal: its reports are
    // returns for every session of the investor.
    std::vector<Reply> insertForeign(const std::string& brokerId, const std::string& investorId, int sessionId,
                                     const CTP_677::CThostFtdcInputOrderField& order);
    // The broker's risk desk closes `volume` lots of the investor's position on
    // side `posDirection` at `price`: an order of its own session (front 0)
    // marked as a forced close, traded whole. Empty when the position is short.
    std::vector<Reply> forceClose(const std::string& brokerId, const std::string& investorId,
                                  const std::string& instrument, char posDirection, int volume, double price);
    // The trading phase of an instrument or of a whole product, as the
    // exchange's status push announces it: orders match only in continuous
    // trading; back in it, resting orders that cross trade at once (the reports).
    std::vector<Reply> setPhase(const std::string& instrumentOrProduct, char status);

    // --- the day across restarts (SimBrokerState.cpp) ---
    // A new connection's session id. The first one of a run is taken from
    // the clock (or follows the kept state's): a broker started again never
    // hands out a session id of its earlier runs, as a real one does not.
    int newSessionId();
    // The day's book as text: the orders (live ones go on matching) and
    // trades, what they moved in the accounts (money, positions, details),
    // and the counters of order keys, exchange ids, trade ids and sessions.
    // Exercise, self-close and quote requests, bank transfers, prices, the
    // outside book and scripts are not kept.
    std::string stateText() const;
    // Takes a state that stateText wrote, for the accounts already added
    // (another account's part is passed over): the broker goes on from it,
    // on its day. A state of an older day than the broker's is passed over.
    // A malformed state fails and changes nothing.
    vxsim::SimStatus loadState(std::string_view text);
    // Keeps the state in a file: loads it when present (a state that cannot
    // be read starts the day afresh, and is then written over), then
    // persist() writes it whenever it changed.
    vxsim::SimStatus useStateFile(const std::string& path);
    // Writes the state file when one is used and the state changed; false
    // when the write failed.
    bool persist();

    // --- front side ---
    // The replies to one request of a session; nullopt when the broker has no
    // handler for it (the front then sends an empty last answer).
    std::optional<std::vector<Reply>> answer(SimSession& session, const std::string& name, int requestId,
                                             const std::string& record, bool oldLayout);
    // A trading notice return for sessions of `investorId` ("" for everyone).
    Reply tradingNotice(const std::string& brokerId, const std::string& investorId, const std::string& text) const;
    // reason: '1' automatic, '2' manual, '3' circuit breaker.
    Reply instrumentStatus(const std::string& exchange, const std::string& instrument, char status,
                           char reason = '1') const;

private:
    struct Request;
    using Handler = std::vector<Reply> (SimBroker::*)(SimSession&, const Request&);

    // The first session id of a run, from the wall clock.
    static int firstSessionOfRun();
    SimAccount* findUnsafe(const std::string& brokerId, const std::string& investorId);
    const CTP_677::CThostFtdcInstrumentField* instrumentUnsafe(const std::string& id) const;
    double priceUnsafe(const std::string& instrument) const;

    std::vector<Reply> onAuthenticate(SimSession& s, const Request& r);
    std::vector<Reply> onAssetOrderInsert(SimSession& s, const Request& r);
    std::vector<Reply> onLogin(SimSession& s, const Request& r);
    std::vector<Reply> onLogout(SimSession& s, const Request& r);
    std::vector<Reply> onPasswordUpdate(SimSession& s, const Request& r);
    std::vector<Reply> onFundPasswordUpdate(SimSession& s, const Request& r);
    std::vector<Reply> onConfirm(SimSession& s, const Request& r);
    std::vector<Reply> onQryConfirm(SimSession& s, const Request& r);
    std::vector<Reply> onQrySettlement(SimSession& s, const Request& r);
    std::vector<Reply> onQryMoney(SimSession& s, const Request& r);
    std::vector<Reply> onQryPosition(SimSession& s, const Request& r);
    std::vector<Reply> onQryDetail(SimSession& s, const Request& r);
    std::vector<Reply> onQryCombineDetail(SimSession& s, const Request& r);
    std::vector<Reply> onQryInvestor(SimSession& s, const Request& r);
    std::vector<Reply> onQryTradingParams(SimSession& s, const Request& r);
    std::vector<Reply> onQryNotice(SimSession& s, const Request& r);
    std::vector<Reply> onQryTradingNotice(SimSession& s, const Request& r);
    std::vector<Reply> onQryExchange(SimSession& s, const Request& r);
    std::vector<Reply> onQryProduct(SimSession& s, const Request& r);
    std::vector<Reply> onQryInstrument(SimSession& s, const Request& r);
    std::vector<Reply> onQryMarginRate(SimSession& s, const Request& r);
    std::vector<Reply> onQryCommissionRate(SimSession& s, const Request& r);
    std::vector<Reply> onQryOptionCost(SimSession& s, const Request& r);
    std::vector<Reply> onQryOptionCommission(SimSession& s, const Request& r);
    std::vector<Reply> onQryMaxVolume(SimSession& s, const Request& r);
    std::vector<Reply> onQryDepth(SimSession& s, const Request& r);
    std::vector<Reply> onQryContractBank(SimSession& s, const Request& r);
    std::vector<Reply> onQryRegister(SimSession& s, const Request& r);
    std::vector<Reply> onQrySerial(SimSession& s, const Request& r);
    std::vector<Reply> onBankToFuture(SimSession& s, const Request& r);
    std::vector<Reply> onFutureToBank(SimSession& s, const Request& r);
    std::vector<Reply> onQryBankBalance(SimSession& s, const Request& r);
    std::vector<Reply> onQryToken(SimSession& s, const Request& r);
    std::vector<Reply> onQryInsertor(SimSession& s, const Request& r);
    std::vector<Reply> transfer(SimSession& s, const Request& r, bool toFutures);
    std::vector<Reply> onOrderInsert(SimSession& s, const Request& r);
    std::vector<Reply> onOrderAction(SimSession& s, const Request& r);
    std::vector<Reply> onQryOrder(SimSession& s, const Request& r);
    std::vector<Reply> onQryTrade(SimSession& s, const Request& r);
    std::vector<Reply> onExecOrderInsert(SimSession& s, const Request& r);
    std::vector<Reply> onQryExecOrder(SimSession& s, const Request& r);
    std::vector<Reply> onExecOrderAction(SimSession& s, const Request& r);
    std::vector<Reply> onSelfCloseInsert(SimSession& s, const Request& r);
    std::vector<Reply> onSelfCloseAction(SimSession& s, const Request& r);
    std::vector<Reply> onQrySelfClose(SimSession& s, const Request& r);
    std::vector<Reply> onForQuoteInsert(SimSession& s, const Request& r);
    std::vector<Reply> onQryForQuote(SimSession& s, const Request& r);
    // The status of every product in the clock's phase, for a session that
    // logged in; nothing without a clock.
    void loginStatusesUnsafe(int requestId, std::vector<Reply>& out) const;
    // A clocked broker's instruments live on its day: one that expired before
    // it moves on by whole years (its listing, expiry and delivery dates), a
    // fixed contract of the demo list until it expires half a year on.
    void datesToClockUnsafe();
    // The instruments of m_instrumentCount and the day, indexed, dates to the clock.
    void listInstrumentsUnsafe();
    // (exchange, product) of every listed instrument, in list order.
    std::vector<std::pair<std::string, std::string>> productsUnsafe() const;

    // The order engine (all under m_mutex).
    std::vector<Reply> insertUnsafe(const SimSession& s, const CTP_677::CThostFtdcInputOrderField& in,
                                    int requestId);
    std::string clockUnsafe() const;
    // A refusal of the exchange: the order ends cancelled with the text.
    void rejectUnsafe(SimOrder& o, const std::string& utf8, std::vector<Reply>& out);
    void cancelUnsafe(SimOrder& o, std::vector<Reply>& out);
    void matchUnsafe(SimOrder& o, std::vector<Reply>& out);
    int fillableUnsafe(const SimOrder& o) const;
    void fillUnsafe(SimOrder& o, double price, int volume, std::vector<Reply>& out);
    void tradeUnsafe(SimOrder& o, double price, int volume, std::vector<Reply>& out);
    void bookTradeUnsafe(SimAccount& a, const CTP_677::CThostFtdcTradeField& t);
    void releaseUnsafe(SimOrder& o, int volume);
    Reply orderReturnUnsafe(const SimOrder& o) const;
    std::vector<SimOrder*> restingUnsafe(const SimOrder& incoming);
    // Lots of the position on `side` that a new close may take: held less what
    // pending closes (plain and combination legs) hold.
    int closableUnsafe(const std::string& account, const std::string& instrument, char side, bool closeToday) const;
    // Lots of the position that live closing orders hold.
    int frozenCloseUnsafe(const std::string& account, const std::string& instrument, char side, bool closeToday) const;
    bool continuousUnsafe(const CTP_677::CThostFtdcInstrumentField& inst) const;
    // The last status pushed for the instrument, else for its product; 0 for none.
    char phaseUnsafe(const CTP_677::CThostFtdcInstrumentField& inst) const;
    // The price limits of an instrument: the book's, else from the set prices.
    std::optional<std::pair<double, double>> limitsUnsafe(const std::string& instrument) const;
    // Prices of the two legs of a combination fill at `spread`.
    std::pair<double, double> legPricesUnsafe(const std::string& leg0, const std::string& leg1, double spread) const;
    void comboTradesUnsafe(SimOrder& o, const CTP_677::CThostFtdcTradeField& base,
                           std::vector<CTP_677::CThostFtdcTradeField>& legs);
    void bookComboDetailsUnsafe(SimAccount& a, const CTP_677::CThostFtdcTradeField& leg0,
                                const CTP_677::CThostFtdcTradeField& leg1, const std::string& combo);

    struct Book {
        std::vector<SimLevel> bids;
        std::vector<SimLevel> asks;
        double upperLimit = 0;
        double lowerLimit = 0;
    };

    mutable std::mutex m_mutex;
    std::map<std::string, SimAccount> m_accounts;  // broker + '\n' + investor
    // Shared with other brokers of the same list, size and day: never changed
    // in place, a change makes the broker a copy of its own.
    std::shared_ptr<const SimListing> m_listing;
    size_t m_instrumentCount = 0;
    std::shared_ptr<const vxsim::DemoList> m_demoList;  // null: the built-in list
    std::map<std::string, SimMarginRate> m_marginRates;
    std::map<std::string, SimCommissionRate> m_commissionRates;
    std::map<std::string, std::pair<double, double>> m_prices;  // last, pre-settlement
    std::string m_tradingDay = "20240611";
    std::string m_maxOrderRef = "1";
    std::string m_token = "SIMTOKEN0001";
    int m_settlementId = 1;
    int m_serial = 1;
    std::map<int, SimOrder> m_orders;  // by BrokerOrderSeq: time priority
    SimLiveOrders m_live;               // the orders of m_orders not finished
    std::set<std::string> m_refs;       // front/session/order reference in use
    std::vector<CTP_677::CThostFtdcTradeField> m_trades;
    std::map<std::string, Book> m_books;
    std::set<std::string> m_pinnedBooks;  // set by hand: the market leaves them
    std::optional<vxsim::SimClock> m_simClock;
    std::unique_ptr<vxsim::SimMarket> m_market;
    char m_clockPhase = 0;  // the phase last announced by the clock
    std::map<std::string, int> m_sessionRefs;  // front/session -> last order reference
    std::string m_clock;
    int m_brokerOrderSeq = 0;
    int m_orderSysId = 0;
    std::map<std::string, int> m_tradeIds;  // trade ids count per exchange, as exchanges number them
    int m_tradeSeq = 0;
    SimReportScript m_script;
    std::vector<CTP_677::CThostFtdcExecOrderField> m_execOrders;
    int m_execSeq = 0;
    std::vector<CTP_677::CThostFtdcOptionSelfCloseField> m_selfCloses;
    int m_selfCloseSeq = 0;
    std::vector<CTP_677::CThostFtdcForQuoteField> m_forQuotes;
    int m_forQuoteSeq = 0;
    std::optional<std::string> m_forQuoteRefusal;  // UTF-8
    // Trading statuses. Kept apart so that a product's status finds the few
    // instruments told their own without walking every product's entry: the
    // clock announces each product in turn, and 200,000 instruments make
    // tens of thousands of products.
    std::map<std::string, char> m_productPhases;     // product -> status
    std::map<std::string, char> m_instrumentPhases;  // instrument -> status
    int m_cancelRefusals = 0;
    int m_cancelRefusalId = 0;
    std::string m_cancelRefusalText;
    int m_nextSession = firstSessionOfRun();
    // The state file and what was last written to it (under m_stateMutex,
    // which is taken before m_mutex).
    mutable std::mutex m_stateMutex;
    std::string m_statePath;
    std::string m_stateWritten;
};

}  // namespace simctp
