#pragma once
// The process-wide quotation facade: it owns the connection to the own quote
// server, knows which consumers watch which instrument (reference counted:
// a key is subscribed when its first consumer comes and unsubscribed when
// its last one goes) and keeps the latest snapshot of every instrument,
// pushed and replied apart. A lookup prefers the pushed snapshot.
//
// Routing: keys are offered to the CTP client first; what it hands back goes
// to the own push server. Every Unsafe operation expects the registration
// lock held exclusively. Lock order: a consumer's lock, then the
// registration lock, then the sources' locks; consumer callbacks run after
// the registration lock is released.
//
// Registrations and the two maps are kept by instrument
// (QuoteRegister::instrumentKey), so every key form of one instrument shares
// one subscription and one snapshot. The maps only grow: a snapshot is
// replaced by a newer one of its instrument and never removed (but all at
// once by clearSnapshots). Each map's lock is taken alone and only around the
// map operation; QuoteData::adjust runs between the shared look-up and the
// exclusive store.

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <unordered_map>

#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeKey.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/QuotePushTarget.h"
#include "VXQuotation/QuoteRegister.h"
#include "VXQuotation/Vexo/QuoteServer.h"

class VXQuotation {
public:
    static VXQuotation& getInstance();

    VXQuotation(const VXQuotation&) = delete;
    VXQuotation& operator=(const VXQuotation&) = delete;

    // A pushed snapshot (own push server 18, CTP 34): adjusted against the
    // previous pushed one and stored; false when it is stale or null.
    bool onQuoteDataPush(const std::shared_ptr<QuoteData>& quote);
    // A replied snapshot (snapshot reply 17, trader front 33): adjusted against
    // the current one of either map and stored in the replied map.
    bool onQuoteDataReply(const std::shared_ptr<QuoteData>& quote);
    // The one road of a new snapshot, whichever source brought it: stored as a
    // push or a reply, and only when stored handed on (CodeInfos::onQuoteDataUpdated:
    // the triggers, handlers and trading day of a push, the spreads, the trend
    // step and the windows' 4104). A refused snapshot (stale, or no
    // instrument) reaches no consumer. True when stored.
    bool publishSnapshot(bool pushed, const std::shared_ptr<QuoteData>& quote);
    // The pushed snapshot of the key, else the replied one; empty when none.
    QuoteDataPtr findQuoteData(const CodeKey& key) const;
    // The snapshot for consumers: a spread's own quote, else findQuoteData.
    QuoteDataPtr getQuoteData(const CodeKey& key) const;
    // Drops every snapshot, as at a fresh start (tests that quote the same
    // instruments case after case in one process).
    void clearSnapshots();
    // The key an instrument's snapshots are kept under: its record's trade
    // key, else its quote key (as QuoteRegister::instrumentKey).
    static CodeKey snapshotKey(const CodeInfo& info) { return info.tradeCodeKey ? info.tradeCodeKey : info.vxCodeKey; }

    QuoteServer& getQuoteServer() { return m_quoteServer; }

    // Lifecycle: CTP quotes, then the own quote connection.
    bool start();
    void stop();
    // Restarts the own quote connection's whole connect sequence.
    void reconnectVexo();
    // After the system resumed from sleep: the own connection and the CTP client.
    void reconnectAll();

    // Registration. A null consumer is a broken precondition (a record).
    void addRegPush(VXQuoteHandlerBase* consumer, const CodeKey& key);
    void regPush(VXQuoteHandlerBase* consumer, CodeKeySet& add, CodeKeySet& drop);
    void regPush(const QuoteRegister::WeakRef& consumer, CodeKeySet& add, CodeKeySet& drop);
    void regPushUnsafe(const CodeKeySet& keys);
    void unregPushUnsafe(const CodeKeySet& keys);
    // Offers every registered key to the sources again: after a push login,
    // a CTP login and a catalogue update.
    void reRegAllQuotesUnsafe();
    bool isRegPush(const CodeKey& key) const;
    std::shared_mutex& regLock() { return m_regLock; }
    // Where registration frames go: the push connection unless replaced
    // (null: nowhere).
    void setPushTarget(QuotePushTarget* target);

    // The pushed-quote steps of the road: triggers, weak consumers, trading day.
    void onPushedQuote(const QuoteDataPtr& quote);
    // Calls every live weak consumer of the snapshot's key, outside the lock.
    void notifyHandlers(const QuoteDataPtr& quote);

    // The configured rate when valid, else the quote server's.
    double getRiskFreeRate() const;
    void setServerRiskFreeRate(double rate) { m_serverRate.store(rate); }

private:
    VXQuotation();
    template <class Consumer>
    void regPushImpl(const Consumer& consumer, CodeKeySet& add, CodeKeySet& drop);

    using QuoteMap = std::unordered_map<const CodeKeyBase*, QuoteDataPtr>;
    static QuoteDataPtr find(const std::shared_mutex& lock, const QuoteMap& map, const CodeKeyBase* key);
    // The pushed snapshot filed under the instrument key, else the replied one.
    QuoteDataPtr findInstrument(const CodeKeyBase* instrument) const;
    // Files the snapshot of an accepted quote; always true.
    static bool store(std::shared_mutex& lock, QuoteMap& map, const CodeKey& instrument, const QuoteDataPtr& quote);

    mutable std::shared_mutex m_regLock;
    QuoteRegister m_register;
    QuotePushTarget* m_pushTarget = nullptr;  // not owned; guarded by m_regLock
    std::atomic<bool> m_started{false};
    std::atomic<double> m_serverRate{0.03};

    mutable std::shared_mutex m_pushLock;
    QuoteMap m_pushed;
    mutable std::shared_mutex m_replyLock;
    QuoteMap m_replied;
    // Last member: its threads, which store into the maps, end first.
    mutable QuoteServer m_quoteServer;  // mutable: a quote read may send a snapshot request
};
