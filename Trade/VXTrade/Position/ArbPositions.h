#pragma once
// The one process-wide home of everything spread-related that is not an
// instrument: the running spread orders (also held by the order tree) and the
// registry of spread detail positions with its spread positions. Spread
// orders join when started or reloaded and leave only at the day switch or
// exit; the registry is loaded at start-up, reloaded from "local.db" and
// exported at shutdown ("ArbPositions", "ArbOrders_<trading day>": exports
// only, never read back).
//
// Lock order: orders lock, then the registry's lock (only where both are
// needed), then a spread position's, then a leg's.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "Trade/VXTrade/Position/ArbDetailPositions.h"

class AccKey;
class ArbSmartOrder;
class JValue;

class ArbPositions {
public:
    static constexpr int kVersion = 1;
    static constexpr const char* kFileName = "ArbPositions";
    static constexpr const char* kOrdersFileName = "ArbOrders_%d";

    static ArbPositions& getInstance();

    ArbPositions() : m_details(this) {}
    ArbPositions(const ArbPositions&) = delete;
    ArbPositions& operator=(const ArbPositions&) = delete;

    ArbDetailPositions& details() { return m_details; }
    const ArbDetailPositions& details() const { return m_details; }

    // Files a started or reloaded spread order by id; a closing one freezes
    // its volume in its spread position.
    void addOrder(const std::shared_ptr<ArbSmartOrder>& order);
    std::vector<std::shared_ptr<ArbSmartOrder>> getOrders() const;
    // The spread-order grid's reads, each under the orders lock held shared:
    // the count, the index-th order newest first (empty past the end) and the
    // order of an id (empty when none has it).
    size_t getOrderCount() const;
    std::shared_ptr<ArbSmartOrder> getOrderByIndex(size_t newestFirst) const;
    std::shared_ptr<ArbSmartOrder> findOrder(int32_t id) const;
    // Rebuilds a saved spread order (a row of account 0) and files it; none
    // (with a record) for a row that is not a spread order.
    std::shared_ptr<ArbSmartOrder> newArbSmartOrder(const JValue& obj);
    // After login: every filed spread order not stopped or finished is
    // resumed (its trigger registered again, or sent when reached).
    void resumeOrders();
    // Cancels a spread order by id (the spread-order grid); false when none
    // has the id or nothing was cancelled.
    bool cancelOrder(int32_t id, uint32_t logType);
    // Releases and drops every spread order (day switch, exit).
    void clearOrders();

    // Spread position of the key; empty when none (registry lock shared).
    ArbPosInfoRef getPosInfo(const ArbPosKeyView& key) const;

    // True when a stored spread order or a detail position uses the account;
    // such an account is not deleted.
    bool hasAccArb(const AccKey& acc) const;
    // True when a stored spread order or a detail position uses the spread
    // instrument; such a spread is in use.
    bool hasArbCode(const CodeKey& code) const;

    // Shutdown exports, each replacing its file whole: "ArbPositions" in the
    // account folder and "ArbOrders_<day>" in its Orders folder. False with
    // a record when the file could not be written.
    bool save() const;
    bool save(const char* folder) const;
    bool saveOrders() const;
    bool saveOrders(const char* folder, uint32_t tradingDay) const;

private:
    mutable std::shared_mutex m_ordersLock;
    std::vector<std::shared_ptr<ArbSmartOrder>> m_orders;  // ascending id
    ArbDetailPositions m_details;
};
