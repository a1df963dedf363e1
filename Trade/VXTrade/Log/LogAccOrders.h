#pragma once
// The account's order log: a binary journal of the order requests the account
// sent and of what the broker answered about orders, trades and positions.
// Records are appended in memory on whatever thread produces them and reach the
// day's file "Orders_<user>_<yyyymmdd>_1" in the account log folder by a
// one-shot timer at most a few seconds later, and once more when the log is
// destroyed. Nothing reads the files back: they are for inspecting an account's
// exchange traffic.
//
// Producers only ever wait for a memory copy: a flush takes the chain out under
// the record mutex and writes it under a separate file mutex. A chain whose
// file cannot be opened is kept, and the next flush writes it before the newer
// records.
//
// Owned by the account's binding and destroyed with it; the timer is stopped
// before and after the last flush, so no flush runs on a destroyed log.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "Include/Thread/Timer.h"
#include "Trade/VXTrade/Log/LogBuffers.h"
#include "Trade/VXTrade/TradeApi/TradeApi.h"

class TradeBase;

class LogAccOrders {
public:
    // Record kinds as the file stores them.
    enum Kind : uint8_t {
        kInsertOrder = 0,
        kInsertAssetOrder = 1,
        kRtnOrder = 2,
        kRtnTrade = 3,
        kCancelOrder = 4,
        kRspQryPosition = 5,
        kRspQryPositionDetail = 6,
        kRspQryPositionCombineDetail = 7,
        kRspQryOrder = 8,
    };

    // `owner` supplies the trading user id of the file name; it outlives the log.
    explicit LogAccOrders(const TradeBase* owner);
    ~LogAccOrders();
    LogAccOrders(const LogAccOrders&) = delete;
    LogAccOrders& operator=(const LogAccOrders&) = delete;

    // Requests as sent, with the library's result (0 sent, negative refused).
    void logInsertOrder(const CTP_677::CThostFtdcInputOrderField& rec, int result);
    void logInsertAssetOrder(const TradeAsset::CThostFtdcInputOrderFieldEx& rec, int result);
    void logCancelOrder(const CTP_677::CThostFtdcInputOrderActionField& rec, int result);
    // Reports the broker pushed.
    void logRtnOrder(const CTP_677::CThostFtdcOrderField& rec);
    void logRtnTrade(const CTP_677::CThostFtdcTradeField& rec);
    // Query answers: every callback is written, an absent record or error
    // record as empty texts and zero numbers.
    void logRspQryPosition(const CTP_677::CThostFtdcInvestorPositionField* rec,
                           const CTP_Shared::CThostFtdcRspInfoField* info, int requestId, bool isLast);
    void logRspQryPositionDetail(const CTP_677::CThostFtdcInvestorPositionDetailField* rec,
                                 const CTP_Shared::CThostFtdcRspInfoField* info, int requestId, bool isLast);
    void logRspQryPositionCombineDetail(const CTP_677::CThostFtdcInvestorPositionCombineDetailField* rec,
                                        const CTP_Shared::CThostFtdcRspInfoField* info, int requestId, bool isLast);
    void logRspQryOrder(const CTP_677::CThostFtdcOrderField* rec, const CTP_Shared::CThostFtdcRspInfoField* info,
                        int requestId, bool isLast);

    // Arms the write timer unless one is pending.
    void startWirteTimer();
    // Writes the kept and the new records to the day's file (the local date of
    // this moment).
    void flush();

    // The records not yet written, kept ones first (diagnostics and tests).
    std::string pendingBytes() const;
    // The local yyyymmdd date a flush names its file by (tests move it past
    // midnight); the clock's when empty.
    void setDateSource(std::function<int32_t()> date);

private:
    void startWirteTimerUnsafe();
    template <class Encode>
    void append(Kind kind, Encode&& encode);

    const TradeBase* m_owner;
    mutable std::mutex m_mutex;  // the records being appended and the pending flag
    LogBuffers m_buffers;
    bool m_pending = false;
    mutable std::mutex m_fileMutex;  // the file, the kept chain and the date source; taken before m_mutex
    LogBuffers m_unwritten;
    std::function<int32_t()> m_date;
    Timer m_timer;
};
