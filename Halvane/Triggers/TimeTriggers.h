#pragma once
// Time triggers: one-shot callbacks that fire at a time of day (a condition
// order waiting for 14:50:00). They wait in one multiset ordered by due time;
// a tick of the process timer, once a second and only while a trigger waits,
// takes the due ones out and calls them outside the lock, so a callback may
// add or delete triggers. The clock is injected so tests can place "now".

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

#include "Include/Thread/Timer.h"
#include "VXQuotation/QuoteTrigger.h"

class TimeTrigger : public TriggerBase {
public:
    using Callback = std::function<void()>;

    // The due time is the next `time` (HHMMSS) of the local day at or after
    // `now` (seconds since the epoch); an earlier time is due tomorrow.
    TimeTrigger(uint32_t time, Callback callback, int64_t now);

    uint32_t getTime() const { return m_time; }
    int64_t getDueTime() const { return m_dueTime; }
    static int64_t dueTimeOf(uint32_t time, int64_t now);
    void operator()(int64_t now);

private:
    uint32_t m_time;
    int64_t m_dueTime;
    Callback m_callback;
};

using TimeTriggerPtr = std::shared_ptr<TimeTrigger>;

// Earlier due time first; equal due times keep the order they were added in.
struct LessTriggerByTime {
    bool operator()(const TimeTriggerPtr& a, const TimeTriggerPtr& b) const;
};

class TimeTriggers {
public:
    // Seconds since the epoch.
    using Clock = std::function<int64_t()>;

    static TimeTriggers& getInstance();

    // A registry of its own on the given clock (tests); the process uses
    // getInstance on the system clock.
    explicit TimeTriggers(Clock clock);
    ~TimeTriggers();
    TimeTriggers(const TimeTriggers&) = delete;
    TimeTriggers& operator=(const TimeTriggers&) = delete;

    int32_t addTimeTrigger(uint32_t time, TimeTrigger::Callback callback);
    // An id that is not stored changes nothing.
    void delTimeTrigger(int32_t id);
    // The due triggers, taken out.
    std::vector<TimeTriggerPtr> popTriggers();
    // One tick: the due triggers fire, in due order.
    void tick();

    bool isTicking() const;
    size_t size() const;

private:
    void startTimerIfWaiting();
    void stopTimerIfEmpty(bool fromTick);

    Clock m_clock;
    mutable std::shared_mutex m_lock;
    std::multiset<TimeTriggerPtr, LessTriggerByTime> m_triggers;
    // Serialises starting and stopping the timer; never held by a caller of
    // the tick, so stopping may wait for a running tick.
    std::mutex m_timerLock;
    Timer m_timer;
};
