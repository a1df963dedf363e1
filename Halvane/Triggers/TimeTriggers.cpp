/*
 * Turns a time of day into an absolute second and runs the stored callback at most once, from a
 * periodic tick. The first add into an empty set starts the timer; a tick or delete that leaves
 * the set empty stops it. m_lock guards the set and m_timerLock the decision to start or stop.
 * m_timerLock is taken first and m_lock inside it, through size(), so the start and stop helpers
 * must be called with m_lock released.
 */
#include "Halvane/Triggers/TimeTriggers.h"

#include <chrono>
#include <ctime>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"

namespace {
// A trigger that fires this long after its due time is reported (and fires).
constexpr int64_t kLateLimit = 5000;

// Cut to whole seconds, so at 14:50:00.9 a trigger for 145000 still counts as due today.
int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// ---------------------------------------------------------------------------
// TimeTrigger

int64_t TimeTrigger::dueTimeOf(uint32_t time, int64_t now) {
    const time_t t = static_cast<time_t>(now);
    std::tm local{};
    localtime_r(&t, &local);
    // 145000 splits into hour 14, minute 50 and second 0.
    local.tm_hour = static_cast<int>(time / 10000 % 256);
    local.tm_min = static_cast<int>(time / 100 % 100);
    local.tm_sec = static_cast<int>(time % 100);
    // -1 makes mktime work out itself whether daylight saving applies to that local time.
    local.tm_isdst = -1;
    int64_t due = static_cast<int64_t>(mktime(&local));
    // A time equal to now stays today and is taken by the next tick.
    if (due < now) due += 86400;
    return due;
}

TimeTrigger::TimeTrigger(uint32_t time, Callback callback, int64_t now)
    : m_time(time), m_dueTime(dueTimeOf(time, now)), m_callback(std::move(callback)) {}

void TimeTrigger::operator()(int64_t now) {
    // The limit counts in seconds and is inclusive: a trigger due at 1000 is reported from 6001
    // on.
    if (now < m_dueTime || now > m_dueTime + kLateLimit) VX_ASSERT_FAIL();
    if (m_callback) m_callback();
}

bool LessTriggerByTime::operator()(const TimeTriggerPtr& a, const TimeTriggerPtr& b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        // Null sorts before non-null and two nulls are equivalent, which keeps the strict weak
        // ordering the multiset needs.
        return !a && b;
    }
    return a->getDueTime() < b->getDueTime();
}

// ---------------------------------------------------------------------------
// TimeTriggers

TimeTriggers& TimeTriggers::getInstance() {
    static TimeTriggers triggers(systemNow);
    return triggers;
}

TimeTriggers::TimeTriggers(Clock clock) : m_clock(std::move(clock)) {}

TimeTriggers::~TimeTriggers() { m_timer.stop(); }

int32_t TimeTriggers::addTimeTrigger(uint32_t time, TimeTrigger::Callback callback) {
    auto trigger = std::make_shared<TimeTrigger>(time, std::move(callback), m_clock());
    bool wasEmpty;
    {
        std::unique_lock lock(m_lock);
        wasEmpty = m_triggers.empty();
        m_triggers.insert(trigger);
    }
    if (wasEmpty) startTimerIfWaiting();
    return trigger->id();
}

// The set is ordered by due time, so an id needs a full walk. A trigger that a tick has already
// taken out is not found here, and its callback still runs.
void TimeTriggers::delTimeTrigger(int32_t id) {
    bool empty;
    {
        std::unique_lock lock(m_lock);
        for (auto it = m_triggers.begin(); it != m_triggers.end(); ++it) {
            if (!*it) {
                VX_ASSERT_FAIL();
                continue;
            }
            if ((*it)->id() == id) {
                m_triggers.erase(it);
                break;
            }
        }
        empty = m_triggers.empty();
    }
    if (empty) stopTimerIfEmpty(false);
}

std::vector<TimeTriggerPtr> TimeTriggers::popTriggers() {
    const int64_t now = m_clock();
    std::vector<TimeTriggerPtr> due;
    std::unique_lock lock(m_lock);
    if (m_triggers.empty()) VX_ASSERT_FAIL();
    auto it = m_triggers.begin();
    while (it != m_triggers.end()) {
        if (!*it) {
            VX_ASSERT_FAIL();
            it = m_triggers.erase(it);
            continue;
        }
        // The order by due time lets the walk end at the first later trigger: with now at 100,
        // those due at 99 and 100 leave and 101 stays.
        if ((*it)->getDueTime() > now) break;
        due.push_back(*it);
        it = m_triggers.erase(it);
    }
    return due;
}

void TimeTriggers::tick() {
    std::vector<TimeTriggerPtr> due = popTriggers();
    // Done before the callbacks run, so that one adding a trigger finds the empty set and starts
    // the timer again.
    if (size() == 0) stopTimerIfEmpty(true);
    const int64_t now = m_clock();
    for (const TimeTriggerPtr& trigger : due) {
        if (!trigger) VX_ASSERT_FAIL();
        else (*trigger)(now);
    }
}

void TimeTriggers::startTimerIfWaiting() {
    std::lock_guard timerLock(m_timerLock);
    if (size() == 0) return;
    const auto period = static_cast<uint32_t>(TimingProfile::getInstance().timeTriggerTick.count());
    // A running timer is kept.
    m_timer.start(period, period, [this] { tick(); }, false);
}

void TimeTriggers::stopTimerIfEmpty(bool fromTick) {
    // A tick only tries: whoever holds the lock decides (an add keeps the
    // timer, a delete stops it), and may be waiting for this very tick.
    std::unique_lock timerLock(m_timerLock, std::defer_lock);
    if (fromTick) {
        if (!timerLock.try_lock()) return;
    } else {
        timerLock.lock();
    }
    // Counted again under the timer lock, because an add may have filled the set since the caller
    // looked.
    if (size() == 0) m_timer.stop();
}

bool TimeTriggers::isTicking() const { return m_timer.handle() != nullptr; }

size_t TimeTriggers::size() const {
    std::shared_lock lock(m_lock);
    return m_triggers.size();
}
