/*
 * Runs the push side of the simulated quote server: a connection's frames log it in and build its
 * set of instruments, and one timer thread steps the market and sends each logged-in connection
 * its quotes. Connection threads, the timer and outside callers share the sessions, the fault
 * queue and the recorded frames under m_mutex. That mutex is not recursive, so methods that lock
 * it are called with it released. Send and drop functions are copied out and run without it, so a
 * slow client does not hold up the others' bookkeeping.
 */
#include "tools/sim/quote/SimQuotePush.h"

#include <algorithm>
#include <cstdlib>

#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "tools/sim/quote/SimQuoteServer.h"

namespace vxsim {

SimQuotePush::SimQuotePush(SimMarket& market, const SimQuoteConfig& config, const BlockEncoder& encoder)
    : m_market(market), m_config(config), m_encoder(encoder) {
    // The thread starts in the constructor body because timerLoop() uses members declared after
    // m_timer, such as m_pushed, which must exist by then.
    m_timer = std::thread([this] { timerLoop(); });
}

SimQuotePush::~SimQuotePush() {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // Set under the mutex so that the timer can't test the flag, miss the notification and
        // then sleep on; at rate 0 its wait has no timeout.
        m_stopping = true;
    }
    m_timerCv.notify_all();
    m_timer.join();
}

void SimQuotePush::onConnected(const void* link, Send send, std::function<void()> drop) {
    const bool early = takeFault(SimPushFault::PushBeforeLogin);
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        Session& s = m_sessions[link];
        s.send = send;
        s.drop = std::move(drop);
    }
    if (!early) return;
    std::vector<Instrument> all;
    for (const MarketQuote& q : m_market.all()) all.emplace_back(q.marketId, q.code);
    const std::string data = quotesPayload(all);
    if (!data.empty()) send(encodePackage(QFT_Push, 0, data));
}

void SimQuotePush::onClosed(const void* link) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_sessions.erase(link);
}

// Removes the oldest queued fault of this kind, so a fault queued twice hits two connections or
// logins. The order between different kinds has no effect.
bool SimQuotePush::takeFault(SimPushFault fault) {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = std::find(m_faults.begin(), m_faults.end(), fault);
    if (it == m_faults.end()) return false;
    m_faults.erase(it);
    return true;
}

void SimQuotePush::addFault(SimPushFault fault) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_faults.push_back(fault);
}

void SimQuotePush::dropLinks() {
    std::vector<std::function<void()>> drops;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        for (auto& [link, s] : m_sessions) drops.push_back(s.drop);
    }
    // With SimQuoteServer the drop function only shuts the socket down; the session goes when that
    // connection's loop ends and calls onClosed().
    for (auto& d : drops) d();
}

bool SimQuotePush::onFrame(const void* link, uint8_t type, uint16_t requestNo, const std::string& payload) {
    std::unique_lock<std::mutex> lk(m_mutex);
    auto it = m_sessions.find(link);
    if (it == m_sessions.end()) return false;
    Session& s = it->second;
    if (type == QFT_Push) {
        // Recorded even before the login, when the registration itself has no effect.
        m_regFrames.push_back(payload);
        if (s.loggedIn) onRegistration(s, payload);
        return true;
    }
    if (type != QFT_Login) return false;  // the push port knows nothing else
    lk.unlock();
    ++m_attempts;
    // RefuseLogin is taken before WithholdLogin is looked at, so if both are queued a single login
    // uses up both and gets no answer. BadFrame and BadBlock stay queued in that case.
    const bool refuse = takeFault(SimPushFault::RefuseLogin);
    if (takeFault(SimPushFault::WithholdLogin)) return true;
    const bool badFrame = takeFault(SimPushFault::BadFrame);
    const bool badBlock = takeFault(SimPushFault::BadBlock);
    lk.lock();
    it = m_sessions.find(link);
    if (it == m_sessions.end()) return false;
    m_lastLogin = payload;
    uint32_t value = 0;
    for (const auto& [tag, text] : parseRequestPairs(payload))
        if (tag == 6) value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    const bool ok = !refuse && value == m_config.loginValue;
    Session& session = it->second;
    if (ok) {
        session.loggedIn = true;
        session.loginOrder = ++m_loginOrder;
        ++m_logins;
    }
    const Send send = session.send;
    lk.unlock();
    if (!send(encodePackage(QFT_Login, requestNo, std::string(1, ok ? '\0' : '\1')))) return false;
    if (badBlock) {
        // The block claims 1000 bytes while only its two-byte package number follows.
        Bytes data;
        data.u32(1000).u16(10);
        if (!send(encodePackage(QFT_Push, 0, data.b))) return false;
    }
    if (badFrame) {
        FrameOptions options;
        options.lead = 0x41;
        if (!send(encodePackage(QFT_Push, 0, std::string("abcd"), options))) return false;
    }
    return true;
}

// The caller holds m_mutex. Pairs are read in order, and a tag 2 sets the market for each tag 3
// after it: 2=1, 3=A, 3=B, 2=5, 3=C names A and B of market 1 and C of market 5.
void SimQuotePush::onRegistration(Session& s, const std::string& payload) {
    const auto pairs = parseRequestPairs(payload);
    int kind = -1;
    int count = -1;
    std::vector<Instrument> named;
    int32_t market = -1;
    for (const auto& [tag, value] : pairs) {
        if (tag == 1) count = std::atoi(value.c_str());
        if (tag == 2) market = std::atoi(value.c_str());
        if (tag == 3) named.emplace_back(market, value);
        if (tag == 7) kind = std::atoi(value.c_str());
    }
    if (kind == 3) {
        s.registered.clear();
        return;
    }
    // A wrong count is only recorded; the named instruments still take effect. A frame without tag
    // 1 keeps -1 and so counts as wrong too.
    if (count != static_cast<int>(named.size())) ++m_badFrames;
    for (const Instrument& i : named) {
        if (kind == 2) s.registered.erase(i);
        else if (kind == 0 || kind == 1) s.registered.insert(i);
    }
    if (kind < 0 || kind > 2) ++m_badFrames;
}

std::string SimQuotePush::quotesPayload(const std::vector<Instrument>& instruments) const {
    Bytes data;
    for (const auto& [market, code] : instruments) {
        auto q = m_market.quote(market, code);
        if (!q) continue;
        if (auto block = m_encoder.encodeQuote(*q, m_config.priceRate, m_config.indexMarkets.count(market) > 0))
            BlockEncoder::appendBlock(data, *block);
    }
    return data.b;
}

size_t SimQuotePush::pushRound() {
    std::vector<std::pair<Send, std::vector<Instrument>>> targets;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        for (auto& [link, s] : m_sessions)
            if (s.loggedIn && !s.registered.empty())
                targets.emplace_back(s.send, std::vector<Instrument>(s.registered.begin(), s.registered.end()));
    }
    size_t quotes = 0;
    for (const auto& [send, instruments] : targets) {
        const std::string data = quotesPayload(instruments);
        if (data.empty() || !send(encodePackage(QFT_Push, 0, data))) continue;
        quotes += instruments.size();
    }
    m_pushed += quotes;
    return quotes;
}

// Steps the market directly even when a stepper is set, and runs on the caller's thread beside the
// timer.
size_t SimQuotePush::pushBurst(int rounds) {
    size_t quotes = 0;
    for (int i = 0; i < rounds; ++i) {
        m_market.step();
        quotes += pushRound();
    }
    return quotes;
}

bool SimQuotePush::pushInstrument(int32_t marketId, const std::string& code) {
    const std::string data = quotesPayload({{marketId, code}});
    if (data.empty()) return false;
    std::vector<Send> sends;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        for (auto& [link, s] : m_sessions)
            if (s.loggedIn) sends.push_back(s.send);
    }
    for (const Send& send : sends) send(encodePackage(QFT_Push, 0, data));
    return !sends.empty();
}

void SimQuotePush::setRate(int perSecond) {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_rate = std::max(0, perSecond);
    }
    m_timerCv.notify_all();
}

void SimQuotePush::setStepper(std::function<void()> stepper) {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_stepper = std::move(stepper);
}

void SimQuotePush::timerLoop() {
    std::unique_lock<std::mutex> lk(m_mutex);
    while (!m_stopping) {
        if (m_rate == 0) {
            m_timerCv.wait(lk, [&] { return m_stopping || m_rate > 0; });
            continue;
        }
        // The rate is read anew for each period: 4 a second gives 250000 microseconds. The wait
        // below wakes early only for stopping, so a changed rate applies from the next period.
        const auto period = std::chrono::microseconds(1000000 / m_rate);
        if (m_timerCv.wait_for(lk, period, [&] { return m_stopping; })) break;
        // Copied so that setStepper() can replace it while this call runs. The lock must be
        // released here because pushRound() takes it.
        const std::function<void()> stepper = m_stepper;
        lk.unlock();
        if (stepper) stepper();
        else m_market.step();
        pushRound();
        lk.lock();
    }
}

size_t SimQuotePush::connectionCount() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_sessions.size();
}

std::string SimQuotePush::lastLoginPayload() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_lastLogin;
}

std::vector<std::string> SimQuotePush::regFrames() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_regFrames;
}

void SimQuotePush::clearRegFrames() {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_regFrames.clear();
}

std::set<SimQuotePush::Instrument> SimQuotePush::registered() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    const Session* latest = nullptr;
    // The map is ordered by link address, which says nothing about age, so the highest loginOrder
    // decides.
    for (const auto& [link, s] : m_sessions)
        if (s.loggedIn && (!latest || s.loginOrder > latest->loginOrder)) latest = &s;
    return latest ? latest->registered : std::set<Instrument>{};
}

}  // namespace vxsim
