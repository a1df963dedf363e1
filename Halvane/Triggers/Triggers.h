#pragma once
// Trading-status triggers: one-shot callbacks of condition orders waiting for
// a market phase of their instrument or variety: the opening of trading, the
// call auction, or continuous trading. Each phase has its own set keyed by
// instrument; a status change of a key fires and removes that key's triggers,
// calling them after the set's lock is released (a callback may add or delete
// triggers). Status changes arrive on a pool thread from the message hub.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>

#include "VXQuotation/CodeKey.h"
#include "VXQuotation/QuoteTrigger.h"

class TradingStatusTriggerKey {
public:
    // An empty key writes an "assert" record.
    explicit TradingStatusTriggerKey(CodeKey key);
    const CodeKey& getKey() const { return m_key; }

private:
    CodeKey m_key;
};

class TradingStatusTrigger : public TriggerBase, public TradingStatusTriggerKey {
public:
    using Callback = std::function<void()>;
    TradingStatusTrigger(CodeKey key, Callback callback);
    void operator()() {
        if (m_callback) m_callback();
    }

private:
    Callback m_callback;
};

using TradingStatusTriggerPtr = std::shared_ptr<TradingStatusTrigger>;

class Triggers {
public:
    // Keys ordered by their code text; an empty key first.
    struct LessByCodeText {
        bool operator()(const CodeKey& a, const CodeKey& b) const;
    };

    class SetTradingStatusTriggers {
    public:
        // The trigger's id; 0 (with an "assert" record) for an empty key. A
        // combination of two legs waits under its first leg.
        int32_t add(const CodeKey& key, TradingStatusTrigger::Callback callback);
        // An id that is not stored changes nothing.
        void del(int32_t id);
        // Fires and removes the triggers of the key, in the order they were added.
        void trigger(const CodeKey& key);
        size_t size() const;

    private:
        mutable std::shared_mutex m_lock;
        std::multimap<CodeKey, TradingStatusTriggerPtr, LessByCodeText> m_triggers;
    };

    static Triggers& getInstance();

    // The status of the key changed (CTP instrument status characters);
    // trading is present when the key entered or left trading.
    void onTradeStatusChanged(const CodeKey& key, char oldStatus, char newStatus, std::optional<bool> trading);

    SetTradingStatusTriggers openSet;            // the key enters trading
    SetTradingStatusTriggers callAuctionSet;     // status '3', call auction ordering
    SetTradingStatusTriggers continuousSet;      // status '2', continuous trading
};
