#pragma once
// The CTP market-data client: one connection at a time to the fastest
// reachable market-data front, logged in with placeholder credentials, and
// the subscriptions of the instruments the quotation facade routes to it.
//
// States: 3 stopped, 2 idle (a connect may start), 0 connecting (an instance
// exists, waiting for front connection and login), 1 logged in. Every connect
// attempt is a new CTPQuota::VXQuotaCTPPrivate; a login error, a drop, the
// connect time-out or a failed subscription releases it and takes the next
// front of the sorted list (fastest last); when the list is used up a new
// sorted list is taken and a probe pass started. Reports of an instance that
// is no longer current change nothing.
//
// Subscriptions: one entry per front instrument (a trade key), with the
// registered keys that need it (the instrument itself, a spread whose leg it
// is, an option whose underlying it is). An instrument is subscribed when its
// first registrant comes and unsubscribed when its last one goes; ids not yet
// confirmed by the front are sent again every subscribe period. The map is
// emptied with every release: the re-registration after the next login
// subscribes everything afresh.
//
// Locks, in this order: the facade's registration lock (held by the callers of
// regPush, unregPush, reRegPush), the client mutex, the subscription lock, an
// instance mutex, the catalogue's key lock. Timers are never stopped under
// these locks: a timer call checks the epoch it was started for instead.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/CTPAddrs.h"
#include "Include/Thread/Timer.h"
#include "VXQuotation/CTP/ThostFtdcMdApi.h"
#include "VXQuotation/VXQuoteHandler.h"

namespace CTPQuota {
class VXQuotaCTPPrivate;
}

class VXQuotaCTP {
public:
    enum State : int { kConnecting = 0, kLoggedIn = 1, kIdle = 2, kStopped = 3 };

    static VXQuotaCTP& getInstance();
    ~VXQuotaCTP();

    VXQuotaCTP(const VXQuotaCTP&) = delete;
    VXQuotaCTP& operator=(const VXQuotaCTP&) = delete;

    // Connects to the fastest front; an empty front list leaves it stopped.
    bool start();
    void stop();
    // A probe found a front: connects when idle.
    void reconnect();
    // After the system resumed from sleep: unless stopped, a new instance.
    void reconnectAfterResume();
    // 1 once logged in; read without a lock by the facade's routing.
    int state() const { return m_state.load(); }

    // Each takes what it serves and returns the keys handed back. Callers hold
    // the facade's registration lock exclusively.
    CodeKeySet regPush(const CodeKeySet& codes);
    CodeKeySet unregPush(const CodeKeySet& codes);
    CodeKeySet reRegPush(const CodeKeySet& codes);

    std::mutex& clientMutex() { return m_mutex; }

    // Reports of an instance (library thread); a stale instance is ignored.
    void onDisconnected(CTPQuota::VXQuotaCTPPrivate* instance);
    void onLogined(CTPQuota::VXQuotaCTPPrivate* instance, const CTP_677::CThostFtdcRspInfoField* info);
    void onRspSubData(CTPQuota::VXQuotaCTPPrivate* instance, const CThostFtdcSpecificInstrumentField& rec);
    void onRspUnSubData(CTPQuota::VXQuotaCTPPrivate* instance, const CThostFtdcSpecificInstrumentField& rec);
    bool isCurrent(const CTPQuota::VXQuotaCTPPrivate* instance);
    // The current instance (null when none), for a caller that hands it the
    // library's callbacks itself (the fuzz target of the front's answers).
    // Caller holds clientMutex(); valid until the next release.
    CTPQuota::VXQuotaCTPPrivate* currentInstanceUnsafe() const { return m_current.get(); }

    // The subscription entry of a front instrument: whether the front confirmed
    // it; empty when the instrument has none.
    std::optional<bool> isSubscribed(const CodeKey& tradeKey) const;
    size_t subscriptionCount() const;
    // The front address of the current instance ("" when none).
    std::string currentFront() const;

private:
    struct Subscription {
        bool subscribed = false;
        std::set<CodeKey> codes;
    };
    using SubscriptionMap = std::map<CodeKey, Subscription>;

    VXQuotaCTP();

    bool connectUnsafe();
    void releaseUnsafe(bool subLockHeld);
    void reconnectUnsafe();
    void startConnectTimerUnsafe();
    void onConnectTimeout(uint64_t epoch);

    // Registration bookkeeping on `map` (subscription lock held).
    void addRegCodeKeyUnsafe(SubscriptionMap& map, const CodeKeySet& codes, std::vector<CodeKey>& added,
                             CodeKeySet& rest);
    void delRegCodeKeyUnsafe(const CodeKeySet& codes, std::vector<CodeKey>& removed, CodeKeySet& rest);
    bool subscribeMarketDataUnsafe(const std::vector<CodeKey>& instruments, bool subLockHeld);
    void unsubscribeUnsafe(const std::vector<CodeKey>& instruments);
    void startSubscribeTimer();
    void onSubscribeTimer(uint64_t epoch);

    mutable std::mutex m_mutex;  // the client mutex: everything below but the map
    std::unique_ptr<CTPQuota::VXQuotaCTPPrivate> m_current;
    std::string m_currentFront;
    std::atomic<int> m_state{kStopped};
    std::vector<CTPAddrPtr> m_addrs;  // fronts not tried yet, fastest last
    uint64_t m_connectEpoch = 0;
    Timer m_connectTimer;

    mutable std::shared_mutex m_subLock;  // guards m_subs
    SubscriptionMap m_subs;
    // Ids dropped before the front answered their subscription: that answer
    // still comes, and is no fault.
    std::set<CodeKey> m_droppedUnanswered;
    std::atomic<uint64_t> m_subscribeEpoch{0};
    Timer m_subscribeTimer;
};
