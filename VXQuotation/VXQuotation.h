#pragma once
// The process-wide quotation facade: it owns the connection to the own quote
// server and keeps the latest snapshot of every instrument, pushed and replied
// apart. A lookup prefers the pushed snapshot.
//
// The two maps are keyed by key identity (keys are interned, so the key
// object's address is the instrument) and only grow: a snapshot is replaced by
// a newer one of its key and never removed. Each map's lock is taken alone and
// only around the map operation; QuoteData::adjust runs between the shared
// look-up and the exclusive store.

#include <memory>
#include <shared_mutex>
#include <unordered_map>

#include "VXQuotation/CodeKey.h"
#include "VXQuotation/QuoteData.h"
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
    // The pushed snapshot of the key, else the replied one; empty when none.
    QuoteDataPtr findQuoteData(const CodeKey& key) const;
    // The snapshot for consumers: a spread's own quote, else findQuoteData.
    QuoteDataPtr getQuoteData(const CodeKey& key) const;

    QuoteServer& getQuoteServer() { return m_quoteServer; }

private:
    VXQuotation() = default;

    using QuoteMap = std::unordered_map<const CodeKeyBase*, QuoteDataPtr>;
    static QuoteDataPtr find(const std::shared_mutex& lock, const QuoteMap& map, const CodeKeyBase* key);

    mutable std::shared_mutex m_pushLock;
    QuoteMap m_pushed;
    mutable std::shared_mutex m_replyLock;
    QuoteMap m_replied;
    // Last member: its threads, which store into the maps, end first.
    QuoteServer m_quoteServer;
};
