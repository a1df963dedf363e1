/*
 * Serves simulated market data to connected clients over framed messages. Each connection has its
 * own thread in serve(), which checks the hello, sends a welcome and passes requests to handle();
 * publish() and publishAt() move the market on and send each subscriber its depth records from the
 * caller's thread. m_mutex guards the connection list, the subscriptions, the test switches and
 * the request logs, and each connection's sendMutex keeps frames whole. Network sends happen after
 * m_mutex is released, with targets copied first.
 */
#include "tools/sim/ctp_md/SimMdFront.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "Include/VXFunctions.h"
#include "VXQuotation/CTP/ThostFtdcMdApi.h"
#include "VXUtility/OS/SocketIO.h"
#include "tools/sim/ctp_md/SimMdWire.h"

namespace simmd {

namespace {

constexpr int32_t kMarket = 0;  // the front's instruments are keyed by id alone

// Copies at most N - 1 bytes, so the field stays zero-terminated: in a 4-byte field "ABCDE"
// becomes "ABC". The rest is zeroed.
template <size_t N>
void setText(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Takes the record's raw memory, so both ends need the same struct layout; serve() turns away a
// hello with another layout string.
template <class Rec>
std::string bytesOf(const Rec& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof rec);
}

// A null record is sent as a zero flag and no bytes, which the flag tells apart from a record. The
// info flag works the same way, but error id and text are written in either case, so the field
// order never changes.
std::string callbackBody(const std::string& name, int requestId, const std::string* record, bool withInfo,
                         int errorId = 0, const std::string& gbkText = {}) {
    simctp::Writer out(simctp::Kind::Callback);
    out.str(name).i32(requestId).u8(1).u8(record ? 1 : 0);
    out.bytes(record ? record->data() : nullptr, record ? record->size() : 0);
    out.u8(withInfo ? 1 : 0).i32(errorId).str(gbkText);
    return out.body();
}

std::string instrumentAnswer(const char* callback, const std::string& id) {
    CThostFtdcSpecificInstrumentField rec{};
    setText(rec.InstrumentID, id);
    const std::string bytes = bytesOf(rec);
    return callbackBody(callback, 0, &bytes, true);
}

}  // namespace

// Shared pointers keep a connection's object alive for a sender that copied the list, even after
// serve() has removed it. Frames can come from the serving thread and a publisher at once, hence
// sendMutex.
struct SimMdFront::Connection {
    int fd = -1;
    std::mutex sendMutex;
    std::set<std::string> subscribed;  // under the front's mutex

    bool send(const std::string& body) {
        std::lock_guard lock(sendMutex);
        return simctp::sendFrame(fd, body);
    }
};

CTP_677::CThostFtdcDepthMarketDataField depthRecord(const vxsim::MarketQuote& q, int32_t tradingDay) {
    CTP_677::CThostFtdcDepthMarketDataField d{};
    const std::string day = std::to_string(tradingDay);
    setText(d.TradingDay, day);
    setText(d.ActionDay, day);
    setText(d.InstrumentID, q.code);
    setText(d.ExchangeInstID, q.code);
    d.LastPrice = q.last;
    d.PreSettlementPrice = q.preSettlement;
    d.PreClosePrice = q.preClose;
    d.OpenPrice = q.open;
    d.HighestPrice = q.high;
    d.LowestPrice = q.low;
    d.Volume = static_cast<int>(q.volume);
    d.Turnover = q.turnover;
    d.OpenInterest = q.openInterest;
    d.UpperLimitPrice = q.upperLimit;
    d.LowerLimitPrice = q.lowerLimit;
    // updateTime packs HHMMSSmmm in decimal: 93015500 gives 93015 here, split into 9, 30 and 15
    // for "09:30:15", and 500 milliseconds.
    const int32_t seconds = q.updateTime / 1000;
    setText(d.UpdateTime, fmt::format("{:02}:{:02}:{:02}", seconds / 10000, seconds / 100 % 100, seconds % 100));
    d.UpdateMillisec = q.updateTime % 1000;
    // The record has numbered fields instead of arrays; these tables map book[0] to the fields
    // ending in 1 and book[4] to those ending in 5.
    double* bidPrices[] = {&d.BidPrice1, &d.BidPrice2, &d.BidPrice3, &d.BidPrice4, &d.BidPrice5};
    double* askPrices[] = {&d.AskPrice1, &d.AskPrice2, &d.AskPrice3, &d.AskPrice4, &d.AskPrice5};
    int* bidVolumes[] = {&d.BidVolume1, &d.BidVolume2, &d.BidVolume3, &d.BidVolume4, &d.BidVolume5};
    int* askVolumes[] = {&d.AskVolume1, &d.AskVolume2, &d.AskVolume3, &d.AskVolume4, &d.AskVolume5};
    for (size_t i = 0; i < q.book.size(); ++i) {
        *bidPrices[i] = q.book[i].bidPrice;
        *askPrices[i] = q.book[i].askPrice;
        *bidVolumes[i] = q.book[i].bidVolume;
        *askVolumes[i] = q.book[i].askVolume;
    }
    // Turnover 50000 over volume 10 gives 5000; no trades yet gives 0 instead of a division by
    // zero.
    d.AveragePrice = q.volume > 0 ? q.turnover / q.volume : 0;
    return d;
}

SimMdFront::SimMdFront(uint64_t seed, int32_t tradingDay) : m_market(seed, tradingDay), m_tradingDay(tradingDay) {}

SimMdFront::~SimMdFront() { stop(); }

bool SimMdFront::start(uint16_t port) {
    return m_front.start(port, [this](int fd) -> vxsim::LoopbackFront::Serve {
        ++m_accepted;
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        // m_front calls this with the front's mutex held, so the list is changed without locking
        // here.
        m_connections.push_back(c);  // so that a stop or drop ends it, greeted or not
        return [this, c] { serve(c); };
    });
}

void SimMdFront::stop() {
    m_front.stop([this] {
        // Shutting down makes a blocked read in serve() fail; the descriptor is closed there, by
        // the thread that reads from it.
        for (auto& c : m_connections) ::shutdown(c->fd, SHUT_RDWR);
    });
}

std::string SimMdFront::address() const { return m_front.address(); }

void SimMdFront::addInstrument(const std::string& id, double basePrice, double priceTick) {
    m_market.addInstrument(kMarket, id, basePrice, priceTick);
}

void SimMdFront::setAcceptDelay(int ms) {
    std::lock_guard lock(m_mutex);
    m_acceptDelayMs = ms;
}

void SimMdFront::setSilentLogin(bool silent) {
    std::lock_guard lock(m_mutex);
    m_silentLogin = silent;
}

// The text is stored as GBK and goes out only with a non-zero errorId.
void SimMdFront::setLoginError(int errorId, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_loginErrorId = errorId;
    m_loginErrorText = to_gbk(to_wide(text));
}

void SimMdFront::setWithholdSubscriptions(bool withhold) {
    std::lock_guard lock(m_mutex);
    m_withhold = withhold;
}

void SimMdFront::setAnswerSubscriptionsTwice(bool twice) {
    std::lock_guard lock(m_mutex);
    m_answerTwice = twice;
}

// Returns before the connections are gone: connectionCount() falls as each serving thread wakes
// and removes its own.
void SimMdFront::dropAll() {
    std::lock_guard lock(m_mutex);
    for (auto& c : m_connections) ::shutdown(c->fd, SHUT_RDWR);
}

size_t SimMdFront::connectionCount() const {
    std::lock_guard lock(m_mutex);
    return m_connections.size();
}

std::vector<std::string> SimMdFront::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int SimMdFront::subscribeCount(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_subscribeCounts.find(id);
    return it == m_subscribeCounts.end() ? 0 : it->second;
}

std::vector<std::string> SimMdFront::unsubscribed() const {
    std::lock_guard lock(m_mutex);
    return m_unsubscribed;
}

std::optional<CTP_677::CThostFtdcDepthMarketDataField> SimMdFront::depthOf(const std::string& id) const {
    std::optional<vxsim::MarketQuote> q = m_market.quote(kMarket, id);
    if (!q) return std::nullopt;
    return depthRecord(*q, m_tradingDay);
}

size_t SimMdFront::publish() {
    m_market.step();
    return sendSubscribed();
}

size_t SimMdFront::publishAt(const vxsim::SimClock& clock, std::chrono::system_clock::time_point now) {
    m_market.stepTo(clock.steps(now), clock.msOfDay(now));
    return sendSubscribed();
}

// Counts frames sent, not instruments: two connections subscribed to the same three ids give 6.
// Ids the market does not know and failed sends are left out.
size_t SimMdFront::sendSubscribed() {
    std::vector<std::pair<std::shared_ptr<Connection>, std::vector<std::string>>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (auto& c : m_connections)
            targets.emplace_back(c, std::vector<std::string>(c->subscribed.begin(), c->subscribed.end()));
    }
    size_t sent = 0;
    for (auto& [c, ids] : targets) {
        for (const std::string& id : ids) {
            std::optional<CTP_677::CThostFtdcDepthMarketDataField> d = depthOf(id);
            if (!d) continue;
            const std::string bytes = bytesOf(*d);
            if (c->send(callbackBody(kOnRtnDepthMarketData, 0, &bytes, false))) ++sent;
        }
    }
    return sent;
}

// Reaches each listed connection whatever it subscribed to, and ignores failed sends.
void SimMdFront::broadcast(const std::string& body) {
    std::vector<std::shared_ptr<Connection>> targets;
    {
        std::lock_guard lock(m_mutex);
        targets = m_connections;
    }
    for (auto& c : targets) c->send(body);
}

void SimMdFront::sendDepth(const CTP_677::CThostFtdcDepthMarketDataField& rec) {
    const std::string bytes = bytesOf(rec);
    broadcast(callbackBody(kOnRtnDepthMarketData, 0, &bytes, false));
}

std::string SimMdFront::depthFrames(const std::vector<CTP_677::CThostFtdcDepthMarketDataField>& recs) {
    std::string frames;
    for (const auto& rec : recs) {
        const std::string bytes = bytesOf(rec);
        const std::string body = callbackBody(kOnRtnDepthMarketData, 0, &bytes, false);
        const auto n = static_cast<uint32_t>(body.size());
        // Little-endian length prefix: a 300-byte body (0x12c) starts with 2c 01 00 00. These
        // frames bypass sendFrame(), so the prefix must match its framing.
        for (int i = 0; i < 4; ++i) frames.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
        frames += body;
    }
    return frames;
}

bool SimMdFront::sendFrames(const std::string& frames) {
    std::vector<std::shared_ptr<Connection>> targets;
    {
        std::lock_guard lock(m_mutex);
        targets = m_connections;
    }
    bool ok = true;
    for (auto& c : targets) {
        std::lock_guard lock(c->sendMutex);
        // The call stands before "&& ok" so that later connections are still sent to after one
        // fails. The lock spans the whole run, so no other frame lands inside it.
        ok = vxnet::sendAll(c->fd, frames.data(), frames.size(), vxnet::deadlineAfter(std::chrono::seconds(10))) && ok;
    }
    return ok;
}

// All or nothing: one failed connection makes the result 0, and with no connections it is still
// recs.size().
size_t SimMdFront::sendDepthBatch(const std::vector<CTP_677::CThostFtdcDepthMarketDataField>& recs) {
    return sendFrames(depthFrames(recs)) ? recs.size() : 0;
}

void SimMdFront::sendSubAnswer(const std::string& id) { broadcast(instrumentAnswer(kOnRspSubMarketData, id)); }

void SimMdFront::sendError(int errorId, const std::string& text) {
    broadcast(callbackBody(kOnRspError, 0, nullptr, true, errorId, to_gbk(to_wide(text))));
}

void SimMdFront::serve(const std::shared_ptr<Connection>& c) {
    int delay = 0;
    {
        std::lock_guard lock(m_mutex);
        delay = m_acceptDelayMs;
    }
    // Delays the welcome, not the accept: the connection is already counted.
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::string body;
    bool ok = simctp::readFrame(c->fd, body);
    if (ok) {
        simctp::Reader hello(body);
        ok = hello.u8() == static_cast<uint8_t>(simctp::Kind::Hello) && hello.str() == kLayout && hello.good();
    }
    ok = ok && c->send(simctp::Writer(simctp::Kind::Welcome).body());
    while (ok && simctp::readFrame(c->fd, body)) {
        simctp::Reader in(body);
        if (in.u8() != static_cast<uint8_t>(simctp::Kind::Request)) continue;
        const std::string name = in.str();
        const int requestId = in.i32();
        // This byte is read only to reach the record behind it.
        in.u8();
        const std::string record = in.bytes();
        if (in.good()) handle(*c, name, requestId, record);
    }
    // Removal and close share one lock, so stop() or dropAll() cannot shut down a descriptor
    // number already reused.
    std::lock_guard lock(m_mutex);
    std::erase(m_connections, c);
    ::close(c->fd);
}

void SimMdFront::handle(Connection& c, const std::string& name, int requestId, const std::string& record) {
    std::vector<std::string> answers;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(name);
        if (name == kReqUserLogin) {
            // The request is logged although no answer follows.
            if (m_silentLogin) return;
            CTP_677::CThostFtdcRspUserLoginField rec{};
            setText(rec.TradingDay, std::to_string(m_tradingDay));
            const std::string bytes = bytesOf(rec);
            answers.push_back(callbackBody(kOnRspUserLogin, requestId, &bytes, true, m_loginErrorId,
                                           m_loginErrorId ? m_loginErrorText : std::string()));
        } else if (name == kSubscribe) {
            for (const std::string& id : splitIds(record)) {
                ++m_subscribeCounts[id];
                // A withheld id is counted, but neither subscribed nor answered, so this request
                // brings no depth records.
                if (m_withhold) continue;
                c.subscribed.insert(id);
                answers.push_back(instrumentAnswer(kOnRspSubMarketData, id));
                if (m_answerTwice) answers.push_back(instrumentAnswer(kOnRspSubMarketData, id));
            }
        } else if (name == kUnsubscribe) {
            for (const std::string& id : splitIds(record)) {
                m_unsubscribed.push_back(id);
                c.subscribed.erase(id);
                answers.push_back(instrumentAnswer(kOnRspUnSubMarketData, id));
            }
        }
    }
    for (const std::string& a : answers) c.send(a);
}

}  // namespace simmd
