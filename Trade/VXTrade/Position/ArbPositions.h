#pragma once
// The one home of everything spread-related that is not an instrument: the
// registry of spread detail positions under its lock. Here only what the
// account manager asks before it deletes an account; the spread orders, the
// routes of their trades, the spread positions list and the storage join it
// with the registry's own work.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "Trade/VXTrade/Position/ArbDPosInfo.h"

class AccKey;

class ArbDetailPositions {
public:
    ArbDetailPositions() = default;
    ArbDetailPositions(const ArbDetailPositions&) = delete;
    ArbDetailPositions& operator=(const ArbDetailPositions&) = delete;

    std::shared_mutex& lock() const { return m_lock; }
    // Files a detail position, newest id first; the caller holds lock() exclusively.
    void addDPosUnsafe(const ArbDPosInfoRef& pos);
    void removeDPosUnsafe(const ArbDPosInfoRef& pos);
    // True when a detail position has a leg on the account (lock() shared).
    bool hasAccount(int32_t accountId) const;

private:
    mutable std::shared_mutex m_lock;
    std::vector<ArbDPosInfoRef> m_details;  // descending id
};

class ArbPositions {
public:
    static ArbPositions& getInstance();

    ArbPositions() = default;
    ArbPositions(const ArbPositions&) = delete;
    ArbPositions& operator=(const ArbPositions&) = delete;

    // True when a stored spread order or a detail position uses the account;
    // such an account is not deleted.
    bool hasAccArb(const AccKey& acc) const;

    ArbDetailPositions& details() { return m_details; }

private:
    ArbDetailPositions m_details;
};
