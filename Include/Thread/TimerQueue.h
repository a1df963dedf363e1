#pragma once
// Stand-in for the system timer queue: one scheduler thread keeps the due times
// and hands each due call to a callback thread, so a slow callback holds up
// only its own thread, never the schedule. Callback threads are started on
// demand up to a limit and live until shutdown.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

class TimerQueue {
public:
    // Called on a callback thread with the timer's parameter and id.
    using Routine = std::function<void(void* parameter, uint64_t timerId)>;

    explicit TimerQueue(Routine routine, size_t maxCallbackThreads = 64);
    ~TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    // Registers a timer that first fires after dueMs and then every periodMs
    // (0: once). Returns its id (never 0), or 0 after shutdown.
    uint64_t createTimer(void* parameter, uint32_t dueMs, uint32_t periodMs);

    // Unregisters a timer and drops its calls that have not started yet; returns
    // at once (a call already running finishes). False when the id is unknown.
    bool deleteTimer(uint64_t timerId);

    // Ends the scheduler, drops every timer and pending call and joins the
    // callback threads, which waits for callbacks already running (except one
    // running on the calling thread). Later calls do nothing.
    void shutdown();

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        void* parameter;
        uint32_t period;
        Clock::time_point due;
    };
    struct Call {
        void* parameter;
        uint64_t timerId;
    };

    void schedule();
    void callbacks();
    void dispatchUnsafe(const Entry& e, uint64_t id);

    const Routine routine_;
    const size_t maxCallbackThreads_;

    std::mutex lock_;  // guards everything below
    std::condition_variable scheduleWake_;
    std::condition_variable callWake_;
    bool running_ = true;
    uint64_t nextId_ = 1;
    std::map<uint64_t, Entry> timers_;
    std::set<std::pair<Clock::time_point, uint64_t>> due_;
    std::deque<Call> calls_;
    size_t idleCallbackThreads_ = 0;
    std::thread scheduler_;
    std::vector<std::thread> callbackThreads_;
};
