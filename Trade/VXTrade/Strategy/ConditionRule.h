#pragma once
// A condition order as far as its registry needs it now: its id, creation
// time, the account or group it trades for, its state and the deleted flag.
// Triggers, parameters and the stored form join it with the condition orders'
// own work.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "Trade/VXTrade/Account/SelAccGroupKey.h"

class ConditionRule {
public:
    enum State : uint8_t { kNone = 0, kRunning = 1, kPaused = 2, kStopped = 3 };

    ConditionRule(int32_t id, int64_t createTime, SelAccGroupKey accGroupKey)
        : m_id(id), m_createTime(createTime), m_accGroupKey(accGroupKey) {}
    ConditionRule(const ConditionRule&) = delete;
    ConditionRule& operator=(const ConditionRule&) = delete;

    int32_t getID() const { return m_id; }
    int64_t getCreateTime() const { return m_createTime; }
    const SelAccGroupKey& getAccGroupKey() const { return m_accGroupKey; }

    uint8_t getState() const { return m_state.load(std::memory_order_relaxed); }
    void setState(uint8_t state) { m_state.store(state, std::memory_order_relaxed); }
    // Stops firing; the log type names who paused it.
    void pause(int32_t logType) {
        m_logType.store(logType, std::memory_order_relaxed);
        if (getState() == kRunning) setState(kPaused);
    }
    int32_t getLastLogType() const { return m_logType.load(std::memory_order_relaxed); }

    // The root order this rule placed tells it about its order, under the
    // root's lock: after each report, trade or finished child passing through
    // (with the child's error text, else empty), and when its order timed out.
    // Nothing follows the order yet.
    void onOrdering_rs(std::wstring_view errorText) { (void)errorText; }
    void onOrderTimeout_rs() {}

    bool isDeleted() const { return m_deleted.load(std::memory_order_relaxed); }
    void setDeleted() { m_deleted.store(true, std::memory_order_relaxed); }

private:
    const int32_t m_id;
    const int64_t m_createTime;
    const SelAccGroupKey m_accGroupKey;
    std::atomic<uint8_t> m_state{kNone};
    std::atomic<int32_t> m_logType{0};
    std::atomic<bool> m_deleted{false};
};

using ConditionRuleRef = std::shared_ptr<ConditionRule>;
