#include "Include/Thread/TimerQueue.h"

#include <algorithm>
#include <exception>

#include "Include/VXLog.h"

TimerQueue::TimerQueue(Routine routine, size_t maxCallbackThreads)
    : routine_(std::move(routine)), maxCallbackThreads_(std::max<size_t>(1, maxCallbackThreads)) {
    try {
        scheduler_ = std::thread([this] { schedule(); });
    } catch (const std::exception& e) {
        VXLOG_ERR("timer queue: cannot start the scheduler: {}", e.what());
        running_ = false;  // every createTimer now fails and is reported by its caller
    }
}

TimerQueue::~TimerQueue() { shutdown(); }

uint64_t TimerQueue::createTimer(void* parameter, uint32_t dueMs, uint32_t periodMs) {
    std::lock_guard<std::mutex> g(lock_);
    if (!running_) return 0;
    const uint64_t id = nextId_++;
    const Entry e{parameter, periodMs, Clock::now() + std::chrono::milliseconds(dueMs)};
    // The scheduler sleeps until the earliest due time: only a new earliest
    // needs it awake. Waking it for every timer (one per order sent) cost the
    // caller a futex call and often its processor.
    const bool earliest = due_.empty() || e.due < due_.begin()->first;
    timers_.emplace(id, e);
    due_.emplace(e.due, id);
    if (earliest) scheduleWake_.notify_one();
    return id;
}

bool TimerQueue::deleteTimer(uint64_t timerId) {
    std::lock_guard<std::mutex> g(lock_);
    // A one-shot timer leaves the table when it is handed out; a call of it
    // that has not started yet is still dropped.
    const bool queued = std::erase_if(calls_, [timerId](const Call& c) { return c.timerId == timerId; }) > 0;
    auto it = timers_.find(timerId);
    if (it == timers_.end()) return queued;
    due_.erase({it->second.due, timerId});
    timers_.erase(it);
    return true;
}

void TimerQueue::shutdown() {
    std::thread scheduler;
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> g(lock_);
        running_ = false;
        timers_.clear();
        due_.clear();
        calls_.clear();
        scheduler.swap(scheduler_);
        threads.swap(callbackThreads_);
    }
    scheduleWake_.notify_all();
    callWake_.notify_all();

    const auto self = std::this_thread::get_id();
    auto finish = [self](std::thread& t) {
        if (!t.joinable()) return;
        if (t.get_id() == self) {
            // Shut down from inside a callback: this thread ends by itself once
            // the callback returns.
            t.detach();
            return;
        }
        try {
            t.join();
        } catch (const std::exception& e) {
            VXLOG_ERR("timer queue: join failed: {}", e.what());
            if (t.joinable()) t.detach();
        }
    };
    finish(scheduler);
    for (auto& t : threads) finish(t);
}

void TimerQueue::dispatchUnsafe(const Entry& e, uint64_t id) {
    calls_.push_back(Call{e.parameter, id});
    if (calls_.size() > idleCallbackThreads_ && callbackThreads_.size() < maxCallbackThreads_) {
        try {
            callbackThreads_.emplace_back([this] { callbacks(); });
            ++idleCallbackThreads_;  // counted idle until it takes its first call
        } catch (const std::exception& e) {
            // The call waits for one of the threads already running.
            VXLOG_ERR("timer queue: cannot start a callback thread: {}", e.what());
        }
    }
    callWake_.notify_one();
}

void TimerQueue::schedule() {
    std::unique_lock<std::mutex> g(lock_);
    while (running_) {
        if (due_.empty()) {
            scheduleWake_.wait(g);
            continue;
        }
        const auto [when, id] = *due_.begin();
        const auto now = Clock::now();
        if (when > now) {
            scheduleWake_.wait_until(g, when);
            continue;
        }
        due_.erase(due_.begin());
        auto it = timers_.find(id);
        if (it == timers_.end()) continue;
        Entry& e = it->second;
        dispatchUnsafe(e, id);
        if (e.period == 0) {
            timers_.erase(it);
            continue;
        }
        // Missed periods (a stalled clock or a suspended process) are skipped
        // rather than fired in a burst.
        e.due += std::chrono::milliseconds(e.period);
        if (e.due <= now) e.due = now + std::chrono::milliseconds(e.period);
        due_.emplace(e.due, id);
    }
}

void TimerQueue::callbacks() {
    std::unique_lock<std::mutex> g(lock_);
    while (true) {
        callWake_.wait(g, [this] { return !calls_.empty() || !running_; });
        if (!running_) break;
        const Call c = calls_.front();
        calls_.pop_front();
        --idleCallbackThreads_;
        g.unlock();
        try {
            routine_(c.parameter, c.timerId);
        } catch (const std::exception& e) {
            VXLOG_ERR("timer callback threw: {}", e.what());
        } catch (...) {
            VXLOG_ERR("timer callback threw an unknown exception");
        }
        g.lock();
        ++idleCallbackThreads_;
    }
}
