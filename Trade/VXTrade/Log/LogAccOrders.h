#pragma once
// The account's order log: a binary journal of the order and trade reports the
// broker sent (and, as the account layer grows, of the requests it sent). Records
// are appended in memory on whatever thread produces them and reach the day's
// file "Orders_<user>_<yyyymmdd>_1" in the account log folder by a one-shot timer
// at most a few seconds later, and once more when the log is destroyed. Nothing
// reads the files back: they are for inspecting an account's exchange traffic.
//
// Owned by the account's binding and destroyed with it; the timer is stopped
// before and after the last flush, so no flush runs on a destroyed log.

#include <mutex>
#include <string>

#include "Include/Thread/Timer.h"
#include "Trade/VXTrade/Log/LogBuffers.h"
#include "Trade/VXTrade/TradeApi/TradeApi.h"

class TradeBase;

class LogAccOrders {
public:
    // Record kinds as the file stores them.
    enum Kind : uint8_t { kRtnOrder = 2, kRtnTrade = 3 };

    // `owner` supplies the trading user id of the file name; it outlives the log.
    explicit LogAccOrders(const TradeBase* owner);
    ~LogAccOrders();
    LogAccOrders(const LogAccOrders&) = delete;
    LogAccOrders& operator=(const LogAccOrders&) = delete;

    void logRtnOrder(const CTP_677::CThostFtdcOrderField& rec);
    void logRtnTrade(const CTP_677::CThostFtdcTradeField& rec);
    // Arms the write timer unless one is pending.
    void startWirteTimer();
    // Writes the chain to the day's file (the date of this moment) and resets it.
    void flush();

    // The records not yet written (diagnostics and tests).
    std::string pendingBytes() const;

private:
    void startWirteTimerUnsafe();

    const TradeBase* m_owner;
    mutable std::mutex m_mutex;
    LogBuffers m_buffers;
    bool m_pending = false;
    Timer m_timer;
};
