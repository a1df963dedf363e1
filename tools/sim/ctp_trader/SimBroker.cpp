/*
 * Plays a futures broker's back end in memory: answer() takes one named request with its raw
 * record, finds the handler in a table and returns the replies to send. It holds m_mutex around
 * the handler, so handlers and the Unsafe helpers use accounts, prices, rates and the listing
 * without locking, while the setters lock for themselves. Authentication and login write the
 * session's flags and ids, and later handlers find the account by those ids. The instrument
 * listing is a shared constant object that is replaced, not edited. advanceTradingDay carries the
 * accounts into the next day.
 */
#include "tools/sim/ctp_trader/SimBroker.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <tuple>

#include <fmt/format.h>

#include "Include/VXFunctions.h"
#include "tools/sim/ctp_trader/SimInstruments.h"
#include "tools/sim/ctp_trader/SimRecords.h"
#include "tools/sim/ctp_trader/SimReplies.h"

namespace simctp {

using namespace CTP_677;

namespace {

// Indexes the instruments by id so that instrumentUnsafe finds one without a scan. The index holds
// positions in the vector, not pointers, so it stays right when addMonthLike copies the listing
// and the vector grows.
std::shared_ptr<const SimListing> makeListing(std::vector<CThostFtdcInstrumentField> instruments) {
    auto made = std::make_shared<SimListing>();
    made->instruments = std::move(instruments);
    for (size_t i = 0; i < made->instruments.size(); ++i)
        made->index.emplace(textOf(made->instruments[i].InstrumentID), i);
    return made;
}

// Making the built-in list's instruments is most of starting a broker, and
// tests and fuzz targets start thousands on the same day: the last listing
// made is shared with the next broker that asks for the same size and day.
std::shared_ptr<const SimListing> builtInListing(size_t count, int32_t day) {
    // The cache is shared by all brokers, and each broker's m_mutex guards only that broker, so it
    // needs a lock of its own. What it hands out is constant: a broker that wants to change its
    // listing copies it first, as addMonthLike does.
    static std::mutex lock;
    static size_t lastCount = 0;
    static int32_t lastDay = 0;
    static std::shared_ptr<const SimListing> last;
    std::lock_guard guard(lock);
    // Only one listing is kept, so asking for two days in turn makes it anew each time. Brokers
    // still using the replaced one keep it alive through their shared_ptr.
    if (!last || lastCount != count || lastDay != day) {
        last = makeListing(simInstruments(count, day));
        lastCount = count;
        lastDay = day;
    }
    return last;
}

}  // namespace

// Makes a listing at once, so that m_listing is set before any method reads through it.
SimBroker::SimBroker() { setInstrumentCount(0); }

void SimBroker::addAccount(SimAccount account) {
    std::lock_guard lock(m_mutex);
    // The key is made before the move, while the account still holds its ids. An account already
    // stored under the key is replaced whole, with its money and positions.
    std::string k = key(account.brokerId, account.investorId);
    m_accounts[k] = std::move(account);
}

// Answers a copy taken under the lock, so the caller can read it at leisure while requests go on
// changing the stored account. Changes to the copy do not reach the broker.
std::optional<SimAccount> SimBroker::account(const std::string& brokerId, const std::string& investorId) const {
    std::lock_guard lock(m_mutex);
    auto it = m_accounts.find(key(brokerId, investorId));
    if (it == m_accounts.end()) return std::nullopt;
    return it->second;
}

// The caller holds m_mutex, and the pointer is good only while it does, since addAccount may
// overwrite the account behind it. Null for an unknown pair, which a handler must expect: a broker
// without accounts lets a session log in that has none.
SimAccount* SimBroker::findUnsafe(const std::string& brokerId, const std::string& investorId) {
    auto it = m_accounts.find(key(brokerId, investorId));
    return it == m_accounts.end() ? nullptr : &it->second;
}

// Sets the date alone. The listing stays the one made for the earlier day until setInstrumentCount
// or setDemoList makes it again, and positions, money and orders are left as they are; carrying
// those over is the work of advanceTradingDay.
void SimBroker::setTradingDay(const std::string& yyyymmdd) {
    std::lock_guard lock(m_mutex);
    m_tradingDay = yyyymmdd;
}

std::string SimBroker::tradingDay() const {
    std::lock_guard lock(m_mutex);
    return m_tradingDay;
}

void SimBroker::setMaxOrderRef(const std::string& ref) {
    std::lock_guard lock(m_mutex);
    m_maxOrderRef = ref;
}

// Settles each account into the next day. Today's lots become yesterday's, so 2 today and 3
// yesterday turn into 0 and 5; the closing balance becomes the opening one; and a settlement price
// replaces the old one where the map has it. An instrument missing from the map keeps its earlier
// settlement price, so an empty map is allowed.
void SimBroker::advanceTradingDay(const std::string& nextDay, const std::map<std::string, double>& settlementPrices) {
    std::lock_guard lock(m_mutex);
    auto priceOf = [&](const std::string& instrument, double fallback) {
        auto it = settlementPrices.find(instrument);
        return it == settlementPrices.end() ? fallback : it->second;
    };
    for (auto& [k, a] : m_accounts) {
        for (auto& p : a.positions) {
            p.yesterday += p.today;
            p.today = 0;
            p.preSettlement = priceOf(p.instrument, p.preSettlement);
        }
        // A new day's answer lists only what is still held, closed nothing yet.
        std::erase_if(a.details, [](const SimDetail& d) { return d.volume <= 0; });
        for (auto& d : a.details) {
            d.lastSettlement = priceOf(d.instrument, d.lastSettlement);
            d.closeVolume = 0;
        }
        SimMoney& m = a.money;
        // The order matters: balance() is read while the day's deposits, profits and fees still
        // stand, and only then are they zeroed. The margin is not reset, because the positions
        // that hold it carry over.
        m.preBalance = m.balance();
        m.deposit = m.withdraw = m.closeProfit = m.commission = m.positionProfit = 0;
        m.frozenMargin = m.frozenCash = m.frozenCommission = 0;
    }
    // Orders and trades belong to their day: the new day's queries answer none.
    m_orders.clear();
    m_live.clear();
    m_trades.clear();
    m_tradingDay = nextDay;
    // Each day has its own settlement number, which confirmations, statements, money and positions
    // then report as SettlementID.
    ++m_settlementId;
}

void SimBroker::setInstrumentCount(size_t count) {
    std::lock_guard lock(m_mutex);
    m_instrumentCount = count;
    listInstrumentsUnsafe();
}

// The listing is made again at once, so the instrument queries answer from the new list as soon as
// this returns.
void SimBroker::setDemoList(vxsim::DemoList list) {
    std::lock_guard lock(m_mutex);
    m_demoList = std::make_shared<const vxsim::DemoList>(std::move(list));
    listInstrumentsUnsafe();
}

std::vector<vxsim::DemoContract> SimBroker::demoContracts() const {
    std::lock_guard lock(m_mutex);
    return (m_demoList ? *m_demoList : vxsim::DemoList::builtIn()).contracts(std::atoi(m_tradingDay.c_str()));
}

// Makes the listing from the count, the day and the demo list, so months added by addMonthLike are
// gone afterwards. Only the built-in list goes through the shared cache, whose key of count and
// day could not tell one demo list from another. The caller holds m_mutex.
void SimBroker::listInstrumentsUnsafe() {
    // The day's text becomes a number, "20240612" giving 20240612; a text that does not start with
    // a number gives 0.
    const int32_t day = std::atoi(m_tradingDay.c_str());
    m_listing = m_demoList ? makeListing(simInstruments(m_instrumentCount, day, *m_demoList))
                           : builtInListing(m_instrumentCount, day);
    datesToClockUnsafe();
}

// Lists a new instrument as a copy of `like` under another id. Every field but the two ids stays
// the model's, its dates and product included. False, with nothing changed, when the model is not
// listed or the new id already is.
bool SimBroker::addMonthLike(const std::string& like, const std::string& id) {
    std::lock_guard lock(m_mutex);
    const CThostFtdcInstrumentField* model = instrumentUnsafe(like);
    if (!model || instrumentUnsafe(id)) return false;
    CThostFtdcInstrumentField rec = *model;
    setText(rec.InstrumentID, id);
    setText(rec.ExchangeInstID, id);
    // The current listing may be shared with other brokers through builtInListing, so the month is
    // added to a copy, which then takes its place for this broker only. The new record stands
    // last, so its index is the size less one: the first added to 100 instruments gets 100.
    auto listing = std::make_shared<SimListing>(*m_listing);
    listing->instruments.push_back(rec);
    listing->index.emplace(id, listing->instruments.size() - 1);
    m_listing = std::move(listing);
    return true;
}

size_t SimBroker::instrumentCount() const {
    std::lock_guard lock(m_mutex);
    return m_listing->instruments.size();
}

// Both the margin rate query and the largest order volume read this rate, so the two answers
// agree. It is found by the exact instrument id and has no fallback to the product.
void SimBroker::setMarginRate(const std::string& instrument, SimMarginRate rate) {
    std::lock_guard lock(m_mutex);
    m_marginRates[instrument] = rate;
}

// The key may be an instrument id or a product id: onQryCommissionRate looks for the instrument
// first and then for its product.
void SimBroker::setCommissionRate(const std::string& instrument, SimCommissionRate rate) {
    std::lock_guard lock(m_mutex);
    m_commissionRates[instrument] = rate;
}

// Replaces the last price and the previous settlement together. An id set here is answered by
// onQryDepth whether or not it is listed.
void SimBroker::setPrice(const std::string& instrument, double last, double preSettlement) {
    std::lock_guard lock(m_mutex);
    m_prices[instrument] = {last, preSettlement};
}

// A snapshot of the last prices without the previous settlements, copied under the lock.
std::map<std::string, double> SimBroker::lastPrices() const {
    std::lock_guard lock(m_mutex);
    std::map<std::string, double> out;
    for (const auto& [id, price] : m_prices) out.emplace(id, price.first);
    return out;
}

void SimBroker::setToken(const std::string& token) {
    std::lock_guard lock(m_mutex);
    m_token = token;
}

// Null for an id that is not listed. The pointer reaches into m_listing, so it is good only while
// m_mutex is held and the listing has not been replaced.
const CThostFtdcInstrumentField* SimBroker::instrumentUnsafe(const std::string& id) const {
    auto it = m_listing->index.find(id);
    return it == m_listing->index.end() ? nullptr : &m_listing->instruments[it->second];
}

// An instrument without a price gives 0, so callers must take 0 as "no price": onQryMaxVolume
// tests its cost per lot before dividing by it.
double SimBroker::priceUnsafe(const std::string& instrument) const {
    auto it = m_prices.find(instrument);
    return it == m_prices.end() ? 0 : it->second.first;
}

// Runs one request from its name to its replies. nullopt means that the name has no handler, which
// a caller can tell from a refusal, since a refusal is itself a reply.
std::optional<std::vector<Reply>> SimBroker::answer(SimSession& session, const std::string& name, int requestId,
                                                    const std::string& record, bool oldLayout) {
    // Built once, at the first call. The language guards the initialisation of a local static, so
    // the table may stand before the lock; after that it is only read.
    static const std::map<std::string, Handler> handlers = {
        {"ReqAuthenticate", &SimBroker::onAuthenticate},
        {"ReqUserLogin", &SimBroker::onLogin},
        {"ReqUserLoginSM", &SimBroker::onLogin},
        {"ReqUserLogout", &SimBroker::onLogout},
        {"ReqUserPasswordUpdate", &SimBroker::onPasswordUpdate},
        {"ReqTradingAccountPasswordUpdate", &SimBroker::onFundPasswordUpdate},
        {"ReqSettlementInfoConfirm", &SimBroker::onConfirm},
        {"ReqQrySettlementInfoConfirm", &SimBroker::onQryConfirm},
        {"ReqQrySettlementInfo", &SimBroker::onQrySettlement},
        {"ReqQryTradingAccount", &SimBroker::onQryMoney},
        {"ReqQryInvestorPosition", &SimBroker::onQryPosition},
        {"ReqQryInvestorPositionDetail", &SimBroker::onQryDetail},
        {"ReqQryInvestorPositionCombineDetail", &SimBroker::onQryCombineDetail},
        {"ReqQryInvestor", &SimBroker::onQryInvestor},
        {"ReqQryBrokerTradingParams", &SimBroker::onQryTradingParams},
        {"ReqQryNotice", &SimBroker::onQryNotice},
        {"ReqQryTradingNotice", &SimBroker::onQryTradingNotice},
        {"ReqQryExchange", &SimBroker::onQryExchange},
        {"ReqQryProduct", &SimBroker::onQryProduct},
        {"ReqQryInstrument", &SimBroker::onQryInstrument},
        {"ReqQryInstrumentMarginRate", &SimBroker::onQryMarginRate},
        {"ReqQryInstrumentCommissionRate", &SimBroker::onQryCommissionRate},
        {"ReqQryOptionInstrTradeCost", &SimBroker::onQryOptionCost},
        {"ReqQryOptionInstrCommRate", &SimBroker::onQryOptionCommission},
        {"ReqQryMaxOrderVolume", &SimBroker::onQryMaxVolume},
        {"ReqQryDepthMarketData", &SimBroker::onQryDepth},
        {"ReqQryContractBank", &SimBroker::onQryContractBank},
        {"ReqQryAccountregister", &SimBroker::onQryRegister},
        {"ReqQryTransferSerial", &SimBroker::onQrySerial},
        {"ReqFromBankToFutureByFuture", &SimBroker::onBankToFuture},
        {"ReqFromFutureToBankByFuture", &SimBroker::onFutureToBank},
        {"ReqQueryBankAccountMoneyByFuture", &SimBroker::onQryBankBalance},
        {"ReqQueryCFMMCTradingAccountToken", &SimBroker::onQryToken},
        {"ReqQryInsertor", &SimBroker::onQryInsertor},
        {"ReqOrderInsert", &SimBroker::onOrderInsert},
        {"ReqOrderInsertEx", &SimBroker::onAssetOrderInsert},
        {"ReqOrderAction", &SimBroker::onOrderAction},
        {"ReqQryOrder", &SimBroker::onQryOrder},
        {"ReqQryTrade", &SimBroker::onQryTrade},
        {"ReqExecOrderInsert", &SimBroker::onExecOrderInsert},
        {"ReqQryExecOrder", &SimBroker::onQryExecOrder},
        {"ReqExecOrderAction", &SimBroker::onExecOrderAction},
        {"ReqOptionSelfCloseInsert", &SimBroker::onSelfCloseInsert},
        {"ReqOptionSelfCloseAction", &SimBroker::onSelfCloseAction},
        {"ReqQryOptionSelfClose", &SimBroker::onQrySelfClose},
        {"ReqForQuoteInsert", &SimBroker::onForQuoteInsert},
        {"ReqQryForQuote", &SimBroker::onQryForQuote},
    };
    Request r{name, requestId, record, oldLayout};
    auto it = handlers.find(name);
    // These three are let through without a login, since they are what leads to one.
    bool opening = name == "ReqAuthenticate" || name == "ReqUserLogin" || name == "ReqUserLoginSM";
    std::lock_guard lock(m_mutex);
    // Everything but the opening requests needs a login; the answer is the
    // request's own callback with the refusal.
    if (!opening && !session.loggedIn && name.rfind("Req", 0) == 0)
        return one(errorReply(r.callback(), requestId, kNotLoggedIn, "CTP:还没有登录"));
    // The login test comes first, so before login an unknown name that starts with "Req" is
    // refused, and only after login does it give nullopt. A name with another beginning gives
    // nullopt in both cases.
    if (it == handlers.end()) return std::nullopt;
    std::vector<Reply> out = (this->*it->second)(session, r);
    // A logged-in session hears every product's phase after its first
    // request past the instrument list's download.
    const bool download = name == "ReqQryExchange" || name == "ReqQryProduct" || name == "ReqQryInstrument";
    // onLogin sets the flag and this clears it, so the phases go out once per login, behind the
    // replies of the request that set them off. With the sequence login, ReqQryInstrument,
    // ReqQryTradingAccount, they follow the money record.
    if (session.statusesOwed && !opening && !download) {
        session.statusesOwed = false;
        loginStatusesUnsafe(0, out);
    }
    return out;
}

std::vector<Reply> SimBroker::onAuthenticate(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcReqAuthenticateField>();
    const SimAccount* a = findUnsafe(textOf(req.BrokerID), textOf(req.UserID));
    // The app id and the code are compared only for an account that has an app id. An unknown
    // investor passes this step too and is left to the login to judge.
    if (a && !a->appId.empty() && (textOf(req.AppID) != a->appId || textOf(req.AuthCode) != a->authCode))
        return one(errorReply(r.callback(), r.requestId, kNotAuthenticated, "CTP:客户端认证失败"));
    CThostFtdcRspAuthenticateField rsp{};
    setText(rsp.BrokerID, textOf(req.BrokerID));
    setText(rsp.UserID, textOf(req.UserID));
    setText(rsp.UserProductInfo, textOf(req.UserProductInfo));
    setText(rsp.AppID, textOf(req.AppID));
    rsp.AppType = THOST_FTDC_APP_TYPE_InvestorRelay;
    s.authenticated = true;
    return one(recordReply("OnRspAuthenticate", r.requestId, rsp));
}

std::vector<Reply> SimBroker::onLogin(SimSession& s, const Request& r) {
    // The SM login record starts with the plain one.
    auto req = r.as<CThostFtdcReqUserLoginField>();
    std::string brokerId = textOf(req.BrokerID), userId = textOf(req.UserID);
    const SimAccount* a = findUnsafe(brokerId, userId);
    // Only the plain login needs an earlier ReqAuthenticate; ReqUserLoginSM goes straight to the
    // password test. Both are answered through OnRspUserLogin, so the callback's name is written
    // out here and not derived from the request.
    if (r.name == "ReqUserLogin" && !s.authenticated)
        return one(errorReply("OnRspUserLogin", r.requestId, kNotAuthenticated, "CTP:客户端未认证"));
    // With no accounts at all, any id and password are accepted, and the handlers then work with a
    // null account. As soon as one account exists, the id must be known and the password must
    // match.
    if (!m_accounts.empty() && (!a || a->password != textOf(req.Password)))
        return one(errorReply("OnRspUserLogin", r.requestId, kInvalidLogin, "CTP:不合法的登录"));
    // Written only after both tests, so a refused login leaves the session as it was. These ids,
    // not those of later requests, decide whose account the handlers use.
    s.loggedIn = true;
    s.brokerId = brokerId;
    s.userId = userId;
    CThostFtdcRspUserLoginField rsp{};
    std::string now = clockText();
    setText(rsp.TradingDay, m_tradingDay);
    setText(rsp.LoginTime, now);
    setText(rsp.BrokerID, brokerId);
    setText(rsp.UserID, userId);
    setText(rsp.SystemName, "SimTrade");
    setText(rsp.MaxOrderRef, m_maxOrderRef);
    for (auto* t : {&rsp.SHFETime, &rsp.DCETime, &rsp.CZCETime, &rsp.FFEXTime, &rsp.INETime, &rsp.GFEXTime})
        setText(*t, now);
    rsp.FrontID = s.frontId;
    rsp.SessionID = s.sessionId;
    // The phases of every product follow (SimBroker::answer).
    s.statusesOwed = m_simClock.has_value();
    return one(recordReply("OnRspUserLogin", r.requestId, rsp));
}

std::vector<Reply> SimBroker::onLogout(SimSession& s, const Request& r) {
    CThostFtdcUserLogoutField rsp{};
    setText(rsp.BrokerID, s.brokerId);
    setText(rsp.UserID, s.userId);
    // Only the login ends. The session stays authenticated, so a plain login may follow on the
    // same connection without a new ReqAuthenticate.
    s.loggedIn = false;
    return one(recordReply(r.callback(), r.requestId, rsp));
}

std::vector<Reply> SimBroker::onPasswordUpdate(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcUserPasswordUpdateField>();
    SimAccount* a = findUnsafe(s.brokerId, s.userId);
    // The request must name the session's own user, which is tested before the old password.
    // Without an account both tests are passed over, and the request is answered as accepted with
    // nothing stored.
    if (a && textOf(req.UserID) != s.userId)
        return one(errorReply(r.callback(), r.requestId, kUnknownInvestor, "CTP:找不到投资者"));
    if (a && a->password != textOf(req.OldPassword))
        return one(errorReply(r.callback(), r.requestId, kBadPassword, "CTP:原口令不匹配"));
    // Takes effect at the next login; this session stays logged in.
    if (a) a->password = textOf(req.NewPassword);
    return one(recordReply(r.callback(), r.requestId, req));
}

std::vector<Reply> SimBroker::onFundPasswordUpdate(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcTradingAccountPasswordUpdateField>();
    SimAccount* a = findUnsafe(s.brokerId, s.userId);
    // An account without a fund password takes any old one, so that a first one can be set.
    if (a && !a->fundPassword.empty() && a->fundPassword != textOf(req.OldPassword))
        return one(errorReply(r.callback(), r.requestId, kBadPassword, "CTP:原资金密码不匹配"));
    if (a) a->fundPassword = textOf(req.NewPassword);
    return one(recordReply(r.callback(), r.requestId, req));
}

std::vector<Reply> SimBroker::onConfirm(SimSession& s, const Request& r) {
    auto rsp = r.as<CThostFtdcSettlementInfoConfirmField>();
    // Stores the broker's day and not the date in the request, because onQryConfirm compares it
    // with m_tradingDay. Once the day is advanced the two differ, and the account counts as
    // unconfirmed again.
    if (SimAccount* a = findUnsafe(s.brokerId, s.userId)) a->confirmedDay = m_tradingDay;
    setText(rsp.ConfirmDate, m_tradingDay);
    setText(rsp.ConfirmTime, clockText());
    rsp.SettlementID = m_settlementId;
    return one(recordReply(r.callback(), r.requestId, rsp));
}

std::vector<Reply> SimBroker::onQryConfirm(SimSession& s, const Request& r) {
    std::vector<CThostFtdcSettlementInfoConfirmField> recs;
    const SimAccount* a = findUnsafe(s.brokerId, s.userId);
    if (a && a->confirmedDay == m_tradingDay) {
        CThostFtdcSettlementInfoConfirmField c{};
        setText(c.BrokerID, s.brokerId);
        setText(c.InvestorID, s.userId);
        setText(c.AccountID, s.userId);
        setText(c.ConfirmDate, a->confirmedDay);
        // The time of the confirmation is not kept, so the query answers a fixed one.
        setText(c.ConfirmTime, "08:30:00");
        setText(c.CurrencyID, "CNY");
        c.SettlementID = m_settlementId;
        recs.push_back(c);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQrySettlement(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcQrySettlementInfoField>();
    if (!ownInvestor(s, req)) return one(errorReply(r.callback(), r.requestId, kUnknownInvestor, "CTP:找不到投资者"));
    std::vector<CThostFtdcSettlementInfoField> recs;
    if (const SimAccount* a = findUnsafe(s.brokerId, s.userId)) {
        // Cut into parts of the content width less its terminator, at any byte as
        // the broker does: the client joins the parts before converting.
        const bool raw = !a->settlementRaw.empty();
        std::string text = raw ? a->settlementRaw : gbk(a->settlement);
        // Converted text leaves one byte of the field for the terminating zero; raw text fills the
        // field to its last byte. With the 501-byte content type, 1200 converted bytes go out as
        // 500, 500 and 200, and 1200 raw bytes as 501, 501 and 198.
        const size_t part = sizeof(TThostFtdcContentType) - (raw ? 0 : 1);
        // The parts are numbered from 1 in text order, which gives the client the order to join
        // them in. An empty statement makes no part and so no record.
        for (size_t at = 0, seq = 1; at < text.size(); at += part, ++seq) {
            CThostFtdcSettlementInfoField rec{};
            setText(rec.TradingDay, textOf(req.TradingDay).empty() ? m_tradingDay : textOf(req.TradingDay));
            rec.SettlementID = m_settlementId;
            setText(rec.BrokerID, s.brokerId);
            setText(rec.InvestorID, s.userId);
            rec.SequenceNo = static_cast<int>(seq);
            // Copied by length, since a part may end inside a character. The record starts zeroed,
            // which terminates a part shorter than the field.
            std::memcpy(rec.Content, text.data() + at, std::min(part, text.size() - at));
            setText(rec.AccountID, s.userId);
            setText(rec.CurrencyID, "CNY");
            recs.push_back(rec);
        }
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryMoney(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcQryTradingAccountField>();
    if (!ownInvestor(s, req)) return one(errorReply(r.callback(), r.requestId, kUnknownInvestor, "CTP:找不到投资者"));
    std::vector<CThostFtdcTradingAccountField> recs;
    if (const SimAccount* a = findUnsafe(s.brokerId, s.userId)) {
        const SimMoney& m = a->money;
        CThostFtdcTradingAccountField t{};
        setText(t.BrokerID, s.brokerId);
        setText(t.AccountID, s.userId);
        t.PreBalance = m.preBalance;
        t.Deposit = m.deposit;
        t.Withdraw = m.withdraw;
        t.FrozenMargin = m.frozenMargin;
        t.FrozenCash = m.frozenCash;
        t.FrozenCommission = m.frozenCommission;
        t.CurrMargin = m.margin;
        t.Commission = m.commission;
        t.CloseProfit = m.closeProfit;
        t.PositionProfit = m.positionProfit;
        t.Balance = m.balance();
        t.Available = m.available();
        // Available may go below zero when the margin outgrows the money, but nobody can withdraw
        // a negative amount: at -500 the record shows Available -500 and WithdrawQuota 0.
        t.WithdrawQuota = std::max(0.0, m.available());
        t.ExchangeMargin = m.margin;
        setText(t.TradingDay, m_tradingDay);
        t.SettlementID = m_settlementId;
        setText(t.CurrencyID, "CNY");
        recs.push_back(t);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryPosition(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcQryInvestorPositionField>();
    if (!ownInvestor(s, req)) return one(errorReply(r.callback(), r.requestId, kUnknownInvestor, "CTP:找不到投资者"));
    std::string only = textOf(req.InstrumentID);
    std::vector<CThostFtdcInvestorPositionField> recs;
    const SimAccount* a = findUnsafe(s.brokerId, s.userId);
    // In position-key order (instrument, direction, hedge), as the account expects.
    std::vector<SimPosition> lines = a ? a->positions : std::vector<SimPosition>{};
    // Sorts the copy, so the account keeps its own order. The sort is stable: lines with equal
    // keys stay in the order in which they are stored.
    std::stable_sort(lines.begin(), lines.end(), [](const SimPosition& x, const SimPosition& y) {
        return std::tie(x.instrument, x.direction, x.hedge) < std::tie(y.instrument, y.direction, y.hedge);
    });
    for (const SimPosition& p : lines) {
        if (!only.empty() && p.instrument != only) continue;
        int total = p.today + p.yesterday;
        // A line without lots is not reported. The test also keeps `total` from being zero where
        // the shares are worked out below.
        if (total <= 0) continue;
        auto make = [&](char date, int volume, int today, int yesterday) {
            CThostFtdcInvestorPositionField rec{};
            setText(rec.InstrumentID, p.instrument);
            setText(rec.BrokerID, s.brokerId);
            setText(rec.InvestorID, s.userId);
            rec.PosiDirection = p.direction;
            rec.HedgeFlag = p.hedge;
            rec.PositionDate = date;
            rec.YdPosition = yesterday;
            rec.Position = volume;
            rec.TodayPosition = today;
            rec.OpenVolume = today;
            // Cost and margin are kept for the whole line and split by lots. With 2 today, 3
            // yesterday and a cost of 180000, today's record gets 2/5, which is 72000, and the
            // history record 108000. A line answered as one record has a share of 1.
            double share = static_cast<double>(volume) / total;
            rec.PositionCost = p.openCost * share;
            rec.OpenCost = p.openCost * share;
            rec.UseMargin = p.margin * share;
            rec.ExchangeMargin = p.margin * share;
            rec.PreSettlementPrice = p.preSettlement;
            // Live closing orders freeze the record they close: sells a long, buys a short.
            int frozen = frozenCloseUnsafe(key(s.brokerId, s.userId), p.instrument, p.direction,
                                           date == THOST_FTDC_PSD_Today);
            (p.direction == THOST_FTDC_PD_Long ? rec.ShortFrozen : rec.LongFrozen) = frozen;
            setText(rec.TradingDay, m_tradingDay);
            rec.SettlementID = m_settlementId;
            setText(rec.ExchangeID, p.exchange);
            recs.push_back(rec);
        };
        // Exchanges that tell today's lots from older ones get a record for each, and a side
        // without lots is left out. The others get a single record, dated today, that carries both
        // counts.
        if (twoRecordExchange(p.exchange)) {
            if (p.today > 0) make(THOST_FTDC_PSD_Today, p.today, p.today, 0);
            if (p.yesterday > 0) make(THOST_FTDC_PSD_History, p.yesterday, 0, p.yesterday);
        } else {
            make(THOST_FTDC_PSD_Today, total, p.today, p.yesterday);
        }
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryDetail(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcQryInvestorPositionDetailField>();
    if (!ownInvestor(s, req)) return one(errorReply(r.callback(), r.requestId, kUnknownInvestor, "CTP:找不到投资者"));
    std::string only = textOf(req.InstrumentID);
    std::vector<CThostFtdcInvestorPositionDetailField> recs;
    const SimAccount* a = findUnsafe(s.brokerId, s.userId);
    // The conditional yields a copy of the details, which the loop keeps alive, or an empty list
    // without an account. Lots whose volume has fallen to 0 are not filtered out here: they stay
    // in the answer, with their CloseVolume, until advanceTradingDay removes them.
    for (const SimDetail& d : a ? a->details : std::vector<SimDetail>{}) {
        if (!only.empty() && d.instrument != only) continue;
        CThostFtdcInvestorPositionDetailField rec{};
        setText(rec.InstrumentID, d.instrument);
        setText(rec.BrokerID, s.brokerId);
        setText(rec.InvestorID, s.userId);
        rec.HedgeFlag = d.hedge;
        rec.Direction = d.direction;
        setText(rec.OpenDate, d.openDate);
        setText(rec.TradeID, d.tradeId);
        rec.Volume = d.volume;
        rec.OpenPrice = d.openPrice;
        setText(rec.TradingDay, m_tradingDay);
        rec.SettlementID = m_settlementId;
        rec.TradeType = d.tradeType;
        setText(rec.ExchangeID, d.exchange);
        rec.Margin = d.margin;
        rec.ExchMargin = d.margin;
        rec.LastSettlementPrice = d.lastSettlement;
        rec.CloseVolume = d.closeVolume;
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryCombineDetail(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcQryInvestorPositionCombineDetailField>();
    if (!ownInvestor(s, req)) return one(errorReply(r.callback(), r.requestId, kUnknownInvestor, "CTP:找不到投资者"));
    const SimAccount* a = findUnsafe(s.brokerId, s.userId);
    // These records are kept ready-made in the account and go out as they are; the request's other
    // fields do not narrow them.
    return rows(r.callback(), r.requestId, a ? a->combineDetails : std::vector<CThostFtdcInvestorPositionCombineDetailField>{});
}

std::vector<Reply> SimBroker::onQryInvestor(SimSession& s, const Request& r) {
    std::vector<CThostFtdcInvestorField> recs;
    if (const SimAccount* a = findUnsafe(s.brokerId, s.userId)) {
        CThostFtdcInvestorField rec{};
        setText(rec.InvestorID, s.userId);
        setText(rec.BrokerID, s.brokerId);
        // Account texts are kept in UTF-8 and converted on the way out, because CTP records carry
        // Chinese text in GBK.
        setText(rec.InvestorName, gbk(a->name));
        rec.IsActive = 1;
        setText(rec.OpenDate, "20200102");
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

// The same fixed parameters for each investor. No account is looked up, so a session without one
// gets its record as well.
std::vector<Reply> SimBroker::onQryTradingParams(SimSession& s, const Request& r) {
    CThostFtdcBrokerTradingParamsField rec{};
    setText(rec.BrokerID, s.brokerId);
    setText(rec.InvestorID, s.userId);
    rec.MarginPriceType = '1';
    rec.Algorithm = '1';
    rec.AvailIncludeCloseProfit = '0';
    setText(rec.CurrencyID, "CNY");
    rec.OptionRoyaltyPriceType = '1';
    setText(rec.AccountID, s.userId);
    return one(recordReply(r.callback(), r.requestId, rec));
}

std::vector<Reply> SimBroker::onQryNotice(SimSession& s, const Request& r) {
    std::vector<CThostFtdcNoticeField> recs;
    const SimAccount* a = findUnsafe(s.brokerId, s.userId);
    for (const std::string& text : a ? a->notices : std::vector<std::string>{}) {
        CThostFtdcNoticeField rec{};
        setText(rec.BrokerID, s.brokerId);
        setText(rec.Content, gbk(text));
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryTradingNotice(SimSession& s, const Request& r) {
    std::vector<CThostFtdcTradingNoticeField> recs;
    const SimAccount* a = findUnsafe(s.brokerId, s.userId);
    int seq = 0;
    for (const std::string& text : a ? a->tradingNotices : std::vector<std::string>{}) {
        CThostFtdcTradingNoticeField rec{};
        setText(rec.BrokerID, s.brokerId);
        rec.InvestorRange = '2';
        setText(rec.InvestorID, s.userId);
        setText(rec.UserID, s.userId);
        setText(rec.SendTime, "08:00:00");
        rec.SequenceNo = ++seq;
        setText(rec.FieldContent, gbk(text));
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryExchange(SimSession&, const Request& r) {
    std::string only = textOf(r.as<CThostFtdcQryExchangeField>().ExchangeID);
    std::vector<CThostFtdcExchangeField> recs;
    for (const auto& e : simExchanges()) {
        if (!only.empty() && only != e.id) continue;
        CThostFtdcExchangeField rec{};
        setText(rec.ExchangeID, e.id);
        setText(rec.ExchangeName, gbk(e.name));
        rec.ExchangeProperty = '0';
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryProduct(SimSession&, const Request& r) {
    auto req = r.as<CThostFtdcQryProductField>();
    std::string product = textOf(req.ProductID), exchange = textOf(req.ExchangeID);
    std::vector<CThostFtdcProductField> recs;
    // The products are worked out from the present listing, so a new instrument count or demo list
    // shows here without further steps. An empty text or a zero ProductClass in the request leaves
    // that field unfiltered; the filters that are given must all match.
    for (const auto& p : simProducts(m_listing->instruments)) {
        if ((!product.empty() && textOf(p.ProductID) != product) || (!exchange.empty() && textOf(p.ExchangeID) != exchange))
            continue;
        if (req.ProductClass && p.ProductClass != req.ProductClass) continue;
        recs.push_back(p);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryInstrument(SimSession&, const Request& r) {
    auto req = r.as<CThostFtdcQryInstrumentField>();
    std::string id = textOf(req.InstrumentID), exchange = textOf(req.ExchangeID), product = textOf(req.ProductID);
    // A request without filters is the full download. It hands over the listing directly and saves
    // three text conversions and a copy for each instrument, which counts with thousands of them.
    if (id.empty() && exchange.empty() && product.empty()) return rows(r.callback(), r.requestId, m_listing->instruments);
    std::vector<CThostFtdcInstrumentField> recs;
    for (const auto& i : m_listing->instruments) {
        if ((!id.empty() && textOf(i.InstrumentID) != id) || (!exchange.empty() && textOf(i.ExchangeID) != exchange) ||
            (!product.empty() && textOf(i.ProductID) != product))
            continue;
        recs.push_back(i);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryMarginRate(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcQryInstrumentMarginRateField>();
    std::vector<CThostFtdcInstrumentMarginRateField> recs;
    if (const CThostFtdcInstrumentField* inst = instrumentUnsafe(textOf(req.InstrumentID))) {
        auto it = m_marginRates.find(textOf(req.InstrumentID));
        // Without a rate of its own, an instrument is charged its listed long ratio on the value
        // and nothing per lot. The same figures are then answered for long and short.
        SimMarginRate rate = it == m_marginRates.end() ? SimMarginRate{inst->LongMarginRatio, 0} : it->second;
        CThostFtdcInstrumentMarginRateField rec{};
        setText(rec.InstrumentID, textOf(inst->InstrumentID));
        rec.InvestorRange = '1';
        setText(rec.BrokerID, s.brokerId);
        setText(rec.InvestorID, s.userId);
        rec.HedgeFlag = req.HedgeFlag ? req.HedgeFlag : THOST_FTDC_HF_Speculation;
        rec.LongMarginRatioByMoney = rec.ShortMarginRatioByMoney = rate.byMoney;
        rec.LongMarginRatioByVolume = rec.ShortMarginRatioByVolume = rate.byVolume;
        setText(rec.ExchangeID, textOf(inst->ExchangeID));
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

namespace {

// A template, because the futures and the option commission records are separate types that share
// these field names. The strike rates exist only in the option record, so onQryOptionCommission
// adds them itself.
template <class Rec>
void fillCommission(Rec& rec, const SimCommissionRate& c) {
    rec.InvestorRange = '1';
    rec.OpenRatioByMoney = c.openByMoney;
    rec.OpenRatioByVolume = c.openByVolume;
    rec.CloseRatioByMoney = c.closeByMoney;
    rec.CloseRatioByVolume = c.closeByVolume;
    rec.CloseTodayRatioByMoney = c.closeTodayByMoney;
    rec.CloseTodayRatioByVolume = c.closeTodayByVolume;
}

}  // namespace

std::vector<Reply> SimBroker::onQryCommissionRate(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcQryInstrumentCommissionRateField>();
    std::string code = textOf(req.InstrumentID);
    std::vector<CThostFtdcInstrumentCommissionRateField> recs;
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(code);
    std::string product = inst ? textOf(inst->ProductID) : code;
    // The code asked for may be an instrument or a product. For a product `inst` is null, and the
    // scan finds out whether any listed instrument belongs to it; a code that is neither gets no
    // record.
    bool knownProduct = inst || std::any_of(m_listing->instruments.begin(), m_listing->instruments.end(),
                                            [&](const auto& i) { return textOf(i.ProductID) == code; });
    if (knownProduct) {
        // A rate set for the product is answered per product, as brokers do.
        auto it = m_commissionRates.find(code);
        std::string answered = code;
        // The instrument's own rate wins over its product's. With a rate set for "rb" only, a
        // query for "rb2410" is answered under "rb"; with one for "rb2410" as well, under
        // "rb2410". The condition moves `it` to the second search, so it is at the end only when
        // both have failed, and a default rate is then answered under the code asked.
        if (it == m_commissionRates.end() && (it = m_commissionRates.find(product)) != m_commissionRates.end())
            answered = product;
        CThostFtdcInstrumentCommissionRateField rec{};
        setText(rec.InstrumentID, answered);
        setText(rec.BrokerID, s.brokerId);
        setText(rec.InvestorID, s.userId);
        fillCommission(rec, it == m_commissionRates.end() ? SimCommissionRate{} : it->second);
        if (inst) setText(rec.ExchangeID, textOf(inst->ExchangeID));
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryOptionCost(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcQryOptionInstrTradeCostField>();
    std::vector<CThostFtdcOptionInstrTradeCostField> recs;
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(textOf(req.InstrumentID));
    if (inst && inst->ProductClass == THOST_FTDC_PC_Options) {
        // A price in the request wins over the broker's last price. With a premium of 50, an
        // underlying at 3500 and a multiplier of 10, the royalty is 500, the fixed margin 500 +
        // 3500 = 4000 and the minimum 500 + 1750 = 2250.
        double premium = (req.InputPrice ? req.InputPrice : priceUnsafe(textOf(inst->InstrumentID))) * inst->VolumeMultiple;
        double underlying =
            (req.UnderlyingPrice ? req.UnderlyingPrice : priceUnsafe(textOf(inst->UnderlyingInstrID))) * inst->VolumeMultiple;
        CThostFtdcOptionInstrTradeCostField rec{};
        setText(rec.BrokerID, s.brokerId);
        setText(rec.InvestorID, s.userId);
        setText(rec.InstrumentID, textOf(inst->InstrumentID));
        rec.HedgeFlag = req.HedgeFlag ? req.HedgeFlag : THOST_FTDC_HF_Speculation;
        rec.Royalty = premium;
        rec.FixedMargin = rec.ExchFixedMargin = premium + underlying * 0.1;
        rec.MiniMargin = rec.ExchMiniMargin = premium + underlying * 0.05;
        setText(rec.ExchangeID, textOf(inst->ExchangeID));
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryOptionCommission(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcQryOptionInstrCommRateField>();
    std::vector<CThostFtdcOptionInstrCommRateField> recs;
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(textOf(req.InstrumentID));
    if (inst && inst->ProductClass == THOST_FTDC_PC_Options) {
        auto it = m_commissionRates.find(textOf(req.InstrumentID));
        // Unlike the futures query, this one does not fall back to a rate set for the product: an
        // option without a rate under its own id gets these fixed figures.
        SimCommissionRate c = it == m_commissionRates.end() ? SimCommissionRate{0, 2, 0, 2, 0, 2, 0, 1} : it->second;
        CThostFtdcOptionInstrCommRateField rec{};
        setText(rec.InstrumentID, textOf(inst->InstrumentID));
        setText(rec.BrokerID, s.brokerId);
        setText(rec.InvestorID, s.userId);
        fillCommission(rec, c);
        rec.StrikeRatioByMoney = c.strikeByMoney;
        rec.StrikeRatioByVolume = c.strikeByVolume;
        setText(rec.ExchangeID, textOf(inst->ExchangeID));
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryMaxVolume(SimSession& s, const Request& r) {
    // The request's record is also the answer: it goes back with only MaxVolume filled in, so the
    // client sees its direction and offset again.
    auto rec = r.as<CThostFtdcQryMaxOrderVolumeField>();
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(textOf(rec.InstrumentID));
    const SimAccount* a = findUnsafe(s.brokerId, s.userId);
    if (!inst) return one(errorReply(r.callback(), r.requestId, 16, "CTP:找不到合约"));
    rec.MaxVolume = 0;
    // Any offset but open counts as closing. An account that is missing falls through both
    // branches and keeps the 0 set above.
    if (a && rec.OffsetFlag != THOST_FTDC_OF_Open) {
        // Closing: what is held on the other side.
        char held = rec.Direction == THOST_FTDC_D_Buy ? THOST_FTDC_PD_Short : THOST_FTDC_PD_Long;
        for (const SimPosition& p : a->positions)
            if (p.instrument == textOf(rec.InstrumentID) && p.direction == held) rec.MaxVolume += p.today + p.yesterday;
    } else if (a) {
        auto it = m_marginRates.find(textOf(rec.InstrumentID));
        SimMarginRate rate = it == m_marginRates.end() ? SimMarginRate{inst->LongMarginRatio, 0} : it->second;
        // What one lot ties up: the contract's value times the ratio, plus a fixed sum. At a price
        // of 3500, a multiplier of 10 and a ratio of 0.1 it is 3500, so 100000 available gives
        // 28.57, rounded down to 28 lots and then held to the instrument's order limit.
        double perLot = priceUnsafe(textOf(rec.InstrumentID)) * inst->VolumeMultiple * rate.byMoney + rate.byVolume;
        double available = a->money.available();
        // Without a price and a fixed sum the cost per lot is 0, and the volume stays 0 instead of
        // being divided by it. Negative money is held back in the same way.
        if (perLot > 0 && available > 0)
            rec.MaxVolume = static_cast<int>(std::min<double>(std::floor(available / perLot), inst->MaxLimitOrderVolume));
    }
    return one(recordReply(r.callback(), r.requestId, rec));
}

std::vector<Reply> SimBroker::onQryDepth(SimSession&, const Request& r) {
    auto req = r.as<CThostFtdcQryDepthMarketDataField>();
    std::vector<CThostFtdcDepthMarketDataField> recs;
    // Goes through the prices and not the listing, so a listed instrument whose price was not set
    // has no record, even when the request names it.
    for (const auto& [id, price] : m_prices) {
        if (!textOf(req.InstrumentID).empty() && id != textOf(req.InstrumentID)) continue;
        const CThostFtdcInstrumentField* inst = instrumentUnsafe(id);
        // A price may stand for an id that is not listed. Such a record is quoted with a tick of 1
        // and has no exchange.
        double tick = inst ? inst->PriceTick : 1;
        CThostFtdcDepthMarketDataField d{};
        setText(d.TradingDay, m_tradingDay);
        setText(d.ActionDay, m_tradingDay);
        setText(d.InstrumentID, id);
        setText(d.ExchangeInstID, id);
        if (inst) setText(d.ExchangeID, textOf(inst->ExchangeID));
        // Only one price is kept per instrument, so the open, the high and the low of the day all
        // equal the last.
        d.LastPrice = d.OpenPrice = d.HighestPrice = d.LowestPrice = price.first;
        d.PreSettlementPrice = d.PreClosePrice = price.second;
        // The limits the exchange checks orders against.
        if (auto limits = limitsUnsafe(id)) std::tie(d.UpperLimitPrice, d.LowerLimitPrice) = *limits;
        // One tick to each side of the last price: 3500 with a tick of 1 gives a bid of 3499 and
        // an ask of 3501.
        d.BidPrice1 = price.first - tick;
        d.AskPrice1 = price.first + tick;
        d.BidVolume1 = d.AskVolume1 = 10;
        setText(d.UpdateTime, clockText());
        recs.push_back(d);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryContractBank(SimSession& s, const Request& r) {
    std::vector<CThostFtdcContractBankField> recs;
    const SimAccount* a = findUnsafe(s.brokerId, s.userId);
    for (const SimBank& b : a ? a->banks : std::vector<SimBank>{}) {
        CThostFtdcContractBankField rec{};
        setText(rec.BrokerID, s.brokerId);
        setText(rec.BankID, b.bankId);
        setText(rec.BankBrchID, b.branchId);
        setText(rec.BankName, gbk(b.name));
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQryRegister(SimSession& s, const Request& r) {
    std::vector<CThostFtdcAccountregisterField> recs;
    const SimAccount* a = findUnsafe(s.brokerId, s.userId);
    for (const SimBank& b : a ? a->banks : std::vector<SimBank>{}) {
        CThostFtdcAccountregisterField rec{};
        setText(rec.TradeDay, m_tradingDay);
        setText(rec.BankID, b.bankId);
        setText(rec.BankBranchID, b.branchId);
        setText(rec.BankAccount, b.account);
        setText(rec.BrokerID, s.brokerId);
        setText(rec.AccountID, s.userId);
        // `a` cannot be null here: without an account the list above is empty and the body does
        // not run.
        setText(rec.CustomerName, gbk(a->name));
        setText(rec.CurrencyID, "CNY");
        rec.OpenOrDestroy = '1';
        setText(rec.RegDate, "20200102");
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

std::vector<Reply> SimBroker::onQrySerial(SimSession& s, const Request& r) {
    const SimAccount* a = findUnsafe(s.brokerId, s.userId);
    // Lists what transfer() has recorded, oldest first. The rows are not cleared by
    // advanceTradingDay, so transfers of earlier days stay in the answer with their own dates.
    return rows(r.callback(), r.requestId, a ? a->serials : std::vector<CThostFtdcTransferSerialField>{});
}

std::vector<Reply> SimBroker::onBankToFuture(SimSession& s, const Request& r) { return transfer(s, r, true); }

std::vector<Reply> SimBroker::onFutureToBank(SimSession& s, const Request& r) { return transfer(s, r, false); }

namespace {

// The bank line a transfer or balance query names: by bank id, else the first.
SimBank* bankOf(SimAccount* a, const std::string& bankId) {
    if (!a) return nullptr;
    // The pointer reaches into the account's own list, so transfer() changes the stored balance
    // through it. An id that matches no bank gives null; only an empty id falls back to the first
    // one.
    for (SimBank& b : a->banks)
        if (bankId.empty() || b.bankId == bankId) return &b;
    return nullptr;
}

}  // namespace

// Moves money between a bank line and the account. All tests come before the first change, so a
// refused transfer leaves both balances, the serial number and the list of transfers untouched.
// Success is answered with the OnRtn notice of the direction, a refusal with the request's own
// callback.
std::vector<Reply> SimBroker::transfer(SimSession& s, const Request& r, bool toFutures) {
    auto req = r.as<CThostFtdcReqTransferField>();
    SimAccount* a = findUnsafe(s.brokerId, s.userId);
    SimBank* bank = bankOf(a, textOf(req.BankID));
    double amount = req.TradeAmount;
    // A refusal sends the request's record back beside the error, so the answer still names the
    // bank and the amount.
    auto refuse = [&](int errorId, const char* text) {
        Reply e = recordReply(r.callback(), r.requestId, req);
        e.errorId = errorId;
        e.text = gbk(text);
        return one(std::move(e));
    };
    // This also covers a missing account, for which bankOf gives null, so `a` may be used from
    // here on.
    if (!bank) return refuse(kNoBankAccount, "CTP:未签约银行账户");
    if (!a->fundPassword.empty() && textOf(req.Password) != a->fundPassword)
        return refuse(kBadPassword, "CTP:资金密码错误");
    // Written as !(amount > 0) so that NaN is refused along with zero and negative amounts, since
    // no comparison with NaN is true. Infinity passes that test and is stopped by isfinite.
    if (!(amount > 0) || !std::isfinite(amount)) return refuse(kMoneyShort, "CTP:转账金额错误");
    if (toFutures && bank->balance < amount) return refuse(kBankShort, "CTP:银行余额不足");
    if (!toFutures && a->money.available() < amount) return refuse(kMoneyShort, "CTP:可取资金不足");
    // The money moves as a deposit or a withdrawal of the day, and preBalance stays as it is.
    // Bringing in 20000 from a bank line of 50000 leaves 30000 there and raises the deposit by
    // 20000.
    if (toFutures) {
        bank->balance -= amount;
        a->money.deposit += amount;
    } else {
        bank->balance += amount;
        a->money.withdraw += amount;
    }
    // One number serves as both the bank's and the broker's serial. It stands in the notice and in
    // the row kept for onQrySerial, so the two can be matched.
    int serial = m_serial++;
    std::string now = clockText();
    CThostFtdcRspTransferField rtn{};
    // Guards the copy below: the build stops if the answer's ErrorID does not lie behind the point
    // where the copied fields end.
    static_assert(offsetof(CThostFtdcRspTransferField, ErrorID) > offsetof(CThostFtdcReqTransferField, TransferStatus));
    // The answer repeats the request up to its status, then adds the result.
    std::memcpy(&rtn, &req, offsetof(CThostFtdcReqTransferField, TransferStatus) + sizeof(req.TransferStatus));
    setText(rtn.TradeCode, toFutures ? "202001" : "202002");
    setText(rtn.BankID, bank->bankId);
    setText(rtn.BankBranchID, bank->branchId);
    setText(rtn.BrokerID, s.brokerId);
    setText(rtn.TradeDate, m_tradingDay);
    setText(rtn.TradeTime, now);
    setText(rtn.TradingDay, m_tradingDay);
    rtn.PlateSerial = serial;
    rtn.SessionID = s.sessionId;
    setText(rtn.BankAccount, bank->account);
    setText(rtn.AccountID, s.userId);
    rtn.FutureSerial = serial;
    setText(rtn.CurrencyID, "CNY");
    // The id inside the record wins; a client that left it at 0 gets the id of the call instead.
    rtn.RequestID = req.RequestID ? req.RequestID : r.requestId;
    rtn.TransferStatus = '0';
    // The copy above brought both passwords along. They are wiped so that the notice does not
    // repeat them.
    std::memset(rtn.Password, 0, sizeof(rtn.Password));
    std::memset(rtn.BankPassWord, 0, sizeof(rtn.BankPassWord));

    // The row that onQrySerial answers later. It is built only now, after the money has moved, so
    // refused transfers do not appear in the list.
    CThostFtdcTransferSerialField ser{};
    ser.PlateSerial = serial;
    setText(ser.TradeDate, m_tradingDay);
    setText(ser.TradingDay, m_tradingDay);
    setText(ser.TradeTime, now);
    setText(ser.TradeCode, textOf(rtn.TradeCode));
    ser.SessionID = s.sessionId;
    setText(ser.BankID, bank->bankId);
    setText(ser.BankBranchID, bank->branchId);
    setText(ser.BankAccount, bank->account);
    setText(ser.BrokerID, s.brokerId);
    setText(ser.AccountID, s.userId);
    setText(ser.InvestorID, s.userId);
    ser.FutureSerial = serial;
    setText(ser.CurrencyID, "CNY");
    ser.TradeAmount = amount;
    ser.AvailabilityFlag = '1';
    a->serials.push_back(ser);

    // The frame carries the request's id so that the library knows it answered.
    Reply done = recordReply(toFutures ? "OnRtnFromBankToFutureByFuture" : "OnRtnFromFutureToBankByFuture",
                             r.requestId, rtn);
    // An OnRtn notice takes no error argument, so the reply is marked as having none.
    done.hasInfo = false;
    return one(std::move(done));
}

// Finds the bank line as transfer() does, and likewise answers with a notice or, on failure, with
// the request's own callback. Nothing is moved, no serial number is used and no row is recorded.
std::vector<Reply> SimBroker::onQryBankBalance(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcReqQueryAccountField>();
    SimAccount* a = findUnsafe(s.brokerId, s.userId);
    SimBank* bank = bankOf(a, textOf(req.BankID));
    if (!bank) {
        Reply e = recordReply(r.callback(), r.requestId, req);
        e.errorId = kNoBankAccount;
        e.text = gbk("CTP:未签约银行账户");
        return one(std::move(e));
    }
    CThostFtdcNotifyQueryAccountField rtn{};
    setText(rtn.TradeCode, "204002");
    setText(rtn.BankID, bank->bankId);
    setText(rtn.BankBranchID, bank->branchId);
    setText(rtn.BrokerID, s.brokerId);
    setText(rtn.TradeDate, m_tradingDay);
    setText(rtn.TradeTime, clockText());
    setText(rtn.TradingDay, m_tradingDay);
    rtn.SessionID = s.sessionId;
    setText(rtn.BankAccount, bank->account);
    setText(rtn.AccountID, s.userId);
    setText(rtn.CurrencyID, "CNY");
    rtn.RequestID = req.RequestID ? req.RequestID : r.requestId;
    rtn.BankUseAmount = bank->balance;
    rtn.BankFetchAmount = bank->balance;
    Reply done = recordReply("OnRtnQueryBankBalanceByFuture", r.requestId, rtn);
    done.hasInfo = false;
    return one(std::move(done));
}

// Answers the one token given to setToken, whoever asks. The broker id also serves as the
// participant id, and the answer is a notice that carries the request's id.
std::vector<Reply> SimBroker::onQryToken(SimSession& s, const Request& r) {
    CThostFtdcCFMMCTradingAccountTokenField rec{};
    setText(rec.BrokerID, s.brokerId);
    setText(rec.ParticipantID, s.brokerId);
    setText(rec.AccountID, s.userId);
    rec.KeyID = 1;
    setText(rec.Token, m_token);
    Reply rtn = recordReply("OnRtnCFMMCTradingAccountToken", r.requestId, rec);
    rtn.hasInfo = false;
    return one(std::move(rtn));
}

std::vector<Reply> SimBroker::onQryInsertor(SimSession& s, const Request& r) {
    std::vector<TradeAsset::CThostFtdcInsertorField> recs;
    const SimAccount* a = findUnsafe(s.brokerId, s.userId);
    for (const auto& [id, name] : a ? a->insertors : std::vector<std::pair<std::string, std::string>>{}) {
        TradeAsset::CThostFtdcInsertorField rec{};
        setText(rec.InsertorID, id);
        setText(rec.InsertorName, gbk(name));
        recs.push_back(rec);
    }
    return rows(r.callback(), r.requestId, recs);
}

// Builds a notice that no request asked for, hence the request id 0. It only makes the reply;
// sending it is up to the caller.
Reply SimBroker::tradingNotice(const std::string& brokerId, const std::string& investorId, const std::string& text) const {
    CThostFtdcTradingNoticeInfoField rec{};
    setText(rec.BrokerID, brokerId);
    setText(rec.InvestorID, investorId);
    setText(rec.SendTime, clockText());
    setText(rec.FieldContent, gbk(text));
    Reply r = recordReply("OnRtnTradingNotice", 0, rec);
    r.hasInfo = false;
    return r;
}

// Builds the notice of a trading phase, with request id 0 because it answers no request. The one
// id given fills both instrument fields, and the time is the moment of the call, so a notice
// should be made when it is due.
Reply SimBroker::instrumentStatus(const std::string& exchange, const std::string& instrument, char status,
                                  char reason) const {
    CThostFtdcInstrumentStatusField rec{};
    setText(rec.ExchangeID, exchange);
    setText(rec.SettlementGroupID, "SG01");
    setText(rec.ExchangeInstID, instrument);
    setText(rec.InstrumentID, instrument);
    rec.InstrumentStatus = status;
    setText(rec.EnterTime, clockText());
    rec.EnterReason = reason;
    Reply r = recordReply("OnRtnInstrumentStatus", 0, rec);
    r.hasInfo = false;
    return r;
}

}  // namespace simctp
