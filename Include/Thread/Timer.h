#pragma once
// Process timer service. Every timed job that is not tied to a window runs
// here: a function object with a due time and a period in milliseconds, called
// on timer threads (never the UI thread). `Timers` holds the only lasting strong
// reference to each registered timer; owners keep a `Timer`, which holds a weak
// one, so a stopped or fired timer's record goes away by itself.
//
// Stopping waits for a call of that timer that is running on another thread,
// so an owner may free what its function uses once stop has returned. It does
// not wait when called from inside that timer's own function. Do not stop a
// timer while holding a lock its function takes: the function could be waiting
// for that lock while stop waits for the function.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "Include/Thread/TimerQueue.h"

class Timers;

// One registered timer. Created by `Timers::startTimer` only; never registered
// again once stopped.
class VXTimerHandle {
public:
    using Fn = std::function<void()>;

    VXTimerHandle(uint32_t dueTime, uint32_t period, Fn fn);
    ~VXTimerHandle();
    VXTimerHandle(const VXTimerHandle&) = delete;
    VXTimerHandle& operator=(const VXTimerHandle&) = delete;

    uint32_t dueTime() const { return dueTime_; }
    uint32_t period() const { return period_; }
    // True from registration until the timer is stopped or a one-shot fired.
    bool registered() const { return timer_.load() != 0; }

    // Returns once no call of this timer runs on another thread; at once when
    // the calling thread is itself inside a call of it.
    void waitIdle();

private:
    friend class Timers;

    void enterCall();
    void leaveCall();

    // Guarded by the owning service's lock.
    std::shared_ptr<Fn> fn_;  // shared so that a running periodic call keeps it alive
    std::atomic<uint64_t> timer_{0};  // queue timer id, 0 when not registered
    const uint32_t dueTime_;
    const uint32_t period_;

    std::mutex callLock_;
    std::condition_variable callDone_;
    std::vector<std::thread::id> callingThreads_;  // one entry per running call
};

using VXTimerHandlePtr = std::shared_ptr<VXTimerHandle>;

class Timers {
public:
    using Fn = VXTimerHandle::Fn;

    // The process timer service, built on first use.
    static Timers& getInstance();

    Timers();
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    // Starts a timer: first call after dueTime ms, then every period ms (0: once).
    // restart: the existing handle is stopped and replaced. Without restart a
    // still registered existing handle is returned unchanged and fn is dropped.
    // Empty on failure (also after stop), with an "assert" record.
    VXTimerHandlePtr startTimer(uint32_t dueTime, uint32_t period, Fn fn, bool restart,
                                const VXTimerHandlePtr& existing);
    // A one-shot timer.
    VXTimerHandlePtr startTimer(uint32_t dueTime, Fn fn);

    // Unregisters the handle; the caller holds the service's lock exclusively.
    // Returns the timer's function object so that the caller destroys it after
    // releasing the lock (its captured state may itself stop timers).
    [[nodiscard]] std::shared_ptr<Fn> stopTimerUnsafe(const VXTimerHandlePtr& handle);

    // Unregisters the handle under the lock, then waits for a running call of it
    // (see the file comment). An empty or already stopped handle is fine.
    void stopTimer(const VXTimerHandlePtr& handle);

    // Shutdown: no registered timer fires again; waits for calls already running
    // (except one on the calling thread). Later starts fail.
    void stop();

    // Number of registered timers.
    size_t count() const;

private:
    friend class Timer;

    struct ByAddress {
        using is_transparent = void;
        static const VXTimerHandle* addr(const VXTimerHandlePtr& p) { return p.get(); }
        static const VXTimerHandle* addr(const VXTimerHandle* p) { return p; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return std::less<const VXTimerHandle*>()(addr(a), addr(b));
        }
    };

    void onTimer(void* address, uint64_t timerId);

    mutable std::shared_mutex lock_;  // guards handles_, stopped_ and the handles' fields
    std::set<VXTimerHandlePtr, ByAddress> handles_;
    bool stopped_ = false;
    TimerQueue queue_;  // last member: its threads end before the rest is destroyed
};

// The timer of one owner: start, restart and stop one timer. Destroying it stops
// the timer.
class Timer {
public:
    using Fn = VXTimerHandle::Fn;

    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts the timer (period 0: once). restart: a pending timer of this owner
    // is stopped and replaced; otherwise a pending one is kept and fn dropped.
    // True when a timer is pending afterwards.
    bool start(uint32_t dueTime, uint32_t period, Fn fn, bool restart = true);

    // Stops the pending timer, if any, and waits for a call of it (or of one it
    // replaced) running on another thread. From inside the call it returns at once.
    void stop();

    // The pending timer, empty when none is (a fired one-shot is already gone).
    VXTimerHandlePtr handle() const;

private:
    mutable std::mutex lock_;
    std::weak_ptr<VXTimerHandle> handle_;
    // Replaced timers whose call may still be running; stop waits for them too.
    std::vector<std::weak_ptr<VXTimerHandle>> replaced_;
};
