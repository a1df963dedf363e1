#pragma once
// The simulated quote server's push port: per connection it checks the push
// login (the login value the main login handed out), keeps the instruments
// the registration frames name (kinds 0 and 1 add, 2 removes, 3 clears), and
// pushes package-10 blocks (package 16 for index markets) of the registered
// instruments from the market model, at a rate a test sets or in bursts.
// Faults on command: refused or unanswered logins, a push before the login,
// unreadable frames, a dropped link. Tests read what each connection sent.
//
// The connections themselves (accept, frame cutting, sending) belong to
// SimQuoteServer, which hands this class every push-port frame.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/sim/market/SimMarket.h"
#include "tools/sim/quote/SimEncoder.h"

namespace vxsim {

struct SimQuoteConfig;

// One fault of the push port, applied to the next push connection or login.
enum class SimPushFault {
    RefuseLogin,      // the login reply's result byte is 1
    WithholdLogin,    // the login is never answered
    PushBeforeLogin,  // a pushed package goes out as soon as the link is up
    BadFrame,         // after the login reply, a frame with a wrong lead byte
    BadBlock,         // after the login reply, template data whose block length points past it
};

class SimQuotePush {
public:
    using Instrument = std::pair<int32_t, std::string>;
    using Send = std::function<bool(const std::string&)>;

    SimQuotePush(SimMarket& market, const SimQuoteConfig& config, const BlockEncoder& encoder);
    ~SimQuotePush();
    SimQuotePush(const SimQuotePush&) = delete;
    SimQuotePush& operator=(const SimQuotePush&) = delete;

    // Hooks of the server's connection loop; link identifies the connection.
    void onConnected(const void* link, Send send, std::function<void()> drop);
    void onClosed(const void* link);
    // False when the connection must end.
    bool onFrame(const void* link, uint8_t type, uint16_t requestNo, const std::string& payload);

    // Pushes: every period a step of the market, then one package per logged-in
    // connection with a quote of each registered instrument (0: no timer).
    void setRate(int perSecond);
    // What the timer does instead of one step of the market (the demo moves
    // it to its shared clock's step); set before the rate.
    void setStepper(std::function<void()> stepper);
    // Rounds of step-and-push now; the number of quotes pushed.
    size_t pushBurst(int rounds);
    // One quote of any market instrument to every logged-in connection,
    // registered or not.
    bool pushInstrument(int32_t marketId, const std::string& code);

    void addFault(SimPushFault fault);
    void dropLinks();

    size_t connectionCount() const;
    size_t loginCount() const { return m_logins.load(); }        // answered with success
    size_t loginAttempts() const { return m_attempts.load(); }   // every login frame
    std::string lastLoginPayload() const;
    // Every registration payload received, in order, over every connection.
    std::vector<std::string> regFrames() const;
    void clearRegFrames();
    // Registration payloads whose count disagrees with the instruments named.
    size_t badRegFrames() const { return m_badFrames.load(); }
    // What the latest logged-in connection has registered.
    std::set<Instrument> registered() const;
    size_t pushedQuotes() const { return m_pushed.load(); }

private:
    struct Session {
        Send send;
        std::function<void()> drop;
        bool loggedIn = false;
        uint64_t loginOrder = 0;
        std::set<Instrument> registered;
    };

    bool takeFault(SimPushFault fault);
    void onLogin(Session& s, uint16_t requestNo, const std::string& payload);
    void onRegistration(Session& s, const std::string& payload);
    // Template data with a quote of each instrument; empty when none encodes.
    std::string quotesPayload(const std::vector<Instrument>& instruments) const;
    size_t pushRound();
    void timerLoop();

    SimMarket& m_market;
    const SimQuoteConfig& m_config;
    const BlockEncoder& m_encoder;

    mutable std::mutex m_mutex;
    std::map<const void*, Session> m_sessions;
    std::vector<SimPushFault> m_faults;
    std::vector<std::string> m_regFrames;
    std::string m_lastLogin;
    uint64_t m_loginOrder = 0;

    std::condition_variable m_timerCv;  // with m_mutex
    int m_rate = 0;
    std::function<void()> m_stepper;
    bool m_stopping = false;
    std::thread m_timer;

    std::atomic<size_t> m_logins{0};
    std::atomic<size_t> m_attempts{0};
    std::atomic<size_t> m_badFrames{0};
    std::atomic<size_t> m_pushed{0};
};

}  // namespace vxsim
