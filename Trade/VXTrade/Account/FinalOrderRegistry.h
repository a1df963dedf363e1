#pragma once
// The account's registry of its final orders, which matches the broker's
// reports back to them: the requesting table (sent, waiting for the first
// report; by request id, ascending), the ordering table (by order key), the
// requests ended as lost on proof, and the sessions the account sent on.
// Each table has its own lock; no method holds both at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

class FinalOrderBase;

class FinalOrderRegistry {
public:
    using OrderSession = std::pair<int32_t, int32_t>;  // front id, session id

    // Addresses only, for the send to come (AccountBase::prefetchSend).
    void prefetch() const;

    // A final order about to be sent: filed by its request id, its session
    // noted as one of the account's.
    void addSent(const std::shared_ptr<FinalOrderBase>& final);
    // The library did not take the send: out of the table, its request id 0.
    void withdrawSent(int32_t requestId, FinalOrderBase& final);
    void addRequesting(const std::shared_ptr<FinalOrderBase>& final);
    void addOrdering(const std::shared_ptr<FinalOrderBase>& final);
    // Out of whichever table holds it; an "assert" record when none does.
    void remove(const std::shared_ptr<FinalOrderBase>& final);
    void noteSession(OrderSession session);

    // The final order a report names, waiting (by request id and session) or
    // linked (by key and session); null when none.
    std::shared_ptr<FinalOrderBase> ofReport(int32_t requestId, int32_t orderKey, OrderSession session) const;
    // The final order of a report of order `key`: the linked one, else the
    // waiting one of that request (moved to the ordering table, its key set),
    // else one ended as lost (fromLost). Null: typed elsewhere, or gone.
    struct Linked {
        std::shared_ptr<FinalOrderBase> final;
        bool linkedNow = false;  // moved out of the requesting table or the lost list
        bool fromLost = false;
    };
    Linked linkReport(int32_t key, int32_t requestId, OrderSession session);
    // The waiting final order of that request taken out of the table.
    std::shared_ptr<FinalOrderBase> takeRequesting(int32_t requestId);
    // By order key; with a session, only a final order of it (or one that
    // does not know its own).
    std::shared_ptr<FinalOrderBase> ofKey(int32_t orderKey, const OrderSession* session) const;
    // The first waiting final order of that request id, or null.
    std::shared_ptr<FinalOrderBase> ofRequest(int32_t requestId) const;

    // settleLostInserts' steps: a look, the removal of the entries `lost`
    // picks (returned in table order), and the list that a late report of one
    // still reaches.
    bool anyRequesting(const std::function<bool(const FinalOrderBase&)>& pred) const;
    std::vector<std::shared_ptr<FinalOrderBase>> takeRequestingIf(
        const std::function<bool(const std::shared_ptr<FinalOrderBase>&)>& lost);
    void addLost(const std::shared_ptr<FinalOrderBase>& final);

    size_t requestingCount() const;
    size_t orderingCount() const;
    // Every table and the noted sessions emptied (the account's orders cleared).
    void clear();

private:
    // The id is kept beside its final order: a search reads the table only,
    // not the final orders, which are seldom in the cache when an order goes out.
    struct Requesting {
        int32_t id;
        std::shared_ptr<FinalOrderBase> final;
    };
    // The first entry of a request id, or end(); under the requesting lock.
    // Ids of different sessions may meet (a restarted program counts from 1
    // again): with `final` the entry of that final order, with `session` the
    // entry of a request sent on it (or on one of the day's sessions when the
    // final order does not know its own).
    std::vector<Requesting>::iterator findRequestingUnsafe(int32_t requestId, const FinalOrderBase* final = nullptr,
                                                           const OrderSession* session = nullptr);
    std::vector<Requesting>::const_iterator findRequestingUnsafe(int32_t requestId,
                                                                 const FinalOrderBase* final = nullptr,
                                                                 const OrderSession* session = nullptr) const;
    void addRequestingUnsafe(const std::shared_ptr<FinalOrderBase>& final);
    void noteSessionUnsafe(OrderSession session);
    // The final order of a lost request sent on `session`, taken out of the
    // list; null when none. The caller holds the requesting lock exclusively.
    std::shared_ptr<FinalOrderBase> takeLostUnsafe(int32_t requestId, const OrderSession& session);
    std::shared_ptr<FinalOrderBase> ofKeyUnsafe(int32_t orderKey, const OrderSession* session) const;

    mutable std::shared_mutex m_requestingLock;
    std::vector<Requesting> m_requesting;
    // Requests ended as lost on proof, by request id in the order ended; under
    // the requesting lock. A report of one that comes after all is still
    // routed to its final order.
    std::vector<Requesting> m_lostInserts;
    // The (front, session) pairs the account sent orders on, under the requesting lock.
    std::vector<OrderSession> m_orderSessions;
    mutable std::shared_mutex m_orderingLock;
    // By order key; one key may stand for orders of several sessions.
    std::unordered_multimap<int32_t, std::shared_ptr<FinalOrderBase>> m_ordering;
};
