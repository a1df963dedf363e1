#pragma once
// A simulated CTP market-data front: a TCP server on the loopback address that
// the simulated market-data library connects to. It logs every client in,
// answers subscriptions and sends depth records of its seeded market for the
// instruments each connection subscribed. Faults on command: a delay before
// each connection is greeted (so probes measure it), a silent login, a login
// error, withheld subscription answers, dropped connections, and records or
// answers given by the test.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "tools/sim/common/LoopbackFront.h"
#include "tools/sim/market/SimClock.h"
#include "tools/sim/market/SimMarket.h"

namespace simmd {

class SimMdFront {
public:
    explicit SimMdFront(uint64_t seed = 1, int32_t tradingDay = 20250102);
    ~SimMdFront();
    SimMdFront(const SimMdFront&) = delete;
    SimMdFront& operator=(const SimMdFront&) = delete;

    // Listens on 127.0.0.1:port (0: a free port). False when the port is taken.
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return m_front.port(); }
    // "tcp://127.0.0.1:<port>", the form RegisterFront takes.
    std::string address() const;

    // An instrument of the market, quoted under its instrument id.
    void addInstrument(const std::string& id, double basePrice, double priceTick);

    // Each new connection is greeted this many milliseconds after it came.
    void setAcceptDelay(int ms);
    // Logins get no answer at all.
    void setSilentLogin(bool silent);
    // Logins are answered with this error (0: accepted).
    void setLoginError(int errorId, const std::string& text = "CTP:登录失败");
    // Subscriptions are recorded but not answered (and no records flow for them).
    void setWithholdSubscriptions(bool withhold);
    // Each subscription answered twice, as when the client's resend crosses
    // the late answer of its first request.
    void setAnswerSubscriptionsTwice(bool twice);
    // Closes every connection: the libraries report the front disconnected.
    void dropAll();

    // One step of the market, then one depth record per subscribed instrument
    // to every connection. Answers the records sent.
    size_t publish();
    // The same at the step of a shared clock (the demo): the market is moved
    // to the clock's step, not one further, so that servers on one clock
    // quote the same prices.
    size_t publishAt(const vxsim::SimClock& clock, std::chrono::system_clock::time_point now);
    // Sends one record as given to every connection.
    void sendDepth(const CTP_677::CThostFtdcDepthMarketDataField& rec);
    // Many records in one write to every connection, as a busy front sends
    // them. Answers the records sent.
    size_t sendDepthBatch(const std::vector<CTP_677::CThostFtdcDepthMarketDataField>& recs);
    // The same in two steps: the frames of the records, then one write of them
    // to every connection (false when a connection failed).
    static std::string depthFrames(const std::vector<CTP_677::CThostFtdcDepthMarketDataField>& recs);
    bool sendFrames(const std::string& frames);
    // A subscription answer for an id, asked or not, to every connection.
    void sendSubAnswer(const std::string& id);
    // OnRspError to every connection.
    void sendError(int errorId, const std::string& text);

    // The depth record of an instrument as the front would send it now.
    std::optional<CTP_677::CThostFtdcDepthMarketDataField> depthOf(const std::string& id) const;

    size_t connectionCount() const;
    // Names of the requests received, in order.
    std::vector<std::string> requests() const;
    // How many subscription requests named the id.
    int subscribeCount(const std::string& id) const;
    // Ids unsubscribed, in order.
    std::vector<std::string> unsubscribed() const;
    // Connections accepted so far.
    int acceptedCount() const { return m_accepted.load(); }

    struct Connection;

private:
    void serve(const std::shared_ptr<Connection>& c);
    void handle(Connection& c, const std::string& name, int requestId, const std::string& record);
    void broadcast(const std::string& body);
    size_t sendSubscribed();

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<std::string> m_requests;
    std::map<std::string, int> m_subscribeCounts;
    std::vector<std::string> m_unsubscribed;
    std::atomic<int> m_accepted{0};
    int m_acceptDelayMs = 0;
    bool m_silentLogin = false;
    int m_loginErrorId = 0;
    std::string m_loginErrorText;
    bool m_withhold = false;
    bool m_answerTwice = false;
    vxsim::SimMarket m_market;
    int32_t m_tradingDay;
    vxsim::LoopbackFront m_front{m_mutex};
};

// The depth record of a market quote.
CTP_677::CThostFtdcDepthMarketDataField depthRecord(const vxsim::MarketQuote& q, int32_t tradingDay);

}  // namespace simmd
