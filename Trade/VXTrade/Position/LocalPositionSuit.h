#pragma once
// One account's books: order records, trades, exercise records, detail
// positions, combinations and positions under one suit mutex, with the two
// flags the login chain reads. Every report of the account is booked here on
// its library thread; once the positions are generated (from the start-up
// detail answers and every trade booked so far) each trade moves the details,
// combinations and positions together.
//
// Lock order: the suit mutex, then at most one collection lock at a time; the
// suit mutex is never asked for while a collection lock is held.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Position/CombDPositions.h"
#include "Trade/VXTrade/Position/ExecOrderInfos.h"
#include "Trade/VXTrade/Position/LocalDPosInfos.h"
#include "Trade/VXTrade/Position/LocalPositions.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/Position/TradedInfos.h"

class AccountBase;

class LocalPositionSuit {
public:

    // `account` owns the suit.
    explicit LocalPositionSuit(AccountBase& account)
        : m_account(account),
          m_orders(account),
          m_trades(account),
          m_execOrders(account),
          m_dposInfos(account),
          m_combDPositions(account, m_dposInfos),
          m_positions(account) {}

    std::mutex& mutex() { return m_mutex; }
    // The positions were generated from the start-up queries (a reconnect
    // finds them so).
    bool isGenerated() const { return m_generated.load(); }
    // Books and benchmarks that skip the start-up queries.
    void setGenerated(bool generated) { m_generated.store(generated); }
    // The start-up detail queries were answered; a reconnect on the same
    // trading day does not ask again. The caller holds mutex().
    bool isQueriesDoneUnsafe() const { return m_queriesDone; }
    void setQueriesDoneUnsafe(bool done) { m_queriesDone = done; }

    // Books an order report; a closing order of generated positions changes
    // their frozen volume by the change of its outstanding volume.
    OrderInfos::Booked onRtnOrder(const CTP_677::CThostFtdcOrderField& rec);
    // Books a trade; the record only when it is new and was applied to the
    // generated positions (before generation it waits for the replay).
    TradedInfoPtr onTraded(const CTP_677::CThostFtdcTradeField& rec);
    // One booked trade into details, combinations and positions; the caller
    // holds mutex().
    void onTradedToPositionsUnsafe(const TradedInfoPtr& trade, const std::shared_ptr<OrderInfo>& order);
    // One callback of the detail answer (record may be null); no suit mutex.
    void onRspQryDetailPosition(const CTP_677::CThostFtdcInvestorPositionDetailField* rec, bool isLast);
    // Generates the positions once everything is in: the start-up queries and
    // today's instrument list. The caller holds mutex().
    void doGenerateUnsafe();
    ExecOrderInfoPtr onExecOrder(const CTP_677::CThostFtdcExecOrderField& rec);
    void onOptionSelfClose(const CTP_677::CThostFtdcOptionSelfCloseField& rec);
    // The start-up position queries begin: details and combinations go. The
    // caller holds mutex().
    void queryDetailPositionUnsafe();
    // A new trading day: everything goes but the self-close list.
    void clear();

    OrderInfos& orders() { return m_orders; }
    const OrderInfos& orders() const { return m_orders; }
    TradedInfos& trades() { return m_trades; }
    const TradedInfos& trades() const { return m_trades; }
    ExecOrderInfos& execOrders() { return m_execOrders; }
    const ExecOrderInfos& execOrders() const { return m_execOrders; }
    LocalDPosInfos& dposInfos() { return m_dposInfos; }
    const LocalDPosInfos& dposInfos() const { return m_dposInfos; }
    CombDPositions& combDPositions() { return m_combDPositions; }
    LocalPositions& positions() { return m_positions; }
    const LocalPositions& positions() const { return m_positions; }
    // Taken exclusively around the pairing of combination leg fills.
    std::shared_mutex& combTradeLock() { return m_combTradeLock; }

private:
    void postPositionsChanged() const;

    AccountBase& m_account;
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
