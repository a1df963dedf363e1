#pragma once
// One account's books: order records, trades, exercise records, detail
// positions, combinations and positions under one suit mutex, with the two
// flags the login chain reads.

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "Trade/VXTrade/Position/ExecOrderInfos.h"
#include "Trade/VXTrade/Position/CombDPositions.h"
#include "Trade/VXTrade/Position/LocalDPosInfos.h"
#include "Trade/VXTrade/Position/LocalPositions.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/Position/TradedInfos.h"

class AccountBase;

class LocalPositionSuit {
public:
    // `account` owns the suit.
    explicit LocalPositionSuit(AccountBase& account) : m_orders(account), m_trades(account), m_execOrders(account), m_dposInfos(account), m_combDPositions(account, m_dposInfos), m_positions(account) {}

    std::mutex& mutex() { return m_mutex; }
    // The positions were generated from the start-up queries (a reconnect
    // finds them so).
    bool isGenerated() const { return m_generated.load(); }
    void setGenerated(bool generated) { m_generated.store(generated); }
    // The start-up detail queries were answered; a reconnect on the same
    // trading day does not ask again. The caller holds mutex().
    bool isQueriesDoneUnsafe() const { return m_queriesDone; }
    void setQueriesDoneUnsafe(bool done) { m_queriesDone = done; }

    OrderInfos& orders() { return m_orders; }
    const OrderInfos& orders() const { return m_orders; }
    TradedInfos& trades() { return m_trades; }
    const TradedInfos& trades() const { return m_trades; }
    ExecOrderInfos& execOrders() { return m_execOrders; }
    LocalDPosInfos& dposInfos() { return m_dposInfos; }
    const LocalDPosInfos& dposInfos() const { return m_dposInfos; }
    CombDPositions& combDPositions() { return m_combDPositions; }
    LocalPositions& positions() { return m_positions; }
    const LocalPositions& positions() const { return m_positions; }
    // Taken exclusively around the pairing of combination leg fills.
    std::shared_mutex& combTradeLock() { return m_combTradeLock; }

    // A new trading day: everything goes but the self-close list.
    void clear() {
        std::lock_guard lock(m_mutex);
        m_queriesDone = false;
        m_generated.store(false);
        m_orders.clear();
        m_trades.clear();
        m_execOrders.clear();
        m_dposInfos.clear();
        m_combDPositions.clear();
        m_positions.clear();
    }

private:
    std::mutex m_mutex;
    bool m_queriesDone = false;
    std::atomic<bool> m_generated{false};
    OrderInfos m_orders;
    TradedInfos m_trades;
    ExecOrderInfos m_execOrders;
    LocalDPosInfos m_dposInfos;
    CombDPositions m_combDPositions;
    LocalPositions m_positions;
    std::shared_mutex m_combTradeLock;
};
