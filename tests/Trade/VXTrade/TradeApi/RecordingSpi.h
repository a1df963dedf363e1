/*
 * Turns each callback into an SpiEvent and appends it to one list guarded by a mutex. The
 * overrides, most of them generated by macros, build the event with named() or make() and hand it
 * to add(), which stamps the calling thread, stores the event and wakes waiters. Tests read from
 * another thread through waitFor, count and events, which take the same mutex and hand out copies,
 * so a callback arriving meanwhile cannot disturb what a test is looking at.
 */
#pragma once
// A TraderSpi that records every callback (name, thread, request id, flags and a
// copy of the record) so tests can wait for and inspect them.

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Trade/VXTrade/TradeApi/TradeApi.h"

namespace vxtest {

struct SpiEvent {
    std::string name;
    std::thread::id thread;
    // Tells a callback delivered with a null record from one with data; record is empty in the
    // null case.
    bool hasRecord = false;
    std::string record;  // bytes of the record as delivered
    bool hasInfo = false;
    int errorId = 0;
    std::string errorMsg;
    int requestId = 0;
    bool isLast = false;
    int reason = 0;

    // Rec must be the type the callback delivered, since nothing here checks it. Look at hasRecord
    // first: without a record there are no bytes behind the reference. The reference lives as long
    // as this event's string stays unchanged.
    template <class Rec>
    const Rec& as() const {
        return *reinterpret_cast<const Rec*>(record.data());
    }
};

class RecordingSpi : public TraderSpi {
public:
    void OnFrontConnected() override { add(named("OnFrontConnected")); }
    void OnFrontDisconnected(int nReason) override {
        SpiEvent e = named("OnFrontDisconnected");
        e.reason = nReason;
        add(std::move(e));
    }
    void OnHeartBeatWarning(int) override { add(named("OnHeartBeatWarning")); }
    void OnRspError(CTP_677::CThostFtdcRspInfoField* info, int id, bool last) override {
        add(make("OnRspError", nullptr, 0, info, id, last));
    }
// sizeof(*p) is not evaluated at run time, so it is valid even when p is null. The same holds for
// the two macros below.
#define REC_RSP(Name, Rec)                                                                       \
    void Name(CTP_677::CThostFtdc##Rec##Field* p, CTP_677::CThostFtdcRspInfoField* info, int id, \
              bool last) override {                                                              \
        add(make(#Name, p, sizeof(*p), info, id, last));                                         \
    }
#define REC_RTN(Name, Rec) \
    void Name(CTP_677::CThostFtdc##Rec##Field* p) override { add(make(#Name, p, sizeof(*p), nullptr, 0, false)); }
#define REC_ERR(Name, Rec)                                                                       \
    void Name(CTP_677::CThostFtdc##Rec##Field* p, CTP_677::CThostFtdcRspInfoField* info) override { \
        add(make(#Name, p, sizeof(*p), info, 0, false));                                         \
    }
    CTP_CALLBACKS_A(REC_RSP, REC_RTN, REC_ERR)
    CTP_CALLBACKS_677_MID(REC_RSP, REC_RTN, REC_ERR)
    CTP_CALLBACKS_B(REC_RSP, REC_RTN, REC_ERR)
    CTP_CALLBACKS_C(REC_RSP, REC_RTN, REC_ERR)
    CTP_CALLBACKS_677_TAIL(REC_RSP, REC_RTN, REC_ERR)
#undef REC_ERR
#undef REC_RTN
#undef REC_RSP
    void OnRspQryInsertor(TradeAsset::CThostFtdcInsertorField* p, CTP_677::CThostFtdcRspInfoField* info, int id,
                          bool last) override {
        add(make("OnRspQryInsertor", p, sizeof(*p), info, id, last));
    }

    // Waits until the n-th (1-based) event of that name arrived; copies it to out.
    bool waitFor(const std::string& name, SpiEvent* out = nullptr, size_t n = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(m_mutex);
        // The lock is given up while waiting, so callbacks can still add events. The predicate is
        // checked first, which means an event that came before the call counts too.
        bool ok = m_cv.wait_for(lock, timeout, [&] { return countLocked(name) >= n; });
        if (ok && out) {
            size_t seen = 0;
            // seen grows only on a matching name because && stops early. With n = 2 the first
            // match makes it 1 and the second makes it 2, and that one is copied.
            for (const auto& e : m_events)
                if (e.name == name && ++seen == n) *out = e;
        }
        return ok;
    }
    size_t count(const std::string& name) const {
        std::lock_guard lock(m_mutex);
        return countLocked(name);
    }
    // Returns a copy, because a reference would be read outside the lock while add() may be
    // growing the vector.
    std::vector<SpiEvent> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    static SpiEvent named(const char* name) {
        SpiEvent e;
        e.name = name;
        return e;
    }
    static SpiEvent make(const char* name, const void* p, size_t size, CTP_677::CThostFtdcRspInfoField* info, int id,
                         bool last) {
        SpiEvent e = named(name);
        e.hasRecord = p != nullptr;
        // Copies the bytes at once, so the event does not depend on the caller's record after the
        // callback returns.
        if (p) e.record.assign(static_cast<const char*>(p), size);
        e.hasInfo = info != nullptr;
        if (info) {
            e.errorId = info->ErrorID;
            // strnlen bounds the text by the field size, so a message that fills the field without
            // a terminator is still read within bounds.
            e.errorMsg.assign(info->ErrorMsg, strnlen(info->ErrorMsg, sizeof(info->ErrorMsg)));
        }
        e.requestId = id;
        e.isLast = last;
        return e;
    }
    void add(SpiEvent e) {
        // Taken here because add() runs on the thread that made the callback.
        e.thread = std::this_thread::get_id();
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(e));
        m_cv.notify_all();
    }
    // The caller must hold m_mutex; taking it again here would lock a non-recursive mutex twice.
    size_t countLocked(const std::string& name) const {
        size_t n = 0;
        for (const auto& e : m_events) n += e.name == name;
        return n;
    }

    // Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<SpiEvent> m_events;
};

}  // namespace vxtest
