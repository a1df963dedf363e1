// The broker's order engine: checks of the front, the exchange's acceptance,
// price-time matching against resting orders and the outside book (only in
// continuous trading), cancels, combination orders filled as leg trades, the
// risk desk's forced closes, and the books (positions, details, combination
// details, money) that every trade moves. Everything runs under the broker's
// mutex and returns the reports in the order they are sent.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "tools/sim/ctp_trader/SimBroker.h"
#include "tools/sim/ctp_trader/SimReplies.h"

namespace simctp {

using namespace CTP_677;

namespace {

constexpr int kForeignFront = 9;
// The broker's risk desk, whose forced closes come from outside every terminal.
constexpr int kRiskFront = 0;
constexpr char kSourceAdministrator = '1';
constexpr char kForceCloseLackDeposit = '1';
constexpr char kCombinationDerived = '4';

bool isBuy(char direction) { return direction == THOST_FTDC_D_Buy; }

bool onTick(double price, double tick) {
    if (tick <= 0) return true;
    double n = price / tick;
    return std::fabs(n - std::round(n)) < 1e-6;
}

// Price of an order for matching: a market order crosses everything.
double matchPrice(const CThostFtdcOrderField& o) {
    if (o.OrderPriceType != THOST_FTDC_OPT_AnyPrice) return o.LimitPrice;
    return isBuy(o.Direction) ? 1e300 : -1e300;
}

bool crosses(const CThostFtdcOrderField& o, double price) {
    return isBuy(o.Direction) ? price <= matchPrice(o) + 1e-9 : price >= matchPrice(o) - 1e-9;
}

bool isOpen(const CThostFtdcOrderField& o) { return o.CombOffsetFlag[0] == THOST_FTDC_OF_Open; }

bool finished(const CThostFtdcOrderField& o) {
    return o.OrderStatus == THOST_FTDC_OST_AllTraded || o.OrderStatus == THOST_FTDC_OST_Canceled;
}

// Exchange ids are right-aligned in their field, blank-padded as the exchanges send them.
template <size_t N>
void setPadded(char (&field)[N], int number, size_t width) {
    setText(field, fmt::format("{:>{}}", number, width));
}

// The position a close of this direction takes from: a buy closes the short.
char closedSide(char direction) { return isBuy(direction) ? THOST_FTDC_PD_Short : THOST_FTDC_PD_Long; }
char openedSide(char direction) { return isBuy(direction) ? THOST_FTDC_PD_Long : THOST_FTDC_PD_Short; }
char opposite(char direction) { return isBuy(direction) ? THOST_FTDC_D_Sell : THOST_FTDC_D_Buy; }

// The two legs of a combination code ("SP m2409&m2501"); nullopt for a plain one.
std::optional<std::pair<std::string, std::string>> comboLegs(const std::string& code) {
    size_t blank = code.find(' '), amp = code.find('&');
    if (blank == std::string::npos || amp == std::string::npos || amp < blank) return std::nullopt;
    return std::pair{code.substr(blank + 1, amp - blank - 1), code.substr(amp + 1)};
}

// The positions an order of this instrument and direction closes: one, or one
// per leg of a combination (the second leg trades the other way).
std::vector<std::pair<std::string, char>> closedLines(const std::string& instrument, char direction) {
    if (auto legs = comboLegs(instrument))
        return {{legs->first, closedSide(direction)}, {legs->second, closedSide(opposite(direction))}};
    return {{instrument, closedSide(direction)}};
}

// A session outside this terminal (another terminal, the risk desk): only its
// returns reach the investor's sessions, never the answers to its requests.
SimSession outsideSession(int frontId, int sessionId, const std::string& brokerId, const std::string& investorId) {
    SimSession s;
    s.frontId = frontId;
    s.sessionId = sessionId;
    s.loggedIn = true;
    s.brokerId = brokerId;
    s.userId = investorId;
    return s;
}

void keepReturns(std::vector<Reply>& out) {
    out.erase(std::remove_if(out.begin(), out.end(), [](const Reply& r) { return !r.toInvestor; }), out.end());
}

}  // namespace

void SimBroker::setBook(const std::string& instrument, std::vector<SimLevel> bids, std::vector<SimLevel> asks,
                        double upperLimit, double lowerLimit) {
    std::lock_guard lock(m_mutex);
    m_books[instrument] = Book{std::move(bids), std::move(asks), upperLimit, lowerLimit};
    m_pinnedBooks.insert(instrument);
}

void SimBroker::setBook(const std::string& instrument, const vxsim::MarketQuote& quote) {
    std::vector<SimLevel> bids, asks;
    for (const auto& level : quote.book) {
        if (level.bidVolume > 0) bids.push_back({level.bidPrice, level.bidVolume});
        if (level.askVolume > 0) asks.push_back({level.askPrice, level.askVolume});
    }
    std::lock_guard lock(m_mutex);
    m_books[instrument] = Book{std::move(bids), std::move(asks), quote.upperLimit, quote.lowerLimit};
}

void SimBroker::setReportScript(SimReportScript script) {
    std::lock_guard lock(m_mutex);
    script.tradesPerFill = std::max(1, script.tradesPerFill);
    m_script = script;
}

void SimBroker::setClock(const std::string& hhmmss) {
    std::lock_guard lock(m_mutex);
    m_clock = hhmmss;
}

void SimBroker::refuseCancels(int errorId, const std::string& text, int times) {
    std::lock_guard lock(m_mutex);
    m_cancelRefusals = times;
    m_cancelRefusalId = errorId;
    m_cancelRefusalText = text;
}

std::vector<CThostFtdcOrderField> SimBroker::orders() const {
    std::lock_guard lock(m_mutex);
    std::vector<CThostFtdcOrderField> out;
    for (const auto& [seq, o] : m_orders) out.push_back(o.rec);
    return out;
}

std::vector<CThostFtdcTradeField> SimBroker::trades() const {
    std::lock_guard lock(m_mutex);
    return m_trades;
}

std::string SimBroker::clockUnsafe() const {
    if (!m_clock.empty()) return m_clock;
    return m_simClock ? m_simClock->timeText(std::chrono::system_clock::now()) : clockText();
}

std::vector<Reply> SimBroker::insertForeign(const std::string& brokerId, const std::string& investorId, int sessionId,
                                            const CThostFtdcInputOrderField& order) {
    std::lock_guard lock(m_mutex);
    std::vector<Reply> out =
        insertUnsafe(outsideSession(kForeignFront, sessionId, brokerId, investorId), order, order.RequestID);
    keepReturns(out);
    return out;
}

std::vector<Reply> SimBroker::forceClose(const std::string& brokerId, const std::string& investorId,
                                         const std::string& instrument, char posDirection, int volume, double price) {
    std::lock_guard lock(m_mutex);
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(instrument);
    if (!inst || volume <= 0 || !findUnsafe(brokerId, investorId)) return {};
    std::string account = key(brokerId, investorId);
    CThostFtdcInputOrderField in{};
    setText(in.BrokerID, brokerId);
    setText(in.InvestorID, investorId);
    setText(in.InstrumentID, instrument);
    in.Direction = posDirection == THOST_FTDC_PD_Long ? THOST_FTDC_D_Sell : THOST_FTDC_D_Buy;
    // Yesterday's lots first; on SHFE and INE today's only by close-today.
    in.CombOffsetFlag[0] = THOST_FTDC_OF_ForceClose;
    if (twoRecordExchange(textOf(inst->ExchangeID)) && closableUnsafe(account, instrument, posDirection, false) < volume)
        in.CombOffsetFlag[0] = THOST_FTDC_OF_CloseToday;
    in.CombHedgeFlag[0] = THOST_FTDC_HF_Speculation;
    in.OrderPriceType = THOST_FTDC_OPT_LimitPrice;
    in.LimitPrice = price;
    in.VolumeTotalOriginal = volume;
    in.TimeCondition = THOST_FTDC_TC_GFD;
    in.VolumeCondition = THOST_FTDC_VC_AV;
    in.MinVolume = 1;
    in.ContingentCondition = THOST_FTDC_CC_Immediately;
    in.ForceCloseReason = kForceCloseLackDeposit;
    int before = m_brokerOrderSeq;
    std::vector<Reply> out = insertUnsafe(outsideSession(kRiskFront, 0, brokerId, investorId), in, 0);
    keepReturns(out);
    if (m_brokerOrderSeq == before) return {};  // refused: the position is short
    // The desk's order trades whole at its price, whatever the book holds.
    SimOrder& o = m_orders.at(m_brokerOrderSeq);
    if (m_live.contains(o.rec.BrokerOrderSeq) && o.rec.OrderStatus != THOST_FTDC_OST_Unknown)
        fillUnsafe(o, price, o.rec.VolumeTotal, out);
    return out;
}

std::vector<Reply> SimBroker::setPhase(const std::string& instrumentOrProduct, char status) {
    std::lock_guard lock(m_mutex);
    // A product's status replaces what its instruments were told before.
    for (auto it = m_instrumentPhases.begin(); it != m_instrumentPhases.end();) {
        const CThostFtdcInstrumentField* inst = instrumentUnsafe(it->first);
        bool ofProduct = inst && textOf(inst->ProductID) == instrumentOrProduct && it->first != instrumentOrProduct;
        it = ofProduct ? m_instrumentPhases.erase(it) : std::next(it);
    }
    if (instrumentUnsafe(instrumentOrProduct))
        m_instrumentPhases[instrumentOrProduct] = status;
    else
        m_productPhases[instrumentOrProduct] = status;
    std::vector<Reply> out;
    if (status != THOST_FTDC_IS_Continous) return out;
    // Back in continuous trading: the resting orders of what the status names,
    // oldest first, take what crosses them.
    for (int seq : m_live.oldestFirst()) {
        if (!m_live.contains(seq)) continue;  // filled by an older one
        SimOrder& o = m_orders.at(seq);
        const CThostFtdcInstrumentField* inst = instrumentUnsafe(textOf(o.rec.InstrumentID));
        if (!inst || o.rec.OrderStatus == THOST_FTDC_OST_Unknown || !continuousUnsafe(*inst)) continue;
        if (textOf(inst->InstrumentID) != instrumentOrProduct && textOf(inst->ProductID) != instrumentOrProduct) continue;
        matchUnsafe(o, out);
    }
    return out;
}

char SimBroker::phaseUnsafe(const CThostFtdcInstrumentField& inst) const {
    if (auto it = m_instrumentPhases.find(textOf(inst.InstrumentID)); it != m_instrumentPhases.end()) return it->second;
    auto it = m_productPhases.find(textOf(inst.ProductID));
    return it == m_productPhases.end() ? 0 : it->second;
}

bool SimBroker::continuousUnsafe(const CThostFtdcInstrumentField& inst) const {
    const char phase = phaseUnsafe(inst);
    return phase == 0 || phase == THOST_FTDC_IS_Continous;
}

std::optional<std::pair<double, double>> SimBroker::limitsUnsafe(const std::string& instrument) const {
    if (auto b = m_books.find(instrument); b != m_books.end() && (b->second.upperLimit > 0 || b->second.lowerLimit > 0))
        return std::pair{b->second.upperLimit, b->second.lowerLimit};
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(instrument);
    auto p = m_prices.find(instrument);
    if (!inst || inst->ProductClass == THOST_FTDC_PC_Combination || p == m_prices.end()) return std::nullopt;
    double base = p->second.second > 0 ? p->second.second : p->second.first;
    if (!(base > 0)) return std::nullopt;
    // Ten percent either side of the settlement price, on the tick inside the band.
    double tick = inst->PriceTick > 0 ? inst->PriceTick : 1;
    return std::pair{std::floor(base * 1.1 / tick + 1e-6) * tick, std::ceil(base * 0.9 / tick - 1e-6) * tick};
}

std::pair<double, double> SimBroker::legPricesUnsafe(const std::string& leg0, const std::string& leg1,
                                                     double spread) const {
    // The second leg at its last price, the first one the spread away from it.
    double second = priceUnsafe(leg1);
    if (!(second > 0)) second = priceUnsafe(leg0) > 0 ? priceUnsafe(leg0) - spread : std::fabs(spread);
    return {second + spread, second};
}

int SimBroker::closableUnsafe(const std::string& account, const std::string& instrument, char side,
                              bool closeToday) const {
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(instrument);
    bool split = inst && twoRecordExchange(textOf(inst->ExchangeID));
    int lots = 0;
    if (auto a = m_accounts.find(account); a != m_accounts.end())
        for (const SimPosition& p : a->second.positions)
            if (p.instrument == instrument && p.direction == side)
                lots += !split ? p.today + p.yesterday : closeToday ? p.today : p.yesterday;
    return lots - frozenCloseUnsafe(account, instrument, side, closeToday);
}

int SimBroker::frozenCloseUnsafe(const std::string& account, const std::string& instrument, char side,
                                 bool closeToday) const {
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(instrument);
    bool split = inst && twoRecordExchange(textOf(inst->ExchangeID));
    return m_live.frozen(account, {instrument, side}, closeToday, split);
}

std::vector<Reply> SimBroker::onOrderInsert(SimSession& s, const Request& r) {
    return insertUnsafe(s, r.as<CThostFtdcInputOrderField>(), r.requestId);
}

// The asset extension's record: the older order-insert layout, then a remark.
std::vector<Reply> SimBroker::onAssetOrderInsert(SimSession& s, const Request& r) {
    return insertUnsafe(s, readRecord<CThostFtdcInputOrderField>(r.bytes, true), r.requestId);
}

std::vector<Reply> SimBroker::insertUnsafe(const SimSession& s, const CThostFtdcInputOrderField& in, int requestId) {
    // A refusal of the front: the answer to the asking session and the error
    // return to every session of the investor.
    auto refuse = [&](int errorId, const std::string& utf8) {
        return frontRefusal(s, "OnRspOrderInsert", "OnErrRtnOrderInsert", requestId, in, errorId, utf8);
    };
    std::string instrument = textOf(in.InstrumentID);
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(instrument);
    SimAccount* a = findUnsafe(s.brokerId, s.userId);
    if (!textOf(in.InvestorID).empty() && textOf(in.InvestorID) != s.userId)
        return refuse(kUnknownInvestor, "CTP:找不到投资者");
    if (!inst) return refuse(kNoInstrument, "CTP:找不到合约");
    bool market = in.OrderPriceType == THOST_FTDC_OPT_AnyPrice;
    auto legs = comboLegs(instrument);
    // A spread may be zero or negative; a price may not.
    if (in.VolumeTotalOriginal <= 0 || !std::isfinite(in.LimitPrice) || (!market && !legs && in.LimitPrice <= 0) ||
        (!market && !onTick(in.LimitPrice, inst->PriceTick)))
        return refuse(kBadField, "CTP:报单字段有误");

    // The order reference: filled in when empty, unique within the session.
    std::string sessionKey = fmt::format("{}/{}", s.frontId, s.sessionId);
    int& lastRef = m_sessionRefs[sessionKey];
    std::string ref = textOf(in.OrderRef);
    if (ref.empty()) ref = std::to_string(++lastRef);
    std::string refKey = sessionKey + '/' + ref;
    if (m_refs.count(refKey)) return refuse(kDuplicateOrder, "CTP:不允许重复报单");
    // A numeric reference the client chose moves the next filled-in one past it.
    char* end = nullptr;
    long number = std::strtol(ref.c_str(), &end, 10);
    if (end && *end == 0 && number > lastRef && number < 1000000000) lastRef = static_cast<int>(number);

    SimOrder o;
    // Padding too: the record goes out byte for byte, and a kept day written
    // and read back must give the same bytes.
    std::memset(&o.rec, 0, sizeof o.rec);
    o.account = key(s.brokerId, s.userId);
    std::string exchange = textOf(inst->ExchangeID);
    double multiple = inst->VolumeMultiple;
    char offset = in.CombOffsetFlag[0];
    // The position lines the order closes, checked here and held while it lives.
    std::vector<std::pair<std::string, char>> closed;
    if (offset != THOST_FTDC_OF_Open) {
        // Lots a close may take: the position (of every leg of a combination)
        // less what pending closes hold.
        int volume = in.VolumeTotalOriginal;
        bool closeToday = offset == THOST_FTDC_OF_CloseToday;
        closed = closedLines(instrument, in.Direction);
        // A swap order (the exchange's roll) closes its first leg and opens the second.
        if (in.IsSwapOrder && legs) closed.resize(1);
        for (const auto& [line, side] : closed) {
            if (volume <= closableUnsafe(o.account, line, side, closeToday)) continue;
            if (legs || !twoRecordExchange(exchange)) return refuse(kCloseOverPosition, "CTP:平仓量超过持仓量");
            if (closeToday) return refuse(kCloseTodayShort, "CTP:平今仓位不足");
            return refuse(kCloseYesterdayShort, "CTP:平昨仓位不足");
        }
        o.frozenClose = volume;
    } else if (a) {
        // Money for an open: margin and commission at the order's price (a market
        // order at the last price, a combination at its legs' prices).
        double price = market ? priceUnsafe(instrument) : in.LimitPrice;
        if (legs) {
            auto [first, second] = legPricesUnsafe(legs->first, legs->second, in.LimitPrice);
            price = first + second;
        }
        auto mr = m_marginRates.find(instrument);
        SimMarginRate margin = mr == m_marginRates.end() ? SimMarginRate{} : mr->second;
        auto cr = m_commissionRates.find(instrument);
        if (cr == m_commissionRates.end()) cr = m_commissionRates.find(textOf(inst->ProductID));
        SimCommissionRate commission = cr == m_commissionRates.end() ? SimCommissionRate{} : cr->second;
        double value = price * multiple * in.VolumeTotalOriginal;
        o.frozenMargin = value * margin.byMoney + in.VolumeTotalOriginal * margin.byVolume;
        o.frozenCommission = value * commission.openByMoney + in.VolumeTotalOriginal * commission.openByVolume;
        if (o.frozenMargin + o.frozenCommission > a->money.available() + 1e-6)
            return refuse(kOrderMoneyShort, "CTP:资金不足");
        a->money.frozenMargin += o.frozenMargin;
        a->money.frozenCommission += o.frozenCommission;
    }

    // Accepted by the broker: the first report, submitted and not yet at the exchange.
    CThostFtdcOrderField& rec = o.rec;
    setText(rec.BrokerID, s.brokerId);
    setText(rec.InvestorID, s.userId);
    setText(rec.InstrumentID, instrument);
    setText(rec.ExchangeInstID, instrument);
    setText(rec.OrderRef, ref);
    setText(rec.UserID, s.userId);
    rec.OrderPriceType = in.OrderPriceType;
    rec.Direction = in.Direction;
    std::memcpy(rec.CombOffsetFlag, in.CombOffsetFlag, sizeof(rec.CombOffsetFlag));
    std::memcpy(rec.CombHedgeFlag, in.CombHedgeFlag, sizeof(rec.CombHedgeFlag));
    if (rec.CombHedgeFlag[0] == 0) rec.CombHedgeFlag[0] = THOST_FTDC_HF_Speculation;
    rec.LimitPrice = in.LimitPrice;
    rec.VolumeTotalOriginal = in.VolumeTotalOriginal;
    rec.TimeCondition = in.TimeCondition;
    rec.VolumeCondition = in.VolumeCondition;
    rec.MinVolume = in.MinVolume;
    rec.ContingentCondition = in.ContingentCondition;
    rec.ForceCloseReason = in.ForceCloseReason;
    rec.IsSwapOrder = in.IsSwapOrder;
    rec.RequestID = requestId;
    setText(rec.ExchangeID, exchange);
    setText(rec.ClientID, s.userId);
    setText(rec.TradingDay, m_tradingDay);
    rec.SettlementID = m_settlementId;
    rec.OrderSubmitStatus = THOST_FTDC_OSS_InsertSubmitted;
    rec.OrderStatus = THOST_FTDC_OST_Unknown;
    rec.OrderSource = s.frontId == kRiskFront ? kSourceAdministrator : '0';
    rec.OrderType = '0';
    rec.VolumeTotal = in.VolumeTotalOriginal;
    // CTP dates an order by its trading day, night session included.
    setText(rec.InsertDate, m_tradingDay);
    setText(rec.InsertTime, clockUnsafe());
    rec.FrontID = s.frontId;
    rec.SessionID = s.sessionId;
    rec.BrokerOrderSeq = ++m_brokerOrderSeq;
    setPadded(rec.OrderLocalID, rec.BrokerOrderSeq, 12);
    setText(rec.StatusMsg, gbk("报单已提交"));
    setText(rec.CurrencyID, "CNY");
    std::vector<Reply> out;
    m_refs.insert(refKey);
    SimOrder& stored = m_orders.emplace(rec.BrokerOrderSeq, std::move(o)).first->second;
    m_live.add(stored, closed);
    if (!m_script.skipFirstReport) out.push_back(orderReturnUnsafe(stored));

    // The exchange's checks: prices outside the limits, market orders where the
    // exchange takes none.
    if (market && twoRecordExchange(exchange)) {
        rejectUnsafe(stored, fmt::format("已撤单报单被拒绝{}:不支持市价单", exchange), out);
        return out;
    }
    auto limits = limitsUnsafe(instrument);
    if (!market && limits &&
        ((limits->first > 0 && in.LimitPrice > limits->first + 1e-9) ||
         (limits->second > 0 && in.LimitPrice < limits->second - 1e-9))) {
        rejectUnsafe(stored, fmt::format("已撤单报单被拒绝{}:价格超出涨跌停板", exchange), out);
        return out;
    }
    // Before trading, between sessions and after the close ('0', '1', '6')
    // the exchange takes no order; in the call auction and continuous
    // trading it does.
    const char phase = phaseUnsafe(*inst);
    if (s.frontId != kRiskFront && (phase == '0' || phase == '1' || phase == '6')) {
        rejectUnsafe(stored, fmt::format("已撤单报单被拒绝{}:当前状态禁止此项操作", exchange), out);
        return out;
    }
    stored.rec.OrderSubmitStatus = THOST_FTDC_OSS_Accepted;
    stored.rec.OrderStatus = THOST_FTDC_OST_NoTradeQueueing;
    setPadded(stored.rec.OrderSysID, ++m_orderSysId, 12);
    setText(stored.rec.StatusMsg, gbk("未成交"));
    out.push_back(orderReturnUnsafe(stored));

    // The risk desk's order trades at its own price, not against the book.
    if (s.frontId == kRiskFront) return out;
    bool immediate = in.TimeCondition == THOST_FTDC_TC_IOC || market;
    if (!continuousUnsafe(*inst)) {
        // Outside continuous trading an order waits for it; one that must trade
        // at once cannot.
        if (immediate) cancelUnsafe(stored, out);
        return out;
    }
    if (in.VolumeCondition == THOST_FTDC_VC_CV && fillableUnsafe(stored) < stored.rec.VolumeTotalOriginal) {
        // Fill or kill: nothing trades unless the whole volume does.
        cancelUnsafe(stored, out);
        return out;
    }
    matchUnsafe(stored, out);
    if (immediate && !finished(stored.rec)) cancelUnsafe(stored, out);
    return out;
}

Reply SimBroker::orderReturnUnsafe(const SimOrder& o) const {
    auto at = o.account.find('\n');
    return toInvestor(recordReply("OnRtnOrder", 0, o.rec), o.account.substr(0, at), o.account.substr(at + 1));
}

void SimBroker::releaseUnsafe(SimOrder& o, int volume) {
    int total = o.rec.VolumeTotalOriginal;
    if (volume <= 0 || total <= 0) return;
    auto it = m_accounts.find(o.account);
    double share = static_cast<double>(volume) / std::max(1, o.rec.VolumeTotal);
    double margin = o.frozenMargin * std::min(1.0, share);
    double commission = o.frozenCommission * std::min(1.0, share);
    o.frozenMargin -= margin;
    o.frozenCommission -= commission;
    o.frozenClose = std::max(0, o.frozenClose - volume);
    m_live.setFrozen(o.rec.BrokerOrderSeq, o.frozenClose);
    if (it == m_accounts.end()) return;
    SimMoney& m = it->second.money;
    m.frozenMargin = std::max(0.0, m.frozenMargin - margin);
    m.frozenCommission = std::max(0.0, m.frozenCommission - commission);
}

void SimBroker::rejectUnsafe(SimOrder& o, const std::string& utf8, std::vector<Reply>& out) {
    releaseUnsafe(o, o.rec.VolumeTotal);
    o.rec.OrderSubmitStatus = THOST_FTDC_OSS_InsertRejected;
    o.rec.OrderStatus = THOST_FTDC_OST_Canceled;
    m_live.remove(o.rec.BrokerOrderSeq);
    setText(o.rec.CancelTime, clockUnsafe());
    setText(o.rec.StatusMsg, gbk(utf8));
    out.push_back(orderReturnUnsafe(o));
}

void SimBroker::cancelUnsafe(SimOrder& o, std::vector<Reply>& out) {
    releaseUnsafe(o, o.rec.VolumeTotal);
    o.rec.OrderStatus = THOST_FTDC_OST_Canceled;
    m_live.remove(o.rec.BrokerOrderSeq);
    setText(o.rec.CancelTime, clockUnsafe());
    setText(o.rec.UpdateTime, clockUnsafe());
    setText(o.rec.StatusMsg, gbk("已撤单"));
    out.push_back(orderReturnUnsafe(o));
}

// Resting orders of the other side that the incoming order crosses, in
// price-time priority. The side is in that order, so the first order out of
// reach ends the walk.
std::vector<SimOrder*> SimBroker::restingUnsafe(const SimOrder& incoming) {
    std::vector<SimOrder*> out;
    for (const auto& [priority, o] : m_live.side(textOf(incoming.rec.InstrumentID), !isBuy(incoming.rec.Direction))) {
        if (!crosses(incoming.rec, o->rec.LimitPrice)) break;
        if (o->rec.OrderStatus == THOST_FTDC_OST_Unknown || o->rec.OrderPriceType == THOST_FTDC_OPT_AnyPrice) continue;
        out.push_back(o);
    }
    return out;
}

int SimBroker::fillableUnsafe(const SimOrder& o) const {
    int volume = 0;
    for (const auto& [priority, other] : m_live.side(textOf(o.rec.InstrumentID), !isBuy(o.rec.Direction))) {
        if (!crosses(o.rec, other->rec.LimitPrice)) break;
        if (other->rec.OrderStatus != THOST_FTDC_OST_Unknown) volume += other->rec.VolumeTotal;
    }
    if (auto it = m_books.find(textOf(o.rec.InstrumentID)); it != m_books.end())
        for (const SimLevel& l : isBuy(o.rec.Direction) ? it->second.asks : it->second.bids)
            if (crosses(o.rec, l.price)) volume += l.volume;
    return volume;
}

void SimBroker::matchUnsafe(SimOrder& o, std::vector<Reply>& out) {
    std::vector<SimLevel>* levels = nullptr;
    if (auto it = m_books.find(textOf(o.rec.InstrumentID)); it != m_books.end())
        levels = isBuy(o.rec.Direction) ? &it->second.asks : &it->second.bids;
    std::vector<SimOrder*> resting = restingUnsafe(o);
    size_t next = 0;
    bool buy = isBuy(o.rec.Direction);
    while (o.rec.VolumeTotal > 0) {
        // The better price first; at one price the outside book came first.
        SimLevel* level = nullptr;
        if (levels)
            for (SimLevel& l : *levels)
                if (l.volume > 0 && crosses(o.rec, l.price)) {
                    level = &l;
                    break;
                }
        SimOrder* other = next < resting.size() ? resting[next] : nullptr;
        if (!level && !other) break;
        bool takeOrder = other && (!level || (buy ? other->rec.LimitPrice < level->price - 1e-9
                                                  : other->rec.LimitPrice > level->price + 1e-9));
        if (takeOrder) {
            int volume = std::min(o.rec.VolumeTotal, other->rec.VolumeTotal);
            double price = other->rec.LimitPrice;
            fillUnsafe(*other, price, volume, out);
            fillUnsafe(o, price, volume, out);
            if (other->rec.VolumeTotal == 0) ++next;
        } else {
            int volume = std::min(o.rec.VolumeTotal, level->volume);
            level->volume -= volume;
            fillUnsafe(o, level->price, volume, out);
        }
    }
    if (levels) levels->erase(std::remove_if(levels->begin(), levels->end(), [](const SimLevel& l) { return l.volume <= 0; }),
                              levels->end());
}

void SimBroker::fillUnsafe(SimOrder& o, double price, int volume, std::vector<Reply>& out) {
    // A script may split one fill into several trades of the same price.
    int parts = std::min(volume, m_script.tradesPerFill);
    for (int i = 0; i < parts; ++i) tradeUnsafe(o, price, volume / parts + (i < volume % parts ? 1 : 0), out);
}

void SimBroker::tradeUnsafe(SimOrder& o, double price, int volume, std::vector<Reply>& out) {
    CThostFtdcTradeField t{};
    const CThostFtdcOrderField& r = o.rec;
    std::memcpy(t.BrokerID, r.BrokerID, sizeof(t.BrokerID));
    std::memcpy(t.InvestorID, r.InvestorID, sizeof(t.InvestorID));
    std::memcpy(t.InstrumentID, r.InstrumentID, sizeof(t.InstrumentID));
    std::memcpy(t.ExchangeInstID, r.ExchangeInstID, sizeof(t.ExchangeInstID));
    std::memcpy(t.OrderRef, r.OrderRef, sizeof(t.OrderRef));
    std::memcpy(t.UserID, r.UserID, sizeof(t.UserID));
    std::memcpy(t.ExchangeID, r.ExchangeID, sizeof(t.ExchangeID));
    std::memcpy(t.OrderSysID, r.OrderSysID, sizeof(t.OrderSysID));
    std::memcpy(t.ClientID, r.ClientID, sizeof(t.ClientID));
    std::memcpy(t.OrderLocalID, r.OrderLocalID, sizeof(t.OrderLocalID));
    t.Direction = r.Direction;
    t.OffsetFlag = r.CombOffsetFlag[0];
    t.HedgeFlag = r.CombHedgeFlag[0];
    t.Price = price;
    t.Volume = volume;
    // CTP dates a trade by its trading day: a 21:xx night trade carries the next
    // trading day as its trade date.
    setText(t.TradeDate, m_tradingDay);
    setText(t.TradeTime, clockUnsafe());
    t.TradeType = THOST_FTDC_TRDT_Common;
    t.TradingRole = THOST_FTDC_ER_Broker;
    t.PriceSource = '0';
    t.SequenceNo = ++m_tradeSeq;
    setText(t.TradingDay, m_tradingDay);
    t.SettlementID = m_settlementId;
    t.BrokerOrderSeq = r.BrokerOrderSeq;
    t.TradeSource = '0';

    // A combination fills as two leg trades; a plain order as one.
    std::vector<CThostFtdcTradeField> fills;
    if (comboLegs(textOf(r.InstrumentID))) {
        comboTradesUnsafe(o, t, fills);
    } else {
        setPadded(t.TradeID, ++m_tradeIds[textOf(r.ExchangeID)], 20);
        fills.push_back(t);
    }

    releaseUnsafe(o, volume);
    o.rec.VolumeTraded += volume;
    o.rec.VolumeTotal -= volume;
    o.rec.OrderStatus = o.rec.VolumeTotal == 0 ? THOST_FTDC_OST_AllTraded : THOST_FTDC_OST_PartTradedQueueing;
    if (o.rec.VolumeTotal == 0) m_live.remove(o.rec.BrokerOrderSeq);
    setText(o.rec.UpdateTime, t.TradeTime);
    setText(o.rec.StatusMsg, gbk(o.rec.VolumeTotal == 0 ? "全部成交" : "部分成交还在队列中"));
    if (auto it = m_accounts.find(o.account); it != m_accounts.end()) {
        for (const CThostFtdcTradeField& fill : fills) bookTradeUnsafe(it->second, fill);
        if (fills.size() == 2 && t.OffsetFlag == THOST_FTDC_OF_Open)
            bookComboDetailsUnsafe(it->second, fills[0], fills[1], textOf(r.InstrumentID));
    }
    if (m_script.orderBeforeTrades) out.push_back(orderReturnUnsafe(o));
    auto at = o.account.find('\n');
    for (const CThostFtdcTradeField& fill : fills) {
        m_trades.push_back(fill);
        Reply trade = toInvestor(recordReply("OnRtnTrade", 0, fill), o.account.substr(0, at), o.account.substr(at + 1));
        out.push_back(trade);
        if (m_script.tradeTwice) out.push_back(trade);
    }
    if (!m_script.orderBeforeTrades) out.push_back(orderReturnUnsafe(o));
}

// The leg trades of one combination fill at spread `base.Price`: the first leg
// in the order's direction, the second the other way, each with its exchange
// trade id, both marked as derived from the combination.
void SimBroker::comboTradesUnsafe(SimOrder& o, const CThostFtdcTradeField& base, std::vector<CThostFtdcTradeField>& legs) {
    auto codes = comboLegs(textOf(o.rec.InstrumentID));
    if (!codes) return;
    auto [first, second] = legPricesUnsafe(codes->first, codes->second, base.Price);
    for (int leg = 0; leg < 2; ++leg) {
        CThostFtdcTradeField t = base;
        const std::string& code = leg == 0 ? codes->first : codes->second;
        setText(t.InstrumentID, code);
        setText(t.ExchangeInstID, code);
        t.Direction = leg == 0 ? base.Direction : opposite(base.Direction);
        // Offset and hedge flags carry one character per leg; one given serves both.
        if (leg == 1 && o.rec.CombOffsetFlag[1]) t.OffsetFlag = o.rec.CombOffsetFlag[1];
        if (leg == 1 && o.rec.IsSwapOrder) t.OffsetFlag = THOST_FTDC_OF_Open;
        if (leg == 1 && o.rec.CombHedgeFlag[1]) t.HedgeFlag = o.rec.CombHedgeFlag[1];
        t.Price = leg == 0 ? first : second;
        t.TradeType = kCombinationDerived;
        setPadded(t.TradeID, ++m_tradeIds[textOf(base.ExchangeID)], 20);
        if (leg == 1) t.SequenceNo = ++m_tradeSeq;
        legs.push_back(t);
    }
}

// The broker's combination details of one opening combination fill: each leg's
// detail bound into one combination under the first leg's trade id.
void SimBroker::bookComboDetailsUnsafe(SimAccount& a, const CThostFtdcTradeField& leg0, const CThostFtdcTradeField& leg1,
                                       const std::string& combo) {
    int legId = 0;
    for (const CThostFtdcTradeField* t : {&leg0, &leg1}) {
        CThostFtdcInvestorPositionCombineDetailField c{};
        setText(c.TradingDay, m_tradingDay);
        setText(c.OpenDate, m_tradingDay);
        setText(c.ExchangeID, textOf(t->ExchangeID));
        c.SettlementID = m_settlementId;
        setText(c.BrokerID, textOf(t->BrokerID));
        setText(c.InvestorID, textOf(t->InvestorID));
        setText(c.ComTradeID, textOf(leg0.TradeID));
        setText(c.TradeID, textOf(t->TradeID));
        setText(c.InstrumentID, textOf(t->InstrumentID));
        c.HedgeFlag = t->HedgeFlag;
        c.Direction = t->Direction;
        c.TotalAmt = t->Volume;
        for (const SimDetail& d : a.details)
            if (d.tradeId == textOf(t->TradeID) && d.instrument == textOf(t->InstrumentID)) c.Margin = c.ExchMargin = d.margin;
        c.LegID = legId++;
        c.LegMultiple = 1;
        setText(c.CombInstrumentID, combo);
        a.combineDetails.push_back(c);
    }
}

// Positions, details and money after one trade of the account.
void SimBroker::bookTradeUnsafe(SimAccount& a, const CThostFtdcTradeField& t) {
    std::string instrument = textOf(t.InstrumentID);
    const CThostFtdcInstrumentField* inst = instrumentUnsafe(instrument);
    double multiple = inst ? inst->VolumeMultiple : 1;
    std::string exchange = textOf(t.ExchangeID);
    auto mr = m_marginRates.find(instrument);
    SimMarginRate rate = mr == m_marginRates.end() ? SimMarginRate{} : mr->second;
    auto cr = m_commissionRates.find(instrument);
    if (cr == m_commissionRates.end() && inst) cr = m_commissionRates.find(textOf(inst->ProductID));
    SimCommissionRate fees = cr == m_commissionRates.end() ? SimCommissionRate{} : cr->second;
    double value = t.Price * multiple * t.Volume;
    SimMoney& m = a.money;
    if (t.OffsetFlag == THOST_FTDC_OF_Open) {
        char side = openedSide(t.Direction);
        double margin = value * rate.byMoney + t.Volume * rate.byVolume;
        auto p = std::find_if(a.positions.begin(), a.positions.end(), [&](const SimPosition& x) {
            return x.instrument == instrument && x.direction == side && x.hedge == t.HedgeFlag;
        });
        if (p == a.positions.end()) {
            SimPosition fresh;
            fresh.instrument = instrument;
            fresh.exchange = exchange;
            fresh.direction = side;
            fresh.hedge = t.HedgeFlag;
            fresh.preSettlement = priceUnsafe(instrument);
            a.positions.push_back(fresh);
            p = a.positions.end() - 1;
        }
        p->today += t.Volume;
        p->openCost += value;
        p->margin += margin;
        SimDetail d;
        d.instrument = instrument;
        d.exchange = exchange;
        d.openDate = m_tradingDay;
        d.tradeId = textOf(t.TradeID);
        d.direction = t.Direction;
        d.hedge = t.HedgeFlag;
        d.volume = t.Volume;
        d.openPrice = t.Price;
        d.lastSettlement = p->preSettlement;
        d.margin = margin;
        d.tradeType = t.TradeType;
        a.details.push_back(d);
        m.margin += margin;
        m.commission += value * fees.openByMoney + t.Volume * fees.openByVolume;
        return;
    }
    // A close: details first in, first out (on SHFE and INE today's lots only
    // by close-today); the position line gives up what the details did.
    char side = closedSide(t.Direction);
    bool closeToday = twoRecordExchange(exchange) && t.OffsetFlag == THOST_FTDC_OF_CloseToday;
    int remaining = t.Volume, fromToday = 0;
    double closeProfit = 0, releasedMargin = 0, releasedCost = 0;
    char openDirection = isBuy(t.Direction) ? THOST_FTDC_D_Sell : THOST_FTDC_D_Buy;
    for (SimDetail& d : a.details) {
        if (remaining == 0) break;
        if (d.instrument != instrument || d.direction != openDirection || d.volume == 0) continue;
        bool today = d.openDate == m_tradingDay;
        if (twoRecordExchange(exchange) && today != closeToday) continue;
        int taken = std::min(remaining, d.volume);
        double base = today ? d.openPrice : d.lastSettlement;
        closeProfit += (isBuy(openDirection) ? t.Price - base : base - t.Price) * multiple * taken;
        double margin = d.margin * taken / d.volume;
        d.margin -= margin;
        releasedMargin += margin;
        releasedCost += d.openPrice * multiple * taken;
        d.volume -= taken;
        d.closeVolume += taken;
        // A combination holding this detail gives up the contracts closed.
        int fromCombo = taken;
        for (auto& c : a.combineDetails)
            if (fromCombo > 0 && textOf(c.TradeID) == d.tradeId && textOf(c.InstrumentID) == d.instrument) {
                int n = std::min(fromCombo, c.TotalAmt);
                c.TotalAmt -= n;
                fromCombo -= n;
            }
        remaining -= taken;
        if (today) fromToday += taken;
    }
    for (SimPosition& p : a.positions) {
        if (p.instrument != instrument || p.direction != side || p.hedge != t.HedgeFlag) continue;
        int fromYesterday = t.Volume - remaining - fromToday;
        p.today = std::max(0, p.today - fromToday);
        p.yesterday = std::max(0, p.yesterday - fromYesterday);
        p.margin = std::max(0.0, p.margin - releasedMargin);
        p.openCost = std::max(0.0, p.openCost - releasedCost);
        break;
    }
    std::erase_if(a.combineDetails, [](const auto& c) { return c.TotalAmt <= 0; });
    m.margin = std::max(0.0, m.margin - releasedMargin);
    m.closeProfit += closeProfit;
    double closeFees = closeToday ? value * fees.closeTodayByMoney + t.Volume * fees.closeTodayByVolume
                                  : value * fees.closeByMoney + t.Volume * fees.closeByVolume;
    m.commission += closeFees;
}

std::vector<Reply> SimBroker::onOrderAction(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcInputOrderActionField>();
    auto refuse = [&](int errorId, const std::string& utf8) {
        Reply rsp = recordReply("OnRspOrderAction", r.requestId, req);
        rsp.errorId = errorId;
        rsp.text = gbk(utf8);
        return std::vector<Reply>{rsp};
    };
    if (req.ActionFlag != THOST_FTDC_AF_Delete) return refuse(kBadField, "CTP:报单字段有误");
    std::string sysId = textOf(req.OrderSysID), exchange = textOf(req.ExchangeID), ref = textOf(req.OrderRef);
    SimOrder* found = nullptr;
    for (auto& [seq, o] : m_orders) {
        if (o.account != key(s.brokerId, s.userId)) continue;
        bool bySys = !sysId.empty() && textOf(o.rec.OrderSysID) == sysId && textOf(o.rec.ExchangeID) == exchange;
        bool byRef = sysId.empty() && !ref.empty() && o.rec.FrontID == req.FrontID && o.rec.SessionID == req.SessionID &&
                     textOf(o.rec.OrderRef) == ref;
        if (bySys || byRef) {
            found = &o;
            break;
        }
    }
    if (!found) return refuse(kCancelNotFound, "CTP:撤单找不到相应报单");
    if (finished(found->rec)) return refuse(kCancelFinished, "CTP:报单已全成交或已撤销，不能再撤");
    std::vector<Reply> out;
    if (m_cancelRefusals > 0) {
        // The exchange refuses: an error return of the action, the order rests on.
        --m_cancelRefusals;
        CThostFtdcOrderActionField action{};
        std::memcpy(action.BrokerID, found->rec.BrokerID, sizeof(action.BrokerID));
        std::memcpy(action.InvestorID, found->rec.InvestorID, sizeof(action.InvestorID));
        std::memcpy(action.OrderRef, found->rec.OrderRef, sizeof(action.OrderRef));
        std::memcpy(action.ExchangeID, found->rec.ExchangeID, sizeof(action.ExchangeID));
        std::memcpy(action.OrderSysID, found->rec.OrderSysID, sizeof(action.OrderSysID));
        std::memcpy(action.InstrumentID, found->rec.InstrumentID, sizeof(action.InstrumentID));
        action.RequestID = r.requestId;
        action.FrontID = found->rec.FrontID;
        action.SessionID = found->rec.SessionID;
        action.ActionFlag = THOST_FTDC_AF_Delete;
        action.OrderActionStatus = THOST_FTDC_OAS_Rejected;
        setText(action.StatusMsg, gbk(m_cancelRefusalText));
        Reply err = recordReply("OnErrRtnOrderAction", 0, action);
        err.errorId = m_cancelRefusalId;
        err.text = gbk(m_cancelRefusalText);
        out.push_back(toInvestor(std::move(err), s.brokerId, s.userId));
        return out;
    }
    found->rec.OrderSubmitStatus = THOST_FTDC_OSS_CancelSubmitted;
    out.push_back(orderReturnUnsafe(*found));
    cancelUnsafe(*found, out);
    if (m_script.skipCancelReports) out.clear();
    return out;
}

std::vector<Reply> SimBroker::onQryOrder(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcQryOrderField>();
    if (!ownInvestor(s, req)) return one(errorReply(r.callback(), r.requestId, kUnknownInvestor, "CTP:找不到投资者"));
    std::string instrument = textOf(req.InstrumentID), exchange = textOf(req.ExchangeID), sysId = textOf(req.OrderSysID);
    std::vector<CThostFtdcOrderField> recs;
    for (const auto& [seq, o] : m_orders) {
        if (o.account != key(s.brokerId, s.userId)) continue;
        if (!instrument.empty() && textOf(o.rec.InstrumentID) != instrument) continue;
        if (!exchange.empty() && textOf(o.rec.ExchangeID) != exchange) continue;
        if (!sysId.empty() && textOf(o.rec.OrderSysID) != sysId) continue;
        recs.push_back(o.rec);
    }
    std::vector<Reply> out;
    if (m_script.tradesBeforeOrderAnswer)
        for (const CThostFtdcTradeField& t : m_trades)
            if (textOf(t.BrokerID) == s.brokerId && textOf(t.InvestorID) == s.userId)
                out.push_back(recordReply("OnRtnTrade", 0, t));
    for (Reply& answer : rows(r.callback(), r.requestId, recs)) out.push_back(std::move(answer));
    return out;
}

std::vector<Reply> SimBroker::onQryTrade(SimSession& s, const Request& r) {
    auto req = r.as<CThostFtdcQryTradeField>();
    if (!ownInvestor(s, req)) return one(errorReply(r.callback(), r.requestId, kUnknownInvestor, "CTP:找不到投资者"));
    std::string instrument = textOf(req.InstrumentID), exchange = textOf(req.ExchangeID);
    std::vector<CThostFtdcTradeField> recs;
    for (const CThostFtdcTradeField& t : m_trades) {
        if (textOf(t.BrokerID) != s.brokerId || textOf(t.InvestorID) != s.userId) continue;
        if (!instrument.empty() && textOf(t.InstrumentID) != instrument) continue;
        if (!exchange.empty() && textOf(t.ExchangeID) != exchange) continue;
        recs.push_back(t);
    }
    return rows(r.callback(), r.requestId, recs);
}

}  // namespace simctp
