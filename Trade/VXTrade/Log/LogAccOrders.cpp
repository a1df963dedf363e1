#include "Trade/VXTrade/Log/LogAccOrders.h"

#include <time.h>

#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/TradeBase.h"
#include "VXConfig/Paths.h"

namespace {

// One record being encoded: kind, time, fields, end marker; little-endian as
// the host is.
class RecordWriter {
public:
    RecordWriter(LogBuffers& out, uint8_t kind) : m_out(out) {
        m_out.addData(&kind, 1);
        const int64_t now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        m_out.addData(&now, sizeof now);
    }
    ~RecordWriter() {
        const unsigned char end[2] = {0xF2, 0xF1};
        m_out.addData(end, sizeof end);
    }

    // The text up to its first zero, at most the field's size, then one zero:
    // a field filled without a terminator is written whole.
    template <size_t N>
    RecordWriter& t(const char (&field)[N]) {
        m_out.addData(field, strnlen(field, N));
        const char zero = 0;
        m_out.addData(&zero, 1);
        return *this;
    }
    RecordWriter& c(char value) {
        m_out.addData(&value, 1);
        return *this;
    }
    RecordWriter& i4(int32_t value) {
        m_out.addData(&value, sizeof value);
        return *this;
    }
    RecordWriter& f8(double value) {
        m_out.addData(&value, sizeof value);
        return *this;
    }

private:
    LogBuffers& m_out;
};

int32_t localDate() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace

LogAccOrders::LogAccOrders(const TradeBase* owner) : m_owner(owner) {}

LogAccOrders::~LogAccOrders() {
    m_timer.stop();
    flush();
    m_timer.stop();
}

void LogAccOrders::logRtnOrder(const CTP_677::CThostFtdcOrderField& r) {
    std::lock_guard lock(m_mutex);
    {
        RecordWriter w(m_buffers, kRtnOrder);
        w.t(r.InvestorID).t(r.InstrumentID).t(r.OrderRef).t(r.UserID).c(r.OrderPriceType).c(r.Direction);
        w.c(r.CombOffsetFlag[0]).c(r.CombHedgeFlag[0]).f8(r.LimitPrice).i4(r.VolumeTotalOriginal);
        w.c(r.TimeCondition).t(r.GTDDate).c(r.VolumeCondition).c(r.ContingentCondition).i4(r.RequestID);
        w.t(r.ExchangeID).t(r.ExchangeInstID).c(r.OrderSubmitStatus).t(r.OrderSysID).c(r.OrderStatus);
        w.c(r.OrderType).i4(r.VolumeTraded).i4(r.VolumeTotal).t(r.InsertDate).t(r.InsertTime).t(r.CancelTime);
        w.t(r.StatusMsg).i4(r.BrokerOrderSeq).t(r.AccountID);
    }
    startWirteTimerUnsafe();
}

void LogAccOrders::logRtnTrade(const CTP_677::CThostFtdcTradeField& r) {
    std::lock_guard lock(m_mutex);
    {
        RecordWriter w(m_buffers, kRtnTrade);
        w.t(r.InvestorID).t(r.InstrumentID).t(r.OrderRef).t(r.UserID).t(r.ExchangeID).t(r.TradeID);
        w.c(r.Direction).t(r.OrderSysID).t(r.ExchangeInstID).c(r.OffsetFlag).c(r.HedgeFlag).f8(r.Price);
        w.i4(r.Volume).t(r.TradeDate).t(r.TradeTime).c(r.TradeType).c(r.PriceSource).i4(r.BrokerOrderSeq);
    }
    startWirteTimerUnsafe();
}

void LogAccOrders::startWirteTimer() {
    std::lock_guard lock(m_mutex);
    startWirteTimerUnsafe();
}

void LogAccOrders::startWirteTimerUnsafe() {
    if (m_pending) return;
    const auto delay = static_cast<uint32_t>(TimingProfile::getInstance().orderLogWriteDelay.count());
    m_pending = m_timer.start(delay, 0, [this] { flush(); });
    // Not armed: the next record tries again.
    if (!m_pending) VX_ASSERT_FAIL();
}

void LogAccOrders::flush() {
    std::lock_guard lock(m_mutex);
    if (m_buffers.empty()) {
        m_pending = false;
        return;
    }
    const std::string name = fmt::format("Orders_{}_{}", m_owner ? m_owner->getUserId() : "", localDate());
    const char* folder = PathConfig::getInstance().dirAccLogA();
    // Without an account folder (no login) the records stay for the next flush.
    if (folder && folder[0]) m_buffers.save(folder, name);
    m_pending = false;
}

std::string LogAccOrders::pendingBytes() const {
    std::lock_guard lock(m_mutex);
    return m_buffers.bytes();
}
