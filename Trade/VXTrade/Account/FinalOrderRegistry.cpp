/*
 * Follows an account's final orders from the send to the broker's reports and finds the order a
 * report belongs to. An order waits under its request id until linkReport sees its first report
 * and moves it under its order key; later reports find it there. Requests given up are taken out
 * by takeRequestingIf and kept by addLost, where linkReport can still pick them up. One lock
 * covers the waiting requests, the lost ones and the noted sessions, the other the table by order
 * key, and they are taken in turn. Methods ending in Unsafe expect their caller to hold the lock.
 */
#include "Trade/VXTrade/Account/FinalOrderRegistry.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"

namespace {

using Session = FinalOrderRegistry::OrderSession;
// Marks a final order that does not know its session; such an order is matched by looser rules
// below.
constexpr Session kNoSession{0, 0};

// A final order filed under an order key stands for the order of that key
// from its own session; one that does not know its session, by the key alone.
bool ofSession(const FinalOrderBase& final, const Session& session) {
    // An order sent on (1, 50) is refused for a report of (1, 51), while one with (0, 0) is
    // accepted for either.
    const Session own = final.getSession();
    return own == kNoSession || own == session;
}

}  // namespace

void FinalOrderRegistry::prefetch() const {
    // Addresses only: the members are read under their locks later.
    __builtin_prefetch(&m_requestingLock, 1);
    // The 1 asks for the cache line with intent to write, as the coming addSent will change it.
    // Only the vector object is fetched, not its entries.
    __builtin_prefetch(&m_requesting, 1);
}

// Filing and noting share one lock, so no report can find the order waiting while its session is
// still unknown. The request id must be set before the call.
void FinalOrderRegistry::addSent(const std::shared_ptr<FinalOrderBase>& final) {
    std::unique_lock lock(m_requestingLock);
    addRequestingUnsafe(final);
    noteSessionUnsafe(final->getSession());
}

// The entry is searched by the order itself, since another session may use the same id. The id
// becomes 0 even when no entry is found; the session stays noted.
void FinalOrderRegistry::withdrawSent(int32_t requestId, FinalOrderBase& final) {
    std::unique_lock lock(m_requestingLock);
    if (auto at = findRequestingUnsafe(requestId, &final); at != m_requesting.end()) m_requesting.erase(at);
    final.setRequestID(0);
}

void FinalOrderRegistry::noteSession(OrderSession session) {
    std::unique_lock lock(m_requestingLock);
    noteSessionUnsafe(session);
}

void FinalOrderRegistry::noteSessionUnsafe(OrderSession session) {
    if (std::find(m_orderSessions.begin(), m_orderSessions.end(), session) == m_orderSessions.end())
        m_orderSessions.push_back(session);
}

// Goes to the first entry of the id and walks those that share it. A given final order decides
// alone and the session is then ignored; with neither, the first entry wins. With id 7 filed for
// (1, 50) and (1, 51), a search on (1, 51) passes over the first and returns the second.
std::vector<FinalOrderRegistry::Requesting>::const_iterator FinalOrderRegistry::findRequestingUnsafe(
    int32_t requestId, const FinalOrderBase* final, const Session* session) const {
    auto at = std::lower_bound(m_requesting.begin(), m_requesting.end(), requestId,
                               [](const Requesting& entry, int32_t id) { return entry.id < id; });
    for (; at != m_requesting.end() && at->id == requestId; ++at) {
        if (final) {
            if (at->final.get() == final) return at;
        } else if (!session) {
            return at;
        } else if (const Session own = at->final->getSession(); own != kNoSession) {
            // An order that knows its session must match it exactly; only one that does not is
            // accepted on the strength of the noted sessions.
            if (own == *session) return at;
        } else if (std::find(m_orderSessions.begin(), m_orderSessions.end(), *session) != m_orderSessions.end()) {
            return at;
        }
    }
    return m_requesting.end();
}

std::vector<FinalOrderRegistry::Requesting>::iterator FinalOrderRegistry::findRequestingUnsafe(
    int32_t requestId, const FinalOrderBase* final, const Session* session) {
    // as_const selects the const overload; without it this method would call itself without end.
    // The offset then turns the const iterator into a mutable one.
    const auto at = std::as_const(*this).findRequestingUnsafe(requestId, final, session);
    return m_requesting.begin() + (at - m_requesting.cbegin());
}

// Unlike addSent it notes no session. An order without a session of its own is found by session
// only if noteSession or addSent has recorded that session.
void FinalOrderRegistry::addRequesting(const std::shared_ptr<FinalOrderBase>& final) {
    std::unique_lock lock(m_requestingLock);
    addRequestingUnsafe(final);
}

void FinalOrderRegistry::addRequestingUnsafe(const std::shared_ptr<FinalOrderBase>& final) {
    // The id is copied into the entry, so an order's request id must not change while it is filed,
    // or searches would go by the old one.
    const int32_t id = final->getRequestID();
    // Ids grow: a new request goes at the end.
    if (m_requesting.empty() || m_requesting.back().id < id) {
        m_requesting.push_back({id, final});
        return;
    }
    // Behind entries of the same id, so the one filed first is still the one found when no session
    // is given. With 3, 5, 8 filed, another 5 goes between 5 and 8.
    const auto at = std::upper_bound(m_requesting.begin(), m_requesting.end(), id,
                                     [](int32_t value, const Requesting& entry) { return value < entry.id; });
    // The same id again only from another session (a program started again).
    const Session session = final->getSession();
    for (auto same = at; same != m_requesting.begin() && std::prev(same)->id == id; --same)
        if (std::prev(same)->final->getSession() == session) VX_ASSERT_FAIL();
    m_requesting.insert(at, {id, final});
}

void FinalOrderRegistry::addOrdering(const std::shared_ptr<FinalOrderBase>& final) {
    const int32_t key = final->getOrderKey();
    // Key 0 means not linked: remove reads it that way and would look in the other table.
    if (key == 0) VX_ASSERT_FAIL();
    std::unique_lock lock(m_orderingLock);
    const auto [first, last] = m_ordering.equal_range(key);
    const Session session = final->getSession();
    // Two orders that do not know their session count as being of the same one here, as both hold
    // (0, 0).
    if (std::any_of(first, last, [&](const auto& e) { return e.second && e.second->getSession() == session; }))
        VX_ASSERT_FAIL();
    m_ordering.emplace(key, final);
}

void FinalOrderRegistry::remove(const std::shared_ptr<FinalOrderBase>& final) {
    if (!final) {
        VX_ASSERT_FAIL();
        return;
    }
    // A key other than 0 means the order was linked, so only the ordering table is searched;
    // without one the request id leads to the waiting table. The lost list is not touched.
    if (const int32_t key = final->getOrderKey()) {
        std::unique_lock lock(m_orderingLock);
        const auto [first, last] = m_ordering.equal_range(key);
        // Compared by identity, because orders of several sessions may stand under one key.
        const auto it = std::find_if(first, last, [&](const auto& e) { return e.second == final; });
        if (it == last) {
            VX_ASSERT_FAIL();
            return;
        }
        m_ordering.erase(it);
        return;
    }
    const int32_t id = final->getRequestID();
    if (id == 0) {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock lock(m_requestingLock);
    const auto at = findRequestingUnsafe(id, final.get());
    if (at == m_requesting.end()) {
        VX_ASSERT_FAIL();
        return;
    }
    m_requesting.erase(at);
}

// Only looks and moves nothing. A request id of 0 skips the waiting table, and unlike linkReport
// the lost list is not consulted.
std::shared_ptr<FinalOrderBase> FinalOrderRegistry::ofReport(int32_t requestId, int32_t orderKey,
                                                             OrderSession session) const {
    {
        std::shared_lock lock(m_requestingLock);
        const auto at = requestId != 0 ? findRequestingUnsafe(requestId, nullptr, &session) : m_requesting.end();
        if (at != m_requesting.end()) return at->final;
    }
    return ofKey(orderKey, &session);
}

// A first report with key 42 and request 7 finds nothing under 42, takes the order waiting as 7
// and files it under 42. The next report of 42 returns at the first lookup with linkedNow false.
FinalOrderRegistry::Linked FinalOrderRegistry::linkReport(int32_t key, int32_t requestId, OrderSession session) {
    Linked out;
    {
        std::shared_lock lock(m_orderingLock);
        out.final = ofKeyUnsafe(key, &session);
    }
    if (out.final) return out;
    {
        // The session the request went out on when it is known, else one of ours.
        std::unique_lock lock(m_requestingLock);
        const auto at = requestId != 0 ? findRequestingUnsafe(requestId, nullptr, &session) : m_requesting.end();
        if (at != m_requesting.end()) {
            out.final = at->final;
            // Found and erased under one exclusive lock, so two reports of a request cannot both
            // take its order.
            m_requesting.erase(at);
        } else {
            // Ended as lost on proof, yet the broker had it.
            out.final = takeLostUnsafe(requestId, session);
            out.fromLost = out.final != nullptr;
        }
    }
    if (!out.final) return out;
    out.linkedNow = true;
    std::unique_lock lock(m_orderingLock);
    // The key is set under the ordering lock, before the order can be found in that table.
    out.final->setOrderID(key);
    if (ofKeyUnsafe(key, &session)) VX_ASSERT_FAIL();
    m_ordering.emplace(key, out.final);
    return out;
}

// Goes by the id alone: if several sessions share it, the order filed first is taken. Id 0 gives
// null.
std::shared_ptr<FinalOrderBase> FinalOrderRegistry::takeRequesting(int32_t requestId) {
    if (requestId == 0) return nullptr;
    std::unique_lock lock(m_requestingLock);
    const auto at = findRequestingUnsafe(requestId);
    if (at == m_requesting.end()) return nullptr;
    std::shared_ptr<FinalOrderBase> final = at->final;
    m_requesting.erase(at);
    return final;
}

// The predicate runs under the requesting lock, so it must not call back into methods that take
// it.
bool FinalOrderRegistry::anyRequesting(const std::function<bool(const FinalOrderBase&)>& pred) const {
    std::shared_lock lock(m_requestingLock);
    return std::any_of(m_requesting.begin(), m_requesting.end(), [&](const Requesting& r) { return pred(*r.final); });
}

std::vector<std::shared_ptr<FinalOrderBase>> FinalOrderRegistry::takeRequestingIf(
    const std::function<bool(const std::shared_ptr<FinalOrderBase>&)>& lost) {
    std::vector<std::shared_ptr<FinalOrderBase>> taken;
    std::unique_lock lock(m_requestingLock);
    // The predicate runs under the exclusive lock and must not call the registry's requesting
    // methods. What it picks is in no table afterwards; the caller must pass it to addLost if a
    // late report is still to reach it.
    std::erase_if(m_requesting, [&](const Requesting& r) {
        if (!lost(r.final)) return false;
        taken.push_back(r.final);
        return true;
    });
    return taken;
}

// The order must still have its request id, as takeLostUnsafe refuses 0.
void FinalOrderRegistry::addLost(const std::shared_ptr<FinalOrderBase>& final) {
    std::unique_lock lock(m_requestingLock);
    m_lostInserts.push_back({final->getRequestID(), final});
}

std::shared_ptr<FinalOrderBase> FinalOrderRegistry::takeLostUnsafe(int32_t requestId, const OrderSession& session) {
    if (requestId == 0) return nullptr;
    const auto at = std::find_if(m_lostInserts.begin(), m_lostInserts.end(), [&](const Requesting& r) {
        // Stricter than the search of the waiting table: the session must be equal, and an order
        // that does not know its own is not matched through the noted sessions.
        return r.id == requestId && r.final->getSession() == session;
    });
    if (at == m_lostInserts.end()) return nullptr;
    std::shared_ptr<FinalOrderBase> final = at->final;
    m_lostInserts.erase(at);
    return final;
}

std::shared_ptr<FinalOrderBase> FinalOrderRegistry::ofKeyUnsafe(int32_t orderKey, const Session* session) const {
    const auto [first, last] = m_ordering.equal_range(orderKey);
    // Without a session the first order under the key is returned; with one, an entry without a
    // session of its own matches too.
    for (auto it = first; it != last; ++it)
        if (it->second && (!session || ofSession(*it->second, *session))) return it->second;
    return nullptr;
}

std::shared_ptr<FinalOrderBase> FinalOrderRegistry::ofKey(int32_t orderKey, const OrderSession* session) const {
    std::shared_lock lock(m_orderingLock);
    return ofKeyUnsafe(orderKey, session);
}

std::shared_ptr<FinalOrderBase> FinalOrderRegistry::ofRequest(int32_t requestId) const {
    std::shared_lock lock(m_requestingLock);
    const auto at = findRequestingUnsafe(requestId);
    return at != m_requesting.end() ? at->final : nullptr;
}

// Requests moved to the lost list are not counted.
size_t FinalOrderRegistry::requestingCount() const {
    std::shared_lock lock(m_requestingLock);
    return m_requesting.size();
}

size_t FinalOrderRegistry::orderingCount() const {
    std::shared_lock lock(m_orderingLock);
    return m_ordering.size();
}

void FinalOrderRegistry::clear() {
    {
        std::unique_lock lock(m_orderingLock);
        m_ordering.clear();
    }
    std::unique_lock lock(m_requestingLock);
    m_requesting.clear();
    m_lostInserts.clear();
    // With the sessions forgotten, a waiting order that does not know its own is not matched by
    // session until one is noted again.
    m_orderSessions.clear();
}
