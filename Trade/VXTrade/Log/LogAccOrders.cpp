/*
 * Encodes order requests, broker reports and query answers as binary records and writes them to a
 * daily file in batches. Each log method lists its fields to a RecordWriter on the stack; append
 * then copies the finished bytes into the in-memory chain under the record mutex and arms a timer.
 * The timer's flush moves that chain behind any records kept from a failed write and saves both
 * under the file mutex. Where both mutexes are needed, the file mutex is taken first; the reverse
 * order could deadlock with a running flush.
 */
#include "Trade/VXTrade/Log/LogAccOrders.h"

#include <time.h>

#include <chrono>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/TradeBase.h"
#include "VXConfig/Paths.h"

namespace {

// One record being encoded into a stack buffer before it joins the chain, so
// the chain's lock is held for one copy: kind, time, fields, end marker;
// little-endian as the host is. The widest record (an order query answer) is
// under 700 bytes.
class RecordWriter {
public:
    static constexpr size_t kMax = 1024;

    // The header is 9 bytes: one for the kind, then eight for the time in whole seconds since the
    // epoch. Stamping happens before the chain's lock is taken, so records from different threads
    // can stand in the file slightly out of time order.
    explicit RecordWriter(uint8_t kind) {
        put(&kind, 1);
        const int64_t now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        put(&now, sizeof now);
    }
    // The finished record.
    std::string_view finish() {
        // The marker is not escaped inside fields, so the same two bytes can also occur within a
        // number or a text. A reader has to walk the fields by kind instead of searching for it.
        const unsigned char end[2] = {0xF2, 0xF1};
        put(end, sizeof end);
        return {m_bytes, m_used};
    }

    // The text up to its first zero, at most the field's size, then one zero:
    // a field filled without a terminator is written whole.
    template <size_t N>
    RecordWriter& t(const char (&field)[N]) {
        // Keeps a single text under a quarter of the buffer, so a large field added by mistake
        // fails at compile time.
        static_assert(N < kMax / 4);
        put(field, strnlen(field, N));
        const char zero = 0;
        put(&zero, 1);
        return *this;
    }
    RecordWriter& c(char value) {
        put(&value, 1);
        return *this;
    }
    RecordWriter& i4(int32_t value) {
        put(&value, sizeof value);
        return *this;
    }
    RecordWriter& f8(double value) {
        put(&value, sizeof value);
        return *this;
    }
    RecordWriter& b1(bool value) {
        const uint8_t byte = value ? 1 : 0;
        put(&byte, 1);
        return *this;
    }
    // The error record, request id and last flag that close a query answer.
    RecordWriter& answer(const CTP_Shared::CThostFtdcRspInfoField& info, int requestId, bool isLast) {
        // Texts in a record vary in length, so this tail has no fixed offset from the record's
        // start; it is reached by walking the fields before it.
        return i4(info.ErrorID).t(info.ErrorMsg).i4(requestId).b1(isLast);
    }

private:
    void put(const void* bytes, size_t count) {
        // A record table grown past the buffer: cut, never overrun.
        if (count > kMax - m_used) {
            VX_ASSERT_FAIL();
            count = kMax - m_used;
        }
        std::memcpy(m_bytes + m_used, bytes, count);
        m_used += count;
    }

    char m_bytes[kMax];
    size_t m_used = 0;
};

// What an absent record of a query answer reads as: empty texts, zero numbers.
// Constant, so no thread can write into it.
template <class Rec>
const Rec& orBlank(const Rec* rec) {
    // One blank per record type, value-initialised on first use. It lives until the program ends,
    // so the returned reference stays valid as long as the caller's own record would.
    static const Rec blank{};
    return rec ? *rec : blank;
}

int32_t localDate() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // Builds yyyymmdd from tm, whose years count from 1900 and months from 0: 5 March 2024 is (124
    // + 1900) * 10000 + (2 + 1) * 100 + 5 = 20240305.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace

LogAccOrders::LogAccOrders(const TradeBase* owner) : m_owner(owner) {}

// The flush writes what the stopped timer would have written. It still asks the owner for its user
// id, so the owner must be alive here. The second stop covers a timer armed by a record that
// arrived in between.
LogAccOrders::~LogAccOrders() {
    m_timer.stop();
    flush();
    m_timer.stop();
}

// The record joins the chain in one piece, so records never interleave.
template <class Encode>
void LogAccOrders::append(Kind kind, Encode&& encode) {
    // Encoding runs before the lock and entirely within this call, which is why the callers'
    // lambdas may capture their arguments by reference.
    RecordWriter w(kind);
    encode(w);
    const std::string_view record = w.finish();
    std::lock_guard lock(m_mutex);
    m_buffers.addData(record.data(), record.size());
    // The mutex is already held and is not recursive, so the locking startWirteTimer would
    // deadlock here.
    startWirteTimerUnsafe();
}

void LogAccOrders::logInsertOrder(const CTP_677::CThostFtdcInputOrderField& r, int result) {
    // Fields carry no names or tags; their order and types are the file format for this kind.
    // Inserting, removing or reordering one changes how existing files must be read. This kind
    // ends with the result and a constant zero integer.
    append(kInsertOrder, [&](RecordWriter& w) {
        w.t(r.InvestorID).t(r.InstrumentID).t(r.OrderRef).t(r.UserID).c(r.OrderPriceType).c(r.Direction);
        w.c(r.CombOffsetFlag[0]).c(r.CombHedgeFlag[0]).f8(r.LimitPrice).i4(r.VolumeTotalOriginal);
        w.c(r.TimeCondition).c(r.VolumeCondition).c(r.ContingentCondition).i4(r.RequestID).t(r.AccountID);
        w.i4(result).i4(0);
    });
}

void LogAccOrders::logInsertAssetOrder(const TradeAsset::CThostFtdcInputOrderFieldEx& rec, int result) {
    const auto& r = rec.Order;
    append(kInsertAssetOrder, [&](RecordWriter& w) {
        w.t(r.InvestorID).t(r.InstrumentID).t(r.OrderRef).t(r.UserID).c(r.OrderPriceType).c(r.Direction);
        w.c(r.CombOffsetFlag[0]).c(r.CombHedgeFlag[0]).f8(r.LimitPrice).i4(r.VolumeTotalOriginal);
        w.c(r.TimeCondition).c(r.VolumeCondition).c(r.ContingentCondition).i4(r.RequestID).t(r.AccountID);
        // Differs from the plain order record at the end: the extra text comes before the result,
        // and no zero integer follows.
        w.t(rec.Text).i4(result);
    });
}

void LogAccOrders::logCancelOrder(const CTP_677::CThostFtdcInputOrderActionField& r, int result) {
    append(kCancelOrder, [&](RecordWriter& w) {
        w.t(r.InvestorID).i4(r.OrderActionRef).t(r.OrderRef).i4(r.RequestID).t(r.ExchangeID).t(r.OrderSysID);
        w.c(r.ActionFlag).f8(r.LimitPrice).i4(r.VolumeChange).t(r.UserID).t(r.InstrumentID).i4(result);
    });
}

namespace {

// The 29 fields an order report and an order query answer share.
void orderFields(RecordWriter& w, const CTP_677::CThostFtdcOrderField& r) {
    // A change here alters two record kinds at once, the pushed report and the query answer. Only
    // the first character of the combined offset and hedge flags is stored.
    w.t(r.InvestorID).t(r.InstrumentID).t(r.OrderRef).t(r.UserID).c(r.OrderPriceType).c(r.Direction);
    w.c(r.CombOffsetFlag[0]).c(r.CombHedgeFlag[0]).f8(r.LimitPrice).i4(r.VolumeTotalOriginal);
    w.c(r.TimeCondition).t(r.GTDDate).c(r.VolumeCondition).c(r.ContingentCondition).i4(r.RequestID);
    w.t(r.ExchangeID).t(r.ExchangeInstID).c(r.OrderSubmitStatus).t(r.OrderSysID).c(r.OrderStatus);
    w.c(r.OrderType).i4(r.VolumeTraded).i4(r.VolumeTotal).t(r.InsertDate).t(r.InsertTime).t(r.CancelTime);
    w.t(r.StatusMsg).i4(r.BrokerOrderSeq).t(r.AccountID);
}

}  // namespace

void LogAccOrders::logRtnOrder(const CTP_677::CThostFtdcOrderField& r) {
    append(kRtnOrder, [&](RecordWriter& w) { orderFields(w, r); });
}

void LogAccOrders::logRtnTrade(const CTP_677::CThostFtdcTradeField& r) {
    append(kRtnTrade, [&](RecordWriter& w) {
        w.t(r.InvestorID).t(r.InstrumentID).t(r.OrderRef).t(r.UserID).t(r.ExchangeID).t(r.TradeID);
        w.c(r.Direction).t(r.OrderSysID).t(r.ExchangeInstID).c(r.OffsetFlag).c(r.HedgeFlag).f8(r.Price);
        w.i4(r.Volume).t(r.TradeDate).t(r.TradeTime).c(r.TradeType).c(r.PriceSource).i4(r.BrokerOrderSeq);
    });
}

void LogAccOrders::logRspQryPosition(const CTP_677::CThostFtdcInvestorPositionField* rec,
                                     const CTP_Shared::CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    // A null record still yields a full set of fields, so an answer without data has the same
    // layout as one with data and its request id and last flag are not lost.
    const auto& r = orBlank(rec);
    append(kRspQryPosition, [&](RecordWriter& w) {
        w.t(r.InstrumentID).t(r.InvestorID).c(r.PosiDirection).c(r.HedgeFlag).c(r.PositionDate);
        w.i4(r.YdPosition).i4(r.Position).i4(r.LongFrozen).i4(r.ShortFrozen).i4(r.OpenVolume).i4(r.CloseVolume);
        w.f8(r.OpenAmount).f8(r.CloseAmount).f8(r.PositionCost).f8(r.PreMargin).f8(r.UseMargin).f8(r.OpenCost);
        w.i4(r.CombPosition).i4(r.CombLongFrozen).i4(r.CombShortFrozen).i4(r.TodayPosition);
        w.t(r.ExchangeID).t(r.InvestUnitID).answer(orBlank(info), requestId, isLast);
    });
}

void LogAccOrders::logRspQryPositionDetail(const CTP_677::CThostFtdcInvestorPositionDetailField* rec,
                                           const CTP_Shared::CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    const auto& r = orBlank(rec);
    append(kRspQryPositionDetail, [&](RecordWriter& w) {
        w.t(r.InstrumentID).t(r.InvestorID).c(r.HedgeFlag).c(r.Direction).t(r.OpenDate).t(r.TradeID);
        w.i4(r.Volume).f8(r.OpenPrice).c(r.TradeType).t(r.CombInstrumentID).t(r.ExchangeID).f8(r.Margin);
        w.f8(r.ExchMargin).f8(r.LastSettlementPrice).f8(r.SettlementPrice).i4(r.CloseVolume).f8(r.CloseAmount);
        w.answer(orBlank(info), requestId, isLast);
    });
}

void LogAccOrders::logRspQryPositionCombineDetail(const CTP_677::CThostFtdcInvestorPositionCombineDetailField* rec,
                                                  const CTP_Shared::CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    const auto& r = orBlank(rec);
    append(kRspQryPositionCombineDetail, [&](RecordWriter& w) {
        w.t(r.OpenDate).t(r.ExchangeID).t(r.InvestorID).t(r.ComTradeID).t(r.TradeID).t(r.InstrumentID);
        w.c(r.HedgeFlag).c(r.Direction).i4(r.TotalAmt).i4(r.LegID).i4(r.LegMultiple).t(r.CombInstrumentID);
        w.i4(r.TradeGroupID).answer(orBlank(info), requestId, isLast);
    });
}

void LogAccOrders::logRspQryOrder(const CTP_677::CThostFtdcOrderField* rec, const CTP_Shared::CThostFtdcRspInfoField* info,
                                  int requestId, bool isLast) {
    append(kRspQryOrder, [&](RecordWriter& w) {
        // The shared order fields come first, so this record matches a pushed report up to the
        // account id and then adds the answer's closing fields.
        orderFields(w, orBlank(rec));
        w.answer(orBlank(info), requestId, isLast);
    });
}

void LogAccOrders::startWirteTimer() {
    std::lock_guard lock(m_mutex);
    startWirteTimerUnsafe();
}

void LogAccOrders::startWirteTimerUnsafe() {
    // The first record of a batch arms the timer and later ones ride along without pushing it
    // back, so steady traffic cannot postpone the write. The caller must hold m_mutex.
    if (m_pending) return;
    const auto delay = static_cast<uint32_t>(TimingProfile::getInstance().orderLogWriteDelay.count());
    m_pending = m_timer.start(delay, 0, [this] { flush(); });
    // Not armed: the next record tries again.
    if (!m_pending) VX_ASSERT_FAIL();
}

void LogAccOrders::flush() {
    std::lock_guard fileLock(m_fileMutex);
    {
        std::lock_guard lock(m_mutex);
        // Taking the chain and clearing the flag belong under one lock. Were the flag cleared
        // later, a record appended in between would see a pending timer that has already fired and
        // would wait for another record to arm one.
        m_unwritten.takeFrom(m_buffers);
        m_pending = false;
    }
    // Nothing to write, so no file is created for a day without records.
    if (m_unwritten.empty()) return;
    // The file is chosen by the date of the flush: a record stamped 23:59:59 and flushed after
    // midnight goes into the new day's file, as do records kept from the day before. The date
    // source runs with m_fileMutex held, so it must not call flush, pendingBytes or setDateSource
    // on this log.
    const int32_t date = m_date ? m_date() : localDate();
    const std::string name = fmt::format("Orders_{}_{}", m_owner ? m_owner->getUserId() : "", date);
    // Without an account folder (no login), or when the file cannot be opened,
    // the records stay for the next flush; asked first, as the folder's
    // accessor records a broken precondition without one.
    const PathConfig& paths = PathConfig::getInstance();
    // The result needs no check: save empties the chain only on success. A failure arms no timer
    // by itself; the next appended record does.
    if (paths.hasAccount()) m_unwritten.save(paths.dirAccLogA(), name);
}

std::string LogAccOrders::pendingBytes() const {
    // Same lock order as flush. Holding both keeps a record from being missed or counted twice
    // while it moves between the chains; the call waits for a file write in progress.
    std::lock_guard fileLock(m_fileMutex);
    std::lock_guard lock(m_mutex);
    return m_unwritten.bytes() + m_buffers.bytes();
}

void LogAccOrders::setDateSource(std::function<int32_t()> date) {
    std::lock_guard fileLock(m_fileMutex);
    m_date = std::move(date);
}
